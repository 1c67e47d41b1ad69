// The version gate: which pieces a save carries, and what the caller hears.
#include "cfg_layout.h"
#include <algorithm>
#include <iterator>
#include "cfgrelay/cfg_relay.h"

class CfgGate : public CfgRelayTest {};

TEST_F(CfgGate, SaveCarriesWhatTheInstalledVersionAllows)
{
    struct Case {
        const char* name;
        int mode;
        const wchar_t* installed;  // nullptr: no "Version" value
        const wchar_t* layout;     // the version the old places are named after
        bool configValue;
        bool channel, dict, registry;
        int result;
    };
    // A text that would pass the gate if it were read, but is too long for
    // the 100-unit buffer: no version.
    const std::wstring overflows = L"1.0.1." + std::wstring(114, L'0');
    const Case cases[] = {
        {"mode 1", 1, L"1.0.1.890", L"1.0.1.890", true, false, false, false, -1},
        {"no version", 0, nullptr, L"1.0.1.890", true, false, false, false, -1},
        {"empty version", 0, L"", L"1.0.1.890", true, false, false, false, -1},
        {"1.0.1.890", 0, L"1.0.1.890", L"1.0.1.890", true, true, true, true, 0},
        {"1.0.2.0", 0, L"1.0.2.0", L"1.0.2.0", true, false, true, true, 0},
        {"1.0.2.1535", 0, L"1.0.2.1535", L"1.0.2.1535", true, false, true, true, 0},
        {"1.0.2.999", 0, L"1.0.2.999", L"1.0.2.999", true, false, false, false, -1},
        {"1.0.3.0", 0, L"1.0.3.0", L"1.0.3.0", true, false, false, false, -1},
        {"1.0.2", 0, L"1.0.2", L"1.0.2", true, false, true, true, 0},
        // The caller hears the registry step only, though the files moved.
        {"1.0.1.890 without Config", 0, L"1.0.1.890", L"1.0.1.890", false, true, true, false, -1},
        {"120 units", 0, overflows.c_str(), overflows.c_str(), true, false, false, false, -1},
    };
    CfgDll dll;
    ASSERT_TRUE(dll.Ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlaces();
        SetInstalledVersion(c.installed);
        OldLayout old{c.layout};
        old.Create(c.configValue);

        EXPECT_EQ(dll.load(c.mode), c.result);

        EXPECT_EQ(Exists(BackupDir() + L"\\file\\Config.ini"), c.channel);
        EXPECT_EQ(Exists(old.channelFile()), !c.channel);
        EXPECT_EQ(Exists(BackupDir() + L"\\file\\dict\\user.dic"), c.dict);
        EXPECT_EQ(Exists(old.dictFolder() + L"\\user.dic"), !c.dict);
        auto saved = ReadBytes(BackupDir() + L"\\regedit\\Config.dat");
        EXPECT_EQ(saved.has_value(), c.registry);
        if (saved) {
            EXPECT_EQ(*saved, Pattern(48720));
        }
        if (c.configValue) {
            EXPECT_EQ(GetConfigValue(c.layout), Pattern(48720));  // a save copies
        }
    }
}

TEST_F(CfgGate, EachCallReadsTheInstalledVersionAfresh)
{
    CfgDll dll;
    ASSERT_TRUE(dll.Ok());
    OldLayout old{L"1.0.2.0"};
    old.Create(true);
    SetInstalledVersion(L"1.0.3.0");
    EXPECT_EQ(dll.load(0), -1);
    EXPECT_TRUE(Exists(old.dictFolder() + L"\\user.dic"));

    SetInstalledVersion(L"1.0.2.0");
    EXPECT_EQ(dll.load(0), 0);
    EXPECT_FALSE(Exists(old.dictFolder() + L"\\user.dic"));
    EXPECT_TRUE(Exists(BackupDir() + L"\\regedit\\Config.dat"));
}

TEST_F(CfgGate, VersionMustFitTheBufferWithItsTerminator)
{
    struct Case {
        const char* name;
        std::wstring stored;
        bool terminated;
        bool read;
    };
    const Case cases[] = {
        {"99 units and the NUL", L"1.0.1." + std::wstring(93, L'0'), true, true},
        {"100 units and the NUL", L"1.0.1." + std::wstring(94, L'0'), true, false},
        // Every unit taken and no NUL: taken as is it would run past the buffer.
        {"100 units, no NUL", L"1.0.1." + std::wstring(94, L'0'), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetInstalledVersion(c.stored.c_str(), c.terminated);
        wchar_t version[VERSION_TEXT_SIZE];
        std::fill(std::begin(version), std::end(version), L'x');
        EXPECT_EQ(ReadInstalledVersion(version), c.read);
        EXPECT_EQ(version[VERSION_TEXT_SIZE - 1], L'\0');
        EXPECT_EQ(std::wstring(version), c.read ? c.stored : std::wstring());
    }
}
