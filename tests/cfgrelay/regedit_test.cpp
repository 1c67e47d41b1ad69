// The "Config" value's save into Config.dat.
#include "cfg_layout.h"
#include "cfgrelay/cfg_relay.h"

class CfgRegedit : public CfgRelayTest {};

TEST_F(CfgRegedit, SaveCopiesTheOldVersionsValueUpToTheBufferSize)
{
    struct Case {
        const char* name;
        const wchar_t* key;  // where the value lies, below ...\VelkIme
        size_t size;
        bool result;
    };
    const Case cases[] = {
        {"restorable size", L"1.0.1.890", 48720, true},
        {"small value", L"1.0.1.890", 1000, true},
        {"exactly the buffer", L"1.0.1.890", 100000, true},
        {"one byte over the buffer", L"1.0.1.890", 100001, false},
        {"only under the new key", L"VelkIme", 48720, false},
    };
    const std::wstring dat = BackupDir() + L"\\regedit\\Config.dat";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlaces();
        SetInstalledVersion(L"1.0.1.890");
        SetConfigValue(c.key, Pattern(c.size));
        CCfgTransferRegedit regedit;
        EXPECT_EQ(regedit.SaveConfig(), c.result);
        auto saved = ReadBytes(dat);
        EXPECT_EQ(saved.has_value(), c.result);
        if (saved) {
            EXPECT_EQ(*saved, Pattern(c.size));
        }
        EXPECT_EQ(GetConfigValue(c.key), Pattern(c.size));
    }
}

TEST_F(CfgRegedit, SaveFailsWhenTheBackupCannotBeWritten)
{
    // A file sits where the backup folder should be: nothing can be written
    // there, and the caller must hear it.
    SetInstalledVersion(L"1.0.2.1535");
    OldLayout old{L"1.0.2.1535"};
    old.Create(true);
    WriteText(BackupDir() + L"\\regedit", "in the way");
    CfgDll dll;
    ASSERT_TRUE(dll.Ok());
    EXPECT_EQ(dll.load(0), -1);
    EXPECT_EQ(GetConfigValue(L"1.0.2.1535"), Pattern(48720));
    EXPECT_FALSE(IsFolder(BackupDir() + L"\\regedit"));
}
