#pragma once
// Small file-system helpers for the sysops tests: a scratch folder per test,
// files with given content, and reads that tell "missing" from "empty".
#include <windows.h>
#include <string>
#include <vector>
#include "support/files.h"

namespace sysops_test {

// In the long-path form whenever a path is too long for the classic calls.
inline std::wstring Long(const std::wstring& p)
{
    if (p.size() < MAX_PATH - 12 || p.compare(0, 4, L"\\\\?\\") == 0) return p;
    return L"\\\\?\\" + p;
}

inline bool Exists(const std::wstring& p) { return GetFileAttributesW(Long(p).c_str()) != INVALID_FILE_ATTRIBUTES; }

inline bool IsDir(const std::wstring& p)
{
    DWORD a = GetFileAttributesW(Long(p).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

inline void MakeDirs(const std::wstring& p)
{
    for (size_t pos = p.find(L'\\', 3); ; pos = p.find(L'\\', pos + 1)) {
        CreateDirectoryW(Long(p.substr(0, pos)).c_str(), nullptr);
        if (pos == std::wstring::npos) break;
    }
}

inline bool WriteFile(const std::wstring& p, const std::string& content)
{
    size_t cut = p.rfind(L'\\');
    if (cut != std::wstring::npos) MakeDirs(p.substr(0, cut));
    return qxtest::WriteFileBytes(Long(p), content);
}

// The content, or "<missing>" when the file cannot be read.
inline std::string ReadFile(const std::wstring& p)
{
    HANDLE h = CreateFileW(Long(p).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string out;
    char buf[65536];
    DWORD n = 0;
    while (::ReadFile(h, buf, sizeof(buf), &n, nullptr) && n) out.append(buf, n);
    CloseHandle(h);
    return out;
}

// A folder entry that is a link: the helpers below never go through one.
inline bool IsLinkEntry(const WIN32_FIND_DATAW& fd)
{
    return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes a tree, read-only files included.
inline void RemoveTree(const std::wstring& p)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(Long(p + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring n = fd.cFileName;
            if (n == L"." || n == L"..") continue;
            std::wstring c = p + L"\\" + n;
            if (IsLinkEntry(fd)) continue;  // the link's owner removes it
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(c);
            else {
                SetFileAttributesW(Long(c).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(Long(c).c_str());
            }
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryW(Long(p).c_str());
}

// Every file below root, as paths relative to it, folders as "name\";
// a folder link is listed as a folder and not entered.
inline void ListTree(const std::wstring& root, const std::wstring& rel, std::vector<std::wstring>& out)
{
    WIN32_FIND_DATAW fd;
    std::wstring base = rel.empty() ? root : root + L"\\" + rel;
    HANDLE h = FindFirstFileW(Long(base + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring n = fd.cFileName;
        if (n == L"." || n == L"..") continue;
        std::wstring r = rel.empty() ? n : rel + L"\\" + n;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back(r + L"\\");
            if (!IsLinkEntry(fd)) ListTree(root, r, out);
        } else {
            out.push_back(r);
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

// Files of a tree whose deepest paths are well past the classic 260-character limit.
inline std::vector<std::wstring> DeepTreeFiles()
{
    std::vector<std::wstring> files;
    std::wstring rel;
    for (int level = 0; level < 8; ++level) {
        rel += (rel.empty() ? L"" : L"\\") + std::wstring(40, wchar_t(L'a' + level));
        files.push_back(rel + L"\\file" + std::to_wstring(level) + L".txt");
    }
    return files;
}

// A fresh scratch folder on drive C, removed again by the destructor.
class CScratch {
public:
    explicit CScratch(const wchar_t* name)
    {
        wchar_t tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        m_path = std::wstring(tmp) + L"qx_sysops_" + name;
        if (m_path.back() == L'\\') m_path.pop_back();
        RemoveTree(m_path);
        MakeDirs(m_path);
    }
    ~CScratch() { RemoveTree(m_path); }
    const std::wstring& Path() const { return m_path; }
    std::wstring operator/(const std::wstring& rel) const { return m_path + L"\\" + rel; }
private:
    std::wstring m_path;
};

// The pairs of the pending rename list: (source, target) as the system keeps them.
inline std::vector<std::pair<std::wstring, std::wstring>> PendingRenames()
{
    std::vector<std::pair<std::wstring, std::wstring>> out;
    HKEY k;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return out;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(k, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        size) {
        std::vector<wchar_t> buf(size / 2 + 2, L'\0');
        RegQueryValueExW(k, L"PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                         &size);
        std::vector<std::wstring> parts;
        size_t n = size / 2;
        for (size_t i = 0; i < n;) {
            std::wstring s(&buf[i]);
            parts.push_back(s);
            i += s.size() + 1;
        }
        for (size_t i = 0; i + 1 < parts.size(); i += 2) out.emplace_back(parts[i], parts[i + 1]);
    }
    RegCloseKey(k);
    return out;
}

// True when the list asks for path (compared without case, as the system does)
// to be deleted at restart.
inline bool PendingDelete(const std::wstring& path)
{
    auto lower = [](std::wstring s) { CharLowerW(&s[0]); return s; };
    for (const auto& p : PendingRenames()) {
        std::wstring src = p.first;
        if (src.compare(0, 4, L"\\??\\") == 0) src = src.substr(4);
        if (p.second.empty() && lower(src) == lower(path)) return true;
    }
    return false;
}

}  // namespace sysops_test
