#include <gtest/gtest.h>
#include <atomic>
#include <algorithm>
#include <shlobj.h>
#include <string>
#include <vector>
#include "plugin/frame/frame.h"
#include "plugin/frame/open_windows.h"
#include "support/nsis_host_standin.h"

extern "C" {
void __cdecl Init(NSIS_PARAMS);
void __cdecl OnSetup(NSIS_PARAMS);
void __cdecl OnSetupPost(NSIS_PARAMS);
void __cdecl OnUninstall(NSIS_PARAMS);
void __cdecl OnRepair(NSIS_PARAMS);
void __cdecl OnInstallRecSoft(NSIS_PARAMS);
void __cdecl SetRTLImpl(NSIS_PARAMS);
void __cdecl GetCallbackWnd(NSIS_PARAMS);
}

namespace {
// Pairs an export with the global it must fill; name only labels a failure.
struct SlotCase { NsisExportFn fn; int* slot; const char* name; };

// The slots outlive a test, so a number left by an earlier one would name a function in a host
// that no longer exists.
void ResetSlots()
{
    g_nOnSetupFunc = g_nOnSetupPostFunc = g_nOnUninstallFunc = 0;
    g_nOnRepairFunc = g_nOnInstallRecSoftFunc = g_bRTL = 0;
}
}

TEST(Callbacks, EachExportPopsOneNumberIntoItsSlot)
{
    const SlotCase cases[] = {
        {OnSetup, &g_nOnSetupFunc, "OnSetup"},
        {OnSetupPost, &g_nOnSetupPostFunc, "OnSetupPost"},
        {OnUninstall, &g_nOnUninstallFunc, "OnUninstall"},
        {OnRepair, &g_nOnRepairFunc, "OnRepair"},
        {OnInstallRecSoft, &g_nOnInstallRecSoftFunc, "OnInstallRecSoft"},
        {SetRTLImpl, &g_bRTL, "SetRTL"},
    };
    for (const auto& c : cases) {
        ResetSlots();
        CNsisHostStandIn host;
        host.Call(Init);
        // This entry lies under the argument. A depth of 1 after the call shows that the export
        // took its own argument and nothing more.
        host.Push(L"below");
        host.Push(L"7");
        host.Call(c.fn);
        EXPECT_EQ(*c.slot, 7) << c.name;
        EXPECT_EQ(host.Depth(), 1u) << c.name;
        // Hexadecimal text is read too: 0x20 is 32. "below" is still underneath and must not be
        // what gets stored.
        host.Push(L"0x20");
        host.Call(c.fn);  // a later call replaces the value
        EXPECT_EQ(*c.slot, 32) << c.name;
        // Clearing drops "below" as well. The slot still holds 32 at this point, so reading 0
        // afterwards proves that the empty stack was written as 0 and not just skipped.
        host.Clear();
        host.Call(c.fn);  // empty stack stores 0
        EXPECT_EQ(*c.slot, 0) << c.name;
    }
}

TEST(Callbacks, RunScriptFunctionPassesSlotMinusOne)
{
    ResetSlots();
    CNsisHostStandIn host;
    host.Call(Init);
    int ran = 0;
    // AddFunction gives the position plus one, the same form a slot holds. That leaves 0 free to
    // mean "not registered".
    int first = host.AddFunction([&] { ran = 1; });
    int second = host.AddFunction([&] { ran = 2; });
    HWND hwnd = reinterpret_cast<HWND>(0x1234);
    RunScriptFunction(second, hwnd);
    EXPECT_EQ(ran, 2);
    RunScriptFunction(first, hwnd);
    EXPECT_EQ(ran, 1);
    ran = 0;
    RunScriptFunction(0, hwnd);  // never registered: position -1 runs nothing
    EXPECT_EQ(ran, 0);
    auto runs = host.Runs();
    // The host records the request for position -1 as well, so there are three runs although only
    // two functions ran.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].nPosition, second - 1);
    EXPECT_EQ(runs[1].nPosition, first - 1);
    EXPECT_EQ(runs[2].nPosition, -1);
    EXPECT_EQ(runs[0].hwnd, hwnd);
}

TEST(Callbacks, RunScriptFunctionBeforeInitRunsNothing)
{
    CNsisHostStandIn host;
    bool ran = false;
    int fn = host.AddFunction([&] { ran = true; });
    // An earlier test's Init may have left this global pointing at a host that is gone, so it is
    // cleared by hand.
    g_pExtra = nullptr;  // Init never called
    RunScriptFunction(fn, reinterpret_cast<HWND>(0x1234));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(host.Runs().empty());
}

