// The dictionary's move meets folder links: a link stays where it is, nothing
// behind it travels, and a link back up the tree leaves no folders behind.
// The links are Unix symbolic links in the prefix's drive, which Wine shows as
// folders with FILE_ATTRIBUTE_REPARSE_POINT (0x410), as Windows shows a
// junction or a directory symlink.
#include <algorithm>
#include <memory>
#include "cfg_layout.h"
#include "support/debug_output_listener.h"
#include "support/folder_link.h"

namespace {
std::wstring OutsideDocs() { return CommonDataDir() + L"\\OutsideDocs"; }
const std::vector<std::wstring> OUTSIDE_FILES = {L"a.txt", L"b.doc", L"c.xls", L"sub\\d.txt", L"sub\\e.bin"};
const std::vector<std::wstring> OWN_FILES = {L"sub\\two.dic", L"user.dic"};

class CfgFolderLinks : public CfgRelayTest {
protected:
    void SetUp() override
    {
        CfgRelayTest::SetUp();
        WriteOutside();
    }
    // The outside folder as it was, whatever an earlier case did to it.
    void WriteOutside()
    {
        RemoveTree(OutsideDocs());
        for (size_t i = 0; i < OUTSIDE_FILES.size(); ++i)
            WriteBytes(OutsideDocs() + L"\\" + OUTSIDE_FILES[i], Pattern(50 + i * 10, unsigned(40 + i)));
    }
    void TearDown() override
    {
        m_links.clear();
        RemoveTree(OutsideDocs());
        CfgRelayTest::TearDown();
    }
    void Link(const std::wstring& link, const std::wstring& target)
    {
        m_links.push_back(std::make_unique<CFolderLink>(link, target));
        ASSERT_EQ(m_links.back()->Error(), "") << testing::PrintToString(link);
    }
    void ExpectOutsideUnchanged()
    {
        EXPECT_EQ(FilesUnder(OutsideDocs()), OUTSIDE_FILES);
        for (size_t i = 0; i < OUTSIDE_FILES.size(); ++i)
            EXPECT_EQ(ReadBytes(OutsideDocs() + L"\\" + OUTSIDE_FILES[i]), Pattern(50 + i * 10, unsigned(40 + i)))
                << testing::PrintToString(OUTSIDE_FILES[i]);
    }
    std::vector<std::unique_ptr<CFolderLink>> m_links;
};
}

TEST_F(CfgFolderLinks, ALinkStaysWhereItIsAndTheDictionaryStillTravels)
{
    struct Case {
        const char* what;
        bool inBackup;  // else in the old dictionary
        bool loop;      // to the dictionary folder itself, else to OutsideDocs
    };
    const Case cases[] = {
        {"a link to an outside folder in the old dictionary", false, false},
        {"a loop in the old dictionary", false, true},
        {"a link to an outside folder in the backup", true, false},
        {"a loop in the backup", true, true},
    };
    const std::wstring name = L"ext";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPlaces();
        CfgDll dll;
        ASSERT_TRUE(dll.Ok());
        OldLayout old{L"1.0.1.890"};
        SetInstalledVersion(old.version.c_str());
        old.Create(true);
        WriteBytes(old.dictFolder() + L"\\sub\\two.dic", Pattern(70, 2));
        const std::wstring backupDict = BackupDir() + L"\\file\\dict";
        const std::wstring newDict = LocalDataDir() + L"Low\\VelkIme\\VelkIme\\dict";
        if (!c.inBackup) Link(old.dictFolder() + L"\\" + name, c.loop ? old.dictFolder() : OutsideDocs());

        ASSERT_EQ(dll.load(0), 0);
        EXPECT_EQ(FilesUnder(backupDict), OWN_FILES);
        EXPECT_FALSE(Exists(backupDict + L"\\" + name));
        if (!c.inBackup) {
            EXPECT_TRUE(IsFolderLinkAt(old.dictFolder() + L"\\" + name));
        }
        ExpectOutsideUnchanged();

        if (c.inBackup) Link(backupDict + L"\\" + name, c.loop ? backupDict : OutsideDocs());
        ASSERT_EQ(dll.unload(0), 0);
        EXPECT_EQ(FilesUnder(newDict), OWN_FILES);
        EXPECT_EQ(ReadBytes(newDict + L"\\user.dic"), Pattern(300, 1));
        EXPECT_EQ(ReadBytes(newDict + L"\\sub\\two.dic"), Pattern(70, 2));
        EXPECT_FALSE(Exists(newDict + L"\\" + name));
        if (c.inBackup) {
            EXPECT_TRUE(IsFolderLinkAt(backupDict + L"\\" + name));
        }
        ExpectOutsideUnchanged();
        m_links.clear();
    }
}

