// Exports that depend on the running program: SaveVipNum under the setup
// program's file name, and IsAdminEx with its process-ending message.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <string>
#include <vector>
#include "plugin/sysops/shell_ops.h"
#include "support/build_paths.h"
#include "support/window_driver.h"
#include "shell_test_util.h"
#include "test_util.h"
#include "support/child_process.h"
#include "support/on_top_checks.h"

using namespace shell_test;
using namespace sysops_test;

namespace {
// Starts shell_child.exe as a process of its own, because the exports under test read the running
// program's file name or may end the process. The mode word on the command line picks the export,
// and the tests judge it from outside: by the exit code, the ini file, the marker written by an
// exit handler and the message box. RunToTheEnd watches for that box and answers it, so a child
// that shows one can finish. The SaveVipNum tests work in the machine's data folder and clear the
// product's tree there around their cases.
std::wstring ChildExe() { return EnvPathForWine("QX_BINARY", L"\\tests\\sysops\\shell_child.exe"); }

using qxtest::CChild;

std::wstring UserFolder() { return Env(L"ProgramData") + L"\\VelkIme\\VelkImeWubi\\user"; }

std::wstring ReadVipId()
{
    wchar_t buf[260] = L"";
    // The default text tells a missing entry from an empty one: setup_.exe must leave an empty
    // value, setup.exe with no older entry must leave <absent>.
    GetPrivateProfileStringW(L"vipinfo", L"vipid", L"<absent>", buf, 260, (UserFolder() + L"\\default.ini").c_str());
    return buf;
}
}

TEST(SaveVipNum, StoresTheIdentifierOfTheSetupProgramsName)
{
    // A null before means that no older identifier is stored; after is what ReadVipId must return
    // once the child has ended.
    struct Case { const char* what; const wchar_t* exeName; bool userFolder; const wchar_t* before; std::wstring after; };
    const Case cases[] = {
        {"identifier in the name", L"setup_777.exe", true, nullptr, L"777"},
        {"identifier replaces an older one", L"setup_777.exe", true, L"111", L"777"},
        {"no identifier writes nothing", L"setup.exe", true, nullptr, L"<absent>"},
        {"no identifier keeps the older one", L"setup.exe", true, L"111", L"111"},
        {"an empty identifier is written as such", L"setup_.exe", true, L"111", L""},
        {"capital extension is no identifier", L"setup_777.EXE", true, L"111", L"111"},
        {"no user folder, nothing created", L"setup_777.exe", false, nullptr, L"<absent>"},
    };
    const std::wstring dir = L"C:\\vipcase";  // no underscore on the way
    for (const auto& c : cases) {
        RemoveTree(dir);
        MakeDirs(dir);
        // Clears the user folder and any identifier of the previous case, so it has to come before
        // the folder is made and before is written.
        RemoveTree(Env(L"ProgramData") + L"\\VelkIme");
        if (c.userFolder) MakeDirs(UserFolder());
        if (c.before) {
            // This call creates the ini file but not its folder, so a case with a before value
            // also needs userFolder set.
            ASSERT_TRUE(WritePrivateProfileStringW(L"vipinfo", L"vipid", c.before,
                                                   (UserFolder() + L"\\default.ini").c_str())) << c.what;
        }
        // The name of the copy is the real input of the case: the child's own file name is where
        // the identifier comes from.
        const std::wstring exe = dir + L"\\" + c.exeName;
        ASSERT_TRUE(CopyFileW(ChildExe().c_str(), exe.c_str(), FALSE)) << c.what << ": " << GetLastError();
        CChild child;
        ASSERT_TRUE(child.Start(exe, L"savevip")) << c.what;
        ASSERT_TRUE(child.Wait(10000)) << c.what;
        EXPECT_EQ(child.ExitCode(), 0u) << c.what;
        EXPECT_EQ(ReadVipId(), c.after) << c.what;
        if (!c.userFolder) {
            EXPECT_FALSE(Exists(UserFolder())) << c.what;
        }
    }
    RemoveTree(dir);
    RemoveTree(Env(L"ProgramData") + L"\\VelkIme");
}

