// Script exports for files: the native system folder, copies, emptying a
// folder before reinstalling, and renaming a file away until the next restart.
#include <cstdlib>
#include <string>
#include "sysops.h"
#include "plugin/frame/frame.h"

bool DeleteImeFromSystemFolder(SystemFolderLookup lookup)
{
    const std::wstring system = lookup();
    if (system.empty()) {
        DebugOut(L"DeleteFileFromSystemx64: no system folder, nothing deleted");
        return false;
    }
    const std::wstring path = system + L"\\" + IME_FILE_NAME;
    // Only file calls while redirection is off (scripts/check-redirection-scopes.py).
    CRedirectionOff redirectionOff;
    DeleteFileW(path.c_str());
    SetAsideFile(path.c_str());
    return true;
}

bool CopyImeToSystemFolder(const std::wstring& sourceFolder, SystemFolderLookup lookup)
{
    const std::wstring system = lookup();
    if (system.empty()) {
        DebugOut(L"MoveFileToSystemx64: no system folder, nothing copied");
        return false;
    }
    struct Copy {
        std::wstring source, target;
    };
    // The source is joined in full: a cut name could copy some other file.
    const Copy copies[] = {
        {FsPath(sourceFolder + L"\\" + IME_FILE_NAME), system + L"\\" + IME_FILE_NAME},
        {FsPath(sourceFolder + L"\\" + CURL_FILE_NAME), system + L"\\" + CURL_FILE_NAME},
    };
    CRedirectionOff redirectionOff;
    for (const Copy& copy : copies) {
        SetAsideFile(copy.target.c_str());
        CopyFileW(copy.source.c_str(), copy.target.c_str(), FALSE);
    }
    return true;
}

NSIS_EXPORT DeleteFileFromSystemx64(NSIS_PARAMS)
{
    ExportGuard([] { DeleteImeFromSystemFolder(); });
}

NSIS_EXPORT MoveFileToSystemx64(NSIS_PARAMS)
{
    ExportGuard([] { CopyImeToSystemFolder(PopText(PATH_ARG_SIZE)); });
}

NSIS_EXPORT CopyFileTo(NSIS_PARAMS)
{
    ExportGuard([] {
        std::wstring source = PopText(PATH_ARG_SIZE);
        std::wstring target = PopText(TARGET_ARG_SIZE);
        CopyFileW(source.c_str(), target.c_str(), FALSE);
    });
}

NSIS_EXPORT CopyFolderTo(NSIS_PARAMS)
{
    ExportGuard([] {
        std::wstring source = PopText(PATH_ARG_SIZE);
        std::wstring target = PopText(TARGET_ARG_SIZE);
        CopyTree(source, target);
    });
}

NSIS_EXPORT DeleteDirectory(NSIS_PARAMS)
{
    ExportGuard([] {
        std::wstring folder = PopText(PATH_ARG_SIZE);
        std::wstring occupied;
        bool success = false;
        DeleteTreeFilesWithRetries(folder, occupied, success);
        if (success) return;
        std::wstring text = L"当前" + occupied + L"被占用\n请关闭后重新安装";
        ShowSetupEndingWarning(text.c_str(), nullptr);
        // The installer cannot go on over a held file; exit handlers still run.
        exit(0);
    });
}

NSIS_EXPORT RenameFile(NSIS_PARAMS)
{
    ExportGuard([] {
        std::wstring path = PopText(PATH_ARG_SIZE);
        wchar_t tmp[PATH_ARG_SIZE] = {};
        MakeTempName(tmp, PATH_ARG_SIZE, path.c_str());
        MoveFileExW(path.c_str(), tmp, 0);
        DebugOut(L"rename temp file:");
        DebugOut(tmp);
        MoveFileExW(tmp, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    });
}
