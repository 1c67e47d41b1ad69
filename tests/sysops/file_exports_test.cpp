// The file exports as the script calls them: copies, renames and the system folder.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include "plugin/frame/frame.h"
#include "plugin/sysops/sysops.h"
#include "support/debug_output_listener.h"
#include "support/nsis_host_standin.h"
#include "test_util.h"

using namespace sysops_test;

extern "C" {
void __cdecl Init(NSIS_PARAMS);
void __cdecl DeleteFileFromSystemx64(NSIS_PARAMS);
void __cdecl MoveFileToSystemx64(NSIS_PARAMS);
void __cdecl CopyFileTo(NSIS_PARAMS);
void __cdecl CopyFolderTo(NSIS_PARAMS);
void __cdecl RenameFile(NSIS_PARAMS);
}

namespace {
class FileExports : public ::testing::Test {
protected:
    FileExports() : m_host(8192) { m_host.Call(Init); }
    // Arguments in script order: the first one ends up on top.
    void CallWith(NsisExportFn fn, std::vector<std::wstring> args)
    {
        for (auto it = args.rbegin(); it != args.rend(); ++it) m_host.Push(*it);
        m_host.Call(fn);
    }
    CNsisHostStandIn m_host;
};

std::vector<std::wstring> Listing(const std::wstring& root)
{
    std::vector<std::wstring> out;
    ListTree(root, L"", out);
    std::sort(out.begin(), out.end());
    return out;
}
}

TEST_F(FileExports, CopyFolderToComparesSizesOnly)
{
    CScratch dir(L"copyfolder");
    std::wstring src = dir / L"src", dst = dir / L"missing1\\missing2\\dst";
    // target_name: the name the target file has, when not the source's.
    struct Case { const wchar_t* name; const char* source; const char* target; const char* expected;
                  const wchar_t* target_name = nullptr; };
    const Case cases[] = {
        {L"same.txt", "abcd", "wxyz", "wxyz"},          // same size: left alone
        {L"differ.txt", "abcdef", "xy", "abcdef"},      // size differs: overwritten
        {L"new.txt", "hello", nullptr, "hello"},
        {L"empty.txt", "", nullptr, "<missing>"},       // both count as size 0
        {L"emptied.txt", "", "old", ""},                // an empty source still replaces a longer target
        {L"was_empty.txt", "new", "", "new"},
        {L"only_target.txt", nullptr, "keep", "keep"},  // nothing is deleted at the target
        {L".hidden", "h", nullptr, "h"},
        {L"sub\\deep\\f.txt", "x", nullptr, "x"},
        {L"old\\same.txt", "abcd", "wxyz", "wxyz"},     // in a target folder that was there before
        {L"old\\differ.txt", "abc", "wxyz", "abc"},
        // Names are the file system's: another case reaches the same file.
        {L"Upper.TXT", "1234", "abcd", "abcd", L"upper.txt"},
        {L"Bigger.TXT", "123456", "ab", "123456", L"bigger.txt"},
    };
    auto targetPath = [&](const Case& c) { return dst + L"\\" + (c.target_name ? c.target_name : c.name); };
    for (const auto& c : cases) {
        if (c.source) { ASSERT_TRUE(WriteFile(src + L"\\" + c.name, c.source)); }
        if (c.target) { ASSERT_TRUE(WriteFile(targetPath(c), c.target)); }
    }
    // A folder where the source has a file cannot be opened as a file: size 0,
    // and the copy onto it fails.
    ASSERT_TRUE(WriteFile(src + L"\\was_folder", "data"));
    ASSERT_TRUE(WriteFile(dst + L"\\was_folder\\inside.txt", "in"));
    CallWith(CopyFolderTo, {src, dst});
    EXPECT_EQ(m_host.Depth(), 0u);
    for (const auto& c : cases)
        EXPECT_EQ(ReadFile(targetPath(c)), c.expected) << std::string(c.name, c.name + wcslen(c.name));
    EXPECT_TRUE(IsDir(dst + L"\\was_folder"));
    EXPECT_EQ(ReadFile(dst + L"\\was_folder\\inside.txt"), "in");
}

