#include "frame.h"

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
