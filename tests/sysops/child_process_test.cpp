// Exports that end processes, tried on real child processes: the service
// process by name, and DeleteDirectory giving up with its message.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>
#include <string>
#include <thread>
#include <vector>
#include "plugin/frame/frame.h"
#include "plugin/sysops/sysops.h"
#include "support/nsis_host_standin.h"
#include "test_util.h"
#include "support/child_process.h"
#include "support/on_top_checks.h"

using namespace sysops_test;

extern "C" {
void __cdecl Init(NSIS_PARAMS);
void __cdecl KillProcessFromName(NSIS_PARAMS);
}

namespace {
std::wstring HelperExe() { return EnvPathForWine("QX_BINARY", L"\\tests\\sysops\\sysops_child.exe"); }

using qxtest::CChild;

// Names are compared by exact case, so "VelkimeService.exe" and "velkimeservice.exe" are counted
// apart. The count comes from a single snapshot and can be out of date once it is returned, which
// is why the tests poll it through WaitForProcessCount.
int CountProcesses(const wchar_t* name)
{
    int n = 0;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W e{};
    // Process32FirstW fails unless the size is filled in first, and the count would then be 0
    // whatever is running.
    e.dwSize = sizeof(e);
    for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e))
        if (wcscmp(e.szExeFile, name) == 0) ++n;
    CloseHandle(snap);
    return n;
}

// Polls up to 100 times, 50 ms apart, so about five seconds. The count has to match exactly: a
// process of the same name left over from elsewhere makes the wait fail instead of passing for one
// of ours.
[[nodiscard]] bool WaitForProcessCount(const wchar_t* name, int n)
{
    for (int i = 0; i < 100; ++i) {
        if (CountProcesses(name) == n) return true;
        Sleep(50);
    }
    return false;
}
}

TEST(ServiceProcess, OnlyTheFirstExactlyNamedProcessEnds)
{
    CScratch dir(L"service");
    // The two names differ only in case, which the file system takes for the same file, so each
    // copy needs a folder of its own.
    std::wstring exact = dir / L"a\\VelkimeService.exe", other = dir / L"b\\velkimeservice.exe";
    MakeDirs(dir / L"a");
    MakeDirs(dir / L"b");
    ASSERT_TRUE(CopyFileW(HelperExe().c_str(), exact.c_str(), FALSE)) << GetLastError();
    ASSERT_TRUE(CopyFileW(HelperExe().c_str(), other.c_str(), FALSE));

    CChild lower;
    ASSERT_TRUE(lower.Start(other));
    ASSERT_TRUE(WaitForProcessCount(L"velkimeservice.exe", 1));
    EXPECT_FALSE(KillFirstProcessByName(SERVICE_PROCESS_NAME));  // only a differently-cased one runs

    CChild first, second;
    ASSERT_TRUE(first.Start(exact));
    ASSERT_TRUE(second.Start(exact));
    ASSERT_TRUE(WaitForProcessCount(SERVICE_PROCESS_NAME, 2));

    CNsisHostStandIn host;
    host.Call(Init);
    // A sentinel for both directions: it would be missing had the export popped an argument, and
    // covered had it pushed a result.
    host.Push(L"untouched");
    host.Call(KillProcessFromName);
    EXPECT_EQ(host.PopOr(), L"untouched");

    // Start order does not settle which process the kill meets first, so either may end. The wait
    // returns at the first one, and its index tells the ended process from the one that must
    // survive.
    HANDLE both[] = {first.pi.hProcess, second.pi.hProcess};
    DWORD w = WaitForMultipleObjects(2, both, FALSE, 5000);
    ASSERT_TRUE(w == WAIT_OBJECT_0 || w == WAIT_OBJECT_0 + 1) << "neither process ended";
    const CChild& ended = w == WAIT_OBJECT_0 ? first : second;
    const CChild& left = w == WAIT_OBJECT_0 ? second : first;
    EXPECT_EQ(ended.ExitCode(), 0u);
    // Here the timeout is the pass: the other process is given 300 ms in which a second kill would
    // show.
    EXPECT_EQ(WaitForSingleObject(left.pi.hProcess, 300), DWORD(WAIT_TIMEOUT)) << "the second one ended too";
    EXPECT_TRUE(lower.Running());
}

TEST(ServiceProcess, NoMatchAnswersFalse)
{
    EXPECT_FALSE(KillFirstProcessByName(L"no such process.exe"));
}

