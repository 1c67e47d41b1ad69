// Exports of the installer window.
#include <string>
#include "input_setting.h"
#include "install_path.h"
#include "base/startup_trace.h"
#include "unattended_setup.h"

NSIS_EXPORT ShowInstall(NSIS_PARAMS)
{
    QX_TRACE_MARK("show-install");
    ExportGuard([&] {
        // Without the host's services the install could never run, and the
        // window would stay on its installing page for good.
        if (!HostReady()) {
            DebugOut(L"ShowInstall before Init: no window");
            return;
        }
        wchar_t name[JOINED_PATH_SIZE] = {};
        PopStringN(name, JOINED_PATH_SIZE);
        ClearHostSilentFlagUnlessAsked();
        std::wstring dir;
        bool bHeld = false;  // false: another install holds the slot
        if (!ScriptInstallFolder(HostInstallDir(variables, string_size), dir)) {
            // Refused, never cut: a shorter folder is another folder.
            DebugOut(L"ShowInstall: the /D= folder is longer than 1023 characters, nothing installed");
            CWindowSlot slot(WindowKind::Installer);
            bHeld = slot.Held();
            if (bHeld) {
                ResetWork(WindowKind::Installer);
                SetWorkResult(WindowKind::Installer, WORK_FAILED);
            }
        } else if (ReadSetupCommandLine().bSilent) {
            bHeld = RunUnattendedInstall(name, dir);
        } else {
            bHeld = RunInstallerWindow(name, dir);
        }
        // A refused call leaves the result and the exit code to the install
        // that holds the slot: it still runs, and may yet finish.
        if (bHeld && WorkResult(WindowKind::Installer) == WORK_FAILED) SetHostExitCodeUnlessSet(WORK_FAILED);
    });
}

NSIS_EXPORT SetProgress(NSIS_PARAMS)
{
    ExportGuard([] {
        int value = PopNumber();
        RunOnOpenWindow<CInputSetting>([value](CInputSetting& w) { w.UpdateInstProgress(value); });
    });
}

NSIS_EXPORT InstallFinish(NSIS_PARAMS)
{
    ExportGuard([] {
        // Counted with or without a window: with /S it is what tells a
        // finished install from one whose function gave up.
        MarkWorkFinished(WindowKind::Installer);
        RunOnOpenWindow<CInputSetting>([](CInputSetting& w) {
            w.SetInstState(INST_STATE_FINISHED);
            w.ShowInstPage();
        });
    });
}

NSIS_EXPORT GetInstDir(NSIS_PARAMS)
{
    ExportGuard([] {
        // The folder as it was when the install started; empty before any.
        CInstallSession* s = CurrentInstallSession();
        std::wstring dir = s ? s->m_strInstDir : std::wstring();
        if (dir.size() > PATH_ARG_SIZE - 1) dir.resize(PATH_ARG_SIZE - 1);
        PushStringW(dir.c_str());
    });
}

NSIS_EXPORT GetCheckValue(NSIS_PARAMS)
{
    // An empty stack reads as 0, which answers "0".
    ExportGuard([] { PushNumber(InstallCheckValue(PopNumber())); });
}

NSIS_EXPORT GetInstallResult(NSIS_PARAMS)
{
    ExportGuard([] { PushNumber(WorkResult(WindowKind::Installer)); });
}
