// A save from an old version's layout and a restore into the new places.
#include "cfg_layout.h"

// Runs a save and then a restore through the DLL and follows the registry value, the channel ini
// and the dictionary tree from the old places to the backup and on to the new ones. The restore
// depends on what the save put in the backup, so the checks between the two calls show which half
// failed.
class CfgRoundTrip : public CfgRelayTest {};

TEST_F(CfgRoundTrip, AllThreePiecesArriveAndNothingIsLeftBehindButFolders)
{
    CfgDll dll;
    ASSERT_TRUE(dll.Ok());
    const std::wstring version = L"1.0.1.890";
    SetInstalledVersion(version.c_str());
    const std::wstring oldChannel = CommonDataDir() + L"\\VelkIme1.0.1.890\\viplog\\config.ini";
    const std::wstring oldDict = LocalDataDir() + L"Low\\VelkIme\\1.0.1.890\\dict";
    const Bytes config = Pattern(48720);
    SetConfigValue(version, config);
    WriteText(oldChannel, "[other]\r\nkeep=yes\r\n[vipinfo]\r\nvipnum=123\r\nname=x\r\n");
    // Kept in the order FilesUnder returns, since the lists are compared element by element.
    const std::vector<std::wstring> dictFiles = {L"a\\b\\c\\deep.dic", L"a\\mid.dic", L"sub\\two.dic",
                                                 L"user.dic"};
    // Sizes 100, 1100, 2100 and 3100 with seeds 0 to 3 make swapped contents show.
    for (size_t i = 0; i < dictFiles.size(); ++i)
        WriteBytes(oldDict + L"\\" + dictFiles[i], Pattern(100 + i * 1000, static_cast<unsigned>(i)));
    MakeFolders(oldDict + L"\\empty");
    // The new version's installer has made its common folder by now.
    MakeFolders(CommonDataDir() + L"\\VelkIme\\VelkIme");

    ASSERT_EQ(dll.load(0), 0);

    const std::wstring backupIni = BackupDir() + L"\\file\\Config.ini";
    EXPECT_EQ(IniValue(backupIni, L"vipinfo", L"vipid"), L"123");
    EXPECT_EQ(IniValue(backupIni, L"vipinfo", L"vipnum"), L"<none>");
    EXPECT_EQ(ReadBytes(BackupDir() + L"\\regedit\\Config.dat"), config);
    EXPECT_EQ(FilesUnder(BackupDir() + L"\\file\\dict"), dictFiles);
    EXPECT_TRUE(FilesUnder(oldDict).empty());
    EXPECT_TRUE(IsFolder(oldDict + L"\\a\\b\\c"));  // emptied, not removed
    EXPECT_FALSE(Exists(oldChannel));

    ASSERT_EQ(dll.unload(0), 0);

    EXPECT_EQ(GetConfigValue(L"VelkIme"), config);
    EXPECT_EQ(GetConfigValue(version), config);  // the save was a copy
    const std::wstring newIni = CommonDataDir() + L"\\VelkIme\\VelkIme\\user\\config.ini";
    EXPECT_EQ(IniValue(newIni, L"vipinfo", L"vipid"), L"123");
    EXPECT_EQ(IniValue(newIni, L"vipinfo", L"vipnum"), L"<none>");
    EXPECT_EQ(IniValue(newIni, L"vipinfo", L"name"), L"x");
    EXPECT_EQ(IniValue(newIni, L"other", L"keep"), L"yes");
    const std::wstring newDict = LocalDataDir() + L"Low\\VelkIme\\VelkIme\\dict";
    ASSERT_EQ(FilesUnder(newDict), dictFiles);
    for (size_t i = 0; i < dictFiles.size(); ++i)
        EXPECT_EQ(ReadBytes(newDict + L"\\" + dictFiles[i]), Pattern(100 + i * 1000, static_cast<unsigned>(i)))
            << testing::PrintToString(dictFiles[i]);
    EXPECT_FALSE(Exists(newDict + L"\\empty"));  // an empty folder has nothing to carry

    // FilesUnder lists files, not folders, so this holds while the emptied tree remains.
    EXPECT_TRUE(FilesUnder(BackupDir()).empty());
    EXPECT_TRUE(FilesUnder(oldDict).empty());
    EXPECT_TRUE(FilesUnder(CommonDataDir() + L"\\VelkIme1.0.1.890").empty());
    EXPECT_TRUE(IsFolder(BackupDir() + L"\\file\\dict\\a\\b\\c"));
}
