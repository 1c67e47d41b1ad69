// The example setup as an end user runs it: a real NSIS installer shows the
// skinned window, the user clicks install and then finish; later the
// uninstaller runs the same way. The test plays the user with posted clicks.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <string>
#include "support/nsis_host_standin.h"
#include "support/window_driver.h"
#include "support/child_process.h"

namespace {
using qxtest::CChild;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring IniValue(const std::wstring& file, const wchar_t* key)
{
    wchar_t buf[64] = {};
    GetPrivateProfileStringW(L"install", key, L"", buf, 64, file.c_str());
    return buf;
}

// Clicks pt every half second until the process ends (the page it belongs to
// may take a moment to appear).
bool ClickUntilExit(CChild& child, HWND hWnd, POINT pt, DWORD timeoutMs)
{
    for (DWORD waited = 0; waited < timeoutMs; waited += 500) {
        if (!child.Running()) return true;
        if (IsWindow(hWnd)) qxtest::ClickAt(hWnd, pt);
        if (WaitForSingleObject(child.pi.hProcess, 500) == WAIT_OBJECT_0) return true;
    }
    return !child.Running();
}

std::wstring DefaultInstallDir()
{
    // What the window proposes: the 32-bit program files folder.
    wchar_t pf[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILESX86, nullptr, 0, pf)) || !pf[0])
        SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, pf);
    return std::wstring(pf) + L"\\VelkIme\\VelkImeWubi";
}
}  // namespace

TEST(ExampleSetup, InstallThenUninstallThroughTheSkinnedWindows)
{
    const std::wstring setup = EnvPathForWine("QX_DIST", L"\\VelkImeSetup-example.exe");
    ASSERT_TRUE(Exists(setup)) << "build the example setup first";
    const std::wstring dir = DefaultInstallDir() + L"\\1.0.3.0";

    // Install: the start page, one click on 一键安装, then 安装完成.
    {
        CChild child;
        ASSERT_TRUE(child.Start(setup));
        HWND wnd = qxtest::FindToolkitWindow(L"VelkImeInst", 30000);
        ASSERT_NE(wnd, nullptr) << "installer window did not appear";
        qxtest::Pump(300);
        qxtest::SaveScreenshot(wnd, L"example_setup_start_" + std::wstring(_wgetenv(L"QX_ARCH")));
        qxtest::ClickAt(wnd, POINT{185 + 75, 243 + 21});  // btnInstallNow
        ASSERT_TRUE(qxtest::WaitFor([&] { return IniValue(dir + L"\\setup.ini", L"post") == L"done"; }, 30000))
            << "the script's install functions did not run";
        qxtest::Pump(300);
        qxtest::SaveScreenshot(wnd, L"example_setup_finish_" + std::wstring(_wgetenv(L"QX_ARCH")));
        ASSERT_TRUE(ClickUntilExit(child, wnd, POINT{211 + 50, 322 + 17}, 20000));  // btnInstallFinish
        EXPECT_EQ(child.ExitCode(), 0u);
    }
    EXPECT_TRUE(Exists(dir + L"\\readme.txt"));
    EXPECT_TRUE(Exists(dir + L"\\Uninstall.exe"));
    EXPECT_EQ(IniValue(dir + L"\\setup.ini", L"default_ime"), L"1");  // 设置为默认输入法 starts ticked

    // Uninstall in place: 开始卸载, then 完成.
    {
        CChild child;
        ASSERT_TRUE(child.Start(dir + L"\\Uninstall.exe", L"_?=" + dir));
        HWND wnd = qxtest::FindToolkitWindow(L"VelkImeUninst", 30000);
        ASSERT_NE(wnd, nullptr) << "uninstaller window did not appear";
        qxtest::Pump(300);
        qxtest::ClickAt(wnd, POINT{265 + 50, 287 + 17});  // btnUninstall
        ASSERT_TRUE(qxtest::WaitFor([&] { return !Exists(dir + L"\\readme.txt"); }, 30000))
            << "the script's uninstall function did not run";
        ASSERT_TRUE(ClickUntilExit(child, wnd, POINT{199 + 50, 287 + 17}, 20000));  // btnUnnstallFinish
        EXPECT_EQ(child.ExitCode(), 0u);
    }
    EXPECT_FALSE(Exists(dir + L"\\setup.ini"));
}
