// Script exports for the start-menu shortcuts, well-known folders, the
// "vipid" identifier, the administrator check and a diagnostic line.
// CreateStartMenuLink, which reads the installer window, has a file of its own.
#include <windows.h>
#include <shlobj.h>
#include <optional>
#include <string>
#include "shell_ops.h"
#include "sysops.h"
#include "plugin/frame/frame.h"
#include "base/vip_id.h"

namespace {
void PushFolder(int csidl, const wchar_t* part, size_t size)
{
    std::wstring path = ShellFolder(csidl);
    if (path.size() > size - 1) path.resize(size - 1);
    if (part) AppendPath(path, part, size);
    PushStringW(path.c_str());
}
}

NSIS_EXPORT SlientCreateStartMenuLink(NSIS_PARAMS)
{
    ExportGuard([] {
        std::wstring target = PopText(PATH_ARG_SIZE);
        std::wstring productDir = PopText(PATH_ARG_SIZE);
        AppendPath(target, UNINSTALL_EXE_NAME, LINK_TARGET_SIZE);
        CreateStartMenuLinks(target, productDir, LinkLog::TARGET_AND_LINK);
    });
}

NSIS_EXPORT DeleteStartMenuLink(NSIS_PARAMS)
{
    ExportGuard([] {
        std::wstring folder = StartMenuProductFolder();
        if (!folder.empty() && !RemoveLinkedFolder(folder)) DeleteFolderSilently(folder);
    });
}

NSIS_EXPORT GetUserTempPath(NSIS_PARAMS)
{
    ExportGuard([] { PushFolder(CSIDL_APPDATA, L"VelkImeWubi", DATA_FOLDER_SIZE); });
}

NSIS_EXPORT GetProgramDataDir(NSIS_PARAMS)
{
    ExportGuard([] { PushFolder(CSIDL_COMMON_APPDATA, nullptr, DATA_FOLDER_SIZE); });
}

NSIS_EXPORT GetSytemX86Dir(NSIS_PARAMS)
{
    ExportGuard([] { PushFolder(CSIDL_SYSTEMX86, nullptr, SYSTEM_FOLDER_SIZE); });
}

NSIS_EXPORT GetSytemDir(NSIS_PARAMS)
{
    ExportGuard([] { PushFolder(CSIDL_SYSTEM, nullptr, SYSTEM_FOLDER_SIZE); });
}

NSIS_EXPORT SaveVipNum(NSIS_PARAMS)
{
    ExportGuard([] {
        wchar_t module[MODULE_PATH_SIZE] = L"";
        DWORD n = GetModuleFileNameW(nullptr, module, MODULE_PATH_SIZE);
        module[MODULE_PATH_SIZE - 1] = L'\0';
        if (n == 0 || module[0] == L'\0') return;
        std::optional<std::wstring> id = base::VipIdFromModuleName(module);
        if (!id) return;
        // The folder is left to the product's own installation: not created here.
        std::wstring ini = ShellFolder(CSIDL_COMMON_APPDATA);
        // Without the data folder the names below would land in the current folder.
        if (ini.empty()) return;
        for (const wchar_t* part : {L"VelkIme", L"VelkImeWubi", L"user", L"default.ini"})
            AppendPath(ini, part, 0);
        // Whole or not at all: a cut path would write some other file.
        if (ini.size() >= JOINED_PATH_SIZE) return;
        WritePrivateProfileStringW(L"vipinfo", L"vipid", id->c_str(), ini.c_str());
    });
}

NSIS_EXPORT IsAdminEx(NSIS_PARAMS)
{
    ExportGuard([] {
        if (IsUserInAdminGroup()) return;
        WarnNotAdminAndExit();
    });
}

NSIS_EXPORT OutPutMyString(NSIS_PARAMS)
{
    ExportGuard([] {
        std::wstring first = PopText(OUTPUT_ARG_SIZE);
        std::wstring second = PopText(OUTPUT_ARG_SIZE);
        std::wstring line = L"nsis path:" + first + L"-" + second;
        if (line.size() > OUTPUT_LINE_SIZE - 1) line.resize(OUTPUT_LINE_SIZE - 1);
        DebugOut(line.c_str());
    });
}
