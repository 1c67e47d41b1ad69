// The binary "Config" value: saved from the old version's key into
// CfgDataBak\regedit\Config.dat, restored into the fixed key.
#include "cfgrelay/cfg_relay.h"
#include <shlobj.h>
#include <vector>
#include "cfgrelay/cfg_handles.h"

namespace {
std::wstring RegeditBackupFolder()
{
    return JoinPath({FolderPath(CSIDL_APPDATA), CFG_BACKUP_SUBPATH, L"regedit"});
}

HANDLE OpenForWriting(const std::wstring& path)
{
    return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}
}

// Answers size only when every byte was written and 0 otherwise, so a call with size 0 also
// answers 0 and looks like a failure to the caller.
size_t WriteWholeFile(const std::wstring& path, const void* data, size_t size)
{
    // The first open is tried as is; folders are created only after it fails. CREATE_ALWAYS
    // empties an existing file, so an older, longer backup leaves no tail behind.
    base::CFileHandle file(OpenForWriting(path));
    if (!file) {
        if (path.empty() || !FitsBuffer(path, CFG_JOINED_PATH_SIZE)) return 0;
        // For C:\a\Config.dat the cut falls at index 4 and the folder becomes C:\a.
        size_t cut = path.rfind(L'\\');
        if (cut == std::wstring::npos || cut == 0) return 0;
        std::wstring folder = path.substr(0, cut);
        // An existing folder gives an error code here, not ERROR_SUCCESS. An open that failed for
        // another reason, such as a locked file, therefore ends with 0 and is not retried.
        if (SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr) != ERROR_SUCCESS) return 0;
        file.Reset(OpenForWriting(path));
        if (!file) return 0;
    }
    const BYTE* p = static_cast<const BYTE*>(data);
    size_t done = 0;
    // WriteFile may accept fewer bytes than asked, so the rest is offered again from p + done. A
    // write that succeeds with 0 bytes must leave the loop, or it would never end.
    while (done < size) {
        DWORD chunk = static_cast<DWORD>(size - done), written = 0;
        if (!WriteFile(file.Get(), p + done, chunk, &written, nullptr) || written == 0) break;
        done += written;
    }
    return done == size ? size : 0;
}

bool CCfgTransferRegedit::SaveConfig()
{
    std::vector<BYTE> buffer(CFG_TRANSFER_BUFFER_SIZE, 0);
    // In: the room in the buffer. Out: the bytes the value holds, which is what gets written to
    // the file. A value larger than the room fails the query, so it is never saved cut off.
    DWORD size = CFG_TRANSFER_BUFFER_SIZE;
    wchar_t version[VERSION_TEXT_SIZE];
    if (!ReadInstalledVersion(version)) return false;
    std::wstring keyPath = JoinPath({CFG_VERSIONS_KEY, version});
    if (!FitsBuffer(keyPath, CFG_KEY_PATH_SIZE)) return false;

    CCfgUserRoot root;
    base::CRegKey key;
    if (RegOpenKeyExW(root.Get(), keyPath.c_str(), 0, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS)
        return false;
    // The value's type is not asked for: its raw bytes are saved, and RestoreConfig writes them
    // back as REG_BINARY.
    if (RegQueryValueExW(key.Get(), L"Config", nullptr, nullptr, buffer.data(), &size) != ERROR_SUCCESS)
        return false;

    std::wstring folder = RegeditBackupFolder();
    std::wstring path = JoinPath({folder, L"Config.dat"});
    if (!FitsBuffer(path, CFG_JOINED_PATH_SIZE)) {
        CfgDebugOut(L"ImeCfgRelay: backup path too long, Config not saved");
        return false;
    }
    if (!IsExistingFolder(folder)) CreateDirectoryChain(folder);
    // A backup that did not reach the disk must not pass for a save: the
    // settings would silently stay behind.
    size_t written = WriteWholeFile(path, buffer.data(), size);
    // An empty Config value ends here too, because writing 0 bytes answers 0.
    if (written == 0 || written < size) {
        CfgDebugOut(L"ImeCfgRelay: Config.dat not written");
        return false;
    }
    return true;
}

bool CCfgTransferRegedit::RestoreConfig()
{
    std::vector<BYTE> buffer(CFG_TRANSFER_BUFFER_SIZE, 0);
    CCfgUserRoot root;
    {
        base::CRegKey created;
        // Opens the key if it exists and creates it otherwise. This handle lives only in the inner
        // scope; the work below uses one opened with just the rights it needs.
        if (RegCreateKeyW(root.Get(), CFG_PRODUCT_KEY, created.Receive()) != ERROR_SUCCESS) return false;
    }
    base::CRegKey key;
    if (RegOpenKeyExW(root.Get(), CFG_PRODUCT_KEY, 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                      key.Receive()) != ERROR_SUCCESS)
        return false;

    std::wstring path = JoinPath({FolderPath(CSIDL_APPDATA), CFG_BACKUP_SUBPATH, L"regedit", L"Config.dat"});
    if (!FitsBuffer(path, CFG_JOINED_PATH_SIZE) || !PathExists(path)) return false;
    {
        // Opened without FILE_SHARE_DELETE, so the handle has to be gone before DeleteFileW below;
        // the enclosing scope sees to that.
        base::CFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        DWORD total = 0;
        while (total < CFG_TRANSFER_BUFFER_SIZE) {
            DWORD got = 0;
            if (!ReadFile(file.Get(), buffer.data() + total, CFG_TRANSFER_BUFFER_SIZE - total, &got, nullptr) ||
                got == 0)
                break;
            total += got;
        }
        if (total == 0) return false;
    }
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) return false;
    // Only a backup of exactly CFG_RESTORED_SIZE bytes is accepted. Any other size leaves both the
    // registry value and the file as they were.
    if (info.nFileSizeHigh != 0 || info.nFileSizeLow != CFG_RESTORED_SIZE) return false;
    if (RegSetValueExW(key.Get(), L"Config", 0, REG_BINARY, buffer.data(), CFG_RESTORED_SIZE) != ERROR_SUCCESS)
        return false;
    // Only now that the value is written is the backup the second copy.
    DeleteFileW(path.c_str());
    return true;
}
