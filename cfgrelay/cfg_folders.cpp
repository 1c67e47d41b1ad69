// Folder routines shared by the registry and the file-side parts.
#include "cfgrelay/cfg_relay.h"
#include <shlobj.h>

bool IsExistingFolder(const std::wstring& path)
{
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void CreateDirectoryChain(const std::wstring& path)
{
    std::wstring parent = GetParentPath(path);
    // An empty parent (no backslash, or one in front only) ends the chain;
    // asking for the parent of "" again would never end.
    if (!parent.empty() && !IsExistingFolder(parent)) CreateDirectoryChain(parent);
    CreateDirectoryW(path.c_str(), nullptr);
}

std::wstring FolderPath(int csidl)
{
    wchar_t buf[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf))) return std::wstring();
    return buf;
}

std::wstring SpecialFolderPath(int csidl)
{
    wchar_t buf[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buf, csidl, TRUE)) return std::wstring();
    return buf;
}
