// What a restore refuses, and what it never overwrites.
#include "cfg_layout.h"
#include "cfgrelay/cfg_relay.h"

// The tests plant backup files by hand instead of running a save, then call the restore classes
// directly and compare both ends. The outcome turns on the backup's size for the registry value,
// on a file already at the target for the channel id and dictionary, and on the parent folder
// being there. A refused piece must leave its backup in place, so a later restore can still find
// it.
class CfgRestore : public CfgRelayTest {};

TEST_F(CfgRestore, BackupOfAnyOtherSizeIsRefusedAndStays)
{
    const std::wstring dat = BackupDir() + L"\\regedit\\Config.dat";
    // 48719 and 48721 sit one byte either side of the accepted 48720, so a check of only a minimum
    // or a maximum would fail here. SaveConfig itself writes a 1000-byte value, yet a restore
    // refuses it.
    for (size_t size : {size_t(1000), size_t(48719), size_t(48721), size_t(100001)}) {
        SCOPED_TRACE(size);
        ResetPlaces();
        WriteBytes(dat, Pattern(size));
        CCfgTransferRegedit regedit;
        EXPECT_FALSE(regedit.RestoreConfig());
        EXPECT_FALSE(regedit.RestoreConfig());  // every restore, not just the first
        EXPECT_EQ(ReadBytes(dat), Pattern(size));
        EXPECT_TRUE(UserKeyExists(L"VelkIme"));
        EXPECT_FALSE(GetConfigValue(L"VelkIme").has_value());
    }
}

TEST_F(CfgRestore, MissingBackupFailsButLeavesTheTargetKeyCreated)
{
    CCfgTransferRegedit regedit;
    EXPECT_FALSE(regedit.RestoreConfig());
    EXPECT_TRUE(UserKeyExists(L"VelkIme"));
    EXPECT_FALSE(GetConfigValue(L"VelkIme").has_value());

    // A restore that consumed its backup finds none the second time.
    WriteBytes(BackupDir() + L"\\regedit\\Config.dat", Pattern(48720));
    EXPECT_TRUE(regedit.RestoreConfig());
    EXPECT_FALSE(Exists(BackupDir() + L"\\regedit\\Config.dat"));
    EXPECT_FALSE(regedit.RestoreConfig());
    EXPECT_EQ(GetConfigValue(L"VelkIme"), Pattern(48720));
}

TEST_F(CfgRestore, ExistingTargetFilesAreNotOverwrittenAndBackupsStay)
{
    const std::wstring backupIni = BackupDir() + L"\\file\\Config.ini";
    const std::wstring newIni = CommonDataDir() + L"\\VelkIme\\VelkIme\\user\\config.ini";
    const std::wstring backupDict = BackupDir() + L"\\file\\dict";
    const std::wstring newDict = LocalDataDir() + L"Low\\VelkIme\\VelkIme\\dict";
    WriteText(backupIni, "[vipinfo]\r\nvipid=123\r\n");
    WriteText(newIni, "[vipinfo]\r\nvipid=456\r\n");
    // Sizes and seeds all differ, so a read tells whose file it is: 700 bytes at the target means
    // it kept its own.
    WriteBytes(backupDict + L"\\user.dic", Pattern(500, 1));
    WriteBytes(backupDict + L"\\sub\\more.dic", Pattern(600, 2));
    WriteBytes(newDict + L"\\user.dic", Pattern(700, 3));

    CCfgTransferFile file;
    EXPECT_FALSE(file.RestoreChannelId());
    // True even though user.dic is held back: the dictionary's result does not report a skipped
    // file.
    EXPECT_TRUE(file.RestoreDict());

    EXPECT_EQ(IniValue(newIni, L"vipinfo", L"vipid"), L"456");
    EXPECT_EQ(IniValue(backupIni, L"vipinfo", L"vipid"), L"123");
    EXPECT_EQ(ReadBytes(newDict + L"\\user.dic"), Pattern(700, 3));
    EXPECT_EQ(ReadBytes(backupDict + L"\\user.dic"), Pattern(500, 1));
    EXPECT_EQ(ReadBytes(newDict + L"\\sub\\more.dic"), Pattern(600, 2));
    EXPECT_EQ(FilesUnder(backupDict), std::vector<std::wstring>{L"user.dic"});
}

TEST_F(CfgRestore, ChannelIdWaitsForTheNewVersionsFolder)
{
    // Only "user" is made; without VelkIme\VelkIme the move fails and the
    // backup stays.
    const std::wstring backupIni = BackupDir() + L"\\file\\Config.ini";
    WriteText(backupIni, "[vipinfo]\r\nvipid=123\r\n");
    CCfgTransferFile file;
    EXPECT_FALSE(file.RestoreChannelId());
    EXPECT_TRUE(Exists(backupIni));
    EXPECT_FALSE(IsFolder(CommonDataDir() + L"\\VelkIme\\VelkIme\\user"));
}