// How the install function ends decides what follows: the post-install
// function only after InstallFinish, and the result the script reads.
struct WorkerEnd {
    const char* name;
    bool bFinish;  // the function calls InstallFinish
    bool bAbort;   // then ends as Abort ends it
    // Marks in the order they are expected: 1 from the install function, 2 from the post-install
    // function.
    std::vector<int> order;
    // What WorkResult must answer once the thread has ended.
    int iResult;
};

class InstallThreadEnds : public ::testing::TestWithParam<WorkerEnd> {};

TEST_P(InstallThreadEnds, PostInstallOnlyAfterAFinishedInstall)
{
    const WorkerEnd& c = GetParam();
    ResetSlots();
    CNsisHostStandIn host;
    host.Call(Init);
    std::vector<int> order;
    std::vector<DWORD> threads;
    host.AddFunction([&] { order.push_back(99); });  // unused, shifts positions
    // The install function plays the script's part. It finishes first and aborts second, so
    // "AbortedAfterFinish" reaches the abort with the work already marked finished, and the
    // expected result is still WORK_FAILED.
    int setup = host.AddFunction([&] {
        order.push_back(1);
        threads.push_back(GetCurrentThreadId());
        EXPECT_EQ(WorkResult(WindowKind::Installer), WORK_FAILED) << "not finished yet";
        if (c.bFinish) MarkWorkFinished(WindowKind::Installer);
        if (c.bAbort) CNsisHostStandIn::AbortCurrentFunction();
    });
    int post = host.AddFunction([&] { order.push_back(2); threads.push_back(GetCurrentThreadId()); });
    host.Push(std::to_wstring(setup));
    host.Call(OnSetup);
    host.Push(std::to_wstring(post));
    host.Call(OnSetupPost);

    // Static because m_pfnUnfinished is given a lambda without captures, which can't reach a local
    // of the test. It keeps its value from one parameter to the next, hence the reset below.
    static std::atomic<int> s_nUnfinished;
    s_nUnfinished = 0;
    HWND hwnd = reinterpret_cast<HWND>(0x4321);
    CInstallSession session;
    session.m_hWnd = hwnd;
    session.m_pfnUnfinished = [](HWND) { ++s_nUnfinished; };
    BeginWork(WindowKind::Installer);
    // The session is a local that the thread uses through a pointer, so the test waits for the
    // thread's end before it reads the results.
    HANDLE h = CreateThread(nullptr, 0, InstallThreadProc, &session, 0, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    // Starts at 1 so that a failed GetExitCodeThread can't pass for the expected 0.
    DWORD code = 1;
    GetExitCodeThread(h, &code);
    CloseHandle(h);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(order, c.order);
    // Both script functions must share one thread, and that thread must not be the test's own.
    for (DWORD t : threads) EXPECT_EQ(t, threads[0]);
    EXPECT_NE(threads[0], GetCurrentThreadId());
    for (const auto& r : host.Runs()) EXPECT_EQ(r.hwnd, hwnd);
    EXPECT_EQ(WorkResult(WindowKind::Installer), c.iResult);
    // The count is 0 or exactly 1: a finished install never calls m_pfnUnfinished, and each of the
    // other endings calls it once.
    EXPECT_EQ(s_nUnfinished.load(), c.iResult == WORK_FINISHED ? 0 : 1) << "the window is told once";
}

INSTANTIATE_TEST_SUITE_P(Ends, InstallThreadEnds,
                         ::testing::Values(WorkerEnd{"Finished", true, false, {1, 2}, WORK_FINISHED},
                                           WorkerEnd{"ReturnedWithoutFinish", false, false, {1}, WORK_FAILED},
                                           WorkerEnd{"AbortedBeforeFinish", false, true, {1}, WORK_FAILED},
                                           WorkerEnd{"AbortedAfterFinish", true, true, {1}, WORK_FAILED}),
                         [](const ::testing::TestParamInfo<WorkerEnd>& i) { return i.param.name; });

// Script code on the worker runs in a single-threaded OLE apartment, as in
// NSIS's own install thread: asking for another kind of apartment is refused,
// and the shell link object, which CreateShortcut makes, can be created.
TEST(Callbacks, WorkerRunsScriptCodeInAnOleApartment)
{
    ResetSlots();
    CNsisHostStandIn host;
    host.Call(Init);
    // The start values are the opposite of what is expected, so a script function that never ran
    // fails both checks.
    HRESULT hrMta = S_OK, hrLink = E_FAIL;
    // The slot is set directly; the way through the OnUninstall export has its own test.
    g_nOnUninstallFunc = host.AddFunction([&] {
        hrMta = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // A CoInitializeEx that succeeds must be paired with CoUninitialize on the same thread, or
        // the apartment would stay open. In the expected case it is refused and there is nothing
        // to undo.
        if (SUCCEEDED(hrMta)) CoUninitialize();
        IUnknown* p = nullptr;
        hrLink = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&p));
        if (p) p->Release();
    });
    CUninstallSession session;
    HANDLE h = CreateThread(nullptr, 0, UninstallThreadProc, &session, 0, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    CloseHandle(h);
    EXPECT_EQ(hrMta, RPC_E_CHANGED_MODE);
    EXPECT_EQ(hrLink, S_OK);
}

