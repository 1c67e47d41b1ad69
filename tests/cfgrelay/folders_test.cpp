// Folder routines: the chain of parents, and where the user data root lies.
#include "cfg_layout.h"
#include "cfgrelay/cfg_relay.h"

class CfgFolders : public CfgRelayTest {};

TEST_F(CfgFolders, CreateDirectoryChainMakesEveryMissingParent)
{
    // The working folder is on C:, so that "\x" and "x" land inside the prefix.
    std::wstring temp = LocalDataDir() + L"\\Temp\\qxchain";
    MakeFolders(temp);
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryW(temp.c_str()));
    std::wstring drive = temp.substr(0, 2);
    struct Case { std::wstring path; std::wstring expect; };
    const Case cases[] = {
        {temp + L"\\abs\\b\\c\\d", temp + L"\\abs\\b\\c\\d"},
        // A leading backslash: the chain ends at the empty parent instead of
        // asking for the parent of "" forever.
        {L"\\qxchain_root\\x\\y", drive + L"\\qxchain_root\\x\\y"},
        {L"plain", temp + L"\\plain"},  // no parent: only the path itself
    };
    for (const auto& c : cases) {
        CreateDirectoryChain(c.path);
        EXPECT_TRUE(IsFolder(c.expect)) << testing::PrintToString(c.path);
    }
    SetCurrentDirectoryW(saved);
    RemoveTree(drive + L"\\qxchain_root");
    RemoveTree(temp);
}

TEST_F(CfgFolders, UserDataRootIsLocalLowWhenItExistsElseLocal)
{
    std::wstring local = LocalDataDir();
    std::wstring root;
    ASSERT_TRUE(GetUserDataRoot(root));
    EXPECT_EQ(root, local + L"Low");

    std::wstring away = local + L"Low.away";
    ASSERT_TRUE(MoveFileW((local + L"Low").c_str(), away.c_str()));
    root.clear();
    bool ok = GetUserDataRoot(root);
    MoveFileW(away.c_str(), (local + L"Low").c_str());
    EXPECT_TRUE(ok);
    EXPECT_EQ(root, local);
    ASSERT_TRUE(IsFolder(local + L"Low"));
}

TEST_F(CfgFolders, UserDataRootIsRoamingBeforeVersion6)
{
    // Wine answers a program's version query with the version named for the
    // program's file name; the stand-in caller is thus run on "XP".
    const wchar_t* appKey = L"Software\\Wine\\AppDefaults\\cfgrelay_caller.exe";
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, appKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(h, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"winxp"), 12);
    RegCloseKey(h);
    SetInstalledVersion(L"1.0.2.0");
    WriteBytes(BackupDir() + L"\\file\\dict\\user.dic", Pattern(30));

    DWORD code = 99;
    std::string printed = RunCaller(L"unload 0", &code);
    RegDeleteTreeW(HKEY_CURRENT_USER, appKey);
    EXPECT_EQ(printed, "Cfg_UnloadingData(0) = -1\r\n");  // no Config.dat to restore
    EXPECT_EQ(ReadBytes(AppDataDir() + L"\\VelkIme\\VelkIme\\dict\\user.dic"), Pattern(30));
    EXPECT_FALSE(Exists(LocalDataDir() + L"Low\\VelkIme"));
}
