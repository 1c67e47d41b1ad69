// The setup's command line as NSIS reads it: "/S" as its own word, "/D=" last,
// taking the rest.
#include <gtest/gtest.h>
#include "plugin/frame/setup_command_line.h"

namespace {
struct Case {
    const wchar_t* line;
    bool bSilent;
    bool bHasInstallDir;
    const wchar_t* dir;
};

const Case CASES[] = {
    {L"setup.exe", false, false, L""},
    {L"\"C:\\Setups\\setup.exe\"", false, false, L""},
    {L"\"C:\\Setups\\setup.exe\" /S", true, false, L""},
    {L"C:\\setup.exe /S", true, false, L""},
    {L"setup.exe   /S  ", true, false, L""},
    {L"setup.exe /NCRC /S", true, false, L""},
    // The rest of the line, blanks and all, is the folder.
    {L"setup.exe /S /D=C:\\Program Files\\Velk Ime", true, true, L"C:\\Program Files\\Velk Ime"},
    // "/D=" is last: a "/S" after it belongs to the folder.
    {L"setup.exe /D=C:\\x /S", false, true, L"C:\\x /S"},
    {L"setup.exe /D=", false, true, L""},
    {L"setup.exe /D=\"C:\\quoted\"", false, true, L"\"C:\\quoted\""},
    // Not "/S" as a word of its own.
    {L"setup.exe /s", false, false, L""},
    {L"setup.exe /SILENT", false, false, L""},
    {L"setup.exe x/S", false, false, L""},
    {L"setup.exe \"/S\"", false, false, L""},
    {L"setup.exe /S\"", false, false, L""},
    {L"\"C:\\my /S folder\\setup.exe\"", false, false, L""},
    {L"setup.exe \"a /S b\"", false, false, L""},
    {L"setup.exe /d=C:\\x", false, false, L""},
    {L"setup.exe x/D=C:\\x", false, false, L""},
    // A quoted word may hold blanks; the word after it is read again.
    {L"setup.exe \"C:\\a b\" /S", true, false, L""},
    // The uninstaller's copy: "_?=" is last and takes the rest.
    {L"\"C:\\Temp\\~nsu.tmp\\Un_A.exe\" /S _?=C:\\Program Files\\x\\", true, false, L""},
    {L"Un_A.exe _?=C:\\a /S b", false, false, L""},
    {L"", false, false, L""},
    {L"\"unterminated /S", false, false, L""},
};
}  // namespace

class SetupCommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(SetupCommandLineTest, ReadsTheSwitchesAsNsisDoes)
{
    const Case& c = GetParam();
    SetupCommandLine r = ParseSetupCommandLine(c.line);
    EXPECT_EQ(r.bSilent, c.bSilent) << c.line;
    EXPECT_EQ(r.bHasInstallDir, c.bHasInstallDir) << c.line;
    EXPECT_EQ(r.strInstallDir, c.dir) << c.line;
}

INSTANTIATE_TEST_SUITE_P(Lines, SetupCommandLineTest, ::testing::ValuesIn(CASES));
