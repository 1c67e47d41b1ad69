#pragma once
// The module whose resources hold the skins and the window icon: the module
// the toolkit is linked into, unless another one is named (a test or a
// benchmark reading a built DLL's resources).
#include <windows.h>

namespace toolkit {
void SetResourceInstance(HINSTANCE hInst);
HINSTANCE GetResourceInstance();
}
