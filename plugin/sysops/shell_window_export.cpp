// CreateStartMenuLink: the shortcuts from the values of the install started
// under the open installer window.
#include <windows.h>
#include <string>
#include "shell_ops.h"
#include "plugin/frame/frame.h"
#include "plugin/frame/open_windows.h"

namespace {
// The install folder and product folder name of the open installer window, as
// the window fixed them when the install began. The window object itself is
// not touched: the user may be leaving it while the script runs.
bool ReadInstallerWindow(std::wstring& installFolder, std::wstring& productDir)
{
    const CInstallSession* session = OpenInstallSession();
    if (!session) return false;
    installFolder = session->m_strInstDir;
    productDir = session->m_strProductDir;
    return true;
}
}

NSIS_EXPORT CreateStartMenuLink(NSIS_PARAMS)
{
    ExportGuard([] {
        std::wstring installFolder, productDir;
        if (!ReadInstallerWindow(installFolder, productDir)) return;
        if (installFolder.size() > INSTALL_FIELD_MAX) installFolder.resize(INSTALL_FIELD_MAX);
        std::wstring target = installFolder;
        AppendPath(target, productDir, LINK_TARGET_SIZE);
        AppendPath(target, UNINSTALL_EXE_NAME, LINK_TARGET_SIZE);
        CreateStartMenuLinks(target, productDir, LinkLog::LINK_ONLY);
    });
}
