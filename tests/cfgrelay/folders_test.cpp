// Folder routines: the chain of parents, and where the user data root lies.
#include "cfg_fixture.h"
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
