// Real setups built with makensis, run as a deployment tool or a user would:
// with /S no window and no waiting for anyone, /D= as the install folder; the
// setup process never ends under a post-install or uninstall function still
// running; and ShowInstall / ShowUnInstall without Init return at once.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <string>
#include "standins/statistics/uploads_log.h"
#include "support/child_process.h"
#include "support/debug_output_listener.h"
#include "support/build_paths.h"
#include "support/window_driver.h"

namespace {
using qxtest::CChild;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring TempPath(const wchar_t* name)
{
    wchar_t dir[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + name;
}

const std::wstring& ResultFile()
{
    static const std::wstring f = TempPath(L"qx_unattended.ini");
    return f;
}

std::wstring Result(const wchar_t* section, const wchar_t* key)
{
    wchar_t buf[1024] = {};
    GetPrivateProfileStringW(section, key, L"<none>", buf, 1024, ResultFile().c_str());
    return buf;
}

std::wstring DefaultInstallDir()
{
    wchar_t pf[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILESX86, nullptr, 0, pf)) || !pf[0])
        SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, pf);
    return std::wstring(pf) + L"\\VelkIme\\VelkImeWubi";
}

std::wstring SetupExe(const wchar_t* name) { return EnvPathForWine("QX_BINARY", (L"\\tests\\e2e\\" + std::wstring(name)).c_str()); }

// Runs the setup with args and waits for it to end by itself; the exit code,
// or -1 when it had to be ended (it was waiting for someone).
DWORD RunToEnd(const std::wstring& exe, const std::wstring& args, DWORD timeoutMs = 60000)
{
    CChild child;
    if (!child.Start(exe, args)) return DWORD(-2);
    if (!child.Wait(timeoutMs)) return DWORD(-1);
    return child.ExitCode();
}

const POINT BTN_INSTALL_NOW{185 + 75, 243 + 21};
const POINT BTN_INSTALL_FINISH{211 + 50, 322 + 17};
const POINT BTN_UNINSTALL{265 + 50, 287 + 17};
const POINT BTN_UNINSTALL_FINISH{199 + 50, 287 + 17};

// Clicks pt every 200 ms until the process ends.
bool ClickUntilExit(CChild& child, HWND hWnd, POINT pt, DWORD timeoutMs)
{
    for (DWORD waited = 0; waited < timeoutMs; waited += 200) {
        if (IsWindow(hWnd)) qxtest::ClickAt(hWnd, pt);
        if (child.Wait(200)) return true;
    }
    return false;
}
}  // namespace

struct UnattendedCase {
    const char* name;
    std::wstring args;
    const wchar_t* dir;  // where it installs; null: the default folder; empty: nowhere
    // The debugger line of a refused folder.
    const char* refusal = "ShowInstall /S: the install folder is not valid, nothing installed";
};

class UnattendedInstall : public ::testing::TestWithParam<UnattendedCase> {};

TEST_P(UnattendedInstall, RunsWithoutAWindowAndWaitsForThePostInstallFunction)
{
    const UnattendedCase& c = GetParam();
    CDebugOutputListener debug;
    ASSERT_TRUE(debug.Ok());
    DeleteFileW(ResultFile().c_str());
    const bool bInstalls = !c.dir || c.dir[0];
    const std::wstring dir = c.dir ? std::wstring(c.dir) : DefaultInstallDir();

    const DWORD code = RunToEnd(SetupExe(L"unattended_host.exe"), c.args);
    if (!bInstalls) {
        EXPECT_EQ(code, 2u) << "the script's install function must not run";
        EXPECT_EQ(Result(L"install", L"instdir"), L"<none>");
        EXPECT_TRUE(debug.WaitFor(c.refusal));
        EXPECT_EQ(Result(L"install", L"post_done_at_return"), L"") << "ShowInstall returned at once";
        return;
    }
    ASSERT_EQ(code, 0u);
    EXPECT_EQ(Result(L"install", L"instdir"), dir);
    EXPECT_EQ(Result(L"install", L"default_ime"), L"1");
    EXPECT_EQ(Result(L"install", L"recsoft"), L"0") << "nothing nobody was asked about";
    EXPECT_EQ(Result(L"install", L"window"), L"0");
    // Once the setup has ended, the post-install function has too: it had
    // returned before ShowInstall did.
    EXPECT_TRUE(Exists(dir + L"\\1.0.3.0\\post.txt"));
    EXPECT_EQ(Result(L"install", L"post_done_at_return"), L"1");
}