namespace {
// Filled in one go by RunToTheEnd while the box is open, since none of it can be read afterwards.
// If no box appears the defaults stay, with seen false and topmost -1.
struct CDialogSeen {
    bool seen = false;
    std::wstring text, caption;
    std::vector<int> buttons;  // control ids of the visible buttons
    bool ownerless = false;
    int topmost = -1;  // of the real installer window while the message shows; -1: no window
    qxtest::CZOrderSeen z;  // the box and the stand-ins
};

HWND FindMessageBox(DWORD pid) { return qxtest::FindProcessMessageBox(pid); }

// EnumChildWindows also visits the box's text and icon controls, hence the class check. Returning
// TRUE keeps the enumeration going; lp carries the vector that collects the ids.
BOOL CALLBACK CollectButton(HWND h, LPARAM lp)
{
    wchar_t cls[16] = L"";
    GetClassNameW(h, cls, 16);
    if (_wcsicmp(cls, L"Button") == 0 && IsWindowVisible(h))
        reinterpret_cast<std::vector<int>*>(lp)->push_back(GetDlgCtrlID(h));
    return TRUE;
}

// The caption the system gives a message box that has none of its own.
std::wstring DefaultCaption()
{
    // MessageBoxW blocks its thread until it is answered, so it gets a thread of its own while
    // this one looks for the box. Asking the system avoids a fixed text, as the default caption
    // depends on the display language.
    std::thread box([] { MessageBoxW(nullptr, L"reference", nullptr, MB_OK); });
    std::wstring caption;
    for (int i = 0; i < 200; ++i) {
        HWND h = FindMessageBox(GetCurrentProcessId());
        if (h) {
            wchar_t text[128] = L"";
            GetWindowTextW(h, text, 128);
            caption = text;
            // Answers the box as its OK button would. The join below returns only once the box has
            // closed.
            PostMessageW(h, WM_COMMAND, IDOK, 0);
            break;
        }
        Sleep(25);
    }
    box.join();
    return caption;
}

bool IsTopmost(HWND h) { return (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// Waits for the child to end, answering its message box (once) on the way.
CDialogSeen RunToTheEnd(CChild& child, const wchar_t* installerClass = nullptr)
{
    CDialogSeen d;
    // Gives up after 300 rounds of 50 ms, about 15 seconds, and then returns with the child still
    // running, so callers check Running() before they trust the exit code.
    for (int i = 0; i < 300 && child.Running(); ++i) {
        // Only the first box is answered. A second one would keep the child alive until the loop
        // gives up, and the caller's Running() check would then fail.
        HWND box = d.seen ? nullptr : FindMessageBox(child.pi.dwProcessId);
        if (box) {
            d.seen = true;
            wchar_t text[512] = L"";
            // 0xFFFF is the id of the static control that holds a message box's text.
            GetDlgItemTextW(box, 0xFFFF, text, 512);
            d.text = text;
            wchar_t caption[128] = L"";
            GetWindowTextW(box, caption, 128);
            d.caption = caption;
            EnumChildWindows(box, CollectButton, reinterpret_cast<LPARAM>(&d.buttons));
            d.ownerless = GetWindow(box, GW_OWNER) == nullptr;
            d.z = qxtest::SeeZOrder(box);
            HWND inst = installerClass ? FindWindowW(installerClass, nullptr) : nullptr;
            if (inst) d.topmost = IsTopmost(inst) ? 1 : 0;
            // Comes after every reading: once answered, the box goes away and the child may end,
            // taking its windows with it.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        Sleep(50);
    }
    return d;
}
}

TEST(DeleteDirectoryChild, GivesUpWithTheMessageAndEndsTheProcess)
{
    enum Setup { MISSING, EMPTY_SUBFOLDERS, HELD_FILE };
    // inst, uninst: the stand-in's band while the message shows (-1: none open).
    struct Case { const char* what; Setup setup; const wchar_t* windows; DWORD exitCode; int inst; int uninst; };
    // Exit code 3 goes with the cases where the call returns to the helper, 0 with those where it
    // ends the process after the message.
    const Case cases[] = {
        {"missing folder returns", MISSING, L"none", 3, -1, -1},
        {"only empty subfolders returns", EMPTY_SUBFOLDERS, L"none", 3, -1, -1},
        {"held file, no window open", HELD_FILE, L"none", 0, -1, -1},
        {"held file, the installer window leaves the topmost band", HELD_FILE, L"installer", 0, 0, -1},
        {"held file, the uninstaller window leaves the topmost band", HELD_FILE, L"uninstaller", 0, -1, 0},
        {"held file, both windows leave the topmost band", HELD_FILE, L"both", 0, 0, 0},
        {"held file, a hidden window is left as it is", HELD_FILE, L"both-hidden", 0, 1, 1},
    };
    const std::wstring defaultCaption = DefaultCaption();
    ASSERT_FALSE(defaultCaption.empty());
    for (const auto& c : cases) {
        CScratch dir(L"deletedir");
        // The "-" fills the argument's place on the command line when no file is to be held.
        std::wstring folder = dir / L"product", held = L"-";
        if (c.setup == EMPTY_SUBFOLDERS) MakeDirs(folder + L"\\a\\b");
        if (c.setup == HELD_FILE) {
            held = folder + L"\\bin\\held.bin";
            ASSERT_TRUE(WriteFile(held, "busy"));
            ASSERT_TRUE(WriteFile(folder + L"\\free.txt", "free"));
        }
        std::wstring marker = dir / L"exit_handlers_ran", styleFile = dir / L"box_style";
        // Has to be set before Start, because a child takes its environment when it is created.
        SetEnvironmentVariableW(L"QX_BOX_STYLE_FILE", styleFile.c_str());
        CChild child;
        ASSERT_TRUE(child.Start(HelperExe(), L"deletedir \"" + folder + L"\" " + c.windows + L" \"" + held + L"\" \"" +
                                                 marker + L"\"")) << c.what;
        CDialogSeen d = RunToTheEnd(child);
        // Stops here if the child is still running, as a live process has no final exit code to
        // compare.
        ASSERT_FALSE(child.Running()) << c.what << ": still running";
        EXPECT_EQ(child.ExitCode(), c.exitCode) << c.what;
        // Expected in every case: even when the process is ended from inside the call, it must
        // leave through a normal exit that runs its handlers.
        EXPECT_TRUE(Exists(marker)) << c.what << ": exit handlers did not run";
        EXPECT_EQ(d.seen, c.setup == HELD_FILE) << c.what;
        if (c.setup == HELD_FILE) {
            EXPECT_EQ(d.text, L"当前held.bin被占用\n请关闭后重新安装") << c.what;
            EXPECT_TRUE(d.ownerless) << c.what;
            EXPECT_EQ(d.caption, defaultCaption) << c.what << ": the box has a caption of its own";
            EXPECT_EQ(d.buttons, std::vector<int>{IDOK}) << c.what;
            qxtest::ExpectOnTop(d.z, ReadFile(styleFile), c.inst, c.uninst, c.what);
            EXPECT_TRUE(Exists(held));
            // Giving up does not spare the rest: the free file is gone although the held one
            // stays.
            EXPECT_FALSE(Exists(folder + L"\\free.txt")) << c.what;
        }
        if (c.setup == EMPTY_SUBFOLDERS) { EXPECT_TRUE(IsDir(folder + L"\\a\\b")); }
    }
    SetEnvironmentVariableW(L"QX_BOX_STYLE_FILE", nullptr);
}

TEST(DeleteDirectoryChild, FromTheScriptFunctionOfEachRealWindow)
{
    struct Case { const wchar_t* mode; const wchar_t* cls; const char* what; };
    for (const Case& c : {Case{L"deletedir-installer", L"VelkImeInst", "install function, installer window"},
                          Case{L"deletedir-uninstaller", L"VelkImeUninst", "uninstall function, uninstaller window"}}) {
        CScratch dir(L"deletedir_window");
        std::wstring folder = dir / L"product", held = folder + L"\\bin\\held.ime";
        ASSERT_TRUE(WriteFile(held, "busy"));
        std::wstring marker = dir / L"exit_handlers_ran", styleFile = dir / L"box_style";
        SetEnvironmentVariableW(L"QX_BOX_STYLE_FILE", styleFile.c_str());
        CChild child;
        ASSERT_TRUE(child.Start(HelperExe(), std::wstring(c.mode) + L" \"" + folder + L"\" \"" + held + L"\" \"" +
                                                 marker + L"\""));
        CDialogSeen d = RunToTheEnd(child, c.cls);
        // Cleared before the assertions, since a failing ASSERT leaves the test at once and the
        // variable would carry over into later ones.
        SetEnvironmentVariableW(L"QX_BOX_STYLE_FILE", nullptr);
        ASSERT_FALSE(child.Running()) << c.what << ": still running";
        EXPECT_EQ(child.ExitCode(), 0u) << c.what;
        EXPECT_TRUE(Exists(marker)) << c.what << ": exit handlers did not run";
        ASSERT_TRUE(d.seen) << c.what << ": no message";
        EXPECT_EQ(d.text, L"当前held.ime被占用\n请关闭后重新安装") << c.what;
        // 0 also proves that the window was found, as -1 would mean there was none of that class.
        EXPECT_EQ(d.topmost, 0) << c.what << ": the window stayed in the topmost band";
        qxtest::ExpectOnTop(d.z, ReadFile(styleFile), -1, -1, c.what);
    }
    // The real window is made in the topmost band, so the band it is in
    // while the message shows is checked here as with the stand-ins above.
}
