// The start-menu shortcuts: created through the exports, read back through
// the shell-link object, logged to the debugger output, and removed again.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <thread>
#include <vector>
#include "plugin/frame/frame.h"
#include "plugin/sysops/shell_ops.h"
#include "support/debug_output_listener.h"
#include "support/nsis_host_standin.h"
#include "shell_test_util.h"
#include "test_util.h"

using namespace shell_test;
using namespace sysops_test;

extern "C" {
void __cdecl Init(NSIS_PARAMS);
void __cdecl SlientCreateStartMenuLink(NSIS_PARAMS);
void __cdecl DeleteStartMenuLink(NSIS_PARAMS);
}

namespace {
const std::string RULE(44, '*');

std::wstring UninstallLink() { return ProductLinkFolder() + L"\\卸载Velk极速五笔输入法.lnk"; }
std::wstring SettingsLink() { return ProductLinkFolder() + L"\\设置中心.lnk"; }
std::wstring SettingsBin(const std::wstring& product)
{
    return Env(L"ProgramData") + L"\\VelkIme\\VelkImeWubi\\" + product + L"\\bin";
}

class StartMenuLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host.Call(Init);
        // Clears what an aborted earlier run may have left, so a shortcut found later was made by
        // the test itself.
        RemoveTree(ProductLinkFolder());
    }
    // Removes the whole group rather than just the product folder, because some tests put another
    // product's files beside it.
    void TearDown() override { RemoveTree(CommonPrograms() + L"\\Velk软件"); }
    void Silent(const std::wstring& installFolder, const std::wstring& product)
    {
        // The stack is last in, first out: the install folder is pushed last so that the export
        // pops it first and the product second.
        m_host.Push(product);
        m_host.Push(installFolder);
        m_host.Call(SlientCreateStartMenuLink);
    }
    CNsisHostStandIn m_host{2048};
};

void ExpectLink(const std::wstring& link, const std::wstring& target, const std::wstring& folder, const char* what)
{
    LinkFields f = ReadLink(link);
    // A fatal assertion in a helper returns from the helper alone. The calling test runs on, but
    // the fields of an unread shortcut are not compared.
    ASSERT_TRUE(f.loaded) << what << ": no shortcut at " << Narrow(link);
    // The target is compared without regard to case, while the working folder on the next line
    // must match exactly.
    EXPECT_TRUE(SameFolder(f.target, target)) << what << ": target " << Narrow(f.target);
    EXPECT_EQ(f.workingFolder, folder) << what;
    EXPECT_EQ(f.iconPath, L"") << what;
    EXPECT_EQ(f.iconIndex, 0) << what;
    EXPECT_EQ(f.arguments, L"") << what;
    EXPECT_EQ(f.description, L"") << what;
}
}

TEST_F(StartMenuLinks, SilentFormMakesBothShortcutsInTheAllUsersPrograms)
{
    CScratch install(L"links");  // a real folder, so the target exists
    ASSERT_TRUE(WriteFile(install / L"Uninstall.exe", "MZ"));
    struct Case { const char* what; std::wstring folder, product; };
    const Case cases[] = {
        {"folder without a trailing backslash", install.Path(), L"1.0.3.100"},
        {"folder with a trailing backslash", install.Path() + L"\\", L"1.0.3.100"},
        {"a folder that does not exist", L"D:\\Programs\\VelkIme", L"2.0.0.1"},
        {"an empty product folder name", install.Path(), L""},
    };
    for (const auto& c : cases) {
        // Each case starts without the folder, so shortcuts from the case before cannot satisfy
        // the checks.
        RemoveTree(ProductLinkFolder());
        Silent(c.folder, c.product);
        EXPECT_EQ(m_host.Depth(), 0u) << c.what;
        // Both spellings of the install folder must give the same shortcut: with or without the
        // trailing backslash, the target has a single one before Uninstall.exe and the working
        // folder has none at its end. Reading back() needs a non-empty folder, which every row
        // supplies.
        std::wstring folder = c.folder.back() == L'\\' ? c.folder.substr(0, c.folder.size() - 1) : c.folder;
        ExpectLink(UninstallLink(), folder + L"\\Uninstall.exe", folder, c.what);
        // SettingsBin would put two backslashes in a row for an empty product. The expected path
        // is therefore spelled out with the empty level dropped.
        std::wstring bin = c.product.empty() ? Env(L"ProgramData") + L"\\VelkIme\\VelkImeWubi\\bin"
                                             : SettingsBin(c.product);
        ExpectLink(SettingsLink(), bin + L"\\ImeSettingWubi.exe", bin, c.what);
    }
    // Nothing in the current user's own Programs folder.
    wchar_t own[MAX_PATH] = L"";
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, own), S_OK);
    EXPECT_FALSE(Exists(std::wstring(own) + L"\\Velk软件"));
}

