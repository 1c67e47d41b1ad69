// The file routines: temporary names, folder chains, tree emptying.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "plugin/frame/frame.h"
#include "plugin/sysops/sysops.h"
#include "test_util.h"

using namespace sysops_test;

// Runs the file routines on real files in scratch folders and compares the outcome with what is
// expected. The name tests put files in the way and check which free name lands in the buffer, or
// that it stays empty. The tree tests build a folder, empty it and read back the number of
// attempts returned, the name in occupied and the flag ok, then look at what is left on disk.
TEST(MakeTempName, FirstFreeNameBesideTheStem)
{
    CScratch dir(L"tempname");
    struct Case { const wchar_t* path; std::vector<const wchar_t*> existing; const wchar_t* expected; };
    const Case cases[] = {
        {L"x.ime", {}, L"x1.tmp"},
        {L"x.ime", {L"x1.tmp", L"x2.tmp"}, L"x3.tmp"},
        {L"x.ime", {L"x2.tmp"}, L"x1.tmp"},
        {L"x.tar.gz", {}, L"x.tar1.tmp"},
        {L"a.b\\file", {}, L"a1.tmp"},  // the last dot of the whole path
    };
    for (const auto& c : cases) {
        for (const wchar_t* e : c.existing) ASSERT_TRUE(WriteFile(dir / e, "x"));
        wchar_t out[JOINED_PATH_SIZE] = {};
        MakeTempName(out, JOINED_PATH_SIZE, (dir / c.path).c_str());
        EXPECT_EQ(std::wstring(out), dir / c.expected) << c.path;
        // The files of one case must go before the next: x1.tmp left over from the second case
        // would turn the third case's answer from x1.tmp into x3.tmp.
        for (const wchar_t* e : c.existing) DeleteFileW((dir / e).c_str());
    }
}

TEST(MakeTempName, NoDotOrNoRoomLeavesItEmpty)
{
    CScratch dir(L"tempname_empty");
    wchar_t out[JOINED_PATH_SIZE] = {};
    // A bare relative path, because a dot in the scratch folder's own path would count as the last
    // dot.
    MakeTempName(out, JOINED_PATH_SIZE, L"folder\\file");
    EXPECT_STREQ(out, L"");

    std::wstring path = dir / L"x.ime";
    size_t fits = path.size() - 4 + 5 + 1;  // stem + "1.tmp" + NUL
    std::vector<wchar_t> small(fits - 1, L'\0');
    MakeTempName(small.data(), small.size(), path.c_str());
    EXPECT_STREQ(small.data(), L"");
    std::vector<wchar_t> exact(fits, L'\0');
    MakeTempName(exact.data(), exact.size(), path.c_str());
    EXPECT_EQ(std::wstring(exact.data()), dir / L"x1.tmp");
}

TEST(MakeTempName, NameThatCannotChangeDoesNotLoop)
{
    // Every candidate would be cut to the same existing name; it must give up.
    CScratch dir(L"tempname_loop");
    std::wstring path = dir / L"x.ime";
    std::wstring stem = dir / L"x";
    ASSERT_TRUE(WriteFile(stem + L"1.t", "x"));
    // Room for the stem, three characters and the NUL, so x1.tmp cut to fit would read x1.t, the
    // file made above.
    std::vector<wchar_t> out(stem.size() + 4, L'\0');
    MakeTempName(out.data(), out.size(), path.c_str());
    EXPECT_STREQ(out.data(), L"");
}

TEST(FolderPaths, ParentAndChain)
{
    // The text is cut at its last backslash: a trailing one costs just itself, and a name without
    // one gives an empty text.
    const std::pair<const wchar_t*, const wchar_t*> parents[] = {
        {L"C:\\a\\b", L"C:\\a"}, {L"C:\\a\\b\\", L"C:\\a\\b"}, {L"file", L""}, {L"C:\\", L"C:"}};
    for (const auto& p : parents) EXPECT_EQ(GetParentPath(p.first), p.second) << p.first;

    CScratch dir(L"chain");
    std::wstring deep = dir / L"one\\two\\three";
    CreateDirectoryChain(deep);
    EXPECT_TRUE(IsDir(deep));
    CreateDirectoryChain(deep);  // already there: nothing changes
    EXPECT_TRUE(IsDir(deep));
}

