// A real setup (script_env_host.nsi) whose script code does what any NSIS
// script does on the install thread, run as a user does and with /S: COM-based
// instructions, an install or uninstall function that gives up, prompts and
// IfSilent, an upgrade into the folder of the last install.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <functional>
#include <string>
#include "support/child_process.h"
#include "support/build_paths.h"
#include "support/skin_geometry.h"
#include "support/window_driver.h"

namespace {
using qxtest::CChild;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

const std::wstring& ResultFile()
{
    static const std::wstring f = [] {
        wchar_t dir[MAX_PATH] = L"";
        GetTempPathW(MAX_PATH, dir);
        return std::wstring(dir) + L"qx_scriptenv.ini";
    }();
    return f;
}

std::wstring Result(const wchar_t* section, const wchar_t* key)
{
    wchar_t buf[1024] = {};
    GetPrivateProfileStringW(section, key, L"<none>", buf, 1024, ResultFile().c_str());
    return buf;
}

std::wstring HostExe() { return EnvPathForWine("QX_BINARY", L"\\tests\\e2e\\script_env_host.exe"); }
std::wstring Arch() { return _wgetenv(L"QX_ARCH") ? _wgetenv(L"QX_ARCH") : L""; }

const wchar_t PRODUCT[] = L"\\1.0.3.0";

// A fresh start: no result file, no folder from an earlier install.
void Forget()
{
    DeleteFileW(ResultFile().c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\QxScriptEnv");
}

using qxtest::CentreOf;
using qxtest::INSTALLER_SKIN;
using qxtest::UNINSTALLER_SKIN;
const POINT BTN_INSTALL_NOW = CentreOf(INSTALLER_SKIN, "btnInstallNow");
// 安装完成 on the finish page, 关闭 on the unfinished one.
const POINT BTN_INSTALL_FINISH = CentreOf(INSTALLER_SKIN, "btnInstallFinish");
const POINT BTN_UNINSTALL = CentreOf(UNINSTALLER_SKIN, "btnUninstall");
const POINT BTN_UNINSTALL_FINISH = CentreOf(UNINSTALLER_SKIN, "btnUnnstallFinish");

using qxtest::ClickUntil;

bool ClickUntilExit(CChild& child, HWND hWnd, POINT pt, DWORD timeoutMs = 30000)
{
    return ClickUntil(hWnd, pt, [&] { return child.Wait(0); }, timeoutMs);
}

// The installer run as a user: the window appears, 一键安装 is clicked until
// the install function has written its folder.
HWND StartInstallByClick(CChild& child, const std::wstring& args)
{
    if (!child.Start(HostExe(), args)) return nullptr;
    HWND wnd = qxtest::FindToolkitWindow(L"VelkImeInst", 30000);
    if (!wnd) return nullptr;
    if (!ClickUntil(wnd, BTN_INSTALL_NOW, [] { return Result(L"install", L"instdir") != L"<none>"; }, 30000, 3000))
        return nullptr;
    return wnd;
}

DWORD RunToEnd(const std::wstring& exe, const std::wstring& args)
{
    CChild child;
    if (!child.Start(exe, args)) return DWORD(-2);
    if (!child.Wait(60000)) return DWORD(-1);
    return child.ExitCode();
}

std::wstring DefaultDir()
{
    wchar_t pf[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILESX86, nullptr, 0, pf)) || !pf[0])
        SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, pf);
    return std::wstring(pf) + L"\\VelkIme\\VelkImeWubi";
}

// The link's target as the shell reads it.
std::wstring LinkTarget(const std::wstring& lnk)
{
    std::wstring target;
    if (FAILED(CoInitialize(nullptr))) return target;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t buf[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(lnk.c_str(), STGM_READ)) &&
                SUCCEEDED(link->GetPath(buf, MAX_PATH, nullptr, 0)))
                target = buf;
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return target;
}

// The system message box the setup shows, with the text it says.
HWND WaitForBox(DWORD pid, const std::wstring& text, DWORD timeoutMs = 20000)
{
    HWND found = nullptr;
    const bool bFound = qxtest::WaitFor([&] {
        HWND box = qxtest::FindProcessMessageBox(pid);
        wchar_t buf[256] = L"";
        if (box) GetDlgItemTextW(box, 0xFFFF, buf, 256);
        if (box && text == buf) found = box;
        return found != nullptr;
    }, timeoutMs);
    return bFound ? found : nullptr;
}

