/*
 * Builds short messages piece by piece and checks the finished text: order of pieces, hexadecimal
 * padding, cutting at the buffer's end, and null input.
 */
#include <gtest/gtest.h>
#include <string>
#include "base/fixed_line.h"

using base::CFixedLine;

TEST(FixedLine, PiecesInOrder)
{
    CFixedLine line;
    line.Add(L"QxToolkit: ").Add("FieldProc").Add(L" swallowed an exception at message ").AddHex(0x3D, 4);
    EXPECT_STREQ(line.Text(), L"QxToolkit: FieldProc swallowed an exception at message 0x003D");
}

TEST(FixedLine, HexTable)
{
    struct Case { unsigned long long v; size_t width; const wchar_t* text; };
    // The width is a minimum. 0xC0DE with width 2 keeps all four digits, while 0 with width 4 is
    // filled up to 0x0000.
    for (const Case& c : {Case{0, 1, L"0x0"}, Case{0, 4, L"0x0000"}, Case{0xC0DE, 2, L"0xC0DE"},
                          Case{0xFFFFFFFFull, 4, L"0xFFFFFFFF"}, Case{~0ull, 0, L"0xFFFFFFFFFFFFFFFF"}}) {
        CFixedLine line;
        EXPECT_STREQ(line.AddHex(c.v, c.width).Text(), c.text) << c.v;
    }
}

TEST(FixedLine, ALongNameIsCutToTheBuffer)
{
    const std::string name(500, 'n');
    CFixedLine line;
    line.Add(L"x: ").Add(name.c_str()).Add(L" tail");
    const std::wstring text = line.Text();
    // One place of SIZE goes to the terminator. "x: " takes three more, so SIZE - 4 of the 500 n's
    // fit and " tail" adds nothing.
    ASSERT_EQ(text.size(), CFixedLine::SIZE - 1);
    EXPECT_EQ(text, L"x: " + std::wstring(CFixedLine::SIZE - 4, L'n'));
}

TEST(FixedLine, NullPiecesAndBytesAboveAscii)
{
    CFixedLine line;
    line.Add(static_cast<const wchar_t*>(nullptr)).Add(static_cast<const char*>(nullptr)).Add("\xE9");
    EXPECT_STREQ(line.Text(), L"\u00E9");
    EXPECT_STREQ(CFixedLine().Text(), L"");
}