class TreeDelete : public ::testing::Test {
protected:
    CScratch m_dir{L"treedelete"};
};

TEST_F(TreeDelete, MissingFolderSucceedsAtTheFirstAttempt)
{
    std::wstring occupied;
    // Starts as the opposite of the expected value, so a routine that leaves it unset fails the
    // test.
    bool ok = false;
    EXPECT_EQ(DeleteTreeFilesWithRetries(m_dir / L"absent", occupied, ok), 1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(occupied, L"");
}

TEST_F(TreeDelete, FilesGoFoldersStay)
{
    ASSERT_TRUE(WriteFile(m_dir / L"t\\a.txt", "a"));
    ASSERT_TRUE(WriteFile(m_dir / L"t\\sub\\b.txt", "b"));
    // A walk that skips names by their leading dot, instead of just . and .., would leave this
    // file behind.
    ASSERT_TRUE(WriteFile(m_dir / L"t\\.dot", "c"));
    MakeDirs(m_dir / L"t\\empty\\inner");
    std::wstring occupied;
    bool ok = false;
    EXPECT_EQ(DeleteTreeFilesWithRetries(m_dir / L"t", occupied, ok), 1);
    EXPECT_TRUE(ok);
    std::vector<std::wstring> left;
    ListTree(m_dir / L"t", L"", left);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::wstring>{L"empty\\", L"empty\\inner\\", L"sub\\"}));
}

TEST_F(TreeDelete, HeldOrReadOnlyFileFailsFiveTimesAndIsNamed)
{
    struct Case { const wchar_t* name; bool readOnly; };
    for (const Case c : {Case{L"held.bin", false}, Case{L"locked.ime", true}}) {
        std::wstring folder = m_dir / L"busy";
        std::wstring file = folder + L"\\deeper\\" + c.name;
        ASSERT_TRUE(WriteFile(file, "busy"));
        ASSERT_TRUE(WriteFile(folder + L"\\other.txt", "free"));
        // The open handle shares reading but not deletion, so the file cannot be deleted until it
        // is closed; in the other case the read-only attribute has that effect and held stays
        // invalid.
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.readOnly) SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
        else held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (!c.readOnly) { ASSERT_NE(held, INVALID_HANDLE_VALUE); }

        std::wstring occupied;
        bool ok = true;
        EXPECT_EQ(DeleteTreeFilesWithRetries(folder, occupied, ok), 5) << c.name;
        EXPECT_FALSE(ok);
        EXPECT_EQ(occupied, c.name);
        EXPECT_TRUE(Exists(file));
        EXPECT_FALSE(Exists(folder + L"\\other.txt"));  // the rest is still emptied

        // Close first: a file still held could not be removed, and the next case uses the same
        // folder.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        RemoveTree(folder);
    }
}

TEST_F(TreeDelete, TreeDeeperThanTheClassicLimitIsEmptied)
{
    std::wstring root = m_dir / L"deep";
    for (const auto& f : DeepTreeFiles()) ASSERT_TRUE(WriteFile(root + L"\\" + f, "x")) << f;
    ASSERT_GT((root + L"\\" + DeepTreeFiles().back()).size(), 300u);
    std::wstring occupied;
    EXPECT_TRUE(DeleteTreeFiles(occupied, root));
    std::vector<std::wstring> left;
    ListTree(root, L"", left);
    for (const auto& e : left) EXPECT_EQ(e.back(), L'\\') << "file left: " << std::string(e.begin(), e.end());
    // Holds as long as DeepTreeFiles gives as many files as there are folders; a second file in
    // one folder would upset the count.
    EXPECT_EQ(left.size(), DeepTreeFiles().size());  // every folder, no file
}

TEST_F(TreeDelete, EmptyFolderTextTouchesNothing)
{
    // An empty text would mean the root of the current drive.
    std::wstring probe = m_dir / L"probe.txt";
    ASSERT_TRUE(WriteFile(probe, "keep"));
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    ASSERT_TRUE(SetCurrentDirectoryW(m_dir.Path().c_str()));
    std::wstring occupied;
    bool ok = false;
    EXPECT_EQ(DeleteTreeFilesWithRetries(L"", occupied, ok), 1);
    // Restored before the remaining checks; the call above is an EXPECT, so a wrong count cannot
    // leave the test before this line.
    SetCurrentDirectoryW(cwd);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadFile(probe), "keep");
}
