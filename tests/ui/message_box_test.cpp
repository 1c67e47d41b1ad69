// The skinned message box, driven as a person would: clicks and keys posted
// from a second thread while the caller's window (a plain test window
// standing in for the installer window) runs its loop on this thread.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include "plugin/ui/comm_message_box.h"
#include "support/window_driver.h"
#include "toolkit/toolkit.h"

namespace {

using namespace qxtest;

const wchar_t BOX_CLASS[] = L"VelkImeMessageBox";
const wchar_t CONFIRM_TEXT[] = L"您已安装了Velk极速五笔输入法，确认安装吗？";
const wchar_t NOTICE_TEXT[] = L"您输入的路径不合法。";
const RECT CONFIRM_LOGO = {29, 60, 64, 95}, CONFIRM_INFO = {64, 70, 334, 84};
const RECT NOTICE_LOGO = {99, 60, 134, 95}, NOTICE_INFO = {134, 70, 274, 84};
const UINT WM_TEST_SHOW_BOX = WM_APP + 1;
const UINT_PTR TIMER_AFTER_BOX = 1;

std::wstring Arch()
{
    const char* a = std::getenv("QX_ARCH");
    return a ? std::wstring(a, a + strlen(a)) : L"native";
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// What the caller saw of one run of the box.
struct Outcome {
    bool bBoxFound = false;
    bool bOwnerDisabledDuring = false;
    bool bOwnedByCaller = false;
    RECT rcBox{}, rcOwner{};
    UINT nResult = 99;
    bool bOwnerEnabledAfter = false;
    bool bFocusOnOwnerAfter = false;
    bool bBoxGoneAfter = false;
    bool bLoopWentOn = false;  // the caller's loop still ran after the box returned
};

// The caller: a plain window whose loop is the toolkit's. A posted message
// makes it show the box from inside that loop, as the installer window does
// from a click.
class CCaller {
public:
    CCaller()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &CCaller::WndProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QxTestCaller";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        RegisterClassW(&wc);
        m_hWnd = CreateWindowExW(0, L"QxTestCaller", L"caller", WS_POPUP | WS_VISIBLE, 300, 200, 520, 391,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CCaller() { DestroyWindow(m_hWnd); }
    HWND Hwnd() const { return m_hWnd; }

    // Shows the box and runs the loop until it ends; drive runs on a second
    // thread with the box's handle (null when it never showed up).
    Outcome Run(int iMode, const std::function<void(HWND)>& drive)
    {
        m_outcome = Outcome();
        m_iMode = iMode;
        std::thread driver([this, drive] {
            HWND hBox = FindToolkitWindow(BOX_CLASS, 5000);
            if (hBox) {
                m_outcome.bBoxFound = true;
                // The box shows on creation; its run disables the owner just after.
                m_outcome.bOwnerDisabledDuring = WaitFor([&] { return !IsWindowEnabled(m_hWnd); }, 2000);
                m_outcome.bOwnedByCaller = GetWindow(hBox, GW_OWNER) == m_hWnd;
                GetWindowRect(hBox, &m_outcome.rcBox);
                GetWindowRect(m_hWnd, &m_outcome.rcOwner);
                drive(hBox);
            }
            // Whatever the case did, never leave a box (and so this test) hanging.
            if (!WaitFor([&] { return !FindWindowW(BOX_CLASS, nullptr); }, 5000))
                PostMessageW(FindWindowW(BOX_CLASS, nullptr), WM_CLOSE, 77, 0);
        });
        PostMessageW(m_hWnd, WM_TEST_SHOW_BOX, 0, 0);
        toolkit::CPaintManager::MessageLoop();
        // A quit request ended the loop before the timer fired; left armed it
        // would fire inside the next case's box and end that box as a quit.
        KillTimer(m_hWnd, TIMER_AFTER_BOX);
        driver.join();
        return m_outcome;
    }

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<CCaller*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (self && uMsg == WM_TEST_SHOW_BOX) {
            bool bConfirm = self->m_iMode == MSGBOX_MODE_CONFIRM;
            Outcome& o = self->m_outcome;
            o.nResult = ShowCommMessageBox(hWnd, self->m_iMode, bConfirm ? CONFIRM_TEXT : NOTICE_TEXT,
                                           bConfirm ? CONFIRM_LOGO : NOTICE_LOGO,
                                           bConfirm ? CONFIRM_INFO : NOTICE_INFO);
            o.bOwnerEnabledAfter = IsWindowEnabled(hWnd) != FALSE;
            o.bFocusOnOwnerAfter = GetFocus() == hWnd;
            o.bBoxGoneAfter = FindWindowW(BOX_CLASS, nullptr) == nullptr;
            // A reposted quit request is taken before any timer: when the
            // timer fires, the loop went on.
            SetTimer(hWnd, TIMER_AFTER_BOX, 100, nullptr);
            return 0;
        }
        if (self && uMsg == WM_TIMER && wParam == TIMER_AFTER_BOX) {
            KillTimer(hWnd, TIMER_AFTER_BOX);
            self->m_outcome.bLoopWentOn = true;
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }

    HWND m_hWnd = nullptr;
    int m_iMode = MSGBOX_MODE_CONFIRM;
    Outcome m_outcome;
};

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { toolkit::SetResourceInstance(GetModuleHandleW(nullptr)); }
};

void FocusControl(HWND hBox, const wchar_t* name)
{
    OnWindowThread(hBox, [&] {
        if (toolkit::CPaintManager* pm = toolkit::CPaintManager::FromWindow(hBox))
            if (toolkit::CControl* p = pm->FindControl(name))
                p->SetFocus();
    });
}

// The box must still be there after a key that should do nothing; then Esc.
bool StillOpenThenEsc(HWND hBox)
{
    bool bClosed = WaitFor([&] { return !IsWindow(hBox); }, 400);
    PressKey(hBox, VK_ESCAPE);
    return !bClosed;
}

struct BoxCase {
    const char* pszName;
    int iMode;
    std::function<bool(HWND)> drive;  // answers false when a step found the box in a wrong state
    UINT nResult;
    bool bCallerLoopEnds;
};

TEST_F(MessageBoxTest, ResultsOfButtonsAndKeysInBothModes)
{
    auto click = [](const wchar_t* name) {
        return [name](HWND h) { return ClickControl(h, name); };
    };
    auto key = [](UINT vk, bool alt = false) {
        return [vk, alt](HWND h) { PressKey(h, vk, alt); return true; };
    };
    const BoxCase cases[] = {
        {"confirm btnOk", MSGBOX_MODE_CONFIRM, click(L"btnOk"), MSGBOX_RESULT_CONTINUE, false},
        {"confirm Enter", MSGBOX_MODE_CONFIRM, key(VK_RETURN), MSGBOX_RESULT_CONTINUE, false},
        // Enter presses the focused button, as in a dialog: 取消 cancels.
        {"confirm Enter with btnCancel focused", MSGBOX_MODE_CONFIRM,
         [](HWND h) { FocusControl(h, L"btnCancel"); PressKey(h, VK_RETURN); return true; },
         MSGBOX_RESULT_QUIT, true},
        {"confirm btnCancel", MSGBOX_MODE_CONFIRM, click(L"btnCancel"), MSGBOX_RESULT_QUIT, true},
        {"confirm btnClose", MSGBOX_MODE_CONFIRM, click(L"btnClose"), MSGBOX_RESULT_QUIT, true},
        {"confirm Esc", MSGBOX_MODE_CONFIRM, key(VK_ESCAPE), MSGBOX_RESULT_ESC, false},
        {"confirm Alt+F4", MSGBOX_MODE_CONFIRM, key(VK_F4, true), MSGBOX_RESULT_QUIT, false},
        {"confirm Space on focused btnOk", MSGBOX_MODE_CONFIRM,
         [](HWND h) { FocusControl(h, L"btnOk"); PressKey(h, VK_SPACE); return StillOpenThenEsc(h); },
         MSGBOX_RESULT_ESC, false},
        {"confirm Space on focused btnCancel", MSGBOX_MODE_CONFIRM,
         [](HWND h) { FocusControl(h, L"btnCancel"); PressKey(h, VK_SPACE); return StillOpenThenEsc(h); },
         MSGBOX_RESULT_ESC, false},
        {"notice btnOnlyOk", MSGBOX_MODE_NOTICE, click(L"btnOnlyOk"), MSGBOX_RESULT_CONTINUE, false},
        {"notice btnClose", MSGBOX_MODE_NOTICE, click(L"btnClose"), MSGBOX_RESULT_CONTINUE, false},
        {"notice Esc", MSGBOX_MODE_NOTICE, key(VK_ESCAPE), MSGBOX_RESULT_ESC, false},
        {"notice Enter", MSGBOX_MODE_NOTICE, key(VK_RETURN), MSGBOX_RESULT_CONTINUE, false},
        {"notice Enter with btnOnlyOk focused", MSGBOX_MODE_NOTICE,
         [](HWND h) { FocusControl(h, L"btnOnlyOk"); PressKey(h, VK_RETURN); return true; },
         MSGBOX_RESULT_CONTINUE, false},
        {"notice Space on focused btnOnlyOk", MSGBOX_MODE_NOTICE,
         [](HWND h) { FocusControl(h, L"btnOnlyOk"); PressKey(h, VK_SPACE); return StillOpenThenEsc(h); },
         MSGBOX_RESULT_ESC, false},
        {"notice Alt+F4", MSGBOX_MODE_NOTICE, key(VK_F4, true), MSGBOX_RESULT_QUIT, false},
    };
    CCaller caller;
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::atomic<bool> bStepsOk{false};
        Outcome o = caller.Run(c.iMode, [&](HWND h) { bStepsOk = c.drive(h); });
        ASSERT_TRUE(o.bBoxFound);
        EXPECT_TRUE(bStepsOk);
        EXPECT_EQ(o.nResult, c.nResult);
        EXPECT_EQ(o.bLoopWentOn, !c.bCallerLoopEnds);
        EXPECT_TRUE(o.bOwnerDisabledDuring);
        EXPECT_TRUE(o.bOwnerEnabledAfter);
        EXPECT_TRUE(o.bFocusOnOwnerAfter);
        EXPECT_TRUE(o.bBoxGoneAfter);
    }
}

// What the caller's thread saw when the box first became visible.
struct FirstShow {
    bool bSeen = false;
    bool bOwnerEnabled = true;
};
FirstShow g_firstShow;

LRESULT CALLBACK WatchBoxShow(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && m && !g_firstShow.bSeen) {
        wchar_t cls[64] = {};
        GetClassNameW(m->hwnd, cls, 64);
        const auto* wp = m->message == WM_WINDOWPOSCHANGING ? reinterpret_cast<const WINDOWPOS*>(m->lParam) : nullptr;
        const bool bShowing = (m->message == WM_SHOWWINDOW && m->wParam) || (wp && (wp->flags & SWP_SHOWWINDOW));
        if (bShowing && std::wstring(cls) == BOX_CLASS) {
            g_firstShow.bSeen = true;
            g_firstShow.bOwnerEnabled = IsWindowEnabled(GetWindow(m->hwnd, GW_OWNER)) != FALSE;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The owner is disabled before the box can be seen, so no click reaches it
// in between.
TEST_F(MessageBoxTest, OwnerIsDisabledBeforeTheBoxShows)
{
    CCaller caller;
    for (int iMode : {MSGBOX_MODE_CONFIRM, MSGBOX_MODE_NOTICE}) {
        g_firstShow = FirstShow();
        HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchBoxShow, nullptr, GetCurrentThreadId());
        ASSERT_TRUE(hook);
        Outcome o = caller.Run(iMode, [](HWND h) { PressKey(h, VK_ESCAPE); });
        UnhookWindowsHookEx(hook);
        ASSERT_TRUE(o.bBoxFound);
        EXPECT_TRUE(g_firstShow.bSeen);
        EXPECT_FALSE(g_firstShow.bOwnerEnabled) << "mode " << iMode;
        EXPECT_EQ(o.nResult, MSGBOX_RESULT_ESC);
    }
}

TEST_F(MessageBoxTest, OwnedByAndCentredOverTheCaller)
{
    CCaller caller;
    for (int iMode : {MSGBOX_MODE_CONFIRM, MSGBOX_MODE_NOTICE}) {
        Outcome o = caller.Run(iMode, [](HWND h) { PressKey(h, VK_ESCAPE); });
        ASSERT_TRUE(o.bBoxFound);
        EXPECT_TRUE(o.bOwnedByCaller);
        EXPECT_EQ(o.rcBox.right - o.rcBox.left, Scaled(353));
        EXPECT_EQ(o.rcBox.bottom - o.rcBox.top, Scaled(180));
        // Centres agree to the pixel the halving loses.
        long dx = (o.rcBox.left + o.rcBox.right) - (o.rcOwner.left + o.rcOwner.right);
        long dy = (o.rcBox.top + o.rcBox.bottom) - (o.rcOwner.top + o.rcOwner.bottom);
        EXPECT_LE(labs(dx), 1) << o.rcBox.left << " owner " << o.rcOwner.left;
        EXPECT_LE(labs(dy), 1) << o.rcBox.top << " owner " << o.rcOwner.top;
    }
}

// What each mode shows: the buttons, the text and the two placed rectangles;
// a screenshot of each for a person to look at.
TEST_F(MessageBoxTest, ModesShowTheirButtonsTextAndPlacement)
{
    struct ModeCase {
        int iMode;
        const wchar_t* pszShot;
        const wchar_t* pszText;
        RECT rcLogo, rcInfo;
        bool bOk, bCancel, bOnlyOk;
    };
    const ModeCase cases[] = {
        {MSGBOX_MODE_CONFIRM, L"msgbox_confirm", CONFIRM_TEXT, CONFIRM_LOGO, CONFIRM_INFO, true, true, false},
        {MSGBOX_MODE_NOTICE, L"msgbox_notice", NOTICE_TEXT, NOTICE_LOGO, NOTICE_INFO, false, false, true},
    };
    CCaller caller;
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.pszShot);
        ControlState ok, cancel, onlyOk, info, logo, close;
        wchar_t title[64] = {L'x', 0};
        LONG style = 0;
        bool bShot = false;
        Outcome o = caller.Run(c.iMode, [&](HWND h) {
            Pump(200);  // let the first frame reach the screen
            ok = ReadControl(h, L"btnOk");
            cancel = ReadControl(h, L"btnCancel");
            onlyOk = ReadControl(h, L"btnOnlyOk");
            info = ReadControl(h, L"lbTipInfo");
            logo = ReadControl(h, L"lbTipLogo");
            close = ReadControl(h, L"btnClose");
            GetWindowTextW(h, title, 64);
            style = GetWindowLongW(h, GWL_STYLE);
            bShot = SaveScreenshot(h, std::wstring(c.pszShot) + L"_" + Arch());
            PressKey(h, VK_ESCAPE);
        });
        ASSERT_TRUE(o.bBoxFound);
        EXPECT_EQ(ok.shown, c.bOk);
        EXPECT_EQ(cancel.shown, c.bCancel);
        EXPECT_EQ(onlyOk.shown, c.bOnlyOk);
        EXPECT_TRUE(close.shown);
        EXPECT_EQ(info.text, c.pszText);
        // The rectangles the window gives are 96-DPI ones: scaled like the skin's.
        EXPECT_TRUE(SameRect(info.pos, ScaledRect(c.rcInfo)));
        EXPECT_TRUE(SameRect(logo.pos, ScaledRect(c.rcLogo)));
        // Its caption, for readers and the task switcher (the box has no
        // system caption to show it).
        EXPECT_EQ(std::wstring(title), MSGBOX_CAPTION);
        // As in a dialog, the focus starts on the default button.
        EXPECT_TRUE(c.bOk ? ok.focused : onlyOk.focused);
        EXPECT_EQ(static_cast<DWORD>(style) & toolkit::UI_WNDSTYLE_DIALOG, toolkit::UI_WNDSTYLE_DIALOG);
        EXPECT_TRUE(bShot);
    }
}

}  // namespace