// Whether a comes before b in the z-order, from the top.
bool Above(HWND a, HWND b)
{
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h == a) return true;
        if (h == b) return false;
    }
    return false;
}

void Answer(HWND box, int id)
{
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
}

}  // namespace

// CreateShortcut, ExecShell and the System plug-in's COM calls work on the
// worker as on NSIS's own install thread: with the window and with /S.
TEST(ScriptEnv, ComBasedInstructionsWork)
{
    for (bool bSilent : {false, true}) {
        SCOPED_TRACE(bSilent ? "/S" : "interactive");
        Forget();
        const std::wstring dir = bSilent ? L"C:\\qx com silent" : L"C:\\qx com window";
        const std::wstring product = dir + PRODUCT;
        if (bSilent) {
            ASSERT_EQ(RunToEnd(HostExe(), L"/S /D=" + dir), 0u);
        } else {
            CChild child;
            HWND wnd = StartInstallByClick(child, L"/D=" + dir);
            ASSERT_NE(wnd, nullptr) << "the install did not start";
            ASSERT_TRUE(ClickUntilExit(child, wnd, BTN_INSTALL_FINISH));
            EXPECT_EQ(child.ExitCode(), 0u);
        }
        EXPECT_EQ(Result(L"install", L"instdir"), dir);
        EXPECT_EQ(Result(L"com", L"shortcut_error"), L"0");
        ASSERT_TRUE(Exists(product + L"\\host.lnk")) << "CreateShortcut wrote nothing";
        EXPECT_EQ(LinkTarget(product + L"\\host.lnk"), product + L"\\count.ini");
        EXPECT_TRUE(qxtest::WaitFor([&] { return Exists(product + L"\\shell.txt"); }, 20000))
            << "ExecShell started nothing";
        // RPC_E_CHANGED_MODE: the thread is in a single-threaded apartment.
        EXPECT_EQ(Result(L"com", L"mta_answer"), std::to_wstring(int(RPC_E_CHANGED_MODE)));
        EXPECT_EQ(Result(L"install", L"post"), L"1");
        EXPECT_EQ(Result(L"install", L"result"), L"0");
    }
}

// An install function that returns or aborts without InstallFinish: the
// window leaves its installing page for one the user can close, the
// post-install function does not run, and the script's exit code says 2.
struct GiveUpCase {
    const char* name;
    const wchar_t* mode;
    bool bSilent;
};

class ScriptGivesUp : public ::testing::TestWithParam<GiveUpCase> {};

TEST_P(ScriptGivesUp, InstallEndsUnfinished)
{
    const GiveUpCase& c = GetParam();
    Forget();
    const std::wstring args = std::wstring(L"/MODE=") + c.mode + (c.bSilent ? L" /S" : L"") + L" /D=C:\\qx give up";
    if (c.bSilent) {
        EXPECT_EQ(RunToEnd(HostExe(), args), 2u);
    } else {
        CChild child;
        HWND wnd = StartInstallByClick(child, args);
        ASSERT_NE(wnd, nullptr) << "the install did not start";
        qxtest::Pump(500);
        qxtest::SaveScreenshot(wnd, std::wstring(L"script_env_unfinished_") + c.mode + L"_" + Arch());
        // The close button of the page works: the installing page would ignore it.
        ASSERT_TRUE(ClickUntilExit(child, wnd, BTN_INSTALL_FINISH)) << "the window stays on its installing page";
        EXPECT_EQ(child.ExitCode(), 2u);
    }
    EXPECT_EQ(Result(L"install", L"result"), L"2");
    EXPECT_EQ(Result(L"install", L"post"), L"<none>") << "the post-install function ran";
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptGivesUp,
                         ::testing::Values(GiveUpCase{"ReturnsInteractive", L"return", false},
                                           GiveUpCase{"AbortsInteractive", L"abort", false},
                                           GiveUpCase{"ReturnsSilent", L"return", true},
                                           GiveUpCase{"AbortsSilent", L"abort", true}),
                         [](const ::testing::TestParamInfo<GiveUpCase>& i) { return i.param.name; });

