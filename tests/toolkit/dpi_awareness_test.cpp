// Where a window's DPI comes from: the thread context for our own windows,
// per-monitor v2 before v1, the earlier context restored, the system DPI
// where the system has no per-window DPI.
#include <gtest/gtest.h>
#include <vector>
#include "toolkit/core/dpi_awareness.h"
#include "toolkit/scale/dpi_scale.h"

using namespace toolkit;

namespace {

// A stand-in for user32 that records what the scope asks of it.
struct FakeUser32 {
    std::vector<DpiContext> set;  // every context asked for, in order
    bool acceptV2 = true;
    bool acceptV1 = true;
    DpiContext current = reinterpret_cast<DpiContext>(static_cast<INT_PTR>(0x12));
    UINT windowDpi = 0;
};
FakeUser32 g_fake;

DpiContext WINAPI FakeSet(DpiContext c) {
    g_fake.set.push_back(c);
    bool ok = (c == DpiContextPerMonitorV2() && g_fake.acceptV2) || (c == DpiContextPerMonitor() && g_fake.acceptV1) ||
              (c != DpiContextPerMonitorV2() && c != DpiContextPerMonitor());
    if (!ok) return nullptr;
    DpiContext old = g_fake.current;
    g_fake.current = c;
    return old;
}
DpiContext WINAPI FakeGet() { return g_fake.current; }
UINT WINAPI FakeForWindow(HWND) { return g_fake.windowDpi; }

DpiApi FakeApi(int systemDpi = 120) {
    DpiApi api;
    api.SetThreadDpiAwarenessContext = FakeSet;
    api.GetThreadDpiAwarenessContext = FakeGet;
    api.GetDpiForWindow = FakeForWindow;
    api.systemDpi = systemDpi;
    return api;
}

class DpiAwareness : public ::testing::Test {
protected:
    void SetUp() override { g_fake = FakeUser32{}; }
};

TEST_F(DpiAwareness, PerMonitorV2ForTheScopeThenTheEarlierContext) {
    DpiApi api = FakeApi();
    DpiContext before = g_fake.current;
    {
        CDpiAwarenessScope scope(api);
        EXPECT_TRUE(scope.IsPerMonitor());
        EXPECT_EQ(g_fake.current, DpiContextPerMonitorV2());
    }
    EXPECT_EQ(g_fake.current, before);
    EXPECT_EQ(g_fake.set, (std::vector<DpiContext>{DpiContextPerMonitorV2(), before}));
}

TEST_F(DpiAwareness, PerMonitorV1WhereV2IsUnknown) {
    g_fake.acceptV2 = false;
    DpiApi api = FakeApi();
    DpiContext before = g_fake.current;
    {
        CDpiAwarenessScope scope(api);
        EXPECT_TRUE(scope.IsPerMonitor());
        EXPECT_EQ(g_fake.current, DpiContextPerMonitor());
    }
    EXPECT_EQ(g_fake.current, before);
}

TEST_F(DpiAwareness, NothingChangesWhereNoContextIsAccepted) {
    g_fake.acceptV2 = g_fake.acceptV1 = false;
    DpiApi api = FakeApi();
    DpiContext before = g_fake.current;
    {
        CDpiAwarenessScope scope(api);
        EXPECT_FALSE(scope.IsPerMonitor());
    }
    EXPECT_EQ(g_fake.current, before);
    EXPECT_EQ(g_fake.set.size(), 2u);  // v2 and v1 asked for, nothing to restore
}

TEST_F(DpiAwareness, WithoutThreadContextsTheScopeDoesNothing) {
    DpiApi api = FakeApi();
    api.SetThreadDpiAwarenessContext = nullptr;
    api.GetThreadDpiAwarenessContext = nullptr;
    CDpiAwarenessScope scope(api);
    EXPECT_FALSE(scope.IsPerMonitor());
    EXPECT_TRUE(g_fake.set.empty());
}

TEST_F(DpiAwareness, WindowDpiFromTheWindowElseTheSystem) {
    HWND any = GetDesktopWindow();
    DpiApi api = FakeApi(144);
    g_fake.windowDpi = 192;
    EXPECT_EQ(WindowDpi(any, api), 192);
    g_fake.windowDpi = 0;  // the call failed
    EXPECT_EQ(WindowDpi(any, api), 144);
    api.GetDpiForWindow = nullptr;  // Windows 7
    EXPECT_EQ(WindowDpi(any, api), 144);
    api.systemDpi = 20000;  // out of any range the toolkit draws at
    EXPECT_EQ(WindowDpi(any, api), MAX_DPI);
}

TEST(DpiAwarenessSystem, OurWindowsAreMadePerMonitorAndReadTheScreenDpi) {
    const DpiApi& api = SystemDpiApi();
    HDC screen = GetDC(nullptr);
    int screenDpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(api.systemDpi, screenDpi);
    if (!api.SetThreadDpiAwarenessContext) GTEST_SKIP() << "no thread DPI contexts on this system";
    DpiContext before = api.GetThreadDpiAwarenessContext();
    HWND h = nullptr;
    {
        CDpiAwarenessScope scope;
        EXPECT_TRUE(scope.IsPerMonitor());
        h = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    ASSERT_TRUE(h);
    auto awareness = reinterpret_cast<int(WINAPI*)(DpiContext)>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetAwarenessFromDpiAwarenessContext")));
    auto windowContext = reinterpret_cast<DpiContext(WINAPI*)(HWND)>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetWindowDpiAwarenessContext")));
    ASSERT_TRUE(awareness && windowContext);
    EXPECT_EQ(awareness(windowContext(h)), 2);  // DPI_AWARENESS_PER_MONITOR_AWARE
    EXPECT_EQ(awareness(api.GetThreadDpiAwarenessContext()), awareness(before));
    EXPECT_EQ(WindowDpi(h), screenDpi);
    DestroyWindow(h);
}

}  // namespace
