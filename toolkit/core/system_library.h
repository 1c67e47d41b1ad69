#pragma once
// System DLLs that are not on the known-DLLs list (GDI+, the rich-edit
// library) are loaded from the system folder by full path only: a bare name
// would also search the folder of the host program, which a stranger may be
// able to write to. The toolkit never imports them statically.
#include <windows.h>

namespace toolkit {

// Loads <system folder>\<name>; null when it is not there. The module stays
// loaded for the life of the process.
HMODULE LoadSystemLibrary(const wchar_t* name);

}  // namespace toolkit