// A script that sets no exit code of its own: an unfinished install or
// uninstall still does not end the setup with 0; a finished one does.
TEST(ScriptEnv, UnfinishedWorkSetsTheExitCodeWhenTheScriptSetsNone)
{
    Forget();
    const std::wstring plain = EnvPathForWine("QX_BINARY", L"\\tests\\e2e\\script_env_host_plain.exe");
    const std::wstring product = std::wstring(L"C:\\qx plain") + PRODUCT;
    EXPECT_EQ(RunToEnd(plain, L"/MODE=abort /S /D=C:\\qx plain"), 2u);
    EXPECT_EQ(RunToEnd(plain, L"/MODE=return /S /D=C:\\qx plain"), 2u);
    ASSERT_EQ(RunToEnd(plain, L"/S /D=C:\\qx plain"), 0u);
    EXPECT_EQ(RunToEnd(product + L"\\Uninstall.exe", L"/MODE=abort /S _?=" + product), 2u);
    EXPECT_EQ(RunToEnd(product + L"\\Uninstall.exe", L"/S _?=" + product), 0u);
}

// The uninstaller likewise, after an install that finished.
TEST(ScriptEnv, UninstallFunctionThatGivesUp)
{
    Forget();
    const std::wstring product = std::wstring(L"C:\\qx uninstall") + PRODUCT;
    ASSERT_EQ(RunToEnd(HostExe(), L"/S /D=C:\\qx uninstall"), 0u);
    ASSERT_TRUE(Exists(product + L"\\Uninstall.exe"));
    for (const wchar_t* mode : {L"return", L"abort"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(RunToEnd(product + L"\\Uninstall.exe", std::wstring(L"/MODE=") + mode + L" /S _?=" + product), 2u);
        EXPECT_EQ(Result(L"uninstall", L"result"), L"2");
        DeleteFileW(ResultFile().c_str());
        CChild child;
        ASSERT_TRUE(child.Start(product + L"\\Uninstall.exe", std::wstring(L"/MODE=") + mode + L" _?=" + product));
        HWND wnd = qxtest::FindToolkitWindow(L"VelkImeUninst", 30000);
        ASSERT_NE(wnd, nullptr);
        ASSERT_TRUE(ClickUntil(wnd, BTN_UNINSTALL, [] { return Result(L"uninstall", L"ran") == L"1"; }, 30000, 3000));
        qxtest::Pump(500);
        if (mode[0] == L'a') qxtest::SaveScreenshot(wnd, L"script_env_uninstall_unfinished_" + Arch());
        ASSERT_TRUE(ClickUntilExit(child, wnd, BTN_UNINSTALL_FINISH)) << "the window stays on its running page";
        EXPECT_EQ(child.ExitCode(), 2u);
        EXPECT_TRUE(Exists(product + L"\\count.ini")) << "nothing of the product was removed";
    }
    // Finished: 0, and the product goes.
    EXPECT_EQ(RunToEnd(product + L"\\Uninstall.exe", L"/S _?=" + product), 0u);
    EXPECT_FALSE(Exists(product + L"\\count.ini"));
}

// Without /S the script's prompts are the user's: a box without /SD and one
// with it both show, above the window; IfSilent is false; a file that cannot
// be written asks Abort/Retry/Ignore, and Abort ends the install unfinished.
TEST(ScriptEnv, InteractivePromptsShowAboveTheWindow)
{
    Forget();
    const std::wstring product = std::wstring(L"C:\\qx prompt") + PRODUCT;
    // The file's place is taken by a folder: CreateFile answers access denied,
    // as for a folder the user may not write.
    CreateDirectoryW(L"C:\\qx prompt", nullptr);
    CreateDirectoryW(product.c_str(), nullptr);
    CreateDirectoryW((product + L"\\blocked.nsi").c_str(), nullptr);

    CChild child;
    HWND wnd = StartInstallByClick(child, L"/MODE=prompt /D=C:\\qx prompt");
    ASSERT_NE(wnd, nullptr) << "the install did not start";
    const DWORD pid = child.pi.dwProcessId;
    HWND plain = WaitForBox(pid, L"qx: a question without /SD");
    ASSERT_NE(plain, nullptr) << "the box without /SD did not show";
    EXPECT_TRUE(GetWindowLongW(plain, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(Above(plain, wnd)) << "the prompt opened behind the window";
    qxtest::Pump(500);
    qxtest::SaveScreenshot(wnd, L"script_env_prompt_over_window_" + Arch());  // the box shows inside it
    Answer(plain, IDOK);
    HWND sd = WaitForBox(pid, L"qx: a question with /SD");
    ASSERT_NE(sd, nullptr) << "the box with /SD did not show: the setup still counts as silent";
    EXPECT_TRUE(Above(sd, wnd));
    Answer(sd, IDYES);
    // NSIS's file error box: Abort, Retry and Ignore.
    HWND fileBox = nullptr;
    ASSERT_TRUE(qxtest::WaitFor([&] {
        HWND box = qxtest::FindProcessMessageBox(pid);
        if (box && box != sd && GetDlgItem(box, IDABORT) && GetDlgItem(box, IDIGNORE)) fileBox = box;
        return fileBox != nullptr;
    }, 20000)) << "no Abort/Retry/Ignore for a file that cannot be written";
    EXPECT_TRUE(Above(fileBox, wnd));
    Answer(fileBox, IDABORT);
    ASSERT_TRUE(ClickUntilExit(child, wnd, BTN_INSTALL_FINISH)) << "the window stays on its installing page";
    EXPECT_EQ(child.ExitCode(), 2u);
    EXPECT_EQ(Result(L"prompt", L"plain"), L"ok");
    EXPECT_EQ(Result(L"prompt", L"sd"), L"yes");
    EXPECT_EQ(Result(L"prompt", L"ifsilent"), L"0");
    EXPECT_EQ(Result(L"install", L"ifsilent"), L"0") << "the section after ShowInstall";
    EXPECT_EQ(Result(L"prompt", L"file_error"), L"<none>") << "Abort ends the function at the file";
    EXPECT_EQ(Result(L"install", L"result"), L"2");
    RemoveDirectoryW((product + L"\\blocked.nsi").c_str());
}

// With /S nothing asks: the box with /SD takes its default, IfSilent is
// true, the file error is ignored and set as the error flag, as in any NSIS
// setup, and the install finishes.
TEST(ScriptEnv, SilentPromptsTakeTheirDefaults)
{
    Forget();
    const std::wstring product = std::wstring(L"C:\\qx quiet") + PRODUCT;
    CreateDirectoryW(L"C:\\qx quiet", nullptr);
    CreateDirectoryW(product.c_str(), nullptr);
    CreateDirectoryW((product + L"\\blocked.nsi").c_str(), nullptr);
    EXPECT_EQ(RunToEnd(HostExe(), L"/MODE=quietprompt /S /D=C:\\qx quiet"), 0u);
    EXPECT_EQ(Result(L"prompt", L"sd"), L"no");
    EXPECT_EQ(Result(L"prompt", L"ifsilent"), L"1");
    EXPECT_EQ(Result(L"install", L"ifsilent"), L"1");
    EXPECT_EQ(Result(L"prompt", L"file_error"), L"1");
    EXPECT_EQ(Result(L"install", L"result"), L"0");
    RemoveDirectoryW((product + L"\\blocked.nsi").c_str());
}

// The script's InstallDirRegKey names the folder of the last install: a
// second interactive run starts there, and 一键安装 installs over it.
TEST(ScriptEnv, UpgradeInstallsOverTheCustomFolder)
{
    Forget();
    const std::wstring custom = L"C:\\qx custom place";
    {
        CChild child;
        HWND wnd = StartInstallByClick(child, L"/D=" + custom);
        ASSERT_NE(wnd, nullptr);
        ASSERT_TRUE(ClickUntilExit(child, wnd, BTN_INSTALL_FINISH));
        ASSERT_EQ(child.ExitCode(), 0u);
    }
    DeleteFileW(ResultFile().c_str());
    {
        CChild child;
        HWND wnd = StartInstallByClick(child, L"");
        ASSERT_NE(wnd, nullptr);
        ASSERT_TRUE(ClickUntilExit(child, wnd, BTN_INSTALL_FINISH));
        EXPECT_EQ(child.ExitCode(), 0u);
    }
    EXPECT_EQ(Result(L"install", L"instdir"), custom);
    wchar_t runs[16] = L"";
    GetPrivateProfileStringW(L"install", L"runs", L"", runs, 16, (custom + PRODUCT + L"\\count.ini").c_str());
    EXPECT_STREQ(runs, L"2") << "the second install went elsewhere";
    EXPECT_FALSE(Exists(DefaultDir() + PRODUCT + L"\\count.ini")) << "a second copy in the default folder";
}
