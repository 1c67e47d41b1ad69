// Two threads calling ShowInstall (or ShowUnInstall) at the same moment open
// one window between them: the other call returns at once, and the handle the
// plug-in publishes is the open window's. The window has its skin and the
// module's icon, found without naming a resource module.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "plugin/frame/open_windows.h"
#include "support/nsis_host_standin.h"
#include "support/window_driver.h"
#include "toolkit/instance.h"

extern "C" {
void __cdecl Init(NSIS_PARAMS);
void __cdecl ShowInstall(NSIS_PARAMS);
void __cdecl ShowUnInstall(NSIS_PARAMS);
void __cdecl GetCallbackWnd(NSIS_PARAMS);
}

namespace {

using namespace qxtest;

constexpr int ROUNDS = 15;

struct SlotCase {
    const char* what;
    NsisExportFn show;
    const wchar_t* windowClass;
    WindowKind kind;
    SIZE size;  // the skin's
};

void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.what; }

struct ClassSearch {
    const wchar_t* cls;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectOfClass(HWND h, LPARAM lp)
{
    auto* s = reinterpret_cast<ClassSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t name[64] = L"";
    GetClassNameW(h, name, 64);
    if (pid == GetCurrentProcessId() && wcscmp(name, s->cls) == 0) s->found.push_back(h);
    return TRUE;
}

// This process's top-level windows of a class.
std::vector<HWND> WindowsOfClass(const wchar_t* cls)
{
    ClassSearch search{cls, {}};
    EnumWindows(CollectOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The two calls of one round; shared with the threads, which may outlive a
// failed round.
struct Round {
    std::atomic<int> nReady{0};
    std::atomic<int> nReturned{0};
    std::atomic<bool> bGo{false};
};

class OneWindowSlot : public ::testing::TestWithParam<SlotCase> {};

TEST_P(OneWindowSlot, TwoCallsAtOnceOpenOneWindow)
{
    const SlotCase& c = GetParam();
    CNsisHostStandIn host;  // an empty stack: the calls pop nothing
    host.Call(Init);
    // Nobody named a resource module: the toolkit takes the skins from the
    // module it is linked into, as in the plug-in.
    ASSERT_EQ(toolkit::GetResourceInstance(), GetModuleHandleW(nullptr));
    for (int round = 0; round < ROUNDS; ++round) {
        auto r = std::make_shared<Round>();
        std::vector<std::thread> callers;
        for (int i = 0; i < 2; ++i) {
            callers.emplace_back([r, &host, fn = c.show] {
                ++r->nReady;
                while (!r->bGo.load()) std::this_thread::yield();
                host.Call(fn);
                ++r->nReturned;
            });
        }
        while (r->nReady.load() < 2) std::this_thread::yield();
        r->bGo = true;

        // One call returns at once; the other holds its window open.
        EXPECT_TRUE(WaitFor([&] { return r->nReturned.load() >= 1; }, 8000)) << "round " << round;
        HWND h = FindToolkitWindow(c.windowClass, 8000);
        EXPECT_NE(h, nullptr) << "round " << round;
        EXPECT_EQ(WindowsOfClass(c.windowClass).size(), 1u) << "round " << round;
        EXPECT_EQ(r->nReturned.load(), 1) << "round " << round;
        EXPECT_EQ(OpenWindowHandle(c.kind), h) << "round " << round;
        RECT rc{};
        GetWindowRect(h, &rc);
        EXPECT_EQ(rc.right - rc.left, c.size.cx) << "round " << round;
        EXPECT_EQ(rc.bottom - rc.top, c.size.cy) << "round " << round;
        EXPECT_NE(SendMessageW(h, WM_GETICON, ICON_BIG, 0), 0) << "round " << round;
        EXPECT_NE(SendMessageW(h, WM_GETICON, ICON_SMALL, 0), 0) << "round " << round;
        if (c.kind == WindowKind::Installer) {
            host.Call(GetCallbackWnd);
            EXPECT_EQ(host.PopOr(), std::to_wstring(reinterpret_cast<INT_PTR>(h))) << "round " << round;
        }

        // Closed on its start page; whatever a faulty round left open goes too.
        bool bBothReturned = WaitFor([&] {
            for (HWND w : WindowsOfClass(c.windowClass)) PostMessageW(w, WM_CLOSE, 0, 0);
            return r->nReturned.load() == 2;
        }, 10000);
        EXPECT_TRUE(bBothReturned) << "round " << round;
        for (std::thread& t : callers) {
            if (bBothReturned) t.join();
            else t.detach();
        }
        EXPECT_EQ(OpenWindowHandle(c.kind), nullptr);
        if (::testing::Test::HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, OneWindowSlot, ::testing::Values(
    SlotCase{"installer", ShowInstall, L"VelkImeInst", WindowKind::Installer, {520, 391}},
    SlotCase{"uninstaller", ShowUnInstall, L"VelkImeUninst", WindowKind::Uninstaller, {498, 342}}));

}  // namespace