// A source name equal to the short name of another target file reaches that
// file when the paths are opened: it is that file's size that counts.
TEST_F(FileExports, CopyFolderToComparesWithTheTargetFileOfThatShortName)
{
    CScratch dir(L"copyfolder_short");
    std::wstring src = dir / L"src", dst = dir / L"dst";
    ASSERT_TRUE(WriteFile(dst + L"\\first long target name.txt", "abcd"));
    ASSERT_TRUE(WriteFile(dst + L"\\second long target name.txt", "abcd"));
    auto shortName = [](const std::wstring& path) {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW(path.c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return std::wstring();
        FindClose(h);
        return std::wstring(fd.cAlternateFileName);
    };
    std::wstring same = shortName(dst + L"\\first long target name.txt");
    std::wstring differ = shortName(dst + L"\\second long target name.txt");
    ASSERT_FALSE(same.empty()) << "the file system gives no short names";
    ASSERT_FALSE(differ.empty());
    ASSERT_EQ(ReadFile(dst + L"\\" + same), "abcd") << "a short name opens its file";
    ASSERT_TRUE(WriteFile(src + L"\\" + same, "wxyz"));      // same size: left alone
    ASSERT_TRUE(WriteFile(src + L"\\" + differ, "longer"));  // differs: written through the short name
    CallWith(CopyFolderTo, {src, dst});
    EXPECT_EQ(ReadFile(dst + L"\\first long target name.txt"), "abcd");
    EXPECT_EQ(ReadFile(dst + L"\\second long target name.txt"), "longer");
}

// A file held open by someone else (a scanner reading the freshly unpacked
// files, say) cannot be opened without sharing, but it can be copied. It is
// judged by its size, not taken for empty: else a source file being read
// would never reach a missing target.
TEST_F(FileExports, CopyFolderToJudgesFilesHeldOpenElsewhereByTheirSize)
{
    CScratch dir(L"copyfolder_held");
    std::wstring src = dir / L"src", dst = dir / L"dst";
    ASSERT_TRUE(WriteFile(src + L"\\read_elsewhere.txt", "source"));
    ASSERT_TRUE(WriteFile(src + L"\\target_held.txt", "1234"));
    ASSERT_TRUE(WriteFile(dst + L"\\target_held.txt", "abcd"));
    auto hold = [](const std::wstring& path) {
        return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    };
    HANDLE heldSource = hold(src + L"\\read_elsewhere.txt");
    HANDLE heldTarget = hold(dst + L"\\target_held.txt");
    ASSERT_NE(heldSource, INVALID_HANDLE_VALUE);
    ASSERT_NE(heldTarget, INVALID_HANDLE_VALUE);
    // Neither opens without sharing while held.
    HANDLE probe = CreateFileW((src + L"\\read_elsewhere.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(probe, INVALID_HANDLE_VALUE);
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    CallWith(CopyFolderTo, {src, dst});
    CloseHandle(heldSource);
    CloseHandle(heldTarget);
    EXPECT_EQ(ReadFile(dst + L"\\read_elsewhere.txt"), "source");
    EXPECT_EQ(ReadFile(dst + L"\\target_held.txt"), "abcd") << "same size: left alone";
}

// Trailing dots are dropped from a joined path: the entry "data." opens
// "data". Such a name is judged by what its paths open, as the rule reads it.
TEST_F(FileExports, CopyFolderToJudgesANameThePathRulesChangeByWhatItsPathOpens)
{
    CScratch dir(L"copyfolder_dot");
    std::wstring src = dir / L"src", dst = dir / L"dst";
    ASSERT_TRUE(WriteFile(src + L"\\data", "12345"));
    ASSERT_TRUE(WriteFile(dst + L"\\data", "abcde"));
    ASSERT_TRUE(qxtest::WriteFileBytes(L"\\\\?\\" + src + L"\\data.", "xyz"));
    std::vector<std::wstring> listed = Listing(src);
    ASSERT_EQ(listed.size(), 2u) << "no name with a trailing dot here";
    ASSERT_EQ(ReadFile(src + L"\\data."), "12345") << "the joined path opens the other file";
    CallWith(CopyFolderTo, {src, dst});
    // "data" and, through "data.", "data" again: the same size each time.
    EXPECT_EQ(ReadFile(dst + L"\\data"), "abcde");
    EXPECT_EQ(Listing(dst), std::vector<std::wstring>{L"data"});
}

TEST_F(FileExports, CopyFolderToCreatesMissingParentsAndNothingForAnEmptySource)
{
    CScratch dir(L"copyfolder_parents");
    ASSERT_TRUE(WriteFile(dir / L"src\\a.txt", "a"));
    MakeDirs(dir / L"empty_src\\inner_empty");
    MakeDirs(dir / L"really_empty");

    CallWith(CopyFolderTo, {dir / L"src", dir / L"p1\\p2\\p3\\dst"});
    EXPECT_EQ(ReadFile(dir / L"p1\\p2\\p3\\dst\\a.txt"), "a");

    CallWith(CopyFolderTo, {dir / L"really_empty", dir / L"e1\\dst"});
    EXPECT_FALSE(Exists(dir / L"e1"));
    CallWith(CopyFolderTo, {dir / L"absent", dir / L"e2"});
    EXPECT_FALSE(Exists(dir / L"e2"));
    // A source folder that holds only an empty folder makes the target, not the inner one's content.
    CallWith(CopyFolderTo, {dir / L"empty_src", dir / L"e3"});
    EXPECT_TRUE(IsDir(dir / L"e3"));
    EXPECT_FALSE(Exists(dir / L"e3\\inner_empty"));
}

TEST_F(FileExports, CopyFolderToCopiesTreesDeeperThanTheClassicLimit)
{
    CScratch dir(L"copyfolder_deep");
    std::wstring src = dir / L"src", dst = dir / L"dst";
    for (const auto& f : DeepTreeFiles()) ASSERT_TRUE(WriteFile(src + L"\\" + f, std::string(f.begin(), f.end())));
    ASSERT_GT((dst + L"\\" + DeepTreeFiles().back()).size(), 300u);
    CallWith(CopyFolderTo, {src, dst});
    EXPECT_EQ(Listing(dst), Listing(src));  // nothing missing, nothing under a cut name
    for (const auto& f : DeepTreeFiles()) EXPECT_EQ(ReadFile(dst + L"\\" + f), std::string(f.begin(), f.end()));
}

TEST_F(FileExports, CopyFileToOverwritesAndCutsSourceAndTarget)
{
    CScratch dir(L"copyfile");
    ASSERT_TRUE(WriteFile(dir / L"a.txt", "new content"));
    ASSERT_TRUE(WriteFile(dir / L"b.txt", "old"));
    CallWith(CopyFileTo, {dir / L"a.txt", dir / L"b.txt"});
    EXPECT_EQ(ReadFile(dir / L"b.txt"), "new content");

    // A target between 1024 and 1203 characters is used whole; what lies past 1203 is cut.
    std::wstring folder = dir.Path();
    while (folder.size() < 1150) folder += L"\\" + std::wstring(50, L'f');
    MakeDirs(folder);
    std::wstring target = folder + L"\\" + std::wstring(1203 - 1 - folder.size(), L'n');
    ASSERT_EQ(target.size(), 1203u);
    CallWith(CopyFileTo, {dir / L"a.txt", target + L"_cut_away"});
    EXPECT_EQ(ReadFile(target), "new content");
    EXPECT_FALSE(Exists(target + L"_cut_away"));

    // The source keeps 1023 characters: the file named by the cut text is the one copied.
    std::wstring sourceFolder = dir.Path();
    while (sourceFolder.size() < 950) sourceFolder += L"\\" + std::wstring(50, L'g');
    MakeDirs(sourceFolder);
    std::wstring source = sourceFolder + L"\\" + std::wstring(1023 - 1 - sourceFolder.size(), L's');
    ASSERT_EQ(source.size(), 1023u);
    ASSERT_TRUE(WriteFile(source, "cut source"));
    ASSERT_TRUE(WriteFile(source + L"_cut_away", "whole source"));
    CallWith(CopyFileTo, {source + L"_cut_away", dir / L"c.txt"});
    EXPECT_EQ(ReadFile(dir / L"c.txt"), "cut source");
}

TEST_F(FileExports, RenameFileUsesTheLastDotOfThePathAndRegistersTheDeletion)
{
    CScratch dir(L"rename");
    ASSERT_EQ(dir.Path().find(L'.'), std::wstring::npos) << "the scratch folder must hold no dot";
    CDebugOutputListener listener;
    ASSERT_TRUE(listener.Ok());
    struct Case { const wchar_t* file; std::vector<const wchar_t*> existing; const wchar_t* temp; };
    const Case cases[] = {
        {L"a.b\\file", {}, L"a1.tmp"},
        {L"x.ime", {L"x1.tmp"}, L"x2.tmp"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFile(dir / c.file, "payload"));
        for (const wchar_t* e : c.existing) ASSERT_TRUE(WriteFile(dir / e, "other"));
        listener.Clear();
        CallWith(RenameFile, {dir / c.file});
        std::wstring temp = dir / c.temp;
        EXPECT_FALSE(Exists(dir / c.file));
        EXPECT_EQ(ReadFile(temp), "payload");
        EXPECT_TRUE(PendingDelete(temp)) << "no restart deletion for " << std::string(temp.begin(), temp.end());
        ASSERT_TRUE(listener.WaitFor(std::string(temp.begin(), temp.end())));
        auto lines = listener.Lines();
        auto at = std::find(lines.begin(), lines.end(), "rename temp file:");
        ASSERT_NE(at, lines.end());
        ASSERT_NE(at + 1, lines.end());
        EXPECT_EQ(*(at + 1), std::string(temp.begin(), temp.end()));  // a message of its own
    }
}

// The system folder as a native 64-bit program sees it, and as this 32-bit one does.
class SystemFolderExports : public FileExports {
protected:
    void SetUp() override
    {
        m_bWin64 = std::string(getenv("QX_ARCH") ? getenv("QX_ARCH") : "") == "win64";
        BOOL wow64 = FALSE;
        IsWow64Process(GetCurrentProcess(), &wow64);
        ASSERT_EQ(bool(wow64), m_bWin64) << "QX_ARCH does not match the prefix";
        wchar_t buf[MAX_PATH];
        {
            CNativeView native;
            GetSystemDirectoryW(buf, MAX_PATH);
        }
        m_strNative = buf;
        if (m_bWin64) {
            ASSERT_TRUE(GetSystemWow64DirectoryW(buf, MAX_PATH));
            m_strWow64 = buf;
        }
        CleanUp();
    }
    void TearDown() override { CleanUp(); }

    struct CNativeView {
        CNativeView() { Wow64DisableWow64FsRedirection(&m_pv); }
        ~CNativeView() { Wow64RevertWow64FsRedirection(m_pv); }
        PVOID m_pv = nullptr;
    };
    std::string NativeRead(const std::wstring& name)
    {
        CNativeView native;
        return ReadFile(m_strNative + L"\\" + name);
    }
    bool NativeWrite(const std::wstring& name, const std::string& content)
    {
        CNativeView native;
        return WriteFile(m_strNative + L"\\" + name, content);
    }
    void CleanUp()
    {
        CNativeView native;
        for (const std::wstring& folder : {m_strNative, m_strWow64}) {
            if (folder.empty()) continue;
            for (const wchar_t* n : {L"VelkimeWubi.ime", L"libcurl.dll", L"VelkimeWubi1.tmp", L"VelkimeWubi2.tmp",
                                     L"VelkimeWubi3.tmp", L"libcurl1.tmp", L"libcurl2.tmp"}) {
                std::wstring p = folder + L"\\" + n;
                SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(p.c_str());
            }
        }
    }
    // In the 64-bit prefix the 32-bit view must not show what went to the native folder.
    void ExpectNotInWow64Folder(const wchar_t* name)
    {
        if (m_bWin64) {
            EXPECT_FALSE(Exists(m_strWow64 + L"\\" + name)) << "landed in the 32-bit system folder";
        }
    }
    bool m_bWin64 = false;
    std::wstring m_strNative, m_strWow64;
};

TEST_F(SystemFolderExports, MoveFileToSystemCopiesBothFilesIntoTheNativeFolder)
{
    CScratch src(L"tosystem");
    ASSERT_TRUE(WriteFile(src / L"VelkimeWubi.ime", "ime v2"));
    ASSERT_TRUE(WriteFile(src / L"libcurl.dll", "curl v2"));
    ASSERT_TRUE(NativeWrite(L"VelkimeWubi.ime", "ime v1"));
    CallWith(MoveFileToSystemx64, {src.Path()});
    EXPECT_EQ(m_host.Depth(), 0u);
    EXPECT_EQ(NativeRead(L"VelkimeWubi.ime"), "ime v2");
    EXPECT_EQ(NativeRead(L"libcurl.dll"), "curl v2");
    EXPECT_EQ(NativeRead(L"VelkimeWubi1.tmp"), "ime v1");  // the old one set aside
    EXPECT_TRUE(PendingDelete(m_strNative + L"\\VelkimeWubi1.tmp"));
    EXPECT_EQ(ReadFile(src / L"VelkimeWubi.ime"), "ime v2");  // the source stays
    ExpectNotInWow64Folder(L"VelkimeWubi.ime");
    ExpectNotInWow64Folder(L"libcurl.dll");
}

TEST_F(SystemFolderExports, MoveFileToSystemWithoutCurlStillSetsTheOldCurlAside)
{
    CScratch src(L"tosystem_nocurl");
    ASSERT_TRUE(WriteFile(src / L"VelkimeWubi.ime", "ime v2"));
    ASSERT_TRUE(NativeWrite(L"libcurl.dll", "curl v1"));
    CallWith(MoveFileToSystemx64, {src.Path()});
    EXPECT_EQ(NativeRead(L"VelkimeWubi.ime"), "ime v2");
    EXPECT_EQ(NativeRead(L"libcurl.dll"), "<missing>");
    EXPECT_EQ(NativeRead(L"libcurl1.tmp"), "curl v1");
    EXPECT_TRUE(PendingDelete(m_strNative + L"\\libcurl1.tmp"));
}

TEST_F(SystemFolderExports, DeleteFileFromSystemDeletesOrSetsAside)
{
    ASSERT_TRUE(NativeWrite(L"VelkimeWubi.ime", "ime"));
    m_host.Push(L"untouched");
    m_host.Call(DeleteFileFromSystemx64);
    EXPECT_EQ(m_host.PopOr(), L"untouched");  // pops nothing
    EXPECT_EQ(NativeRead(L"VelkimeWubi.ime"), "<missing>");
    EXPECT_EQ(NativeRead(L"VelkimeWubi1.tmp"), "<missing>");

    // A file that cannot be deleted but can be renamed, like a loaded module:
    // it goes to the first free temporary name and away at the next restart.
    ASSERT_TRUE(NativeWrite(L"VelkimeWubi.ime", "loaded ime"));
    ASSERT_TRUE(NativeWrite(L"VelkimeWubi1.tmp", "earlier leftover"));
    {
        CNativeView native;
        ASSERT_TRUE(SetFileAttributesW((m_strNative + L"\\VelkimeWubi.ime").c_str(), FILE_ATTRIBUTE_READONLY));
        ASSERT_FALSE(DeleteFileW((m_strNative + L"\\VelkimeWubi.ime").c_str()));
    }
    m_host.Call(DeleteFileFromSystemx64);
    EXPECT_EQ(NativeRead(L"VelkimeWubi.ime"), "<missing>");
    EXPECT_EQ(NativeRead(L"VelkimeWubi1.tmp"), "earlier leftover");
    EXPECT_EQ(NativeRead(L"VelkimeWubi2.tmp"), "loaded ime");
    EXPECT_TRUE(PendingDelete(m_strNative + L"\\VelkimeWubi2.tmp"));
    ExpectNotInWow64Folder(L"VelkimeWubi2.tmp");
}

namespace {
std::wstring NoFolder() { return std::wstring(); }

// What the lookup saw: a file only the 32-bit view has, seen through the
// system folder's name, shows that redirection was still on.
std::wstring g_strRedirectedMarker;
bool g_bLookupSawRedirection = false;
std::wstring WatchedFolder()
{
    g_bLookupSawRedirection = Exists(g_strRedirectedMarker);
    return SystemFolder();
}

// The current folder for one scope: a bare "\name" reaches its drive's root.
class CCurrentFolder {
public:
    explicit CCurrentFolder(const std::wstring& folder)
    {
        GetCurrentDirectoryW(MAX_PATH, m_szOld);
        SetCurrentDirectoryW(folder.c_str());
    }
    ~CCurrentFolder() { SetCurrentDirectoryW(m_szOld); }
private:
    wchar_t m_szOld[MAX_PATH] = L"";
};
}

// Without a system folder the bare file names would name the root of the
// current drive; nothing there, nor in the system folder, may change.
TEST_F(SystemFolderExports, WithoutTheSystemFolderNothingIsTouched)
{
    CScratch src(L"nofolder_src");
    CCurrentFolder current(src.Path());
    const std::wstring root = src.Path().substr(0, 3);
    ASSERT_EQ(root[1], L':');
    ASSERT_TRUE(WriteFile(src / L"VelkimeWubi.ime", "ime v2"));
    ASSERT_TRUE(WriteFile(src / L"libcurl.dll", "curl v2"));
    ASSERT_TRUE(WriteFile(root + L"VelkimeWubi.ime", "root ime"));
    ASSERT_TRUE(NativeWrite(L"VelkimeWubi.ime", "ime v1"));

    EXPECT_FALSE(DeleteImeFromSystemFolder(NoFolder));
    EXPECT_FALSE(CopyImeToSystemFolder(src.Path(), NoFolder));

    EXPECT_EQ(ReadFile(root + L"VelkimeWubi.ime"), "root ime");
    for (const wchar_t* name : {L"VelkimeWubi1.tmp", L"libcurl.dll", L"libcurl1.tmp"})
        EXPECT_EQ(ReadFile(root + name), "<missing>") << "written at the drive's root: " << ReadFile(root + name);
    EXPECT_EQ(NativeRead(L"VelkimeWubi.ime"), "ime v1");
    EXPECT_EQ(NativeRead(L"VelkimeWubi1.tmp"), "<missing>");
    EXPECT_EQ(NativeRead(L"libcurl.dll"), "<missing>");
    for (const wchar_t* name : {L"VelkimeWubi.ime", L"libcurl.dll", L"VelkimeWubi1.tmp"}) {
        SetFileAttributesW((root + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW((root + name).c_str());
    }
}

// The folder is asked for before redirection goes off, and the files still
// reach the native folder.
TEST_F(SystemFolderExports, TheFolderIsLookedUpWithRedirectionOn)
{
    if (!m_bWin64) GTEST_SKIP() << "a 32-bit system has no redirection to see";
    const wchar_t* marker = L"qx_redirected_marker.txt";
    ASSERT_TRUE(WriteFile(m_strWow64 + L"\\" + marker, "32-bit view"));
    g_strRedirectedMarker = m_strNative + L"\\" + marker;
    ASSERT_TRUE(Exists(g_strRedirectedMarker)) << "the 32-bit view should show the marker";
    {
        CNativeView native;
        ASSERT_FALSE(Exists(g_strRedirectedMarker)) << "the native view should not";
    }

    ASSERT_TRUE(NativeWrite(L"VelkimeWubi.ime", "ime"));
    g_bLookupSawRedirection = false;
    EXPECT_TRUE(DeleteImeFromSystemFolder(WatchedFolder));
    EXPECT_TRUE(g_bLookupSawRedirection) << "looked up with redirection off";
    EXPECT_EQ(NativeRead(L"VelkimeWubi.ime"), "<missing>");

    CScratch src(L"watched_src");
    ASSERT_TRUE(WriteFile(src / L"VelkimeWubi.ime", "ime v2"));
    g_bLookupSawRedirection = false;
    EXPECT_TRUE(CopyImeToSystemFolder(src.Path(), WatchedFolder));
    EXPECT_TRUE(g_bLookupSawRedirection) << "looked up with redirection off";
    EXPECT_EQ(NativeRead(L"VelkimeWubi.ime"), "ime v2");
    ExpectNotInWow64Folder(L"VelkimeWubi.ime");
    DeleteFileW((m_strWow64 + L"\\" + marker).c_str());
}
