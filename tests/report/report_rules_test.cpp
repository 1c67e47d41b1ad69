/*
 * Checks two pure functions of the report code without loading the plug-in: the date text and the
 * path of the statistics library. Each table feeds one parameterised test, and the limit on the
 * path length has its own test because its input is computed from the file name.
 */
#include <gtest/gtest.h>
#include "plugin/report/report.h"

struct DateCase { int y, m, d; const wchar_t* text; };
class ReportDateTable : public ::testing::TestWithParam<DateCase> {};

TEST_P(ReportDateTable, YearRightAlignedMonthDayPadded)
{
    const DateCase& c = GetParam();
    EXPECT_EQ(FormatReportDate(c.y, c.m, c.d), c.text);
}

// The year fills at least four places with blanks, so 999 gets one in front, while 12345 keeps all
// five digits.
INSTANTIATE_TEST_SUITE_P(Dates, ReportDateTable, ::testing::Values(
    DateCase{2026, 12, 22, L"2026-12-22"},
    DateCase{2027, 1, 5, L"2027-01-05"},
    DateCase{999, 9, 30, L" 999-09-30"},
    DateCase{12345, 10, 1, L"12345-10-01"}));

struct LibCase { const wchar_t* folder; const wchar_t* path; };  // path null: no library
class StatisticsPathTable : public ::testing::TestWithParam<LibCase> {};

TEST_P(StatisticsPathTable, JoinsAbsoluteFoldersOnly)
{
    const LibCase& c = GetParam();
    auto path = StatisticsLibraryPath(c.folder, 260);
    // Presence is asserted first, since the comparison below dereferences the optional.
    ASSERT_EQ(path.has_value(), c.path != nullptr) << c.folder;
    if (c.path) {
        EXPECT_EQ(*path, c.path);
    }
}

// Accepted folders start with a drive letter, colon and slash, or with two slashes. Forward
// slashes come out as backslashes, and a trailing one is not doubled.
INSTANTIATE_TEST_SUITE_P(Folders, StatisticsPathTable, ::testing::Values(
    LibCase{L"C:\\Setup", L"C:\\Setup\\QXStatisticsUpload.dll"},
    LibCase{L"C:\\Setup\\", L"C:\\Setup\\QXStatisticsUpload.dll"},
    LibCase{L"c:/Setup/", L"c:\\Setup\\QXStatisticsUpload.dll"},
    LibCase{L"//server/share", L"\\\\server\\share\\QXStatisticsUpload.dll"},
    LibCase{L"C:\\", L"C:\\QXStatisticsUpload.dll"},
    LibCase{L"\\\\server\\share", L"\\\\server\\share\\QXStatisticsUpload.dll"},
    LibCase{L"", nullptr},
    LibCase{L"Setup", nullptr},
    LibCase{L".\\", nullptr},
    LibCase{L"C:Setup", nullptr},
    LibCase{L"\\Setup", nullptr},
    LibCase{L"1:\\Setup", nullptr}));

TEST(StatisticsPath, RefusesAPathThatWouldBeCut)
{
    // "C:\" + folder + "\QXStatisticsUpload.dll" + NUL in exactly 260, then one more.
    const std::wstring name = L"\\QXStatisticsUpload.dll";
    // The name with its backslash has 23 characters, so 260 - 1 - 23 - 3 gives 233 letters: 3 +
    // 233 + 23 = 259, plus the terminator.
    std::wstring folder = L"C:\\" + std::wstring(260 - 1 - name.size() - 3, L'a');
    auto fits = StatisticsLibraryPath(folder, 260);
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(fits->size(), 259u);
    EXPECT_FALSE(StatisticsLibraryPath(folder + L"a", 260).has_value());
}
