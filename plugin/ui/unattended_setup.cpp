#include "unattended_setup.h"
#include "install_path.h"
#include "base/handle.h"
#include "plugin/frame/frame.h"
#include "plugin/frame/open_windows.h"

namespace {
// Runs proc with session on a worker thread, as a window would, and waits.
void RunWorker(LPTHREAD_START_ROUTINE proc, void* session)
{
    base::CKernelHandle thread(CreateThread(nullptr, 0, proc, session, 0, nullptr));
    WaitForWorkerThread(thread.Get());
}
}  // namespace

bool RunUnattendedInstall(const std::wstring& strProductDir, const std::wstring& strDir)
{
    // The same one install at a time as with a window, though none is shown.
    CWindowSlot slot(WindowKind::Installer);
    if (!slot.Held()) return false;
    ResetWork(WindowKind::Installer);

    // The folder as the path field would hold it: the script's, else the
    // default; checked (and its folders made) as the install button does.
    std::wstring dir = strDir.empty() ? DefaultInstallPath() : strDir;
    if (!ValidateInstallPathText(dir) || !CheckDriveLetterText(dir, GetDriveLetters())) {
        DebugOut((L"ShowInstall /S: the install folder is not valid, nothing installed: " + dir).c_str());
        SetWorkResult(WindowKind::Installer, WORK_FAILED);
        return true;
    }

    auto* session = new CInstallSession();  // never freed, as a window's
    session->m_strProductDir = strProductDir;
    session->m_strInstDir = dir;
    // The choices as the start page offers them, except the recommended
    // programs: nothing is installed that nobody was asked about.
    session->m_bSetDefaultIme = true;
    for (int i = 0; i < REC_SOFT_NUMS; ++i) {
        session->m_bRecSlotPresent[i] = true;
        session->m_bRecSlotTicked[i] = false;
    }
    SetInstallSession(session);
    BeginWork(WindowKind::Installer);
    RunWorker(InstallThreadProc, session);
    return true;
}

bool RunUnattendedUninstall()
{
    CWindowSlot slot(WindowKind::Uninstaller);
    if (!slot.Held()) return false;
    ResetWork(WindowKind::Uninstaller);
    // Nobody was asked: no reasons, no feedback, and the user's data stays.
    // With no window open GetCheckValue 3000 and the uninstall-begin report
    // answer exactly that.
    SetUninstallSession(nullptr);
    auto* session = new CUninstallSession();
    BeginWork(WindowKind::Uninstaller);
    RunWorker(UninstallThreadProc, session);
    return true;
}
