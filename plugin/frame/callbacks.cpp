/*
 * Holds the script function slots and gives the plug-in access to the host's state, its variables
 * and the command line. Whatever reaches through g_pExtra tests it first, so a call before Init
 * returns without effect. The two flag setters also check the host's API version, since they write
 * directly into its structure.
 */
#include "frame.h"
#include "setup_command_line.h"
#include <cwchar>

int g_nOnSetupFunc = 0;
int g_nOnSetupPostFunc = 0;
int g_nOnUninstallFunc = 0;
int g_nOnRepairFunc = 0;
int g_nOnInstallRecSoftFunc = 0;
int g_bRTL = 0;

bool RunScriptFunction(int nSlot, HWND hwnd)
{
    // Before Init there is no host to run anything.
    if (!g_pExtra || !g_pExtra->ExecuteCodeSegment) return true;
    // Slot 1 runs code position 0; an unset slot becomes -1, which NSIS takes as nothing to run.
    return g_pExtra->ExecuteCodeSegment(nSlot - 1, hwnd) != NSIS_EXEC_ERROR;
}

void ClearHostSilentFlagUnlessAsked()
{
    if (!g_pExtra || !g_pExtra->exec_flags) return;
    exec_flags_t* flags = g_pExtra->exec_flags;
    // An older host may order its flags otherwise: leave them alone.
    if (flags->plugin_api_version < NSIS_PLUGIN_API_1_0) return;
    if (!ReadSetupCommandLine().bSilent) flags->silent = 0;
}

void SetHostExitCodeUnlessSet(int code)
{
    if (!g_pExtra || !g_pExtra->exec_flags) return;
    exec_flags_t* flags = g_pExtra->exec_flags;
    if (flags->plugin_api_version < NSIS_PLUGIN_API_1_0) return;
    // -1: no SetErrorLevel yet; the host then ends with its own code.
    if (flags->errlvl == -1) flags->errlvl = code;
}

std::wstring HostInstallDir(const wchar_t* variables, int nStringSize)
{
    if (!variables || nStringSize <= 0) return std::wstring();
    // Variables lie in one block of equal slots: with nStringSize 1024, variable 2 starts 2048
    // characters in.
    const wchar_t* v = variables + size_t(NSIS_VAR_INSTDIR) * size_t(nStringSize);
    return std::wstring(v, wcsnlen(v, size_t(nStringSize)));
}

void WaitForWorkerThread(HANDLE hThread)
{
    if (!hThread) return;
    bool bQuit = false;
    WPARAM quitCode = 0;
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &hThread, FALSE, INFINITE, QS_ALLINPUT);
        if (r != WAIT_OBJECT_0 + 1) break;  // ended, or the wait itself failed
        MSG msg;
        // The queue must be emptied completely, because the wait above wakes only for input that
        // arrived after the last look.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                bQuit = true;
                quitCode = msg.wParam;
                // Held back until the wait is over: posted again here, it would be fetched by this
                // same loop over and over.
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (bQuit) PostQuitMessage(int(quitCode));
}

SetupCommandLine ReadSetupCommandLine()
{
    const wchar_t* line = GetCommandLineW();
    return ParseSetupCommandLine(line ? line : L"");
}
