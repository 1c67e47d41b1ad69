// The example setup as an end user runs it: a real NSIS installer shows the
// skinned window, the user clicks install and then finish; later the
// uninstaller runs the same way, or the user cancels it. The test plays the
// user with posted clicks.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <functional>
#include <string>
#include "support/build_paths.h"
#include "support/window_driver.h"
#include "support/child_process.h"
#include "support/skin_geometry.h"

namespace {
using qxtest::CChild;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring IniValue(const std::wstring& file, const wchar_t* key)
{
    wchar_t buf[64] = {};
    GetPrivateProfileStringW(L"install", key, L"", buf, 64, file.c_str());
    return buf;
}

std::wstring ShellFolderPath(int csidl)
{
    wchar_t buf[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf);
    return buf;
}

using qxtest::ClickUntil;

bool ClickUntilExit(HANDLE process, HWND hWnd, POINT pt, DWORD timeoutMs)
{
    return ClickUntil(hWnd, pt, [&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, timeoutMs);
}

DWORD ExitCodeOf(HANDLE process)
{
    DWORD code = DWORD(-1);
    GetExitCodeProcess(process, &code);
    return code;
}

std::wstring DefaultInstallDir()
{
    // What the window proposes: the 32-bit program files folder.
    std::wstring pf = ShellFolderPath(CSIDL_PROGRAM_FILESX86);
    if (pf.empty()) pf = ShellFolderPath(CSIDL_PROGRAM_FILES);
    return pf + L"\\VelkIme\\VelkImeWubi";
}

const std::wstring& ProductDir()
{
    static const std::wstring dir = DefaultInstallDir() + L"\\1.0.3.0";
    return dir;
}

std::wstring PersonalFile() { return ShellFolderPath(CSIDL_APPDATA) + L"\\VelkImeWubi\\personal.ini"; }

std::wstring UninstallLink()
{
    return ShellFolderPath(CSIDL_COMMON_PROGRAMS) +
           L"\\Velk\u8F6F\u4EF6\\Velk\u6781\u901F\u4E94\u7B14\u8F93\u5165\u6CD5\\"
           L"\u5378\u8F7DVelk\u6781\u901F\u4E94\u7B14\u8F93\u5165\u6CD5.lnk";
}

using qxtest::CentreOf;
using qxtest::INSTALLER_SKIN;
using qxtest::UNINSTALLER_SKIN;
const POINT BTN_INSTALL_NOW = CentreOf(INSTALLER_SKIN, "btnInstallNow");
const POINT BTN_INSTALL_FINISH = CentreOf(INSTALLER_SKIN, "btnInstallFinish");
const POINT BTN_UNINSTALL = CentreOf(UNINSTALLER_SKIN, "btnUninstall");
const POINT BTN_USE_CONTINUE = CentreOf(UNINSTALLER_SKIN, "btnUseContinue");  // 取消
const POINT BTN_UNINSTALL_FINISH = CentreOf(UNINSTALLER_SKIN, "btnUnnstallFinish");
// The box of the option, at its left end, not the middle of its text.
const POINT CK_DELETE_PERSONAL_CONFIG{qxtest::SkinControlOf(UNINSTALLER_SKIN, "ckDeletePersonalConfig").left + 7,
                                      qxtest::SkinControlOf(UNINSTALLER_SKIN, "ckDeletePersonalConfig").top + 7};

// Install: the start page, one click on 一键安装, then 安装完成.
void InstallByClicks(const wchar_t* screenshotTag)
{
    const std::wstring setup = EnvPathForWine("QX_DIST", L"\\VelkImeSetup-example.exe");
    ASSERT_TRUE(Exists(setup)) << "build the example setup first";
    const std::wstring arch = _wgetenv(L"QX_ARCH");
    // What an earlier install in this prefix left must not pass for this one.
    DeleteFileW((ProductDir() + L"\\readme.txt").c_str());
    DeleteFileW((ProductDir() + L"\\setup.ini").c_str());
    CChild child;
    ASSERT_TRUE(child.Start(setup));
    HWND wnd = qxtest::FindToolkitWindow(L"VelkImeInst", 30000);
    ASSERT_NE(wnd, nullptr) << "installer window did not appear";
    if (screenshotTag) qxtest::SaveScreenshot(wnd, L"example_setup_start_" + arch);
    // The install function's first file shows the click took; the finish
    // page has no 一键安装 for a late repeat to start again.
    ASSERT_TRUE(ClickUntil(wnd, BTN_INSTALL_NOW, [&] { return Exists(ProductDir() + L"\\readme.txt"); }, 30000, 3000))
        << "the install did not start";
    ASSERT_TRUE(qxtest::WaitFor([&] { return IniValue(ProductDir() + L"\\setup.ini", L"post") == L"done"; }, 30000))
        << "the script's install functions did not run";
    if (screenshotTag) qxtest::SaveScreenshot(wnd, L"example_setup_finish_" + arch);
    ASSERT_TRUE(ClickUntilExit(child.pi.hProcess, wnd, BTN_INSTALL_FINISH, 20000));
    EXPECT_EQ(child.ExitCode(), 0u);
}

// Starts the installed uninstaller as a user would, without "_?=": NSIS copies
// it to the temporary folder, starts the copy and ends at once. The copy is
// the process that shows the window; answers a handle to it, or null.
HANDLE StartUninstaller(HWND& wnd)
{
    CChild launcher;
    if (!launcher.Start(ProductDir() + L"\\Uninstall.exe")) return nullptr;
    wnd = qxtest::FindToolkitWindow(L"VelkImeUninst", 30000);
    if (!wnd) return nullptr;
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    return OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
}

// The uninstaller's process, ended if a failed test leaves it running.
struct CProcess {
    HANDLE h = nullptr;
    ~CProcess()
    {
        if (!h) return;
        if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) TerminateProcess(h, 99);
        CloseHandle(h);
    }
};
}  // namespace

