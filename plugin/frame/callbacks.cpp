#include "frame.h"
#include <atomic>

IWorkerWindow* g_pInstWnd = nullptr;
IWorkerWindow* g_pUninstWnd = nullptr;

namespace {
std::atomic<HWND> s_hInstWnd{nullptr};
}
void PublishInstallerWindowHandle(HWND hwnd) { s_hInstWnd.store(hwnd); }
HWND InstallerWindowHandle() { return s_hInstWnd.load(); }

int g_nOnSetupFunc = 0;
int g_nOnSetupPostFunc = 0;
int g_nOnUninstallFunc = 0;
int g_nOnRepairFunc = 0;
int g_nOnInstallRecSoftFunc = 0;
int g_bRTL = 0;

void RunScriptFunction(int nSlot, HWND hwnd)
{
    // Before Init there is no host to run anything.
    if (!g_pExtra || !g_pExtra->ExecuteCodeSegment) return;
    g_pExtra->ExecuteCodeSegment(nSlot - 1, hwnd);
}

DWORD WINAPI InstallThreadProc(LPVOID pWindow)
{
    // Take the handle once: the window may be gone before the script returns.
    auto* wnd = static_cast<IWorkerWindow*>(pWindow);
    HWND hwnd = wnd ? wnd->GetWorkerHwnd() : nullptr;
    RunScriptFunction(g_nOnSetupFunc, hwnd);
    RunScriptFunction(g_nOnSetupPostFunc, hwnd);
    return 0;
}

DWORD WINAPI UninstallThreadProc(LPVOID pWindow)
{
    auto* wnd = static_cast<IWorkerWindow*>(pWindow);
    HWND hwnd = wnd ? wnd->GetWorkerHwnd() : nullptr;
    RunScriptFunction(g_nOnUninstallFunc, hwnd);
    return 0;
}
