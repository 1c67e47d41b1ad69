// The window driver's waits: a real key or click is through only once the
// window's thread has handled it, and a call on the window's thread never
// outlives the caller's frame.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "base/handle.h"
#include "support/window_driver.h"
#include "toolkit/toolkit.h"

using namespace qxtest;

namespace {

// A plain window on a thread of its own whose input handlers can be slow,
// as a loaded machine makes them.
class CSlowWindow : public toolkit::CWindowWnd {
public:
    std::atomic<DWORD> slowMs{0};  // spent in each key-down and button-down
    std::atomic<int> nKeyDown{0}, nKeyUp{0}, nButtonDown{0}, nButtonUp{0};
    std::atomic<UINT> lastKeyUp{0};

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        switch (uMsg) {
        case WM_KEYDOWN:
            if (wParam != VK_SHIFT) { Sleep(slowMs); ++nKeyDown; }
            return 0;
        case WM_KEYUP:
            if (wParam != VK_SHIFT) { lastKeyUp = static_cast<UINT>(wParam); ++nKeyUp; }
            return 0;
        case WM_LBUTTONDOWN:
            Sleep(slowMs);
            ++nButtonDown;
            return 0;
        case WM_LBUTTONUP:
            ++nButtonUp;
            return 0;
        }
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }

protected:
    LPCWSTR GetWindowClassName() const override { return L"QxDriverSlowWindow"; }
};

class WindowDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::CKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(ready);
        thread = std::thread([this, h = ready.Get()] {
            hWnd = win.Create(nullptr, L"driver", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, 100, 100, 240, 160);
            if (hWnd) {
                SetForegroundWindow(hWnd);
                SetFocus(hWnd);
            }
            SetEvent(h);
            MSG msg;
            while (hWnd && GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        });
        WaitForSingleObject(ready.Get(), 10000);
        ASSERT_NE(hWnd, nullptr);
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == hWnd && FocusedNative(hWnd) == hWnd; }));
    }
    void TearDown() override {
        if (hWnd) {
            DWORD tid = GetWindowThreadProcessId(hWnd, nullptr);
            OnWindowThread(hWnd, [&] { DestroyWindow(hWnd); });
            PostThreadMessageW(tid, WM_QUIT, 0, 0);
        }
        if (thread.joinable()) thread.join();
    }
    CSlowWindow win;
    std::atomic<HWND> hWnd{nullptr};
    std::thread thread;
};

}  // namespace

// Longer than the driver's old one-second look at the queue: it gave up and
// returned with the key-up still waiting behind the slow key-down.
TEST_F(WindowDriverTest, RealKeyReturnsOnceTheWindowHandledIt) {
    struct Case { UINT vk; bool bShift; DWORD slowMs; };
    const Case cases[] = {{'A', false, 0}, {VK_TAB, true, 0}, {'B', false, 1500}, {VK_TAB, true, 1500}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vk " << c.vk << " shift " << c.bShift << " slow " << c.slowMs);
        win.slowMs = c.slowMs;
        RealPressKey(hWnd, c.vk, c.bShift);
        ++n;
        EXPECT_EQ(win.nKeyDown.load(), n);
        EXPECT_EQ(win.nKeyUp.load(), n);
        EXPECT_EQ(win.lastKeyUp.load(), c.vk);
    }
}

TEST_F(WindowDriverTest, RealClickReturnsOnceTheWindowHandledIt) {
    for (DWORD slowMs : {0u, 1500u}) {
        SCOPED_TRACE(testing::Message() << "slow " << slowMs);
        win.slowMs = slowMs;
        const int before = win.nButtonUp;
        RealClickAt(hWnd, POINT{60, 40});
        EXPECT_EQ(win.nButtonDown.load(), before + 1);
        EXPECT_EQ(win.nButtonUp.load(), before + 1);
    }
}

// A call that started writes into the caller's frame to its end, so it is
// waited for however long past the timeout it runs.
TEST_F(WindowDriverTest, CallThatStartedIsWaitedForToItsEnd) {
    int written = 0;
    const bool bRan = OnWindowThread(hWnd, [&] {
        Sleep(600);
        written = 42;
    }, 100);
    EXPECT_TRUE(bRan);
    EXPECT_EQ(written, 42);
}

// One that had not started in time is dropped and never runs later.
TEST_F(WindowDriverTest, CallThatDidNotStartInTimeNeverRuns) {
    base::CKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(release);
    ASSERT_TRUE(toolkit::RunOnWindowThread(hWnd, [h = release.Get()] { WaitForSingleObject(h, 10000); }));
    std::atomic<int> nRuns{0};
    EXPECT_FALSE(OnWindowThread(hWnd, [&] { ++nRuns; }, 100));
    SetEvent(release.Get());
    EXPECT_TRUE(OnWindowThread(hWnd, [] {}));
    EXPECT_EQ(nRuns.load(), 0);
}