// Without /S on the command line the host's silent flag is cleared; a host
// whose flags come in an older order is left alone.
TEST(Callbacks, SilentFlagClearedForAnInteractiveRun)
{
    CNsisHostStandIn host;
    host.Call(Init);
    ASSERT_EQ(host.Flags().silent, 1);
    ClearHostSilentFlagUnlessAsked();
    EXPECT_EQ(host.Flags().silent, 0);
    // The flag is set again so that the second call has something it could wrongly clear. Version
    // 0 plays the older host here.
    host.Flags().silent = 1;
    host.Flags().plugin_api_version = 0;
    ClearHostSilentFlagUnlessAsked();
    EXPECT_EQ(host.Flags().silent, 1);
}

// The exit code goes to the host only while the script has set none.
TEST(Callbacks, ExitCodeOnlyWhenTheScriptSetNone)
{
    CNsisHostStandIn host;
    host.Call(Init);
    // -1 is the host's value for "no exit code set", the one state in which the plug-in may write
    // its own.
    ASSERT_EQ(host.Flags().errlvl, -1);
    SetHostExitCodeUnlessSet(2);
    EXPECT_EQ(host.Flags().errlvl, 2);
    host.Flags().errlvl = 5;  // SetErrorLevel 5 before
    SetHostExitCodeUnlessSet(2);
    EXPECT_EQ(host.Flags().errlvl, 5);
}

// $INSTDIR is read from the host's variables at the call, cut to its string.
TEST(Callbacks, HostInstallDirIsTheVariableAtIndex21)
{
    CNsisHostStandIn host(16);
    // NSIS keeps its variables in one block of fixed-width fields. With 25 fields of 16
    // characters, index 21 starts at character 21 * 16 = 336.
    std::vector<wchar_t> vars(16 * 25, L'\0');
    const wchar_t dir[] = L"C:\\Velk";
    // Copies the 7 characters without their terminator; the zeros the vector was filled with end
    // the string.
    std::copy(dir, dir + 7, vars.begin() + 21 * 16);
    EXPECT_EQ(HostInstallDir(vars.data(), 16), L"C:\\Velk");
    std::fill(vars.begin() + 21 * 16, vars.begin() + 22 * 16, L'x');  // no NUL in its 16 characters
    EXPECT_EQ(HostInstallDir(vars.data(), 16), std::wstring(16, L'x'));
    // No variable block gives an empty folder, not a crash.
    EXPECT_EQ(HostInstallDir(nullptr, 16), L"");
}

// The two functions add different amounts, so the sum tells what ran: 1 is the uninstall function
// once, 100 or 101 would mean that the setup function ran too, and 2 that uninstall ran twice.
TEST(Callbacks, UninstallThreadRunsOnlyTheUninstallFunction)
{
    ResetSlots();
    CNsisHostStandIn host;
    host.Call(Init);
    int ran = 0;
    int setup = host.AddFunction([&] { ran += 100; });
    int uninst = host.AddFunction([&] { ran += 1; });
    g_nOnSetupFunc = setup;
    g_nOnUninstallFunc = uninst;
    CUninstallSession session;
    session.m_hWnd = reinterpret_cast<HWND>(0x5150);
    HANDLE h = CreateThread(nullptr, 0, UninstallThreadProc, &session, 0, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    CloseHandle(h);
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(host.Runs().size(), 1u);
    EXPECT_EQ(host.Runs()[0].hwnd, session.m_hWnd);
}

TEST(Callbacks, GetCallbackWndPushesTheOpenWindowsHandle)
{
    CNsisHostStandIn host;
    host.Call(Init);
    // The window publishes its handle; the export never reads the object.
    {
        CWindowSlot slot(WindowKind::Installer);
        ASSERT_TRUE(slot.Held());
        // An invented handle: the export passes on the number, so no real window is needed. It is
        // pushed in decimal, and 0x2A2 is 674.
        slot.Publish(reinterpret_cast<HWND>(0x2A2));
        host.Call(GetCallbackWnd);
        EXPECT_EQ(host.PopOr(), L"674");
    }
    // The slot let go: its handle went with it.
    host.Call(GetCallbackWnd);
    EXPECT_EQ(host.PopOr(), L"0");
}
