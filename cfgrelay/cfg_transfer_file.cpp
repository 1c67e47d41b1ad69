// The file-side pieces: the user dictionary folder and the channel-id file.
// Both are moved, never copied, and a move never overwrites.
#include "cfgrelay/cfg_relay.h"
#include <shlobj.h>
#include "base/folder_link.h"
#include "cfgrelay/cfg_handles.h"

namespace {
constexpr size_t CHANNEL_ID_SIZE = 256;  // room for 255 characters

std::wstring BackupFileFolder(const std::wstring& appData)
{
    return JoinPath({appData, CFG_BACKUP_SUBPATH, L"file"});
}

void SkippedTooLong(const std::wstring& path)
{
    std::wstring line = L"ImeCfgRelay: path too long, left in place: " + path;
    CfgDebugOut(line.c_str());
}
}

bool GetUserDataRoot(std::wstring& out)
{
    OSVERSIONINFOEXW ex = {};
    ex.dwOSVersionInfoSize = sizeof(ex);
    bool bHaveVersion = GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)) != FALSE;
    DWORD major = ex.dwMajorVersion, minor = ex.dwMinorVersion;
    if (!bHaveVersion) {
        OSVERSIONINFOW plain = {};
        plain.dwOSVersionInfoSize = sizeof(plain);
        bHaveVersion = GetVersionExW(&plain) != FALSE;
        major = plain.dwMajorVersion;
        minor = plain.dwMinorVersion;
    }
    if (bHaveVersion && major * 256 + minor >= 0x600) {
        out = FolderPath(CSIDL_LOCAL_APPDATA);
        if (out.empty()) return false;
        if (IsExistingFolder(out + L"Low")) out += L"Low";
        return true;
    }
    out = FolderPath(CSIDL_APPDATA);
    return !out.empty();
}

void MoveTree(const std::wstring& source, const std::wstring& target)
{
    WIN32_FIND_DATAW fd;
    std::wstring pattern = source + L"\\*";
    base::CFindHandle find(FindFirstFileW(pattern.c_str(), &fd));
    if (!find) return;
    do {
        if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0) continue;
        // What lies behind a link is not the dictionary's: the link stays, and
        // nothing behind it moves. A link back up the tree would nest folders.
        if (base::IsFolderLink(fd)) {
            std::wstring line = L"ImeCfgRelay: folder link left in place: " + JoinPath({source, fd.cFileName});
            CfgDebugOut(line.c_str());
            continue;
        }
        if (!IsExistingFolder(target)) {
            std::wstring parent = GetParentPath(target);
            if (!IsExistingFolder(parent)) CreateDirectoryChain(parent);
            CreateDirectoryW(target.c_str(), nullptr);
        }
        std::wstring s = JoinPath({source, fd.cFileName});
        std::wstring t = JoinPath({target, fd.cFileName});
        // A cut name would move the entry somewhere else, or onto a sibling.
        if (!FitsBuffer(s, CFG_JOINED_PATH_SIZE) || !FitsBuffer(t, CFG_JOINED_PATH_SIZE)) {
            SkippedTooLong(s);
            continue;
        }
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A link already at the target leads out of it: the folder's files
            // would land in whatever folder it points to. They stay here instead.
            if (base::IsFolderLinkPath(t.c_str())) {
                std::wstring line = L"ImeCfgRelay: folder link at the target, nothing moved through it: " + t;
                CfgDebugOut(line.c_str());
                continue;
            }
            MoveTree(s, t);
        } else {
            MoveFileW(s.c_str(), t.c_str());  // fails when t exists; s then stays
        }
    } while (FindNextFileW(find.Get(), &fd));
}

void CreateBackupFileFolder()
{
    std::wstring path = SpecialFolderPath(CSIDL_APPDATA);
    for (const wchar_t* piece : {L"\\VelkIme", L"\\VelkIme", L"\\CfgDataBak", L"\\file"}) {
        path += piece;
        CreateDirectoryW(path.c_str(), nullptr);
    }
}

bool CCfgTransferFile::SaveDict()
{
    wchar_t version[VERSION_TEXT_SIZE];
    if (!ReadInstalledVersion(version)) return false;
    std::wstring root;
    GetUserDataRoot(root);
    std::wstring source = JoinPath({root, L"VelkIme", version, L"dict"});
    std::wstring target = JoinPath({BackupFileFolder(FolderPath(CSIDL_APPDATA)), L"dict"});
    if (!FitsBuffer(source, CFG_JOINED_PATH_SIZE) || !FitsBuffer(target, CFG_JOINED_PATH_SIZE)) {
        SkippedTooLong(source);
        return false;
    }
    MoveTree(source, target);
    return true;
}

bool CCfgTransferFile::RestoreDict()
{
    std::wstring app = FolderPath(CSIDL_APPDATA);
    std::wstring root;
    GetUserDataRoot(root);
    if (!PathExists(app)) return false;
    std::wstring source = JoinPath({BackupFileFolder(app), L"dict"});
    std::wstring target = JoinPath({root, L"VelkIme", L"VelkIme", L"dict"});
    if (!FitsBuffer(source, CFG_JOINED_PATH_SIZE) || !FitsBuffer(target, CFG_JOINED_PATH_SIZE)) {
        SkippedTooLong(source);
        return false;
    }
    MoveTree(source, target);
    return true;
}

bool CCfgTransferFile::SaveChannelId()
{
    wchar_t version[VERSION_TEXT_SIZE];
    if (!ReadInstalledVersion(version)) return false;
    std::wstring source = SpecialFolderPath(CSIDL_COMMON_APPDATA) + L"\\VelkIme" + version + L"\\viplog\\config.ini";
    std::wstring target = BackupFileFolder(SpecialFolderPath(CSIDL_APPDATA)) + L"\\Config.ini";
    if (!FitsBuffer(source, CFG_JOINED_PATH_SIZE) || !FitsBuffer(target, CFG_JOINED_PATH_SIZE)) {
        SkippedTooLong(source);
        return false;
    }
    CreateBackupFileFolder();
    if (!MoveFileW(source.c_str(), target.c_str())) return false;

    // One unit more than the id may have, so that a longer one is seen and
    // left alone instead of being carried cut.
    wchar_t id[CHANNEL_ID_SIZE + 1] = {};
    DWORD n = GetPrivateProfileStringW(L"vipinfo", L"vipnum", L"", id, CHANNEL_ID_SIZE + 1, target.c_str());
    if (n == 0 || n >= CHANNEL_ID_SIZE) return false;
    // The new key is written before the old one goes, so the id is never
    // held by neither.
    if (!WritePrivateProfileStringW(L"vipinfo", L"vipid", id, target.c_str())) return false;
    WritePrivateProfileStringW(L"vipinfo", L"vipnum", nullptr, target.c_str());
    return true;
}

bool CCfgTransferFile::RestoreChannelId()
{
    std::wstring source = BackupFileFolder(SpecialFolderPath(CSIDL_APPDATA)) + L"\\Config.ini";
    std::wstring folder = SpecialFolderPath(CSIDL_COMMON_APPDATA) + L"\\VelkIme\\VelkIme\\user";
    std::wstring target = folder + L"\\config.ini";
    if (!FitsBuffer(source, CFG_JOINED_PATH_SIZE) || !FitsBuffer(target, CFG_JOINED_PATH_SIZE)) {
        SkippedTooLong(source);
        return false;
    }
    CreateDirectoryW(folder.c_str(), nullptr);  // parents are the new version's to make
    return MoveFileW(source.c_str(), target.c_str()) != FALSE;
}