TEST(SaveVipNum, AnIniPathThatDoesNotFitIsNotCutToAnotherFile)
{
    // <data>\VelkIme\VelkImeWubi\user\default.ini: 259 characters fit; with
    // 260, cut to 259, it would name "default.in".
    struct Case { const char* what; size_t iniLength; std::vector<std::wstring> written; };
    const Case cases[] = {
        {"the longest path that fits", JOINED_PATH_SIZE - 1, {L"default.ini"}},
        {"one character more", JOINED_PATH_SIZE, {}},
    };
    const std::wstring dir = L"C:\\vipcase";
    RemoveTree(dir);
    MakeDirs(dir);
    const std::wstring exe = dir + L"\\setup_777.exe";
    ASSERT_TRUE(CopyFileW(ChildExe().c_str(), exe.c_str(), FALSE)) << GetLastError();
    for (const auto& c : cases) {
        CLongShellFolder data(L"Common AppData", c.iniLength - 37);
        const std::wstring user = data.Path() + L"\\VelkIme\\VelkImeWubi\\user";
        MakeDirs(user);
        // Without this check a folder that was never made would give an empty listing and pass the
        // second case for the wrong reason.
        ASSERT_TRUE(IsDir(user)) << c.what;
        CChild child;
        ASSERT_TRUE(child.Start(exe, L"savevip")) << c.what;
        ASSERT_TRUE(child.Wait(10000)) << c.what;
        EXPECT_EQ(child.ExitCode(), 0u) << c.what;
        std::vector<std::wstring> written;
        // Lists the whole folder instead of asking for default.ini, so a file under a cut name
        // would show up too.
        ListTree(user, L"", written);
        EXPECT_EQ(written, c.written) << c.what;
        if (!c.written.empty()) {
            wchar_t id[16] = L"";
            GetPrivateProfileStringW(L"vipinfo", L"vipid", L"", id, 16, (user + L"\\default.ini").c_str());
            EXPECT_STREQ(id, L"777") << c.what;
        }
    }
    RemoveTree(dir);
}

