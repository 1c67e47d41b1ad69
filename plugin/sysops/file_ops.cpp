// The routines behind the file exports: redirection switch, temporary names,
// setting files aside, tree copy and tree emptying, folder chains.
#include "sysops.h"
#include <shlobj.h>
#include <climits>
#include <cwchar>
#include <memory>
#include <vector>
#include "base/folder_link.h"
#include "base/handle.h"
#include "plugin/frame/frame.h"
#include "base/number_text.h"

const wchar_t IME_FILE_NAME[] = L"VelkimeWubi.ime";
const wchar_t CURL_FILE_NAME[] = L"libcurl.dll";

namespace {
// Written by DisableRedirection, handed back by the next RevertRedirection.
PVOID g_pvRedirectionState = nullptr;

typedef BOOL(WINAPI* PFN_WOW64_DISABLE)(PVOID*);
typedef BOOL(WINAPI* PFN_WOW64_REVERT)(PVOID);

// CreateDirectory's classic limit leaves room for an 8.3 name.
constexpr size_t DIRECTORY_PATH_LIMIT = MAX_PATH - 12;

bool IsFolder(const std::wstring& path)
{
    DWORD attr = GetFileAttributesW(FsPath(path).c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDotEntry(const wchar_t* name)
{
    return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
}

ULONGLONG SizeOrZero(const std::wstring& path)
{
    base::CFileHandle h(CreateFileW(FsPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!h || !GetFileSizeEx(h.Get(), &size)) return 0;
    return ULONGLONG(size.QuadPart);
}
}

// Kernel32 stays loaded for the life of the process, so the handle is not released.
void DisableRedirection()
{
    HMODULE k = LoadLibraryW(L"Kernel32.dll");
    if (!k) return;
    auto fn = reinterpret_cast<PFN_WOW64_DISABLE>(GetProcAddress(k, "Wow64DisableWow64FsRedirection"));
    if (fn) fn(&g_pvRedirectionState);
}

void RevertRedirection()
{
    HMODULE k = LoadLibraryW(L"Kernel32.dll");
    if (!k) return;
    auto fn = reinterpret_cast<PFN_WOW64_REVERT>(GetProcAddress(k, "Wow64RevertWow64FsRedirection"));
    if (fn) fn(g_pvRedirectionState);
}

std::wstring SystemFolder()
{
    wchar_t buf[MAX_PATH] = L"";
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_SYSTEM | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buf)))
        buf[0] = L'\0';
    return buf;
}

std::wstring FsPath(const std::wstring& path, size_t limit)
{
    if (path.size() < limit || path.compare(0, 4, L"\\\\?\\") == 0) return path;
    DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (!need) return path;
    std::wstring full(need, L'\0');
    DWORD got = GetFullPathNameW(path.c_str(), need, &full[0], nullptr);
    if (!got || got >= need) return path;
    full.resize(got);
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

void MakeTempName(wchar_t* out, size_t outSize, const wchar_t* path)
{
    if (!out || outSize == 0 || !path) return;
    const wchar_t* dot = wcsrchr(path, L'.');
    if (!dot) return;
    std::wstring stem(path, size_t(dot - path));
    for (long long n = 1; n <= INT_MAX; ++n) {
        std::wstring name = stem + base::DecimalText(n) + L".tmp";
        // A cut name would never change with n: give up rather than loop on it.
        if (name.size() >= outSize) {
            out[0] = L'\0';
            return;
        }
        if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) {
            wmemcpy(out, name.c_str(), name.size() + 1);
            return;
        }
    }
    out[0] = L'\0';
}

