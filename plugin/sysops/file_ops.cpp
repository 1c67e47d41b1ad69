// The routines behind the file exports: redirection switch, temporary names,
// setting files aside, tree copy and tree emptying, folder chains.
#include "sysops.h"
#include <shlobj.h>
#include <climits>
#include <cstdint>
#include <deque>
#include <map>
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
    const std::wstring stem = std::wstring(path, size_t(dot - path));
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

ULONGLONG ListedSize(const WIN32_FIND_DATAW& fd)
{
    return (ULONGLONG(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
}

std::wstring FoldCase(const wchar_t* name)
{
    std::wstring key(name);
    if (!key.empty())
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, name, int(key.size()), &key[0], int(key.size()));
    return key;
}

// A name that the classic path rules turn into another file when it is
// joined into a path: trailing dots and spaces are dropped, and CON, NUL,
// COM1 and the like (with any extension) name devices. What such a path
// opens is not what the listing shows.
bool NameChangedByPathRules(const std::wstring& name)
{
    if (name.empty() || name.back() == L'.' || name.back() == L' ') return true;
    std::wstring stem = FoldCase(name.substr(0, name.find(L'.')).c_str());
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    static const wchar_t* const DEVICES[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* d : DEVICES)
        if (stem == d) return true;
    return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

// What the size rule would read by opening a file, when the listing cannot
// answer for it: a link (the open goes through it), an encrypted file (the
// open may be refused where the listing is not).
constexpr DWORD OPEN_TO_SIZE_ATTRIBUTES = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ENCRYPTED;

// The entries of one target folder, listed once, so that no target file is
// opened just to learn its size. A name finds the entry that opening the
// joined path would reach: its own name in any case, or its short name.
class CTargetListing {
public:
    // False when the folder is not there (or is no folder).
    bool Read(const std::wstring& folder)
    {
        WIN32_FIND_DATAW fd;
        base::CFindHandle find(FindFirstFileW(FsPath(folder + L"\\*").c_str(), &fd));
        if (!find) {
            DWORD err = GetLastError();
            if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || err == ERROR_DIRECTORY ||
                err == ERROR_INVALID_NAME)
                return false;
            // There, perhaps, but not to be listed: sizes come from opens.
            m_bKnown = false;
            return IsFolder(folder);
        }
        do {
            if (!IsDotEntry(fd.cFileName)) Add(fd.cFileName, fd.cAlternateFileName, fd.dwFileAttributes, ListedSize(fd));
        } while (FindNextFileW(find.Get(), &fd));
        return true;
    }

    bool Known() const { return m_bKnown; }

    // The entry name would open; null when none. ambiguous: several could.
    const WIN32_FIND_DATAW* Find(const wchar_t* name, bool& ambiguous)
    {
        size_t i = Lookup(name, ambiguous);
        return i < m_entries.size() ? &m_entries[i] : nullptr;
    }

    // A file just copied in under name: later names that reach it see it.
    void NoteCopied(const wchar_t* name, ULONGLONG size)
    {
        bool ambiguous = false;
        size_t i = Lookup(name, ambiguous);
        if (i < m_entries.size()) {
            WIN32_FIND_DATAW& e = m_entries[i];
            e.nFileSizeHigh = DWORD(size >> 32);
            e.nFileSizeLow = DWORD(size);
            return;
        }
        Add(name, L"", FILE_ATTRIBUTE_NORMAL, size);
        m_bAdded = true;
    }

private:
    void Add(const wchar_t* name, const wchar_t* shortName, DWORD attr, ULONGLONG size)
    {
        WIN32_FIND_DATAW e{};
        wcsncpy(e.cFileName, name, MAX_PATH - 1);
        wcsncpy(e.cAlternateFileName, shortName, 13);
        e.dwFileAttributes = attr;
        e.nFileSizeHigh = DWORD(size >> 32);
        e.nFileSizeLow = DWORD(size);
        m_entries.push_back(e);
        m_index.emplace(FoldCase(name), m_entries.size() - 1);
        if (shortName[0] && wcscmp(shortName, name) != 0) m_index.emplace(FoldCase(shortName), m_entries.size() - 1);
    }

    size_t Lookup(const wchar_t* name, bool& ambiguous) const
    {
        auto range = m_index.equal_range(FoldCase(name));
        size_t found = SIZE_MAX;
        int count = 0;
        for (auto it = range.first; it != range.second; ++it) {
            if (wcscmp(m_entries[it->second].cFileName, name) == 0) {  // an exact name wins
                ambiguous = false;
                return it->second;
            }
            found = it->second;
            ++count;
        }
        // Files added by this copy have short names not known here.
        ambiguous = count > 1 || (count == 0 && m_bAdded && wcschr(name, L'~'));
        return found;
    }

    std::deque<WIN32_FIND_DATAW> m_entries;
    std::multimap<std::wstring, size_t> m_index;
    bool m_bKnown = true;
    bool m_bAdded = false;
};

// One source folder of the copy with its target: whether the target folder
// exists, and its listing once it does.
struct CCopyFrame {
    CCopyFrame(std::wstring source, std::wstring target) : walk(std::move(source), std::move(target)) {}
    CWalkFrame walk;
    CTargetListing listing;
    bool bTargetChecked = false;
    bool bTargetIsFolder = false;
};

// The size rule of CopyIfSizeDiffers, with sizes from the two listings where
// they say what an open would read.
void CopyListedFile(const std::wstring& s, const std::wstring& t, const WIN32_FIND_DATAW& source,
                    CCopyFrame& frame)
{
    const wchar_t* name = source.cFileName;
    bool open = !frame.listing.Known() || (source.dwFileAttributes & OPEN_TO_SIZE_ATTRIBUTES) ||
                NameChangedByPathRules(name);
    const WIN32_FIND_DATAW* target = nullptr;
    if (!open && frame.bTargetIsFolder) {
        bool ambiguous = false;
        target = frame.listing.Find(name, ambiguous);
        open = ambiguous || (target && (target->dwFileAttributes & OPEN_TO_SIZE_ATTRIBUTES));
    }
    ULONGLONG sourceSize, targetSize;
    if (open) {
        sourceSize = SizeOrZero(s);
        targetSize = SizeOrZero(t);
    } else {
        sourceSize = ListedSize(source);
        // A folder of that name cannot be opened as a file: size 0.
        targetSize = target && !(target->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? ListedSize(*target) : 0;
    }
    if (sourceSize == targetSize) return;
    if (CopyFileW(FsPath(s).c_str(), FsPath(t).c_str(), FALSE)) frame.listing.NoteCopied(name, ListedSize(source));
}
}

// Joined paths are not cut: an entry deeper than the classic limit is handled
// under its full name in the long-path form (see FsPath).
void CopyTree(const std::wstring& source, const std::wstring& target)
{
    // An empty text would mean the root of the current drive.
    if (source.empty() || target.empty()) return;
    std::vector<std::unique_ptr<CCopyFrame>> walk;
    walk.push_back(std::make_unique<CCopyFrame>(source, target));
    while (!walk.empty()) {
        CCopyFrame& frame = *walk.back();
        CWalkFrame& f = frame.walk;
        if (!f.Next()) {
            walk.pop_back();
            continue;
        }
        // What lies behind a link is not this tree's: not copied, not even as an
        // empty folder. A link back up the tree would nest copies to the path limit.
        if (f.AtFolderLink()) continue;
        // The target folder is made, and listed, when its first entry comes.
        if (!frame.bTargetChecked) {
            frame.bTargetChecked = true;
            frame.bTargetIsFolder = frame.listing.Read(f.m_strTarget);
        }
        if (!frame.bTargetIsFolder) {
            std::wstring parent = GetParentPath(f.m_strTarget);
            if (!IsFolder(parent)) CreateDirectoryChain(parent);
            frame.bTargetIsFolder = CreateDirectoryW(FsPath(f.m_strTarget, DIRECTORY_PATH_LIMIT).c_str(), nullptr) ||
                                    IsFolder(f.m_strTarget);
        }
        std::wstring s = f.m_strFolder + L"\\" + f.m_fd.cFileName;
        std::wstring t = f.m_strTarget + L"\\" + f.m_fd.cFileName;
        // A name the path rules change may lead to a folder where the listing
        // shows a file, or the other way round: its path decides.
        bool folder = NameChangedByPathRules(f.m_fd.cFileName) ? IsFolder(s)
                                                              : (f.m_fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!folder) {
            CopyListedFile(s, t, f.m_fd, frame);
        } else if (base::IsFolderLinkPath(FsPath(t).c_str())) {
            // A link already in the target leads out of it: copying through it
            // would overwrite the files of whatever folder it points to.
            DebugOut((L"CopyFolderTo: folder link in the target, nothing copied through it: " + t).c_str());
        } else {
            walk.push_back(std::make_unique<CCopyFrame>(std::move(s), std::move(t)));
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