TEST_F(StartMenuLinks, SilentFormLogsTargetLinkAndSettingsTarget)
{
    // The listener has to exist before the export runs, since the debugger output is sent during
    // the call.
    CDebugOutputListener listener;
    ASSERT_TRUE(listener.Ok());
    const std::wstring folder = L"C:\\Program Files\\VelkIme\\";
    Silent(folder, L"1.0.3.100");
    ASSERT_TRUE(listener.WaitFor("ImeSettingWubi.exe"));
    ASSERT_TRUE(listener.WaitFor(RULE, 500));
    // Seven lines in order: the uninstall shortcut logs its target and its own path between two
    // rules, the settings shortcut just its target between two more.
    const std::vector<std::string> expected = {
        RULE, Narrow(L"C:\\Program Files\\VelkIme\\Uninstall.exe"), Narrow(UninstallLink()), RULE,
        RULE, Narrow(SettingsBin(L"1.0.3.100") + L"\\ImeSettingWubi.exe"), RULE};
    // The last rule may still be on its way.
    for (int i = 0; i < 40 && listener.Lines().size() < expected.size(); ++i) Sleep(25);
    std::vector<std::string> lines = listener.Lines();
    EXPECT_EQ(lines, expected);
}

TEST_F(StartMenuLinks, TargetWithoutABackslashGetsAnEmptyWorkingFolder)
{
    // With an empty install folder the target is the bare file name. There is no backslash to cut
    // at, so no working folder can be derived.
    Silent(L"", L"1.0.3.100");
    LinkFields f = ReadLink(UninstallLink());
    ASSERT_TRUE(f.loaded);
    EXPECT_EQ(f.workingFolder, L"");
    // The shell makes the relative name absolute; only the name is ours.
    EXPECT_GE(f.target.size(), 13u);
    // Thirteen is the length of Uninstall.exe, so this compares the tail and ignores whatever
    // folder the shell put in front.
    EXPECT_EQ(f.target.substr(f.target.size() - 13), L"Uninstall.exe");
}

TEST_F(StartMenuLinks, ExistingFoldersAndShortcutsAreReplacedInPlace)
{
    MakeDirs(ProductLinkFolder());
    // A plain text file sits where the shortcut belongs. Reading the link back succeeds only if
    // the export overwrote it.
    ASSERT_TRUE(WriteFile(UninstallLink(), "not a shortcut"));
    Silent(L"C:\\new place", L"9.9");
    ExpectLink(UninstallLink(), L"C:\\new place\\Uninstall.exe", L"C:\\new place", "over an old file");
    ExpectLink(SettingsLink(), SettingsBin(L"9.9") + L"\\ImeSettingWubi.exe", SettingsBin(L"9.9"), "second one");
}

