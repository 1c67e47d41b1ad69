// Version texts compare segment by segment as text; parent paths.
#include <gtest/gtest.h>
#include "cfgrelay/cfg_text.h"

TEST(CompareVersionText, Table)
{
    struct Case { const wchar_t* a; const wchar_t* b; int expected; };
    const Case cases[] = {
        {L"1.0.1.890", L"1.0.1.890", 0},
        {L"1.0.2.1535", L"1.0.2.1535", 0},
        {L"1.0.2.0", L"1.0.2.1535", -1},
        {L"1.0.3.0", L"1.0.2.1535", 1},
        {L"1.0.2.999", L"1.0.2.1535", 1},    // "999" > "1535" as text
        {L"1.0.1.1000", L"1.0.1.890", -1},   // "1000" < "890" as text
        {L"1.0.2", L"1.0.2.1535", 0},        // later segments are not looked at
        {L"1.0.2.1535.7", L"1.0.2.1535", 0},
        {L"1.0.2.153", L"1.0.2.1535", -1},   // a prefix is the smaller
        {L"1.0.2.15350", L"1.0.2.1535", 1},
        {L"1.0", L"1.0.1.890", 0},
        {L"2", L"1.0.1.890", 1},
        {L"", L"1.0.1.890", -1},
        {L".0.1", L"1.0.1", -1},             // an empty segment is the smaller
        {L"1.0.1.890", L"", 1},              // an empty threshold: always greater
        {L"", L"", 1},
        {L"1.0.1.a", L"1.0.1.890", 1},
        {L"10.0", L"9.0", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVersionText(c.a, c.b), c.expected) << "\"" << testing::PrintToString(std::wstring(c.a))
                                                            << "\" vs " << testing::PrintToString(std::wstring(c.b));
}

TEST(CompareVersionText, CodeUnitsCompareUnsigned)
{
    // A unit above 0x7FFF must sort after ASCII, as on the target.
    std::wstring high(1, static_cast<wchar_t>(0xFF10));
    EXPECT_EQ(CompareVersionText(L"1." + high, L"1.9"), 1);
    EXPECT_EQ(CompareVersionText(L"1.9", L"1." + high), -1);
}

TEST(GetParentPath, Table)
{
    struct Case { const wchar_t* path; const wchar_t* parent; };
    const Case cases[] = {
        {L"C:\\a\\b\\c", L"C:\\a\\b"},
        {L"C:\\a", L"C:"},
        {L"C:", L""},
        {L"\\VelkIme", L""},
        {L"a\\", L"a"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetParentPath(c.path), c.parent) << testing::PrintToString(std::wstring(c.path));
}