TEST(SaveVipNum, WritesNothingWhenTheDataFolderIsUnknown)
{
    // "Common AppData" below a file: the lookup fails. Started from a folder
    // that holds the product's tree, the bare names must not land there.
    const std::wstring dir = L"C:\\vipcwd";
    RemoveTree(dir);
    const std::wstring user = dir + L"\\VelkIme\\VelkImeWubi\\user";
    MakeDirs(user);
    // A plain file, below which no folder can exist or be created.
    const std::wstring blocker = dir + L"\\afile";
    HANDLE h = CreateFileW(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    const std::wstring exe = dir + L"\\setup_777.exe";
    ASSERT_TRUE(CopyFileW(ChildExe().c_str(), exe.c_str(), FALSE)) << GetLastError();
    {
        CMovedShellFolder data(L"Common AppData", blocker + L"\\data");
        // The test proves nothing unless the lookup really fails here.
        ASSERT_TRUE(ShellFolder(CSIDL_COMMON_APPDATA).empty()) << "the lookup did not fail";
        wchar_t cwd[MAX_PATH] = L"";
        GetCurrentDirectoryW(MAX_PATH, cwd);
        ASSERT_TRUE(SetCurrentDirectoryW(dir.c_str()));
        CChild child;
        // The result is kept and checked after the current folder is restored, as a failing ASSERT
        // here would leave the test with the folder still changed.
        bool started = child.Start(exe, L"savevip");
        SetCurrentDirectoryW(cwd);
        ASSERT_TRUE(started);
        ASSERT_TRUE(child.Wait(10000));
        EXPECT_EQ(child.ExitCode(), 0u);
    }
    std::vector<std::wstring> written;
    ListTree(user, L"", written);
    // The text after << is evaluated just when the check fails, so front() is not reached with an
    // empty list.
    EXPECT_TRUE(written.empty()) << "written below the current folder: " << Narrow(written.front());
    RemoveTree(dir);
}

namespace {
// What RunToTheEnd noted about the child's message box; while seen is false the other fields keep
// their defaults.
struct CBoxSeen {
    bool seen = false;
    std::wstring caption, text;
    bool ownerless = false;
    int buttons = 0;
    bool okButton = false;
    qxtest::CZOrderSeen z;
};


// Adds one to the int behind lp for a visible button; returning TRUE keeps the enumeration going.
BOOL CALLBACK CountButton(HWND h, LPARAM lp)
{
    wchar_t cls[32] = L"";
    GetClassNameW(h, cls, 32);
    if (_wcsicmp(cls, L"Button") == 0 && IsWindowVisible(h)) ++*reinterpret_cast<int*>(lp);
    return TRUE;
}

// Waits (bounded) for the child to end, answering its message box once.
CBoxSeen RunToTheEnd(CChild& child)
{
    CBoxSeen b;
    // 300 rounds of 50 ms give the child about 15 seconds. After that the function returns with
    // the child still running, so callers check Running() before they trust the exit code.
    for (int i = 0; i < 300 && child.Running(); ++i) {
        // Once a box was seen the search stops, so one that is still closing is not answered
        // twice.
        HWND found = b.seen ? nullptr : qxtest::FindProcessMessageBox(child.pi.dwProcessId);
        if (found) {
            b.seen = true;
            wchar_t buf[512] = L"";
            GetWindowTextW(found, buf, 512);
            b.caption = buf;
            // Emptied so that a failed read of the text cannot pass off the caption as the
            // message.
            buf[0] = 0;
            GetDlgItemTextW(found, 0xFFFF, buf, 512);
            b.text = buf;
            b.ownerless = GetWindow(found, GW_OWNER) == nullptr;
            EnumChildWindows(found, CountButton, reinterpret_cast<LPARAM>(&b.buttons));
            b.okButton = GetDlgItem(found, IDOK) != nullptr;
            b.z = qxtest::SeeZOrder(found);
            qxtest::SaveScreenshot(found, L"sysops_not_admin_warning");
            // Has the effect of pressing OK. It comes last, since the box may be gone right after,
            // and it is posted so that a hanging child cannot block this loop.
            PostMessageW(found, WM_COMMAND, IDOK, 0);
        }
        Sleep(50);
    }
    return b;
}
}

TEST(IsAdminEx, AnAdministratorGoesOnWithoutAMessage)
{
    ASSERT_TRUE(IsUserInAdminGroup()) << "this prefix's user is no administrator; the case below needs one";
    CScratch dir(L"isadmin");
    const std::wstring marker = dir / L"exit_handlers_ran";
    CChild child;
    // The quotes keep a marker path with spaces one argument.
    ASSERT_TRUE(child.Start(ChildExe(), L"isadmin \"" + marker + L"\""));
    CBoxSeen b = RunToTheEnd(child);
    ASSERT_FALSE(child.Running());
    EXPECT_FALSE(b.seen) << "message shown to an administrator";
    // The child returns 3 from the line after the export, so this code shows that the call came
    // back.
    EXPECT_EQ(child.ExitCode(), 3u) << "IsAdminEx did not return";
    EXPECT_TRUE(Exists(marker));
}

TEST(IsAdminEx, AdministratorWithoutElevationGoesOnToo)
{
    // Administrators for deny checks only, as in the filtered token of an
    // administrator whose process is not elevated.
    HANDLE token = nullptr, restricted = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token));
    PSID admins = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-32-544", &admins));
    SID_AND_ATTRIBUTES disable{admins, 0};
    // Makes a new token in which the one listed SID, Administrators, counts for deny checks only;
    // the process's own token stays as it is.
    BOOL made = CreateRestrictedToken(token, 0, 1, &disable, 0, nullptr, 0, nullptr, &restricted);
    CloseHandle(token);
    LocalFree(admins);
    if (!made) GTEST_SKIP() << "this Wine makes no restricted tokens: " << GetLastError();
    DWORD entry = 0;
    {
        CChild probe;
        if (!probe.Start(ChildExe(), L"admins", restricted)) {
            CloseHandle(restricted);
            GTEST_SKIP() << "this Wine starts no process with a restricted token: " << GetLastError();
        }
        ASSERT_TRUE(probe.Wait(10000));
        entry = probe.ExitCode();
    }
    // The probe reports 10 for Administrators listed for deny only. With 11 or 12 the token is not
    // the one this test is about, so it is skipped instead of failed.
    if (entry != 10) {
        CloseHandle(restricted);
        GTEST_SKIP() << "the child did not get Administrators for deny only (" << entry << ")";
    }
    CScratch dir(L"isadmin_filtered");
    const std::wstring marker = dir / L"exit_handlers_ran";
    CChild child;
    bool started = child.Start(ChildExe(), L"isadmin \"" + marker + L"\"", restricted);
    // The started process has its own token, so the handle can go before the ASSERT that might
    // leave the test.
    CloseHandle(restricted);
    ASSERT_TRUE(started);
    CBoxSeen b = RunToTheEnd(child);
    ASSERT_FALSE(child.Running());
    EXPECT_FALSE(b.seen);
    EXPECT_EQ(child.ExitCode(), 3u);
    EXPECT_TRUE(Exists(marker));
}