TEST_F(StartMenuLinks, ComIsLeftAsTheCallingThreadHadIt)
{
    // A fresh thread: the call must not leave an apartment open behind it.
    HRESULT after = E_FAIL;
    std::thread fresh([&] {
        m_host.Push(L"p");
        m_host.Push(L"C:\\a");
        m_host.Call(SlientCreateStartMenuLink);
        // CoInitialize answers S_OK for the first initialisation on a thread and S_FALSE if an
        // apartment is already open. It thus reveals whether the export balanced its own COM
        // calls.
        after = CoInitialize(nullptr);
        if (SUCCEEDED(after)) CoUninitialize();
    });
    // Joining before reading makes the result written by the thread visible here, and keeps m_host
    // in use by one thread at a time.
    fresh.join();
    EXPECT_EQ(after, S_OK) << "an apartment was left open";
    EXPECT_TRUE(ReadLink(UninstallLink()).loaded);

    // A thread that has its own apartment keeps it, and the shortcut is made.
    RemoveTree(ProductLinkFolder());
    HRESULT own = E_FAIL, again = E_FAIL;
    std::thread owning([&] {
        own = CoInitialize(nullptr);
        m_host.Push(L"p");
        m_host.Push(L"C:\\b");
        m_host.Call(SlientCreateStartMenuLink);
        again = CoInitialize(nullptr);  // S_FALSE: still initialised
        // S_FALSE counts as success and also adds a reference, so every successful CoInitialize
        // needs its own CoUninitialize.
        if (SUCCEEDED(again)) CoUninitialize();
        if (SUCCEEDED(own)) CoUninitialize();
    });
    owning.join();
    EXPECT_EQ(own, S_OK);
    // S_OK here would mean that the export had closed the apartment its caller opened.
    EXPECT_EQ(again, S_FALSE);
    ExpectLink(UninstallLink(), L"C:\\b\\Uninstall.exe", L"C:\\b", "thread with its own apartment");
}

TEST_F(StartMenuLinks, DeleteRemovesTheProductFolderAndKeepsTheGroup)
{
    Silent(L"C:\\x", L"1");
    ASSERT_TRUE(Exists(UninstallLink()));
    // A file in a subfolder that the export did not create makes sure the deletion takes the whole
    // tree, not just the two known shortcuts.
    ASSERT_TRUE(WriteFile(ProductLinkFolder() + L"\\extra\\readme.txt", "more"));
    const std::wstring sibling = CommonPrograms() + L"\\Velk软件\\Other product\\other.lnk";
    ASSERT_TRUE(WriteFile(sibling, "other"));

    // The export takes no arguments, so the entry pushed here must still be on top after the call.
    m_host.Push(L"sentinel");
    m_host.Call(DeleteStartMenuLink);
    EXPECT_EQ(m_host.PopOr(), L"sentinel");
    EXPECT_FALSE(Exists(ProductLinkFolder()));
    EXPECT_TRUE(IsDir(CommonPrograms() + L"\\Velk软件"));
    EXPECT_EQ(ReadFile(sibling), "other");

    // Gone already: nothing to see, nothing else touched.
    m_host.Call(DeleteStartMenuLink);
    EXPECT_EQ(ReadFile(sibling), "other");
    EXPECT_TRUE(IsDir(CommonPrograms() + L"\\Velk软件"));
}

TEST_F(StartMenuLinks, DeleteLeavesAnEmptyGroupFolder)
{
    Silent(L"C:\\x", L"1");
    // Unlike the test above, nothing else lives in the group, so removing the product folder
    // leaves it empty. It must survive even then.
    m_host.Call(DeleteStartMenuLink);
    EXPECT_FALSE(Exists(ProductLinkFolder()));
    std::vector<std::wstring> left;
    ListTree(CommonPrograms() + L"\\Velk软件", L"", left);
    EXPECT_TRUE(IsDir(CommonPrograms() + L"\\Velk软件"));
    EXPECT_TRUE(left.empty());
}

// ---- a Programs folder so long that the product's paths do not fit ---------

TEST_F(StartMenuLinks, TooLongAProductFolderIsNeverCutToTheGroupFolder)
{
    // The product folder's path cut to 259 characters would be exactly
    // <Programs>\Velk软件, which stays even when empty and may hold other
    // products' shortcuts.
    CLongShellFolder programs(L"Common Programs", 259 - 7);
    // Confirms that the shell really reports the moved folder. Without that, the delete below
    // would work on the ordinary Programs folder and prove nothing about long paths.
    ASSERT_EQ(ShellFolder(CSIDL_COMMON_PROGRAMS), programs.Path());
    const std::wstring group = programs.Path() + L"\\Velk软件";
    // 252 characters for Programs plus 7 for the backslash and group name give 259, the most that
    // MAX_PATH holds beside the terminator. The product folder adds 12 more, 271 in all, so a cut
    // would fall exactly at the end of the group name.
    ASSERT_EQ(group.size(), 259u);
    struct Case { const char* what; std::vector<std::wstring> files; };
    const Case cases[] = {
        {"an empty group folder", {}},
        {"another product's shortcut and ours", {L"Other product\\other.lnk", L"Velk极速五笔输入法\\设置中心.lnk"}},
    };
    for (const auto& c : cases) {
        RemoveTree(group);
        MakeDirs(group);
        for (const std::wstring& f : c.files) ASSERT_TRUE(WriteFile(group + L"\\" + f, "kept"));
        // The expected result is that nothing is deleted: even the product's own shortcut in the
        // second case stays, because its folder's path does not fit.
        m_host.Call(DeleteStartMenuLink);
        EXPECT_TRUE(IsDir(group)) << c.what;
        for (const std::wstring& f : c.files) EXPECT_EQ(ReadFile(group + L"\\" + f), "kept") << c.what;
    }
}

