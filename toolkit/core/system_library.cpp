#include "system_library.h"
#include <string>

namespace toolkit {

HMODULE LoadSystemLibrary(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    std::wstring path(dir, n);
    if (path.back() != L'\\') path.push_back(L'\\');
    path += name;
    // Full path, and its dependencies from the system folder as well where the
    // system offers that flag (it is ignored as unknown on old systems, so
    // fall back to the plain full-path load).
    HMODULE h = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR);
    if (!h && GetLastError() == ERROR_INVALID_PARAMETER) h = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return h;
}

}  // namespace toolkit
