// The install location rules and their system answers: default path, path
// form and folder chain, drive letters, the case flip and the drop-down's
// hit area.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <cstdlib>
#include <map>
#include <string>
#include "plugin/ui/install_path.h"

namespace {

std::wstring Lower(std::wstring s)
{
    for (wchar_t& c : s) c = towlower(c);
    return s;
}

std::wstring Env(const wchar_t* name)
{
    wchar_t buf[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(name, buf, MAX_PATH);
    return n && n < MAX_PATH ? std::wstring(buf) : std::wstring();
}

bool IsWin64Prefix()
{
    const char* arch = std::getenv("QX_ARCH");
    return arch && std::string(arch) == "win64";
}

struct DefaultCase {
    int nWow64;
    const wchar_t* pszFolder38;
    const wchar_t* pszFolder42;
    const wchar_t* pszExpected;
};

TEST(DefaultInstallPath, PicksTheFolderByWow64AnswerAndFallsBackWhenX86IsEmpty)
{
    const DefaultCase cases[] = {
        // 32-bit on 64-bit: the plain number, which the system redirects.
        {1, L"C:\\Program Files (x86)", L"C:\\X86", L"C:\\Program Files (x86)\\VelkIme\\VelkImeWubi"},
        // elsewhere the x86 number first ...
        {0, L"C:\\Program Files", L"C:\\X86", L"C:\\X86\\VelkIme\\VelkImeWubi"},
        // ... and the plain one when it comes back empty (32-bit Windows)
        {0, L"C:\\Program Files", L"", L"C:\\Program Files\\VelkIme\\VelkImeWubi"},
        // only exactly 1 counts as 64-bit
        {2, L"C:\\P38", L"C:\\P42", L"C:\\P42\\VelkIme\\VelkImeWubi"},
        // a folder that ends with a backslash gets no second one
        {0, L"C:\\", L"E:\\", L"E:\\VelkIme\\VelkImeWubi"},
    };
    for (const DefaultCase& c : cases) {
        std::map<int, int> asked;
        auto folder = [&](int csidl) -> std::wstring {
            ++asked[csidl];
            if (csidl == CSIDL_PROGRAM_FILES) return c.pszFolder38;
            if (csidl == CSIDL_PROGRAM_FILESX86) return c.pszFolder42;
            return L"<other>";
        };
        EXPECT_EQ(DefaultInstallPathFrom(c.nWow64, folder), c.pszExpected) << c.pszExpected;
        for (const auto& a : asked)
            EXPECT_TRUE(a.first == CSIDL_PROGRAM_FILES || a.first == CSIDL_PROGRAM_FILESX86) << a.first;
    }
}

TEST(DefaultInstallPath, IsCutToTheBufferOfTheDefaultPath)
{
    std::wstring longFolder = L"C:\\" + std::wstring(300, L'a');
    std::wstring path = BuildDefaultInstallPath(longFolder);
    // A buffer of 260 characters: 259 and the terminator.
    EXPECT_EQ(path.size(), 259u);
    EXPECT_EQ(path, longFolder.substr(0, 259));
}

// What this prefix really answers. Wine reports a non-empty x86 folder even in
// a 32-bit prefix, so the empty-x86 fallback is covered by the table above.
TEST(DefaultInstallPath, OnThisSystem)
{
    std::wstring path = DefaultInstallPath();
    if (IsWin64Prefix()) {
        EXPECT_EQ(QueryWow64(), 1);
        std::wstring x86 = Env(L"ProgramFiles(x86)");
        ASSERT_FALSE(x86.empty());
        EXPECT_EQ(Lower(path), Lower(x86 + L"\\VelkIme\\VelkImeWubi"));
    } else {
        EXPECT_EQ(QueryWow64(), 0);
        std::wstring pf = Env(L"ProgramFiles");
        ASSERT_FALSE(pf.empty());
        EXPECT_EQ(Lower(path), Lower(pf + L"\\VelkIme\\VelkImeWubi"));
    }
    EXPECT_EQ(Lower(path), Lower(QueryShellFolder(CSIDL_PROGRAM_FILES) + L"\\VelkIme\\VelkImeWubi"));
}

TEST(PathChain, FoldersShortestFirst)
{
    struct Case { const wchar_t* pszPath; std::vector<std::wstring> folders; };
    const Case cases[] = {
        {L"D:\\Apps\\VelkImeWubi\\", {L"D:", L"D:\\Apps", L"D:\\Apps\\VelkImeWubi"}},
        {L"D:\\Apps\\VelkImeWubi", {L"D:", L"D:\\Apps", L"D:\\Apps\\VelkImeWubi"}},
        {L"D:\\", {L"D:"}},
        {L"apps", {L"apps"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathChainFolders(c.pszPath), c.folders) << c.pszPath;
}

// A path is refused before anything is made when it is empty, too long for
// the 1023 characters the script gets, not of the drive form, or names a
// device in any of its parts (with an extension or trailing blanks too).
TEST(PathRules, RefuseWhatNoFolderCanBe)
{
    struct Case { std::wstring path; bool bPasses; };
    const Case cases[] = {
        {L"C:\\Velk", true},
        {L"C:\\", true},
        {L"D:\\apps\\CONSOLE\\NULL\\com10\\lpt0", true},  // names that only start like devices
        {L"", false},
        {L"Velk", false},
        {L"C:\\NUL", false},
        {L"c:\\apps\\nul", false},
        {L"C:\\apps\\Com1.txt\\x", false},
        {L"C:\\LPT9 .log", false},
        {L"C:\\aux.", false},
        {L"C:\\CONOUT$", false},
        {L"C:\\" + std::wstring(1020, L'v'), true},   // 1023 characters
        {L"C:\\" + std::wstring(1021, L'v'), false},  // 1024: refused, not cut
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassesPathRules(c.path), c.bPasses) << (c.path.size() > 40 ? L"long" : c.path) << " " << c.path.size();
}

// The folder ShowInstall starts with: a /D= with text, else the host's
// $INSTDIR, else empty (the default); a /D= too long is refused.
TEST(PathRules, StartFolder)
{
    struct Case { bool bHasDir; std::wstring cmd, host; bool bOk; std::wstring out; };
    const Case cases[] = {
        {true, L"C:\\cmd", L"C:\\host", true, L"C:\\cmd"},
        {true, L"", L"C:\\host", true, L"C:\\host"},  // an empty /D= is not given
        {true, L"", L"", true, L""},
        {false, L"", L"C:\\host", true, L"C:\\host"},
        {false, L"", L"", true, L""},
        {true, L"velk\\relative", L"C:\\host", true, L"velk\\relative"},  // refused later, not replaced
        {true, L"C:\\" + std::wstring(1020, L'v'), L"", true, L"C:\\" + std::wstring(1020, L'v')},
        {true, L"C:\\" + std::wstring(1021, L'v'), L"C:\\host", false, L"unchanged"},
    };
    for (const Case& c : cases) {
        std::wstring out = L"unchanged";
        EXPECT_EQ(StartFolderFrom(c.bHasDir, c.cmd, c.host, out), c.bOk) << c.cmd.size();
        EXPECT_EQ(out, c.out) << c.cmd.size();
    }
}

// On the system: a folder passes, a file and a device do not, though both
// "exist".
TEST(PathRules, OnlyAFolderIsValid)
{
    wchar_t windows[MAX_PATH] = {};
    ASSERT_TRUE(GetWindowsDirectoryW(windows, MAX_PATH));
    EXPECT_TRUE(ValidateInstallPathText(windows));
    EXPECT_FALSE(ValidateInstallPathText(std::wstring(windows) + L"\\win.ini"));
    EXPECT_FALSE(ValidateInstallPathText(L"C:\\NUL"));
}

TEST(DriveLetters, ReadsTheRootStringsWithinTheirRoom)
{
    const wchar_t roots[] = L"C:\\\0D:\\\0Z:\\\0";
    EXPECT_EQ(DriveLettersFromStrings(roots, sizeof(roots) / sizeof(roots[0])), L"CDZ");
    // A list cut without its terminators is not read past its room.
    const wchar_t cut[] = {L'C', L':', L'\\', 0, L'D', L':'};
    EXPECT_EQ(DriveLettersFromStrings(cut, 6), L"CD");
    EXPECT_EQ(DriveLettersFromStrings(cut, 2), L"C");
    EXPECT_EQ(DriveLettersFromStrings(cut, 0), L"");
}

TEST(DriveLetters, OnThisSystem)
{
    std::wstring letters = GetDriveLetters();
    EXPECT_NE(letters.find(L'C'), std::wstring::npos) << letters;
    EXPECT_NE(letters.find(L'D'), std::wstring::npos) << letters;
    EXPECT_EQ(letters.find(L'Q'), std::wstring::npos) << letters;
    // Same order as the system's own bit mask, which walks A to Z.
    DWORD mask = GetLogicalDrives();
    std::wstring fromMask;
    for (int i = 0; i < 26; ++i)
        if (mask & (1u << i)) fromMask += wchar_t(L'A' + i);
    EXPECT_EQ(letters, fromMask);
}

TEST(DriveLetterCheck, FlipsTheFirstLetterWhenItIsNotADrive)
{
    struct Case { const wchar_t* pszIn; bool bOk; const wchar_t* pszOut; };
    const Case cases[] = {
        {L"d:\\apps\\x", true, L"D:\\apps\\x"},
        {L"D:\\apps\\x", true, L"D:\\apps\\x"},
        {L"c:\\", true, L"C:\\"},
        {L"q:\\x", false, L"Q:\\x"},       // flipped, still not a drive
        {L"Q:\\x", false, L"q:\\x"},
        {L"1:\\x", false, L"Q:\\x"},       // below "a": + 32 ('1' is 49)
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        std::wstring text = c.pszIn;
        EXPECT_EQ(CheckDriveLetterText(text, L"CDZ"), c.bOk) << c.pszIn;
        EXPECT_EQ(text, c.pszOut) << c.pszIn;
    }
}

TEST(DropDownHitArea, OnlyTheButtonAtTheRightEnd)
{
    // The path box of the installer skin: 366 x 34 at 114, 310.
    const long l = 114, t = 310, r = 480, b = 344;
    struct Case { long x, y; bool bIn; };
    const Case cases[] = {
        {r - 25, t + 5, true},       // top-left corner of the area is inside
        {r - 6, b - 6, true},        // last pixel inside
        {r - 15, (t + b) / 2, true},
        {r - 5, t + 17, false},      // right edge is outside
        {r - 15, b - 5, false},      // bottom edge is outside
        {r - 26, t + 17, false},
        {r - 15, t + 4, false},
        {l + 10, t + 17, false},     // left part of the box
        {(l + r) / 2, t + 17, false},// middle
        {r + 3, t + 17, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInDropDownHitArea(l, t, r, b, c.x, c.y), c.bIn) << c.x << "," << c.y;
}

}  // namespace