TEST_F(StartMenuLinks, ShortcutWhosePathDoesNotFitIsNotMadeUnderACutName)
{
    // The product folder fits (249 characters), so does the settings
    // shortcut; the uninstall shortcut (267) does not.
    CLongShellFolder programs(L"Common Programs", 230);
    ASSERT_EQ(ShellFolder(CSIDL_COMMON_PROGRAMS), programs.Path());
    const std::wstring product = programs.Path() + L"\\Velk软件\\Velk极速五笔输入法";
    // The lengths are 230 + 7 + 12 = 249 for the product folder, 249 + 9 = 258 for the settings
    // shortcut and 249 + 18 = 267 for the uninstall shortcut, against a limit of 259.
    Silent(L"C:\\x", L"1");
    std::vector<std::wstring> made;
    ListTree(product, L"", made);
    // Comparing the whole listing shows two things: no file appeared under a shortened name, and
    // the failure of the first shortcut did not stop the second.
    EXPECT_EQ(made, std::vector<std::wstring>{L"设置中心.lnk"});
    ExpectLink(product + L"\\设置中心.lnk", SettingsBin(L"1") + L"\\ImeSettingWubi.exe", SettingsBin(L"1"),
               "the shortcut that fits");
}

TEST(DeleteFolderSilently, AnswersWhetherTheShellDeletedAndNeverCutsThePath)
{
    CScratch dir(L"silent");
    // A folder whose path is exactly the longest that fits, and one longer
    // whose first 259 characters name that first folder. The first stays
    // empty: the shell cannot reach files below it.
    std::wstring fits = dir.Path() + L"\\";
    // Pads the last folder name so that the full path has 259 characters. This relies on the
    // scratch path being shorter than that.
    fits += std::wstring(259 - fits.size(), L'f');
    ASSERT_EQ(fits.size(), 259u);
    // The two flags are separate because a missing folder yields false although its path is absent
    // afterwards, while the over-long path yields false and must still exist.
    struct Case { const char* what; std::wstring path; bool result; bool gone; };
    const Case cases[] = {
        {"a folder tree", dir / L"tree", true, true},
        {"a missing folder", dir / L"missing", false, true},
        {"a path one longer than fits", fits + L"x", false, false},
        {"the longest path that fits", fits, true, true},
        {"an empty path", L"", false, false},
    };
    for (const auto& c : cases) {
        // All three folders are rebuilt for each case, since an earlier case may have deleted one
        // of them.
        ASSERT_TRUE(WriteFile(dir / L"tree\\a\\b.txt", "b"));
        MakeDirs(fits);
        ASSERT_TRUE(WriteFile(fits + L"x\\inner.txt", "x"));
        EXPECT_EQ(DeleteFolderSilently(c.path), c.result) << c.what;
        if (!c.path.empty()) {
            EXPECT_EQ(Exists(c.path), !c.gone) << c.what;
        }
        // Only the case that names this folder itself may remove it. In the others its loss would
        // mean that the path with the extra x had been shortened to 259 characters.
        if (c.path != fits) {
            EXPECT_TRUE(IsDir(fits)) << c.what << ": a cut path was deleted";
        }
        // The parent has to outlive every case, including the empty path.
        EXPECT_TRUE(Exists(dir.Path())) << c.what;
    }
}
