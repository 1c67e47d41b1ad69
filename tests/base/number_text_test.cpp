/*
 * Formats tables of numbers as decimal and hexadecimal text. Each row holds a value, a minimum
 * width and the expected text, and a decimal row also its pad character. A parameterised test runs
 * once for every row, so a new case needs only a new row.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cwchar>
#include "base/number_text.h"

// Each case is checked against the C runtime's swprintf with the same format,
// and against the text written out, so neither side can drift alone.
struct DecimalCase { long long v; size_t width; wchar_t pad; const wchar_t* text; };
class DecimalTextTable : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTextTable, MatchesPrintf)
{
    const DecimalCase& c = GetParam();
    EXPECT_EQ(base::DecimalText(c.v, c.width, c.pad), c.text);
    wchar_t expected[64];
    // The format can pad with zeros or spaces alone, so a row with another pad character would
    // fail here. The star takes its width as an int, hence the cast.
    swprintf(expected, 64, c.pad == L'0' ? L"%0*lld" : L"%*lld", int(c.width), c.v);
    EXPECT_EQ(base::DecimalText(c.v, c.width, c.pad), expected);
}

// The sign counts towards the width and stands before zeros but after spaces: -5 in width 4 gives
// "-005" or "  -5". LLONG_MIN is here because its positive value does not fit in a long long.
INSTANTIATE_TEST_SUITE_P(Numbers, DecimalTextTable, ::testing::Values(
    DecimalCase{0, 0, L' ', L"0"},
    DecimalCase{7, 0, L' ', L"7"},
    DecimalCase{-7, 0, L' ', L"-7"},
    DecimalCase{100, 0, L' ', L"100"},
    DecimalCase{2147483647, 0, L' ', L"2147483647"},
    DecimalCase{-2147483647 - 1, 0, L' ', L"-2147483648"},
    DecimalCase{LLONG_MAX, 0, L' ', L"9223372036854775807"},
    DecimalCase{LLONG_MIN, 0, L' ', L"-9223372036854775808"},
    DecimalCase{999, 4, L' ', L" 999"},
    DecimalCase{-5, 4, L' ', L"  -5"},
    DecimalCase{12345, 4, L' ', L"12345"},
    DecimalCase{5, 2, L'0', L"05"},
    DecimalCase{12, 2, L'0', L"12"},
    DecimalCase{-5, 2, L'0', L"-5"},
    DecimalCase{-5, 4, L'0', L"-005"}));

struct HexCase { unsigned long long v; size_t width; const wchar_t* text; };
class HexTextTable : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexTextTable, MatchesPrintf)
{
    const HexCase& c = GetParam();
    EXPECT_EQ(base::HexText(c.v, c.width), c.text);
    wchar_t expected[64];
    swprintf(expected, 64, L"%0*llX", int(c.width), c.v);
    EXPECT_EQ(base::HexText(c.v, c.width), expected);
}

// Zeros fill up to the width and nothing is cut: 0x10804 in width 8 gains three zeros, 0x123456789
// keeps its nine digits.
INSTANTIATE_TEST_SUITE_P(Numbers, HexTextTable, ::testing::Values(
    HexCase{0, 0, L"0"},
    HexCase{0, 8, L"00000000"},
    HexCase{0xE0220804, 8, L"E0220804"},
    HexCase{0x10804, 8, L"00010804"},
    HexCase{0xabcdef, 0, L"ABCDEF"},
    HexCase{0x123456789ull, 8, L"123456789"},
    HexCase{~0ull, 0, L"FFFFFFFFFFFFFFFF"}));
