// The start-up code (crtbegin) hands each DLL's unwind tables to the
// compiler's shared runtime DLL when one is already in the process - another
// MinGW plug-in, an injected hook or an input method may have brought it - and
// to our statically linked unwinder only otherwise. Ours looks in its own list
// alone, so the first exception thrown in the DLL would find no handler and
// terminate the setup. The start-up code asks one question to choose, whether
// that DLL is loaded; we answer it: no. Everything else it asks for goes on
// to the system.
#include <windows.h>

#if defined(__i386__)
namespace {
HMODULE WINAPI StartupModuleHandle(LPCSTR name)
{
    if (name && lstrcmpiA(name, "libgcc_s_dw2-1.dll") == 0) return nullptr;
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, name, &module) ? module : nullptr;
}
}  // namespace

// The import slot the start-up code calls through. Any other caller of
// GetModuleHandleA in the DLL comes here too, and gets the system's answer
// for every other name.
extern "C" {
extern HMODULE(WINAPI* const g_pfnStartupModuleHandle)(LPCSTR) __asm__("__imp__GetModuleHandleA@4");
HMODULE(WINAPI* const g_pfnStartupModuleHandle)(LPCSTR) = StartupModuleHandle;
}
#endif
