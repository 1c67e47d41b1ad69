// CreateStartMenuLink with the real installer window: called by the script's
// install function on the worker thread, and with no window open.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "plugin/frame/frame.h"
#include "plugin/ui/input_setting.h"
#include "support/debug_output_listener.h"
#include "support/installer_driver.h"
#include "shell_test_util.h"
#include "test_util.h"

using namespace qxtest;
using namespace shell_test;
using namespace sysops_test;

extern "C" void __cdecl CreateStartMenuLink(NSIS_PARAMS);

namespace {
const std::string RULE(44, '*');

std::wstring UninstallLink() { return ProductLinkFolder() + L"\\卸载Velk极速五笔输入法.lnk"; }
std::wstring SettingsLink() { return ProductLinkFolder() + L"\\设置中心.lnk"; }

class InstallerLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrepareHost(host);
        // Leftover shortcuts from an earlier run would break the tests that expect no folder, so
        // it goes before each test as well as after.
        RemoveTree(CommonPrograms() + L"\\Velk软件");
    }
    void TearDown() override { RemoveTree(CommonPrograms() + L"\\Velk软件"); }

    // Runs one install from the custom view with the path field set to path;
    // the install function calls CreateStartMenuLink.
    void InstallWith(const std::wstring& productDir, const std::wstring& path)
    {
        // The links are made before InstallFinish; the driver below leaves the window only by
        // clicking btnInstallFinish once it is shown.
        RegisterSetup(host, [&] {
            host.Call(CreateStartMenuLink);
            host.Call(InstallFinish);
        });
        bool shown = RunInstaller(host, productDir, [&](HWND h) {
            ASSERT_TRUE(h);
            ClickControl(h, L"btnCustomShow");
            ASSERT_TRUE(WaitShown(h, L"edtSetInstallPath"));
            // The control belongs to the window's thread, so its text is set there and not from
            // the driver callback.
            OnWindowThread(h, [&] {
                if (CInputSetting* w = OpenWindow<CInputSetting>())
                    if (auto* p = w->FindControl(L"edtSetInstallPath")) p->SetText(path);
            });
            ClickControl(h, L"btnInstallNow");
            ASSERT_TRUE(WaitShown(h, L"btnInstallFinish", true, 10000));
            ClickControl(h, L"btnInstallFinish");
            EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
        });
        ASSERT_TRUE(shown);
    }
    CNsisHostStandIn host;
};

// The working folder must be the target up to its last backslash: for a target ending in
// \VelkIme\Uninstall.exe, the folder ending in \VelkIme. It is compared exactly.
void ExpectLink(const std::wstring& link, const std::wstring& target, const char* what)
{
    LinkFields f = ReadLink(link);
    // A failed ASSERT returns from this helper only, so the caller still checks the other link.
    ASSERT_TRUE(f.loaded) << what << ": no shortcut at " << Narrow(link);
    EXPECT_TRUE(SameFolder(f.target, target)) << what << ": target " << Narrow(f.target);
    EXPECT_EQ(f.workingFolder, target.substr(0, target.rfind(L'\\'))) << what;
    EXPECT_EQ(f.iconPath, L"") << what;
    EXPECT_EQ(f.iconIndex, 0) << what;
    EXPECT_EQ(f.arguments, L"") << what;
}
}

TEST_F(InstallerLinks, InstallFunctionMakesBothShortcutsFromTheWindow)
{
    CScratch install(L"window_links");
    struct Case { const char* what; std::wstring path; };
    const Case cases[] = {
        {"path field without a trailing backslash", install.Path()},
        {"path field with a trailing backslash", install.Path() + L"\\"},
    };
    for (const auto& c : cases) {
        // Without this, the second case could pass on the shortcuts made by the first.
        RemoveTree(ProductLinkFolder());
        CDebugOutputListener listener;
        ASSERT_TRUE(listener.Ok());
        InstallWith(L"VelkIme", c.path);
        // The settings target lies below ProgramData and stays the same whatever the path field
        // holds; only the uninstall link follows the field.
        const std::wstring settings = Env(L"ProgramData") + L"\\VelkIme\\VelkImeWubi\\VelkIme\\bin\\ImeSettingWubi.exe";
        ExpectLink(UninstallLink(), install.Path() + L"\\VelkIme\\Uninstall.exe", c.what);
        ExpectLink(SettingsLink(), settings, c.what);

        // The link path between rules, then the settings target between rules.
        std::vector<std::string> lines, expected = {RULE, Narrow(UninstallLink()), RULE, RULE, Narrow(settings), RULE};
        // Polls for up to 40 x 25 ms, one second, rebuilding the list each round. Unrelated debug
        // lines are filtered out, and extra matching lines still fail the exact comparison.
        for (int i = 0; i < 40; ++i) {
            lines.clear();
            for (const auto& l : listener.Lines())
                if (l == RULE || l.find("Velk") != std::string::npos || l.find("ImeSetting") != std::string::npos)
                    lines.push_back(l);
            if (lines.size() >= expected.size()) break;
            Sleep(25);
        }
        EXPECT_EQ(lines, expected) << c.what;
    }
}

TEST_F(InstallerLinks, NothingWithoutAnOpenWindow)
{
    ASSERT_EQ(OpenWindow<CInputSetting>(), nullptr);
    CDebugOutputListener listener;
    ASSERT_TRUE(listener.Ok());
    // Getting the sentinel back shows that the call neither popped an argument nor pushed a
    // result.
    host.Push(L"sentinel");
    host.Call(CreateStartMenuLink);
    EXPECT_EQ(host.PopOr(), L"sentinel");
    EXPECT_FALSE(Exists(ProductLinkFolder()));
    EXPECT_FALSE(listener.WaitFor(RULE, 300));
}

TEST_F(InstallerLinks, NothingOnceTheUserHasLeftTheWindow)
{
    // The post-install function goes on after the window is gone; the
    // install's values are still there, the window is not.
    CSignal left, done;
    // The install function makes no links here, so a link folder could come only from the
    // post-install call.
    RegisterSetup(host, [&] { host.Call(InstallFinish); });
    RegisterSetupPost(host, [&] {
        if (left.Wait(10000)) host.Call(CreateStartMenuLink);
        done.Set();
    });
    bool shown = RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        ClickControl(h, L"btnInstallNow");
        ASSERT_TRUE(WaitShown(h, L"btnInstallFinish", true, 10000));
        ClickControl(h, L"btnInstallFinish");
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    ASSERT_TRUE(shown);
    ASSERT_EQ(OpenWindow<CInputSetting>(), nullptr);
    // The session still exists, which leaves the missing window as the reason for no shortcuts.
    ASSERT_NE(CurrentInstallSession(), nullptr);
    left.Set();
    // Waits until the call has returned before looking at the disk; the callback also uses both
    // signals, which are locals of this test.
    ASSERT_TRUE(done.Wait(10000));
    EXPECT_FALSE(Exists(ProductLinkFolder()));
}
