// The dictionary's move meets folder links: a link stays where it is, nothing
// behind it travels, and a link back up the tree leaves no folders behind.
// The links are Unix symbolic links in the prefix's drive, which Wine shows as
// folders with FILE_ATTRIBUTE_REPARSE_POINT (0x410), as Windows shows a
// junction or a directory symlink.
#include <memory>
#include "cfg_layout.h"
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
