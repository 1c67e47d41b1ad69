/*
 * Pins down, one text per case, how ParseNumber turns script text into a 32-bit int.
 */
#include <gtest/gtest.h>
#include "plugin/frame/parse_number.h"

struct NumberCase { const wchar_t* text; int expected; };

class ParseNumberTable : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberTable, Parses)
{
    EXPECT_EQ(ParseNumber(GetParam().text), GetParam().expected) << GetParam().text;
}

// Reading stops at the first character that doesn't fit. A leading 0 means octal only when a digit
// from 0 to 7 follows: "017" is 8 + 7 = 15, "08" is decimal 8, and "0789" stops at the 8 and gives
// 7. Values too large wrap modulo 2^32, so 4294967295 becomes -1.
INSTANTIATE_TEST_SUITE_P(Syntax, ParseNumberTable, ::testing::Values(
    NumberCase{L"", 0},
    NumberCase{L"123abc", 123},
    NumberCase{L"-17", -17},
    NumberCase{L"+5", 0},
    NumberCase{L" 5", 0},
    NumberCase{L"0x1F", 31},
    NumberCase{L"0X1f", 31},
    NumberCase{L"0x", 0},
    NumberCase{L"017", 15},
    NumberCase{L"08", 8},
    NumberCase{L"-0x10", 0},
    NumberCase{L"4294967295", -1},
    NumberCase{L"0xFFFFFFFF", -1},
    NumberCase{L"2147483648", int(0x80000000u)},
    NumberCase{L"0x1g2", 1},
    NumberCase{L"0789", 7},
    NumberCase{L"-", 0},
    NumberCase{L"99999999999", int(uint32_t(99999999999ull))}));