INSTANTIATE_TEST_SUITE_P(
    Setups, UnattendedInstall,
    ::testing::Values(UnattendedCase{"DefaultFolder", L"/S", nullptr},
                      UnattendedCase{"FolderWithBlanks", L"/S /D=C:\\qx unattended\\Velk Ime",
                                     L"C:\\qx unattended\\Velk Ime"},
                      // Checked as the path field is: the drive letter takes the system's case.
                      UnattendedCase{"LowerCaseDrive", L"/NCRC /S /D=d:\\velk", L"D:\\velk"},
                      UnattendedCase{"RelativeFolder", L"/S /D=velk\\relative", L""},
                      UnattendedCase{"MissingDrive", L"/S /D=Q:\\velk", L""},
                      // A device and a file "exist", but nothing can be installed into them.
                      UnattendedCase{"Device", L"/S /D=C:\\NUL", L""},
                      UnattendedCase{"File", L"/S /D=C:\\windows\\win.ini", L""},
                      // An empty /D= is not given: the default folder, as NSIS takes it.
                      UnattendedCase{"EmptyFolder", L"/S /D=", nullptr},
                      // Too long for the 1023 characters the script gets: refused, not cut.
                      UnattendedCase{"TooLong", L"/S /D=C:\\" + std::wstring(1100, L'v'), L"",
                                     "ShowInstall: the /D= folder is longer than 1023 characters, nothing installed"}),
    [](const ::testing::TestParamInfo<UnattendedCase>& i) { return i.param.name; });

TEST(UnattendedUninstall, RunsWithoutAWindowAskingNothing)
{
    const std::wstring dir = DefaultInstallDir() + L"\\1.0.3.0";
    ASSERT_EQ(RunToEnd(SetupExe(L"unattended_host.exe"), L"/S"), 0u);
    ASSERT_TRUE(Exists(dir + L"\\post.txt"));
    const std::wstring stats = TempPath(L"qx_unattended_stats");
    CreateDirectoryW(stats.c_str(), nullptr);
    DeleteFileW((stats + L"\\uploads.log").c_str());
    ASSERT_TRUE(CopyFileW(EnvPathForWine("QX_BINARY", L"\\standins\\statistics\\good\\QXStatisticsUpload.dll").c_str(),
                          (stats + L"\\QXStatisticsUpload.dll").c_str(), FALSE));
    DeleteFileW(ResultFile().c_str());

    // In place, so that this process is the one that runs the uninstall.
    ASSERT_EQ(RunToEnd(dir + L"\\Uninstall.exe", L"/S _?=" + dir), 0u);
    EXPECT_FALSE(Exists(dir + L"\\post.txt"));
    EXPECT_EQ(Result(L"uninstall", L"delete_personal"), L"0") << "the user's data stays when nobody was asked";
    EXPECT_EQ(Result(L"uninstall", L"done_at_return"), L"1");
    auto uploads = standin::ReadUploads(stats);
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].size(), 9u);
    EXPECT_EQ(uploads[0][0], L"3");  // uninstall begin
    EXPECT_EQ(uploads[0][6], L"0");  // no reasons
    EXPECT_EQ(uploads[0][7], L"");   // no feedback
}