// A link already at the place a dictionary folder moves to leads out of it:
// nothing moves through it, so no file lands in the outside folder and the
// folder's files stay where they were; the rest of the dictionary travels.
TEST_F(CfgFolderLinks, NothingMovesThroughALinkAtTheTarget)
{
    struct Case {
        const char* what;
        bool onSave;  // in the backup before the save, else in the new dictionary before the restore
    };
    const Case cases[] = {
        {"a link in the backup before the save", true},
        {"a link in the new dictionary before the restore", false},
    };
    const std::wstring name = L"ext";
    // a.txt is one of the outside folder's names, with another size.
    const std::vector<std::wstring> held = {L"ext\\a.txt", L"ext\\own.dic"};
    CDebugOutputListener listener;
    ASSERT_TRUE(listener.Ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPlaces();
        WriteOutside();
        CfgDll dll;
        ASSERT_TRUE(dll.Ok());
        OldLayout old{L"1.0.1.890"};
        SetInstalledVersion(old.version.c_str());
        old.Create(true);
        WriteBytes(old.dictFolder() + L"\\sub\\two.dic", Pattern(70, 2));
        for (size_t i = 0; i < held.size(); ++i) WriteBytes(old.dictFolder() + L"\\" + held[i], Pattern(90, unsigned(i)));
        const std::wstring backupDict = BackupDir() + L"\\file\\dict";
        const std::wstring newDict = LocalDataDir() + L"Low\\VelkIme\\VelkIme\\dict";
        const std::wstring link = (c.onSave ? backupDict : newDict) + L"\\" + name;
        // Where the held files are when the link meets them.
        const std::wstring holder = c.onSave ? old.dictFolder() : backupDict;
        // Each case looks at one move: the save, or the restore after a plain save.
        const std::wstring moved = c.onSave ? backupDict : newDict;

        listener.Clear();
        if (c.onSave) {
            MakeFolders(backupDict);
            Link(link, OutsideDocs());
        }
        ASSERT_EQ(dll.load(0), 0);
        if (!c.onSave) {
            ASSERT_EQ(FilesUnder(backupDict).size(), OWN_FILES.size() + held.size());
            MakeFolders(newDict);
            Link(link, OutsideDocs());
            listener.Clear();
            ASSERT_EQ(dll.unload(0), 0);
        }
        OutputDebugStringA("end of the move");
        ASSERT_TRUE(listener.WaitFor("end of the move"));

        ExpectOutsideUnchanged();
        EXPECT_TRUE(IsFolderLinkAt(link));
        for (size_t i = 0; i < held.size(); ++i)
            EXPECT_EQ(ReadBytes(holder + L"\\" + held[i]), Pattern(90, unsigned(i))) << testing::PrintToString(held[i]);
        EXPECT_EQ(FilesUnder(moved), OWN_FILES);
        EXPECT_EQ(ReadBytes(moved + L"\\user.dic"), Pattern(300, 1));
        EXPECT_EQ(ReadBytes(moved + L"\\sub\\two.dic"), Pattern(70, 2));
        const std::string named(link.begin(), link.end());
        auto lines = listener.Lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(named) != std::string::npos; }),
                  1);
        m_links.clear();
    }
}
