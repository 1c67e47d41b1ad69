// Exports of the frame: host hand-over, constants, stack access, registrations.
#include "frame.h"
#include "open_windows.h"
#include "base/startup_trace.h"

// Also runs for thread starts and ends; hInst is the same each time, so storing it again changes
// nothing.
BOOL WINAPI DllMain(HINSTANCE hInst, DWORD why, LPVOID)
{
    if (why == DLL_PROCESS_ATTACH) QX_TRACE_MARK("dllmain");
    g_hModule = hInst;
    return TRUE;
}

// Has to run before the other exports, which depend on the stack pointer and string size stored
// here.
NSIS_EXPORT Init(NSIS_PARAMS)
{
    (void)hwndParent; (void)variables;
    QX_TRACE_MARK("init");
    g_nStringSize = string_size;
    g_ppStackTop = stacktop;
    // With a callback registered, NSIS keeps the DLL loaded between calls, so the globals set here
    // and the registered slots survive.
    if (extra && extra->RegisterPluginCallback)
        extra->RegisterPluginCallback(g_hModule, HostNotifyCallback);
    g_pExtra = extra;
}

NSIS_EXPORT GetSrcSoftID(NSIS_PARAMS) { PushStringW(L"12"); }

NSIS_EXPORT GetCallbackWnd(NSIS_PARAMS)
{
    // Window handles carry only 32 significant bits, so the cast to int loses nothing in a 64-bit
    // process either.
    PushNumber(int(reinterpret_cast<INT_PTR>(OpenWindowHandle(WindowKind::Installer))));
}

NSIS_EXPORT GetCallbackMsg(NSIS_PARAMS) { PushNumber(int(WM_INST_PROGRESS_RATIO)); }

extern "C" void __cdecl PushInt(int v) { PushNumber(v); }
extern "C" int __cdecl PopInt() { return PopNumber(); }
extern "C" void __cdecl PushString(const wchar_t* s) { PushStringW(s); }

// Answers 0 on success and 1 when nothing was popped. The caller's buffer must have room for
// g_nStringSize characters.
extern "C" int __cdecl PopString(wchar_t* buf)
{
    if (g_nStringSize <= 0) return 1;
    return PopStringN(buf, size_t(g_nStringSize)) ? 0 : 1;
}

// The script pushes the function's number before the call; registering again replaces the earlier
// one.
NSIS_EXPORT OnSetup(NSIS_PARAMS) { g_nOnSetupFunc = PopNumber(); }
NSIS_EXPORT OnSetupPost(NSIS_PARAMS) { g_nOnSetupPostFunc = PopNumber(); }
NSIS_EXPORT OnUninstall(NSIS_PARAMS) { g_nOnUninstallFunc = PopNumber(); }
NSIS_EXPORT OnRepair(NSIS_PARAMS) { g_nOnRepairFunc = PopNumber(); }
NSIS_EXPORT OnInstallRecSoft(NSIS_PARAMS) { g_nOnInstallRecSoftFunc = PopNumber(); }

// Exported only under its C++ decorated name (see the .def file).
extern "C" void __cdecl SetRTLImpl(NSIS_PARAMS) { g_bRTL = PopNumber(); }