TEST(IsAdminEx, TheWarningEndsTheProcessThroughTheNormalExit)
{
    // Wine gives every process the Administrators group, so the export's
    // other way is reached through the routine it ends in.
    // inst, uninst: the stand-in's band while the message shows (-1: none open).
    struct Case { const wchar_t* windows; int inst; int uninst; const char* what; };
    const Case cases[] = {
        {L"none", -1, -1, "no window open"},
        {L"installer", 0, -1, "the installer window leaves the topmost band"},
        {L"uninstaller", -1, 0, "the uninstaller window leaves the topmost band"},
        {L"both", 0, 0, "both windows leave the topmost band"},
    };
    for (const Case& c : cases) {
        CScratch dir(L"notadmin");
        const std::wstring marker = dir / L"exit_handlers_ran", styleFile = dir / L"box_style";
        // Set before Start, because a process gets its environment when it is created.
        SetEnvironmentVariableW(L"QX_BOX_STYLE_FILE", styleFile.c_str());
        CChild child;
        ASSERT_TRUE(child.Start(ChildExe(), L"warn \"" + marker + L"\" " + c.windows)) << c.what;
        CBoxSeen b = RunToTheEnd(child);
        ASSERT_FALSE(child.Running()) << c.what << ": still running: the message blocked";
        ASSERT_TRUE(b.seen) << c.what;
        EXPECT_EQ(b.text, L"检测到本机没有管理员权限") << c.what;
        EXPECT_EQ(b.caption, L"警告") << c.what;
        EXPECT_TRUE(b.ownerless) << c.what;
        EXPECT_EQ(b.buttons, 1) << c.what;
        EXPECT_TRUE(b.okButton) << c.what;
        qxtest::ExpectOnTop(b.z, ReadFile(styleFile), c.inst, c.uninst, c.what);
        EXPECT_EQ(child.ExitCode(), 0u) << c.what;
        // The marker comes from an atexit handler, which TerminateProcess would skip.
        EXPECT_TRUE(Exists(marker)) << c.what << ": exit handlers did not run";
    }
    // Removes the variable so that children started by later tests do not inherit it.
    SetEnvironmentVariableW(L"QX_BOX_STYLE_FILE", nullptr);
}
