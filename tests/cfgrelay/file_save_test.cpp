// The file-side saves: the channel-id file's key rename, and the dictionary
// walk that never moves an entry under a cut name.
#include "cfg_layout.h"
#include "cfgrelay/cfg_relay.h"

class CfgFileSave : public CfgRelayTest {};

TEST_F(CfgFileSave, ChannelIdIsRenamedOnlyWhenItCanBeCarriedWhole)
{
    struct Case {
        const char* name;
        std::string ini;
        const char* existingBackup;  // nullptr: none
        bool result;
        bool moved;
    };
    const Case cases[] = {
        {"renamed", "[other]\r\nk=v\r\n[vipinfo]\r\nvipnum=123\r\n", nullptr, true, true},
        {"no vipnum", "[vipinfo]\r\nother=1\r\n", nullptr, false, true},
        {"backup exists", "[vipinfo]\r\nvipnum=123\r\n", "[vipinfo]\r\nvipid=9\r\n", false, false},
        // One more than the id's room: carried cut, the id would be lost.
        {"id too long", "[vipinfo]\r\nvipnum=" + std::string(256, '7') + "\r\n", nullptr, false, true},
    };
    const std::wstring backupIni = BackupDir() + L"\\file\\Config.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlaces();
        SetInstalledVersion(L"1.0.1.890");
        OldLayout old{L"1.0.1.890"};
        WriteText(old.channelFile(), c.ini);
        if (c.existingBackup) WriteText(backupIni, c.existingBackup);
        CCfgTransferFile file;
        EXPECT_EQ(file.SaveChannelId(), c.result);
        EXPECT_EQ(Exists(old.channelFile()), !c.moved);
        if (c.result) {
            EXPECT_EQ(IniValue(backupIni, L"vipinfo", L"vipid"), L"123");
            EXPECT_EQ(IniValue(backupIni, L"vipinfo", L"vipnum"), L"<none>");
            EXPECT_EQ(IniValue(backupIni, L"other", L"k"), L"v");
        } else {
            // Whatever was refused is left byte for byte as it was.
            std::string kept = c.existingBackup ? c.existingBackup : c.ini;
            EXPECT_EQ(ReadBytes(backupIni), Bytes(kept.begin(), kept.end()));
            if (!c.moved) {
                EXPECT_EQ(ReadBytes(old.channelFile()), Bytes(c.ini.begin(), c.ini.end()));
            }
        }
    }
}

TEST_F(CfgFileSave, DictEntryWhosePathWouldBeCutStaysInPlace)
{
    SetInstalledVersion(L"1.0.1.890");
    OldLayout old{L"1.0.1.890"};
    const std::wstring backupDict = BackupDir() + L"\\file\\dict";
    // The longest name whose old path fits 259 characters; below the backup
    // folder the same name is longer.
    const std::wstring name(259 - old.dictFolder().size() - 1, L'n');
    ASSERT_GT(backupDict.size() + 1 + name.size(), 259u);
    WriteBytes(old.dictFolder() + L"\\" + name, Pattern(10));
    WriteBytes(old.dictFolder() + L"\\short.dic", Pattern(20));

    CCfgTransferFile file;
    EXPECT_TRUE(file.SaveDict());
    EXPECT_EQ(ReadBytes(old.dictFolder() + L"\\" + name), Pattern(10));
    EXPECT_EQ(FilesUnder(old.dictFolder()), std::vector<std::wstring>{name});
    EXPECT_EQ(FilesUnder(backupDict), std::vector<std::wstring>{L"short.dic"});
}
