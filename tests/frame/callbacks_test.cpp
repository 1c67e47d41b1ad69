#include <gtest/gtest.h>
#include <atomic>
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
struct SlotCase { NsisExportFn fn; int* slot; const char* name; };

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
        host.Push(L"below");
        host.Push(L"7");
        host.Call(c.fn);
        EXPECT_EQ(*c.slot, 7) << c.name;
        EXPECT_EQ(host.Depth(), 1u) << c.name;
        host.Push(L"0x20");
        host.Call(c.fn);  // a later call replaces the value
        EXPECT_EQ(*c.slot, 32) << c.name;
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
    g_pExtra = nullptr;  // Init never called
    RunScriptFunction(fn, reinterpret_cast<HWND>(0x1234));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(host.Runs().empty());
}

TEST(Callbacks, InstallThreadRunsSetupThenPostOnOneWorkerThread)
{
    ResetSlots();
    CNsisHostStandIn host;
    host.Call(Init);
    std::vector<int> order;
    std::vector<DWORD> threads;
    host.AddFunction([&] { order.push_back(99); });  // unused, shifts positions
    int setup = host.AddFunction([&] { order.push_back(1); threads.push_back(GetCurrentThreadId()); });
    int post = host.AddFunction([&] { order.push_back(2); threads.push_back(GetCurrentThreadId()); });
    host.Push(std::to_wstring(setup));
    host.Call(OnSetup);
    host.Push(std::to_wstring(post));
    host.Call(OnSetupPost);

    HWND hwnd = reinterpret_cast<HWND>(0x4321);
    CInstallSession session;
    session.m_hWnd = hwnd;
    HANDLE h = CreateThread(nullptr, 0, InstallThreadProc, &session, 0, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(h, &code);
    CloseHandle(h);
    EXPECT_EQ(code, 0u);
    ASSERT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(threads[0], threads[1]);
    EXPECT_NE(threads[0], GetCurrentThreadId());
    for (const auto& r : host.Runs()) EXPECT_EQ(r.hwnd, hwnd);
}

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
        slot.Publish(reinterpret_cast<HWND>(0x2A2));
        host.Call(GetCallbackWnd);
        EXPECT_EQ(host.PopOr(), L"674");
    }
    // The slot let go: its handle went with it.
    host.Call(GetCallbackWnd);
    EXPECT_EQ(host.PopOr(), L"0");
}