void SetAsideFile(const wchar_t* path)
{
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return;
    wchar_t tmp[JOINED_PATH_SIZE] = {};
    MakeTempName(tmp, JOINED_PATH_SIZE, path);
    if (!tmp[0]) return;
    MoveFileExW(path, tmp, 0);
    MoveFileExW(tmp, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

std::wstring GetParentPath(const std::wstring& path)
{
    size_t pos = path.rfind(L'\\');
    return pos == std::wstring::npos ? std::wstring() : path.substr(0, pos);
}

void CreateDirectoryChain(const std::wstring& path)
{
    if (path.empty()) return;
    if (path.find(L'\\') != std::wstring::npos) {
        std::wstring parent = GetParentPath(path);
        if (!parent.empty() && !IsFolder(parent)) CreateDirectoryChain(parent);
    }
    CreateDirectoryW(FsPath(path, DIRECTORY_PATH_LIMIT).c_str(), nullptr);
}

void CopyIfSizeDiffers(const std::wstring& source, const std::wstring& target)
{
    if (SizeOrZero(source) != SizeOrZero(target))
        CopyFileW(FsPath(source).c_str(), FsPath(target).c_str(), FALSE);
}

namespace {
// One folder of a depth-first walk. The walk keeps its folders on the heap, in
// the order a recursive walk would visit them: with long paths a tree can be
// thousands of folders deep, more than the thread's stack would hold.
struct CWalkFrame {
    explicit CWalkFrame(std::wstring folder, std::wstring target = std::wstring())
        : m_strFolder(std::move(folder)), m_strTarget(std::move(target)) {}
    CWalkFrame(const CWalkFrame&) = delete;
    CWalkFrame& operator=(const CWalkFrame&) = delete;

    bool AtFolderLink() const { return base::IsFolderLink(m_fd); }

    // The next entry other than "." and "..", or false at the end.
    bool Next()
    {
        for (;;) {
            if (!m_bStarted) {
                m_bStarted = true;
                m_find.Reset(FindFirstFileW(FsPath(m_strFolder + L"\\*").c_str(), &m_fd));
                if (!m_find) return false;
            } else if (!m_find || !FindNextFileW(m_find.Get(), &m_fd)) {
                return false;
            }
            if (!IsDotEntry(m_fd.cFileName)) return true;
        }
    }

    std::wstring m_strFolder, m_strTarget;
    WIN32_FIND_DATAW m_fd{};
    base::CFindHandle m_find;
    bool m_bStarted = false;
};

typedef std::vector<std::unique_ptr<CWalkFrame>> WalkStack;
}

// Joined paths are not cut: an entry deeper than the classic limit is handled
// under its full name in the long-path form (see FsPath).
void CopyTree(const std::wstring& source, const std::wstring& target)
{
    // An empty text would mean the root of the current drive.
    if (source.empty() || target.empty()) return;
    WalkStack walk;
    walk.push_back(std::make_unique<CWalkFrame>(source, target));
    while (!walk.empty()) {
        CWalkFrame& f = *walk.back();
        if (!f.Next()) {
            walk.pop_back();
            continue;
        }
        // What lies behind a link is not this tree's: not copied, not even as an
        // empty folder. A link back up the tree would nest copies to the path limit.
        if (f.AtFolderLink()) continue;
        if (!IsFolder(f.m_strTarget)) {
            std::wstring parent = GetParentPath(f.m_strTarget);
            if (!IsFolder(parent)) CreateDirectoryChain(parent);
            CreateDirectoryW(FsPath(f.m_strTarget, DIRECTORY_PATH_LIMIT).c_str(), nullptr);
        }
        std::wstring s = f.m_strFolder + L"\\" + f.m_fd.cFileName;
        std::wstring t = f.m_strTarget + L"\\" + f.m_fd.cFileName;
        if (!IsFolder(s)) {
            CopyIfSizeDiffers(s, t);
        } else if (base::IsFolderLinkPath(FsPath(t).c_str())) {
            // A link already in the target leads out of it: copying through it
            // would overwrite the files of whatever folder it points to.
            DebugOut((L"CopyFolderTo: folder link in the target, nothing copied through it: " + t).c_str());
        } else {
            walk.push_back(std::make_unique<CWalkFrame>(std::move(s), std::move(t)));
        }
    }
}

bool DeleteTreeFiles(std::wstring& occupied, const std::wstring& folder)
{
    // An empty text would mean the root of the current drive: never empty that.
    if (folder.empty()) return true;
    // Goes on into the other folders after a failure: empties as much as it can.
    bool ok = true;
    WalkStack walk;
    walk.push_back(std::make_unique<CWalkFrame>(folder));
    while (!walk.empty()) {
        CWalkFrame& f = *walk.back();
        if (!f.Next()) {
            walk.pop_back();
            continue;
        }
        // A link is left as it is: the folders stay here anyway, and the files
        // behind it are someone else's.
        if (f.AtFolderLink()) continue;
        std::wstring child = f.m_strFolder + L"\\" + f.m_fd.cFileName;
        if (IsFolder(child)) {
            walk.push_back(std::make_unique<CWalkFrame>(std::move(child)));
        } else if (!DeleteFileW(FsPath(child).c_str())) {
            ok = false;
            size_t cut = child.find_last_of(L"/\\");
            occupied = cut == std::wstring::npos ? child : child.substr(cut + 1);
        }
    }
    return ok;
}

bool HoldsFolderLink(const std::wstring& folder)
{
    WalkStack walk;
    walk.push_back(std::make_unique<CWalkFrame>(folder));
    while (!walk.empty()) {
        CWalkFrame& f = *walk.back();
        if (!f.Next()) {
            walk.pop_back();
            continue;
        }
        if (f.AtFolderLink()) return true;
        if (f.m_fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            walk.push_back(std::make_unique<CWalkFrame>(f.m_strFolder + L"\\" + f.m_fd.cFileName));
    }
    return false;
}

bool RemoveLinkedFolder(const std::wstring& folder)
{
    if (base::IsFolderLinkPath(FsPath(folder).c_str())) {
        RemoveDirectoryW(FsPath(folder).c_str());  // the link, not its target
        return true;
    }
    if (!HoldsFolderLink(folder)) return false;
    RemoveTreeSparingLinkTargets(folder);
    return true;
}

void RemoveTreeSparingLinkTargets(const std::wstring& folder)
{
    if (folder.empty()) return;
    WalkStack walk;
    walk.push_back(std::make_unique<CWalkFrame>(folder));
    while (!walk.empty()) {
        CWalkFrame& f = *walk.back();
        if (!f.Next()) {
            std::wstring emptied = FsPath(f.m_strFolder);
            walk.pop_back();  // its search ends before the folder goes
            RemoveDirectoryW(emptied.c_str());
            continue;
        }
        std::wstring child = f.m_strFolder + L"\\" + f.m_fd.cFileName;
        DWORD attr = f.m_fd.dwFileAttributes;
        if (f.AtFolderLink()) {
            RemoveDirectoryW(FsPath(child).c_str());  // the link, not its target
        } else if (attr & FILE_ATTRIBUTE_DIRECTORY) {
            walk.push_back(std::make_unique<CWalkFrame>(std::move(child)));
        } else {
            // As the shell's delete does without confirmation.
            if (attr & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(FsPath(child).c_str(), attr & ~DWORD(FILE_ATTRIBUTE_READONLY));
            DeleteFileW(FsPath(child).c_str());
        }
    }
}

int DeleteTreeFilesWithRetries(const std::wstring& folder, std::wstring& occupied, bool& success)
{
    success = false;
    int rounds = 0;
    while (rounds < DELETE_ATTEMPTS && !success) {
        ++rounds;
        Sleep(DELETE_RETRY_WAIT_MS);
        success = DeleteTreeFiles(occupied, folder);
    }
    return rounds;
}
