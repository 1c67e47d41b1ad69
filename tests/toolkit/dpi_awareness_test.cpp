// Where a window's DPI comes from: the thread context for our own windows,
// per-monitor v2 before v1, the earlier context restored, the system DPI
// where the system has no per-window DPI.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "toolkit/core/dpi_awareness.h"
#include "toolkit/scale/dpi_scale.h"

using namespace toolkit;

namespace {

// A stand-in for user32 that records what the scope asks of it.
struct FakeUser32 {
    // Refused requests are listed too, because FakeSet appends before it decides.
    std::vector<DpiContext> set;  // every context asked for, in order
    bool acceptV2 = true;
    bool acceptV1 = true;
    // Must not be null: FakeSet hands it back as the earlier context, where null means refusal. It
    // is neither per-monitor context, so FakeSet takes it back even with both flags off.
    DpiContext current = reinterpret_cast<DpiContext>(static_cast<INT_PTR>(0x12));
    UINT windowDpi = 0;
};
// Global, since the fakes are plain function pointers with no argument to carry state. The
// fixture's SetUp puts it back to its defaults before each test.
FakeUser32 g_fake;

// Follows the contract of SetThreadDpiAwarenessContext: the earlier context on success, null on
// refusal with the current one left as it was.
DpiContext WINAPI FakeSet(DpiContext c) {
    g_fake.set.push_back(c);
    // The flags decide only for the two per-monitor contexts. Any other value is accepted, which
    // is what lets a scope put the starting context back.
    bool ok = (c == DpiContextPerMonitorV2() && g_fake.acceptV2) || (c == DpiContextPerMonitor() && g_fake.acceptV1) ||
              (c != DpiContextPerMonitorV2() && c != DpiContextPerMonitor());
    if (!ok) return nullptr;
    DpiContext old = g_fake.current;
    g_fake.current = c;
    return old;
}
DpiContext WINAPI FakeGet() { return g_fake.current; }
UINT WINAPI FakeForWindow(HWND) { return g_fake.windowDpi; }

// Asks user32 directly, as a yardstick for SystemMetricAt that does not go through DpiApi; -1
// marks a system without the function.
int GetSystemMetricsForDpiFromUser32(int index, UINT dpi) {
    auto fn = reinterpret_cast<int(WINAPI*)(int, UINT)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
    return fn ? fn(index, dpi) : -1;
}

DpiApi FakeApi(int systemDpi = 120) {
    DpiApi api;
    api.SetThreadDpiAwarenessContext = FakeSet;
    api.GetThreadDpiAwarenessContext = FakeGet;
    api.GetDpiForWindow = FakeForWindow;
    api.systemDpi = systemDpi;
    return api;
}

// Only g_fake is reset here. Tests that read g_process must reset it themselves.
class DpiAwareness : public ::testing::Test {
protected:
    void SetUp() override { g_fake = FakeUser32{}; }
};

TEST_F(DpiAwareness, PerMonitorV2ForTheScopeThenTheEarlierContext) {
    DpiApi api = FakeApi();
    DpiContext before = g_fake.current;
    {
        // The inner block ends the scope's life before the last checks, so they see what its
        // destructor did.
        CDpiAwarenessScope scope(api);
        EXPECT_TRUE(scope.IsPerMonitor());
        EXPECT_EQ(g_fake.current, DpiContextPerMonitorV2());
    }
    EXPECT_EQ(g_fake.current, before);
    // Exactly two requests: v2 was accepted, so v1 is never asked for, and the second is the
    // restore.
    EXPECT_EQ(g_fake.set, (std::vector<DpiContext>{DpiContextPerMonitorV2(), before}));
}

TEST_F(DpiAwareness, PerMonitorV1WhereV2IsUnknown) {
    // FakeSet now answers null to v2, so the scope has to go on to v1 and still restore the
    // starting context afterwards.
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
    // Both pointers are null, as on systems without the calls, so the scope must test them before
    // use; calling one would crash the test.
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
    // GetDpiForWindow is still null, so this is the system DPI's path: 20000 is brought down to
    // MAX_DPI.
    api.systemDpi = 20000;  // out of any range the toolkit draws at
    EXPECT_EQ(WindowDpi(any, api), MAX_DPI);
}

// The process-wide fallback where a window cannot be made aware by itself:
// a stand-in for user32 and shcore that records the calls.
struct FakeProcess {
    std::vector<std::string> calls;
    int shcoreAwareness = PROCESS_DPI_UNAWARE_VALUE;
    HRESULT shcoreGet = S_OK, shcoreSet = S_OK;
    BOOL user32Aware = FALSE, user32Set = TRUE;
    std::vector<std::pair<int, UINT>> metricsAsked;  // index, DPI (0: the system DPI's call)
    std::vector<UINT> spiDpis;
};
FakeProcess g_process;

HRESULT WINAPI FakeGetProcessAwareness(HANDLE, int* a) {
    g_process.calls.push_back("GetProcessDpiAwareness");
    *a = g_process.shcoreAwareness;
    return g_process.shcoreGet;
}
HRESULT WINAPI FakeSetProcessAwareness(int a) {
    g_process.calls.push_back("SetProcessDpiAwareness(" + std::to_string(a) + ")");
    return g_process.shcoreSet;
}
BOOL WINAPI FakeIsAware() {
    g_process.calls.push_back("IsProcessDPIAware");
    return g_process.user32Aware;
}
BOOL WINAPI FakeSetAware() {
    g_process.calls.push_back("SetProcessDPIAware");
    return g_process.user32Set;
}
// Gives 64 for SM_CXICON at 192 DPI, unlike the fixed 32 of FakeMetric, so a result tells which of
// the two calls made it.
int WINAPI FakeMetricForDpi(int index, UINT dpi) {
    g_process.metricsAsked.emplace_back(index, dpi);
    return index == SM_CXICON ? static_cast<int>(dpi) / 3 : 0;  // 0: the call failed
}
int WINAPI FakeMetric(int index) {
    g_process.metricsAsked.emplace_back(index, 0);
    return 32;
}
BOOL WINAPI FakeSpiForDpi(UINT action, UINT size, PVOID p, UINT, UINT dpi) {
    g_process.spiDpis.push_back(dpi);
    auto* ncm = static_cast<NONCLIENTMETRICSW*>(p);
    // cbSize has to be filled in by the caller beforehand, as the real call demands; otherwise the
    // fake refuses. The request is in spiDpis by then either way.
    if (action != SPI_GETNONCLIENTMETRICS || size != sizeof(NONCLIENTMETRICSW) || ncm->cbSize != size) return FALSE;
    // The cast comes before the minus because negating an unsigned UINT would wrap. At 144 DPI the
    // height is -144 / 8 = -18.
    ncm->lfMessageFont.lfHeight = -static_cast<LONG>(dpi) / 8;
    lstrcpyW(ncm->lfMessageFont.lfFaceName, L"ForDpi");
    return TRUE;
}
BOOL WINAPI FakeSpi(UINT action, UINT size, PVOID p, UINT) {
    g_process.spiDpis.push_back(0);
    auto* ncm = static_cast<NONCLIENTMETRICSW*>(p);
    if (action != SPI_GETNONCLIENTMETRICS || size != sizeof(NONCLIENTMETRICSW) || ncm->cbSize != size) return FALSE;
    ncm->lfMessageFont.lfHeight = -12;
    lstrcpyW(ncm->lfMessageFont.lfFaceName, L"SystemDpi");
    return TRUE;
}

// Win7 also serves for Windows 8 in the table below, which likewise has no shcore awareness
// functions.
enum class System { Win10_1607, Win81, Win7 };

// What each system has of the functions.
DpiApi ApiOf(System system) {
    DpiApi api = FakeApi();
    api.IsProcessDPIAware = FakeIsAware;
    api.SetProcessDPIAware = FakeSetAware;
    api.GetSystemMetrics = FakeMetric;
    api.SystemParametersInfoW = FakeSpi;
    if (system != System::Win7) {
        api.GetProcessDpiAwareness = FakeGetProcessAwareness;
        api.SetProcessDpiAwareness = FakeSetProcessAwareness;
    }
    // FakeApi has already set the thread and window calls, so 1607 only adds the per-DPI pair,
    // while the older systems must have theirs cleared.
    if (system == System::Win10_1607) {
        api.GetSystemMetricsForDpi = FakeMetricForDpi;
        api.SystemParametersInfoForDpi = FakeSpiForDpi;
    } else {
        api.SetThreadDpiAwarenessContext = nullptr;
        api.GetThreadDpiAwarenessContext = nullptr;
        api.GetDpiForWindow = nullptr;
    }
    return api;
}

TEST_F(DpiAwareness, AnUnawareProcessIsMadeSystemAwareWhereWindowsCannotBeMadeAware) {
    using Calls = std::vector<std::string>;
    // want is the returned outcome and calls the exact trail that leads to it. Where shcore is
    // present it is asked first; user32 follows only where shcore's set call refuses, or where
    // shcore is absent. Awareness 1 or 2 ends the search with no set call at all.
    struct Case {
        const char* what;
        System system;
        int shcoreAwareness;
        HRESULT shcoreSet;
        BOOL user32Aware, user32Set;
        ProcessDpiFallback want;
        Calls calls;
    };
    const Case cases[] = {
        {"10 1607 and later: each window, nothing process-wide", System::Win10_1607, 0, S_OK, FALSE, TRUE,
         ProcessDpiFallback::ThreadContexts, {}},
        {"8.1 and 10 before 1607, unaware host", System::Win81, 0, S_OK, FALSE, TRUE, ProcessDpiFallback::MadeAware,
         {"GetProcessDpiAwareness", "SetProcessDpiAwareness(1)"}},
        {"8.1, host system aware", System::Win81, 1, S_OK, TRUE, TRUE, ProcessDpiFallback::AlreadyAware,
         {"GetProcessDpiAwareness"}},
        {"8.1, host per-monitor aware", System::Win81, 2, S_OK, TRUE, TRUE, ProcessDpiFallback::AlreadyAware,
         {"GetProcessDpiAwareness"}},
        {"8.1, shcore refuses", System::Win81, 0, E_ACCESSDENIED, FALSE, TRUE, ProcessDpiFallback::MadeAware,
         {"GetProcessDpiAwareness", "SetProcessDpiAwareness(1)", "IsProcessDPIAware", "SetProcessDPIAware"}},
        {"7 and 8, unaware host", System::Win7, 0, S_OK, FALSE, TRUE, ProcessDpiFallback::MadeAware,
         {"IsProcessDPIAware", "SetProcessDPIAware"}},
        {"7 and 8, aware host", System::Win7, 0, S_OK, TRUE, TRUE, ProcessDpiFallback::AlreadyAware,
         {"IsProcessDPIAware"}},
        {"7 and 8, the call fails", System::Win7, 0, S_OK, FALSE, FALSE, ProcessDpiFallback::Failed,
         {"IsProcessDPIAware", "SetProcessDPIAware"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_process = FakeProcess{};
        g_process.shcoreAwareness = c.shcoreAwareness;
        g_process.shcoreSet = c.shcoreSet;
        g_process.user32Aware = c.user32Aware;
        g_process.user32Set = c.user32Set;
        EXPECT_EQ(MakeProcessDpiAware(ApiOf(c.system)), c.want);
        EXPECT_EQ(g_process.calls, c.calls);
    }
}

// Metrics at the window's DPI where the system has the calls for it; the
// system DPI's (the only DPI there) elsewhere, and where the call fails.
TEST_F(DpiAwareness, MetricsAtTheWindowsDpiWhereTheSystemCan) {
    // The fixture does not reset g_process, and the lists checked below must hold this test's
    // calls alone.
    g_process = FakeProcess{};
    const DpiApi v1607 = ApiOf(System::Win10_1607), win81 = ApiOf(System::Win81);
    EXPECT_EQ(SystemMetricAt(SM_CXICON, 192, v1607), 64);
    EXPECT_EQ(SystemMetricAt(SM_CXICON, 20000, v1607), MAX_DPI / 3);  // the toolkit's range
    EXPECT_EQ(SystemMetricAt(SM_CYSMICON, 192, v1607), 32);           // the per-DPI call failed
    EXPECT_EQ(SystemMetricAt(SM_CXICON, 192, win81), 32);
    using Asked = std::vector<std::pair<int, UINT>>;
    // The order shows the path: two answers at the asked DPI, with 20000 already limited to
    // MAX_DPI, then the failed SM_CYSMICON call at 192 followed by its retry without a DPI, and
    // last the 8.1 call, which goes straight to the plain function.
    EXPECT_EQ(g_process.metricsAsked, (Asked{{SM_CXICON, 192}, {SM_CXICON, UINT(MAX_DPI)}, {SM_CYSMICON, 192},
                                             {SM_CYSMICON, 0}, {SM_CXICON, 0}}));

    // Nothing is filled in here, and both fakes refuse a wrong cbSize, so success also shows that
    // NonClientMetricsAt sets that field.
    NONCLIENTMETRICSW ncm;
    ASSERT_TRUE(NonClientMetricsAt(144, ncm, v1607));
    EXPECT_STREQ(ncm.lfMessageFont.lfFaceName, L"ForDpi");
    EXPECT_EQ(ncm.lfMessageFont.lfHeight, -18);
    ASSERT_TRUE(NonClientMetricsAt(144, ncm, win81));
    EXPECT_STREQ(ncm.lfMessageFont.lfFaceName, L"SystemDpi");
    EXPECT_EQ(g_process.spiDpis, (std::vector<UINT>{144, 0}));
}

// This system has thread contexts: nothing process-wide is changed, and the
// per-DPI calls are there.
TEST(DpiAwarenessSystem, TheFallbackIsNotTakenWhereThreadContextsExist) {
    const DpiApi& api = SystemDpiApi();
    // Older systems would take the process-wide path and change this test process for good, so the
    // test stops before MakeProcessDpiAware.
    if (!api.SetThreadDpiAwarenessContext) GTEST_SKIP() << "no thread DPI contexts on this system";
    EXPECT_EQ(MakeProcessDpiAware(api), ProcessDpiFallback::ThreadContexts);
    EXPECT_EQ(api.GetProcessDpiAwareness, nullptr) << "shcore is looked up only where it is needed";
    ASSERT_NE(api.GetSystemMetricsForDpi, nullptr);
    EXPECT_EQ(SystemMetricAt(SM_CXICON, 192), GetSystemMetricsForDpiFromUser32(SM_CXICON, 192));
}

TEST(DpiAwarenessSystem, OurWindowsAreMadePerMonitorAndReadTheScreenDpi) {
    const DpiApi& api = SystemDpiApi();
    HDC screen = GetDC(nullptr);
    int screenDpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(api.systemDpi, screenDpi);
    if (!api.SetThreadDpiAwarenessContext) GTEST_SKIP() << "no thread DPI contexts on this system";
    DpiContext before = api.GetThreadDpiAwarenessContext();
    // Declared outside the block because the window has to outlive the scope. A window keeps the
    // DPI context its thread had at creation, so it stays per-monitor after the thread goes back.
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
    // Levels are compared, not handles, since two DPI context handles can differ in value and
    // still mean the same context.
    EXPECT_EQ(awareness(api.GetThreadDpiAwarenessContext()), awareness(before));
    EXPECT_EQ(WindowDpi(h), screenDpi);
    DestroyWindow(h);
}

}  // namespace
