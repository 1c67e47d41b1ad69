// The tree walks meet folder links: nothing behind a link is deleted, copied or
// emptied, and a link that leads back up the tree ends nothing and nests nothing.
// The links are Unix symbolic links in the prefix's drive, which Wine shows as
// folders with FILE_ATTRIBUTE_REPARSE_POINT (0x410), as Windows shows a
// junction or a directory symlink.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "plugin/frame/frame.h"
#include "plugin/sysops/shell_ops.h"
#include "plugin/sysops/sysops.h"
#include "support/debug_output_listener.h"
#include "support/folder_link.h"
#include "support/nsis_host_standin.h"
#include "test_util.h"

using namespace sysops_test;

extern "C" {
void __cdecl Init(NSIS_PARAMS);
void __cdecl CopyFolderTo(NSIS_PARAMS);
void __cdecl CleanOldFolder(NSIS_PARAMS);
void __cdecl DeleteStartMenuLink(NSIS_PARAMS);
}

namespace {
const wchar_t DATA[] = L"C:\\ProgramData\\VelkIme\\VelkImeWubi";

// The user's own folder that a link leads to; compared byte for byte afterwards.
const std::map<std::wstring, std::string> OUTSIDE_FILES = {
    {L"letter.txt", "the user's own words"},
    {L"photos\\one.jpg", std::string("\xFF\xD8\xFF\x00\x10JFIF\x00\x01", 11)},
    {L"photos\\deeper\\empty.dat", ""},
};

std::vector<std::wstring> Listing(const std::wstring& root)
{
    std::vector<std::wstring> out;
    ListTree(root, L"", out);
    std::sort(out.begin(), out.end());
    return out;
}

class FolderLinks : public ::testing::Test {
protected:
    FolderLinks() : m_host(4096) { m_host.Call(Init); }

    void SetUp() override
    {
        WriteOutside();
        ASSERT_TRUE(WriteFile(m_dir / L"tree\\own.txt", "own"));
        ASSERT_TRUE(WriteFile(m_dir / L"tree\\sub\\own2.txt", "own2"));
        Link(m_dir / L"tree\\data", Outside());        // out of the tree
        Link(m_dir / L"tree\\sub\\loop", m_dir / L"tree");  // back up the tree
    }

    void Link(const std::wstring& link, const std::wstring& target)
    {
        m_links.push_back(std::make_unique<CFolderLink>(link, target));
        ASSERT_EQ(m_links.back()->Error(), "") << "link " << std::string(link.begin(), link.end());
    }

    std::wstring Outside() const { return m_dir / L"outside"; }

    // The outside folder as it was, whatever an earlier case did to it.
    void WriteOutside()
    {
        RemoveTree(Outside());
        for (const auto& f : OUTSIDE_FILES) ASSERT_TRUE(WriteFile(Outside() + L"\\" + f.first, f.second));
    }

    void ExpectOutsideUnchanged()
    {
        std::vector<std::wstring> files;
        for (const auto& e : Listing(Outside()))
            if (e.back() != L'\\') files.push_back(e);
        std::vector<std::wstring> expected;
        for (const auto& f : OUTSIDE_FILES) expected.push_back(f.first);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files, expected);
        for (const auto& f : OUTSIDE_FILES)
            EXPECT_EQ(ReadFile(Outside() + L"\\" + f.first), f.second) << std::string(f.first.begin(), f.first.end());
    }

    void CallWith(NsisExportFn fn, std::vector<std::wstring> args)
    {
        for (auto it = args.rbegin(); it != args.rend(); ++it) m_host.Push(*it);
        m_host.Call(fn);
    }

    CNsisHostStandIn m_host;
    CScratch m_dir{L"links"};
    std::vector<std::unique_ptr<CFolderLink>> m_links;  // after m_dir: gone before it
};
}

