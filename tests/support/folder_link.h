#pragma once
// Folder links for the tests of the tree walks.
//
// Wine shows a Unix symbolic link to a folder as a folder with
// FILE_ATTRIBUTE_REPARSE_POINT (attributes 0x410), as Windows shows a junction
// or a directory symlink. Wine cannot make one itself (CreateSymbolicLinkW
// answers TRUE and makes nothing), so the link is made with ln in the prefix's
// drive: Wine runs a Unix program handed to CreateProcess, with no handle to
// wait on, so the program reports its exit code through a marker file.
#include <string>

// True when path is a folder entry that is a reparse point.
bool IsFolderLinkAt(const std::wstring& path);

// A link at link (a Windows path) to the existing folder target, removed again
// by the destructor: the link itself, never what lies behind it.
class CFolderLink {
public:
    CFolderLink(const std::wstring& link, const std::wstring& target);
    ~CFolderLink();
    CFolderLink(const CFolderLink&) = delete;
    CFolderLink& operator=(const CFolderLink&) = delete;
    // The empty text when the link is in place, else what went wrong.
    const std::string& Error() const { return m_error; }
private:
    std::wstring m_link;
    std::string m_unixLink, m_error;
};