// The uninstall as the user leaves 删除个人配置 (ticked by the skin) or clears it.
struct UninstallCase {
    const char* name;
    bool bClearDeleteOption;
};

class ExampleUninstall : public ::testing::TestWithParam<UninstallCase> {};

TEST_P(ExampleUninstall, InstallThenUninstallThroughTheSkinnedWindows)
{
    const bool bClear = GetParam().bClearDeleteOption;
    InstallByClicks(bClear ? nullptr : L"screens");
    if (HasFatalFailure()) return;
    const std::wstring& dir = ProductDir();
    EXPECT_TRUE(Exists(dir + L"\\readme.txt"));
    EXPECT_TRUE(Exists(dir + L"\\Uninstall.exe"));
    EXPECT_TRUE(Exists(PersonalFile()));
    EXPECT_TRUE(Exists(UninstallLink()));
    EXPECT_EQ(IniValue(dir + L"\\setup.ini", L"default_ime"), L"1");  // 设置为默认输入法 starts ticked

    // 开始卸载, then 完成.
    HWND wnd = nullptr;
    CProcess uninstaller{StartUninstaller(wnd)};
    ASSERT_NE(uninstaller.h, nullptr) << "uninstaller window did not appear";
    // A toggle, so clicked once; the window takes posted clicks in order.
    if (bClear) qxtest::ClickAt(wnd, CK_DELETE_PERSONAL_CONFIG);
    ASSERT_TRUE(ClickUntil(wnd, BTN_UNINSTALL, [&] { return !Exists(dir + L"\\readme.txt"); }, 30000, 3000))
        << "the script's uninstall function did not run";
    ASSERT_TRUE(ClickUntilExit(uninstaller.h, wnd, BTN_UNINSTALL_FINISH, 20000));
    EXPECT_EQ(ExitCodeOf(uninstaller.h), 0u);
    EXPECT_FALSE(Exists(dir + L"\\setup.ini"));
    EXPECT_FALSE(Exists(dir + L"\\Uninstall.exe"));
    EXPECT_FALSE(Exists(dir)) << "the emptied product folder stays";
    EXPECT_EQ(Exists(PersonalFile()), bClear) << "the personal data follows the user's choice";
    EXPECT_FALSE(Exists(UninstallLink()));
}

INSTANTIATE_TEST_SUITE_P(ExampleSetup, ExampleUninstall,
                         ::testing::Values(UninstallCase{"DeleteOptionTicked", false},
                                           UninstallCase{"DeleteOptionCleared", true}),
                         [](const ::testing::TestParamInfo<UninstallCase>& i) { return i.param.name; });

TEST(ExampleSetup, CancelledUninstallKeepsTheProductAndItsUninstaller)
{
    InstallByClicks(nullptr);
    if (HasFatalFailure()) return;
    const std::wstring& dir = ProductDir();

    HWND wnd = nullptr;
    CProcess uninstaller{StartUninstaller(wnd)};
    ASSERT_NE(uninstaller.h, nullptr) << "uninstaller window did not appear";
    ASSERT_TRUE(ClickUntilExit(uninstaller.h, wnd, BTN_USE_CONTINUE, 20000));
    EXPECT_EQ(ExitCodeOf(uninstaller.h), 1u) << "a cancelled uninstall reports it";
    EXPECT_TRUE(Exists(dir + L"\\Uninstall.exe"));
    EXPECT_TRUE(Exists(dir + L"\\readme.txt"));
    EXPECT_TRUE(Exists(dir + L"\\setup.ini"));
    EXPECT_TRUE(Exists(PersonalFile()));
    EXPECT_TRUE(Exists(UninstallLink()));
}

// What a deployment tool does: /S for both, and nothing is asked. The
// personal data stays, since nobody chose to delete it.
TEST(ExampleSetup, UnattendedInstallAndUninstall)
{
    const std::wstring setup = EnvPathForWine("QX_DIST", L"\\VelkImeSetup-example.exe");
    const std::wstring& dir = ProductDir();
    DeleteFileW(PersonalFile().c_str());
    {
        CChild child;
        ASSERT_TRUE(child.Start(setup, L"/S"));
        ASSERT_TRUE(child.Wait(60000)) << "the unattended install waits for someone";
        EXPECT_EQ(child.ExitCode(), 0u);
    }
    EXPECT_TRUE(Exists(dir + L"\\readme.txt"));
    EXPECT_EQ(IniValue(dir + L"\\setup.ini", L"default_ime"), L"1");
    EXPECT_EQ(IniValue(dir + L"\\setup.ini", L"post"), L"done");
    EXPECT_TRUE(Exists(UninstallLink()));
    {
        CChild child;
        ASSERT_TRUE(child.Start(dir + L"\\Uninstall.exe", L"/S _?=" + dir));
        ASSERT_TRUE(child.Wait(60000)) << "the unattended uninstall waits for someone";
        EXPECT_EQ(child.ExitCode(), 0u);
    }
    EXPECT_FALSE(Exists(dir + L"\\readme.txt"));
    EXPECT_FALSE(Exists(UninstallLink()));
    EXPECT_TRUE(Exists(PersonalFile())) << "deleted though nobody was asked";
}