// Without /S a /D= folder is what the path field starts with; and the user
// who leaves the finish page at once does not end the post-install function.
TEST(WindowedSetup, StartsWithTheGivenFolderAndWaitsForThePostInstallFunction)
{
    const std::wstring dir = L"C:\\qx window\\Velk";
    DeleteFileW(ResultFile().c_str());
    CChild child;
    ASSERT_TRUE(child.Start(SetupExe(L"unattended_host.exe"), L"/D=" + dir));
    HWND wnd = qxtest::FindToolkitWindow(L"VelkImeInst", 30000);
    ASSERT_NE(wnd, nullptr) << "installer window did not appear";
    qxtest::Pump(300);
    qxtest::ClickAt(wnd, BTN_INSTALL_NOW);  // the quick view installs to the field's folder
    // "window" is the install function's last write: each write rewrites the
    // file, so only after it does a read see the file whole.
    ASSERT_TRUE(qxtest::WaitFor([&] { return Result(L"install", L"window") != L"<none>"; }, 30000));
    EXPECT_EQ(Result(L"install", L"instdir"), dir);
    ASSERT_TRUE(ClickUntilExit(child, wnd, BTN_INSTALL_FINISH, 30000));
    EXPECT_EQ(child.ExitCode(), 0u);
    EXPECT_TRUE(Exists(dir + L"\\1.0.3.0\\post.txt")) << "the setup ended under the post-install function";
    EXPECT_EQ(Result(L"install", L"post_done_at_return"), L"1");

    // The uninstall function goes on after UninstallFinish; 完成 at once.
    const std::wstring productDir = dir + L"\\1.0.3.0";
    CChild uninstaller;
    ASSERT_TRUE(uninstaller.Start(productDir + L"\\Uninstall.exe", L"_?=" + productDir));
    HWND uwnd = qxtest::FindToolkitWindow(L"VelkImeUninst", 30000);
    ASSERT_NE(uwnd, nullptr) << "uninstaller window did not appear";
    qxtest::Pump(300);
    qxtest::ClickAt(uwnd, BTN_UNINSTALL);
    ASSERT_TRUE(qxtest::WaitFor([&] { return !Exists(productDir + L"\\post.txt"); }, 30000));
    ASSERT_TRUE(ClickUntilExit(uninstaller, uwnd, BTN_UNINSTALL_FINISH, 30000));
    EXPECT_EQ(uninstaller.ExitCode(), 0u);
    EXPECT_EQ(Result(L"uninstall", L"done_at_return"), L"1") << "ShowUnInstall returned under the uninstall function";
}

// Never called Init: both windows' exports return at once and say so.
TEST(SetupWithoutInit, ShowsNothingAndReturns)
{
    CDebugOutputListener debug;
    ASSERT_TRUE(debug.Ok());
    DeleteFileW(ResultFile().c_str());
    // No /S: were a window shown, nobody would close it.
    EXPECT_EQ(RunToEnd(SetupExe(L"unattended_host_no_init.exe"), L"", 30000), 2u);
    EXPECT_EQ(Result(L"noinit", L"returned"), L"1");
    EXPECT_TRUE(debug.WaitFor("ShowInstall before Init: no window"));
    EXPECT_TRUE(debug.WaitFor("ShowUnInstall before Init: no window"));
    EXPECT_EQ(FindWindowW(L"VelkImeInst", nullptr), nullptr);
}

// The input method's keyboard layout is registered: with /S the question
// "already installed, install again?" counts as answered yes.
TEST(UnattendedInstall, AlreadyInstalledCountsAsConfirmed)
{
    const wchar_t* key = L"System\\CurrentControlSet\\Control\\Keyboard Layouts\\E0200804";
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    const wchar_t ime[] = L"VelkimeWubi.ime";
    RegSetValueExW(h, L"Ime File", 0, REG_SZ, reinterpret_cast<const BYTE*>(ime), sizeof(ime));
    RegCloseKey(h);
    DeleteFileW(ResultFile().c_str());
    const std::wstring dir = L"C:\\qx again";
    EXPECT_EQ(RunToEnd(SetupExe(L"unattended_host.exe"), L"/S /D=" + dir), 0u);
    EXPECT_TRUE(Exists(dir + L"\\1.0.3.0\\post.txt"));
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key);
}