TEST_F(FolderLinks, EmptyingATreeLeavesItsLinksAndWhatIsBehindThem)
{
    std::wstring occupied;
    bool ok = false;
    EXPECT_EQ(DeleteTreeFilesWithRetries(m_dir / L"tree", occupied, ok), 1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(occupied, L"");
    EXPECT_EQ(Listing(m_dir / L"tree"), (std::vector<std::wstring>{L"data\\", L"sub\\", L"sub\\loop\\"}));
    EXPECT_TRUE(IsFolderLinkAt(m_dir / L"tree\\data"));
    EXPECT_TRUE(IsFolderLinkAt(m_dir / L"tree\\sub\\loop"));
    ExpectOutsideUnchanged();
}

TEST_F(FolderLinks, CopyingATreeCopiesNothingBehindItsLinks)
{
    MakeDirs(m_dir / L"onlylink");
    Link(m_dir / L"onlylink\\data", Outside());
    ASSERT_TRUE(WriteFile(m_dir / L"copy\\data\\letter.txt", "x"));  // a same-named file at the target stays as it is

    CallWith(CopyFolderTo, {m_dir / L"tree", m_dir / L"copy"});
    EXPECT_EQ(Listing(m_dir / L"copy"),
              (std::vector<std::wstring>{L"data\\", L"data\\letter.txt", L"own.txt", L"sub\\", L"sub\\own2.txt"}));
    EXPECT_EQ(ReadFile(m_dir / L"copy\\data\\letter.txt"), "x");
    EXPECT_EQ(ReadFile(m_dir / L"copy\\sub\\own2.txt"), "own2");

    // A source that holds nothing but a link has nothing of its own to copy.
    CallWith(CopyFolderTo, {m_dir / L"onlylink", m_dir / L"copy2"});
    EXPECT_FALSE(Exists(m_dir / L"copy2"));
    EXPECT_EQ(m_host.Depth(), 0u);
    ExpectOutsideUnchanged();
}

// A link already inside the target leads out of it: the copy writes nothing
// through it, says so once, and copies the rest.
TEST_F(FolderLinks, CopyingWritesNothingThroughALinkInTheTarget)
{
    struct Case {
        const char* what;
        const wchar_t* link;  // in the target, to the outside folder
        std::map<std::wstring, std::string> source;  // besides own.txt and sub\own2.txt
        bool refused;  // a folder the copy would enter
        std::vector<std::wstring> copied;
    };
    const Case cases[] = {
        {"a link where the source has a folder", L"docs",
         {{L"docs\\letter.txt", "a longer letter than the user's"}, {L"docs\\new.txt", "new"}},
         true, {L"docs\\", L"own.txt", L"sub\\", L"sub\\own2.txt"}},
        {"a link deeper down", L"sub\\docs",
         {{L"sub\\docs\\photos\\one.jpg", "not a picture"}, {L"sub\\docs\\photos\\deeper\\empty.dat", "full"}},
         true, {L"own.txt", L"sub\\", L"sub\\docs\\", L"sub\\own2.txt"}},
        {"a link where the source has a file", L"letter.txt",
         {{L"letter.txt", "a file, not a folder"}},
         false, {L"letter.txt\\", L"own.txt", L"sub\\", L"sub\\own2.txt"}},
    };
    CDebugOutputListener listener;
    ASSERT_TRUE(listener.Ok());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteOutside();
        const std::wstring at = m_dir / (L"case" + std::to_wstring(++n));
        const std::wstring link = at + L"\\copy\\" + c.link;
        ASSERT_TRUE(WriteFile(at + L"\\tree\\own.txt", "own"));
        ASSERT_TRUE(WriteFile(at + L"\\tree\\sub\\own2.txt", "own2"));
        for (const auto& f : c.source) ASSERT_TRUE(WriteFile(at + L"\\tree\\" + f.first, f.second));
        MakeDirs(link.substr(0, link.rfind(L'\\')));
        Link(link, Outside());
        listener.Clear();

        CallWith(CopyFolderTo, {at + L"\\tree", at + L"\\copy"});
        const std::string end = "end of case " + std::to_string(n);
        OutputDebugStringA(end.c_str());
        ASSERT_TRUE(listener.WaitFor(end));
        EXPECT_EQ(m_host.Depth(), 0u);
        ExpectOutsideUnchanged();
        EXPECT_TRUE(IsFolderLinkAt(link));
        EXPECT_EQ(Listing(at + L"\\copy"), c.copied);
        EXPECT_EQ(ReadFile(at + L"\\copy\\own.txt"), "own");
        EXPECT_EQ(ReadFile(at + L"\\copy\\sub\\own2.txt"), "own2");
        const std::string named(link.begin(), link.end());
        auto lines = listener.Lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(named) != std::string::npos; }),
                  c.refused ? 1 : 0);
    }
}

// Windows removes a link with RemoveDirectory; Wine cannot remove a Unix link
// that way (a link to a folder with files stays), so whether the link itself is
// gone is not asked here: only that nothing behind it went.
TEST_F(FolderLinks, CleaningOldFoldersRemovesNothingBehindALink)
{
    RemoveTree(DATA);
    const std::wstring data = DATA;
    ASSERT_TRUE(WriteFile(data + L"\\1.0.1\\inner\\x.txt", "old"));   // plain old folder
    ASSERT_TRUE(WriteFile(data + L"\\1.0.3\\own.txt", "old"));        // old folder holding links
    ASSERT_TRUE(WriteFile(data + L"\\1.0.3\\deeper\\own2.txt", "old"));
    SetFileAttributesW((data + L"\\1.0.3\\deeper\\own2.txt").c_str(), FILE_ATTRIBUTE_READONLY);  // the shell deletes these too
    ASSERT_TRUE(WriteFile(data + L"\\notes.txt", "x"));
    Link(data + L"\\1.0.0", Outside());                   // an old version's name
    Link(data + L"\\1.0.2", Outside());                   // a kept name
    Link(data + L"\\loop", data);                         // the data folder itself
    Link(data + L"\\1.0.3\\ext", Outside());
    Link(data + L"\\1.0.3\\deeper\\loop", data + L"\\1.0.3");

    CallWith(CleanOldFolder, {L"1.0.2", L"1.0.4"});
    EXPECT_EQ(m_host.Depth(), 0u);
    ExpectOutsideUnchanged();
    EXPECT_FALSE(Exists(data + L"\\1.0.1"));
    EXPECT_FALSE(Exists(data + L"\\notes.txt"));
    EXPECT_FALSE(Exists(data + L"\\1.0.3\\own.txt"));
    EXPECT_FALSE(Exists(data + L"\\1.0.3\\deeper\\own2.txt"));
    EXPECT_TRUE(IsFolderLinkAt(data + L"\\1.0.2"));
    m_links.clear();
    RemoveTree(DATA);
}

// The start-menu folder goes with the shell's delete, which would empty what a
// link inside it leads to. Wine keeps a link to a folder with files (see above),
// so only the folder's own file is asked after.
TEST_F(FolderLinks, DeletingTheStartMenuFolderRemovesNothingBehindALink)
{
    const std::wstring folder = StartMenuProductFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WriteFile(folder + L"\\own.lnk", "link"));
    Link(folder + L"\\ext", Outside());

    CallWith(DeleteStartMenuLink, {});
    ExpectOutsideUnchanged();
    EXPECT_FALSE(Exists(folder + L"\\own.lnk"));
    m_links.clear();
    RemoveTree(folder);
}
