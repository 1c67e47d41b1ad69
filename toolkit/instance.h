#pragma once
// The module whose resources hold the skins and the window icon.
#include <windows.h>

namespace toolkit {
void SetResourceInstance(HINSTANCE hInst);
HINSTANCE GetResourceInstance();
}
