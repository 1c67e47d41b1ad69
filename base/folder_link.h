#pragma once
// Folder links: a junction or a directory symlink (under Wine, a Unix symbolic
// link to a folder), shown as a folder that is a reparse point. What lies
// behind one belongs to some other tree, so no tree walk of the plug-in or of
// ImeCfgRelay goes through it. Header only, like handle.h.
#include <windows.h>

namespace base {

constexpr DWORD FOLDER_LINK_ATTRIBUTES = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

// A search entry that is a folder link.
inline bool IsFolderLink(const WIN32_FIND_DATAW& entry)
{
    return (entry.dwFileAttributes & FOLDER_LINK_ATTRIBUTES) == FOLDER_LINK_ATTRIBUTES;
}

// A path naming a folder link, seen from the path alone (no search entry at hand).
inline bool IsFolderLinkPath(const wchar_t* path)
{
    const DWORD attr = GetFileAttributesW(path);
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FOLDER_LINK_ATTRIBUTES) == FOLDER_LINK_ATTRIBUTES;
}

}  // namespace base
