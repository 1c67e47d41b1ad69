// The uninstaller window as a screen reader and a keyboard user meet it:
// ShowUnInstall runs its loop on this thread as on the script's, the reader
// on a driver thread acts through default actions and records the events.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <ostream>
#include <functional>
#include <string>
#include <thread>
#include "plugin/frame/nsis_host.h"
#include "reader_support.h"
#include "support/installer_driver.h"
#include "support/nsis_host_standin.h"
#include "toolkit/toolkit.h"

extern "C" {
void __cdecl Init(NSIS_PARAMS);
void __cdecl OnUninstall(NSIS_PARAMS);
void __cdecl ShowUnInstall(NSIS_PARAMS);
void __cdecl SetUninstProgress(NSIS_PARAMS);
void __cdecl UninstallFinish(NSIS_PARAMS);
void __cdecl GetCheckValue(NSIS_PARAMS);
}

namespace {

using namespace qxtest;

const wchar_t UNINST_CLASS[] = L"VelkImeUninst";

class UninstallerAccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        toolkit::SetResourceInstance(GetModuleHandleW(nullptr));
        m_host.Call(Init);
    }

    void RegisterScript(std::function<void()> script)
    {
        m_script = std::move(script);
        int fn = m_host.AddFunction([this] {
            if (m_script) m_script();
            m_scriptDone.Set();
        });
        m_host.Push(std::to_wstring(fn));
        m_host.Call(OnUninstall);
    }

    // ShowUnInstall on this thread, drive on another with the window; this
    // thread keeps answering until the driver (and its proxies) are gone.
    void Run(const std::function<void(HWND)>& drive)
    {
        std::atomic<bool> bDriven{false};
        std::thread driver([&] {
            HWND h = FindToolkitWindow(UNINST_CLASS, 5000);
            m_bFound = h != nullptr;
            if (h) drive(h);
            if (!WaitGone(UNINST_CLASS)) {
                ADD_FAILURE() << "window still open after the case";
                HWND left = FindWindowW(UNINST_CLASS, nullptr);
                PostMessageW(left, WM_COMMAND, 0, 0);
                if (m_bRunning) m_goFinish.Set();
                if (!WaitGone(UNINST_CLASS, 2000)) DestroyWindow(left);
            }
            bDriven = true;
        });
        m_host.Call(ShowUnInstall);
        EXPECT_TRUE(WaitFor([&] { return bDriven.load(); }, 30000)) << "the driver thread has not ended";
        driver.join();
        ASSERT_TRUE(m_bFound);
    }

    CAccApartment m_apartment;  // the script's thread, as a setup's has OLE
    CNsisHostStandIn m_host;
    std::function<void()> m_script;
    CSignal m_scriptDone, m_goFinish;
    std::atomic<bool> m_bRunning{false};
    bool m_bFound = false;
};

const long F = STATE_SYSTEM_FOCUSABLE, HIDDEN = STATE_SYSTEM_INVISIBLE, RO = STATE_SYSTEM_READONLY;

}  // namespace

// Every control of the start page against the skin's table.
TEST_F(UninstallerAccessibilityTest, TreeOfTheStartPageMatchesTheSkin)
{
    RegisterScript(nullptr);
    Run([&](HWND h) {
        CAccApartment apartment;
        const long CK = ROLE_SYSTEM_CHECKBUTTON;
        ExpectTree(h, UNINSTALLER_SKIN, {
            {"pageStart", L"", ROLE_SYSTEM_PANE, 0},
            {"=Velk极速五笔输入法-卸载", L"Velk极速五笔输入法-卸载", ROLE_SYSTEM_STATICTEXT, RO},
            {"lbImageText", L"请选择卸载原因帮助我们改进产品（多选）:", ROLE_SYSTEM_STATICTEXT, RO},
            {"WordDisappear", L"输入法打不出字", CK, F},
            {"Conflict", L"与其他软件或游戏冲突", CK, F},
            {"Slow", L"打字卡、反应慢", CK, F},
            {"NotFriendly", L"界面太挫", CK, F},
            {"WordWrong", L"经常打错字", CK, F},
            {"otherReason", L"其他原因", CK, F},
            {"btnMin", L"最小化", ROLE_SYSTEM_PUSHBUTTON, F},
            {"btnClose", L"关闭", ROLE_SYSTEM_PUSHBUTTON, F},
            {"btnUninstall", L"开始卸载", ROLE_SYSTEM_PUSHBUTTON, F},
            {"btnUseContinue", L"取消", ROLE_SYSTEM_PUSHBUTTON, F},
            {"btnUnnstallFinish", L"完成", ROLE_SYSTEM_PUSHBUTTON, HIDDEN},
            {"lbInstallOn", L"正在卸载......", ROLE_SYSTEM_STATICTEXT, RO | HIDDEN},
            {"prgInstall", L"卸载进度", ROLE_SYSTEM_PROGRESSBAR, RO | HIDDEN},
            {"ckDeletePersonalConfig", L"删除个人配置和个人词库（不建议）", CK, F | STATE_SYSTEM_CHECKED},
            {"reasonEdit", L"意见反馈", ROLE_SYSTEM_TEXT, F},
        });
        // The feedback box's popup is the box to a reader, not a window of its own.
        HWND popup = nullptr;
        OnWindowThread(h, [&] {
            toolkit::CPaintManager* pm = toolkit::CPaintManager::FromWindow(h);
            auto* box = pm ? dynamic_cast<toolkit::CTextField*>(pm->FindControl(L"reasonEdit")) : nullptr;
            if (box) popup = box->GetHostWindow();
        });
        ASSERT_TRUE(popup);
        CAccRef box = AccessibleOf(popup);
        ASSERT_TRUE(box);
        EXPECT_EQ(Describe(box.get()).name, L"意见反馈");
        EXPECT_EQ(Describe(box.get()).role, ROLE_SYSTEM_TEXT);
        ClickControl(h, L"btnUseContinue");
        EXPECT_TRUE(WaitFor([] { return !FindWindowW(UNINST_CLASS, nullptr); }));
    });
}

TEST_F(UninstallerAccessibilityTest, ReaderUninstallsThroughDefaultActions)
{
    std::wstring check3000;
    CSignal at40;
    RegisterScript([&] {
        m_bRunning = true;
        m_host.Push(L"3000");
        m_host.Call(GetCheckValue);
        check3000 = m_host.PopOr();
        m_host.Push(L"40");
        m_host.Call(SetUninstProgress);
        at40.Set();
        EXPECT_TRUE(m_goFinish.Wait(10000));
        m_host.Call(UninstallFinish);
    });
    Run([&](HWND h) {
        CAccApartment apartment;
        CEventRecorder events;
        {
            CAccRef root = AccessibleOf(h);
            ASSERT_TRUE(root);
            EXPECT_EQ(Describe(root.get()).name, L"Velk极速五笔输入法卸载程序");
            CAccRef ck = FindByName(root.get(), L"删除个人配置和个人词库（不建议）", ROLE_SYSTEM_CHECKBUTTON);
            ASSERT_TRUE(ck);
            EXPECT_TRUE(Describe(ck.get()).state & STATE_SYSTEM_CHECKED);
            EXPECT_EQ(ck->accDoDefaultAction(SelfChild()), S_OK);
            ASSERT_TRUE(WaitFor([&] { return !ReadControl(h, L"ckDeletePersonalConfig").selected; }));
            // A reason ticked the same way.
            CAccRef slow = FindByName(root.get(), L"打字卡、反应慢", ROLE_SYSTEM_CHECKBUTTON);
            ASSERT_TRUE(slow);
            EXPECT_EQ(slow->accDoDefaultAction(SelfChild()), S_OK);
            ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"Slow").selected; }));
            // The feedback box is in the tree at its place, its text the value.
            ControlState box = ReadControl(h, L"reasonEdit");
            CAccRef field = FindAt(root.get(), ScreenRect(h, box.pos), ROLE_SYSTEM_TEXT);
            ASSERT_TRUE(field);
            EXPECT_EQ(Describe(field.get()).value, box.text);
            CAccRef start = FindByName(root.get(), L"开始卸载", ROLE_SYSTEM_PUSHBUTTON);
            ASSERT_TRUE(start);
            EXPECT_EQ(start->accDoDefaultAction(SelfChild()), S_OK);
        }
        ASSERT_TRUE(at40.Wait());
        EXPECT_TRUE(WaitFor([&] { return events.Has(EVENT_OBJECT_VALUECHANGE, ROLE_SYSTEM_PROGRESSBAR, L"*", L"40%"); }));
        EXPECT_TRUE(events.Has(EVENT_OBJECT_NAMECHANGE, ROLE_SYSTEM_STATICTEXT, L"轻松快捷，智能的输入体验正在离你远去！"));
        EXPECT_TRUE(events.Has(EVENT_OBJECT_HIDE, ROLE_SYSTEM_PUSHBUTTON, L"开始卸载"));
        EXPECT_TRUE(events.Has(EVENT_OBJECT_SHOW, ROLE_SYSTEM_PROGRESSBAR));
        m_goFinish.Set();
        ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"btnUnnstallFinish").shown; }));
        EXPECT_TRUE(WaitFor([&] { return events.Has(EVENT_OBJECT_SHOW, ROLE_SYSTEM_PUSHBUTTON, L"完成"); }));
        {
            CAccRef root = AccessibleOf(h);
            CAccRef done = FindByName(root.get(), L"完成", ROLE_SYSTEM_PUSHBUTTON);
            ASSERT_TRUE(done);
            EXPECT_EQ(done->accDoDefaultAction(SelfChild()), S_OK);
        }
        EXPECT_TRUE(WaitFor([] { return !FindWindowW(UNINST_CLASS, nullptr); }));
    });
    EXPECT_TRUE(m_scriptDone.Wait(10000));
    EXPECT_EQ(check3000, L"0");
}

TEST_F(UninstallerAccessibilityTest, TabWalksTheStartPageAndTheCloseButtonLeaves)
{
    RegisterScript(nullptr);
    Run([&](HWND h) {
        const std::wstring placeholder = ReadControl(h, L"reasonEdit").text;
        Snap(h, L"uninstaller_keyboard_before_tab");
        // Rows top to bottom, left to right; the check box reads with the
        // buttons beside it; the window's own buttons come last.
        ExpectTabOrder(h, {L"WordDisappear", L"Conflict", L"Slow", L"NotFriendly", L"WordWrong", L"otherReason",
                           L"reasonEdit", L"ckDeletePersonalConfig", L"btnUninstall", L"btnUseContinue", L"btnMin",
                           L"btnClose"});
        ASSERT_TRUE(TabTo(h, L"btnUninstall"));
        // The feedback box's first focus took its hint away.
        EXPECT_FALSE(placeholder.empty());
        EXPECT_EQ(ReadControl(h, L"reasonEdit").text, L"");
        Snap(h, L"uninstaller_keyboard_ring_uninstall");
        ASSERT_TRUE(TabTo(h, L"Conflict"));
        Snap(h, L"uninstaller_keyboard_ring_option");
        // The close button, acted on by the reader, leaves the window as a
        // click does.
        CAccApartment apartment;
        {
            CAccRef root = AccessibleOf(h);
            CAccRef close = ObjectOf(root.get(), h, L"btnClose", ROLE_SYSTEM_PUSHBUTTON);
            ASSERT_TRUE(close);
            EXPECT_EQ(close->accDoDefaultAction(SelfChild()), S_OK);
        }
        EXPECT_TRUE(WaitFor([] { return !FindWindowW(UNINST_CLASS, nullptr); }));
    });
}

// A reader is told where each reason is drawn, not its skin box: the boxes
// of a row overlap, what they draw does not.
TEST_F(UninstallerAccessibilityTest, ReasonsAreLocatedWhereTheyAreDrawn)
{
    RegisterScript(nullptr);
    Run([&](HWND h) {
        const long CB = ROLE_SYSTEM_CHECKBUTTON;
        CAccApartment apartment;
        ExpectLocationsDrawn(h, {
            {L"WordDisappear", CB, L"Conflict", CB},
            {L"Conflict", CB, L"WordDisappear", CB},
            {L"Slow", CB, L"NotFriendly", CB},
            {L"NotFriendly", CB, L"WordWrong", CB},
            {L"WordWrong", CB, L"otherReason", CB},
            {L"otherReason", CB, L"Slow", CB},
            {L"ckDeletePersonalConfig", CB, L"btnUninstall", ROLE_SYSTEM_PUSHBUTTON},
        });
        // No two reasons' places meet.
        const wchar_t* reasons[] = {L"WordDisappear", L"Conflict", L"Slow", L"NotFriendly", L"WordWrong", L"otherReason"};
        CAccRef root = AccessibleOf(h);
        ASSERT_TRUE(root);
        std::vector<RECT> at;
        for (const wchar_t* r : reasons) {
            CAccRef o = ObjectOf(root.get(), h, r, CB);
            ASSERT_TRUE(o);
            at.push_back(Describe(o.get()).screen);
        }
        for (size_t i = 0; i < at.size(); ++i)
            for (size_t j = i + 1; j < at.size(); ++j) {
                RECT overlap;
                EXPECT_FALSE(IntersectRect(&overlap, &at[i], &at[j])) << i << " and " << j;
            }
        root = CAccRef();
        ASSERT_TRUE(ClickControl(h, L"btnClose"));
        EXPECT_TRUE(WaitFor([] { return !FindWindowW(UNINST_CLASS, nullptr); }));
    });
}

// The uninstall button goes with the start page: the focus moves on to the
// running page, where a reader hears it; a mouse user sees no ring.
TEST_F(UninstallerAccessibilityTest, FocusMovesOnToTheRunningPage)
{
    struct Case {
        const char* what;
        bool bTabbed;  // the keyboard was in use before
        bool bEnter;   // 开始卸载 pressed with Enter, else clicked
        const wchar_t* ringed;
    };
    const Case cases[] = {
        {"mouse", false, false, L""},
        // The click ends keyboard mode: no ring.
        {"keyboard, then a click", true, false, L""},
        {"keyboard only", true, true, L"btnMin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_goFinish.Reset();
        RegisterScript([&] {
            m_bRunning = true;
            EXPECT_TRUE(m_goFinish.Wait(10000));
            m_host.Call(UninstallFinish);
        });
        Run([&](HWND h) {
            CAccApartment apartment;
            CEventRecorder events;
            if (c.bTabbed) {
                ASSERT_TRUE(TabTo(h, L"btnUninstall"));
            }
            events.Clear();
            if (c.bEnter) PressKey(h, VK_RETURN);
            else ASSERT_TRUE(ClickControl(h, L"btnUninstall"));
            ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"prgInstall").shown; }));
            // The running page shows no focusable control of its own: the
            // window's first, the minimise button, takes the focus, and the
            // reader hears it last (after the press's own focus on 开始卸载,
            // when clicked).
            EXPECT_TRUE(HeardFocusOn(events, h, L"btnMin"));
            if (c.bEnter) {
                EXPECT_TRUE(FocusEndsOn(events, h, L"btnMin")) << Dump(events);
            }
            EXPECT_TRUE(Focused(h, L"btnMin"));
            EXPECT_EQ(RingedControl(h), c.ringed);
            events.Clear();
            m_goFinish.Set();
            ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"btnUnnstallFinish").shown; }));
            // The focus leaves minimise, which stays, for the finish page's button.
            EXPECT_TRUE(FocusEndsOn(events, h, L"btnUnnstallFinish")) << Dump(events);
            ClickControl(h, L"btnUnnstallFinish");
            EXPECT_TRUE(WaitFor([] { return !FindWindowW(UNINST_CLASS, nullptr); }));
        });
        EXPECT_TRUE(m_scriptDone.Wait(10000));
    }
}

// ---- keys on the focused control --------------------------------------------

namespace {

enum class UEffect { Nothing, Uninstalls, Leaves, Minimises, Toggles };

struct UKeyCase {
    const char* what;
    const wchar_t* control;
    bool bKeyboard;  // focused by Tab (keyboard mode), else as a mouse user's click leaves it
    UINT vk;
    UEffect effect;
};

void PrintTo(const UKeyCase& c, std::ostream* os) { *os << c.what; }

}  // namespace

class UninstallerKeys : public UninstallerAccessibilityTest, public ::testing::WithParamInterface<UKeyCase> {};

// Real key presses. In keyboard mode Space and Enter act on the focused
// control; for a mouse user Space does nothing and Enter leaves the start
// page like 取消. Space is never typed into the feedback box.
TEST_P(UninstallerKeys, ActOnTheFocusedControlOnlyInKeyboardMode)
{
    const UKeyCase& c = GetParam();
    std::atomic<bool> bRan{false};
    std::wstring check3000;
    RegisterScript([&] {
        bRan = true;
        check3000 = CallExport(m_host, GetCheckValue, {L"3000"});
        m_host.Call(UninstallFinish);
    });
    Run([&](HWND h) {
        if (c.bKeyboard) {
            ASSERT_TRUE(RealTabTo(h, c.control));
            EXPECT_EQ(RingedControl(h), c.control);
        } else {
            ASSERT_TRUE(GiveFocus(h, c.control));
            EXPECT_EQ(RingedControl(h), L"");
        }
        const std::vector<std::wstring> before = DescribeControls(h);
        const bool bWasSelected = ReadControl(h, c.control).selected;
        RealPressKey(h, c.vk);
        switch (c.effect) {
        case UEffect::Nothing:
            Pump(300);
            EXPECT_EQ(DescribeControls(h), before);
            EXPECT_TRUE(IsWindowVisible(h) && !IsIconic(h));
            break;
        case UEffect::Uninstalls:
            EXPECT_TRUE(WaitFor([&] { return ReadControl(h, L"btnUnnstallFinish").shown; }));
            break;
        case UEffect::Leaves:
            EXPECT_TRUE(WaitFor([] { return !FindWindowW(UNINST_CLASS, nullptr); }));
            break;
        case UEffect::Minimises:
            EXPECT_TRUE(WaitFor([&] { return IsIconic(h) != FALSE; }));
            ShowWindow(h, SW_RESTORE);
            break;
        case UEffect::Toggles:
            EXPECT_TRUE(WaitState(h, c.control, [&](const ControlState& s) { return s.selected != bWasSelected; }));
            EXPECT_TRUE(IsWindowVisible(h));
            break;
        }
        if (IsWindow(h)) {
            if (IsIconic(h)) ShowWindow(h, SW_RESTORE);
            ClickControl(h, ReadControl(h, L"btnUnnstallFinish").shown ? L"btnUnnstallFinish" : L"btnUseContinue");
        }
    });
    EXPECT_EQ(bRan.load(), c.effect == UEffect::Uninstalls);
    if (c.effect == UEffect::Uninstalls) {
        EXPECT_EQ(check3000, L"1");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UninstallerKeys, ::testing::Values(
    UKeyCase{"uninstall, Enter, keyboard", L"btnUninstall", true, VK_RETURN, UEffect::Uninstalls},
    UKeyCase{"uninstall, Enter, mouse user", L"btnUninstall", false, VK_RETURN, UEffect::Leaves},
    UKeyCase{"uninstall, Space, keyboard", L"btnUninstall", true, VK_SPACE, UEffect::Uninstalls},
    UKeyCase{"uninstall, Space, mouse user", L"btnUninstall", false, VK_SPACE, UEffect::Nothing},
    UKeyCase{"keep data, Space, keyboard", L"ckDeletePersonalConfig", true, VK_SPACE, UEffect::Toggles},
    UKeyCase{"keep data, Enter, keyboard", L"ckDeletePersonalConfig", true, VK_RETURN, UEffect::Toggles},
    UKeyCase{"keep data, Space, mouse user", L"ckDeletePersonalConfig", false, VK_SPACE, UEffect::Nothing},
    UKeyCase{"keep data, Enter, mouse user", L"ckDeletePersonalConfig", false, VK_RETURN, UEffect::Leaves},
    UKeyCase{"reason, Space, keyboard", L"Slow", true, VK_SPACE, UEffect::Toggles},
    UKeyCase{"cancel, Enter, keyboard", L"btnUseContinue", true, VK_RETURN, UEffect::Leaves},
    UKeyCase{"feedback, Space, keyboard", L"reasonEdit", true, VK_SPACE, UEffect::Nothing},
    UKeyCase{"feedback, Enter, keyboard", L"reasonEdit", true, VK_RETURN, UEffect::Leaves},
    UKeyCase{"minimise, Enter, keyboard", L"btnMin", true, VK_RETURN, UEffect::Minimises},
    UKeyCase{"close, Enter, keyboard", L"btnClose", true, VK_RETURN, UEffect::Leaves},
    UKeyCase{"close, Space, mouse user", L"btnClose", false, VK_SPACE, UEffect::Nothing}));

// A keyboard user keeps the data: Tab to the check box, Space, Tab to the
// start button, Enter; the script is told not to delete the configuration.
// Typed feedback after Tab is exactly what was typed (the hint went with the
// box's first focus); a reader hears the hint as the box's description.
TEST_F(UninstallerAccessibilityTest, KeyboardUserKeepsTheDataAndTypesFeedback)
{
    std::wstring check3000;
    RegisterScript([&] {
        check3000 = CallExport(m_host, GetCheckValue, {L"3000"});
        m_host.Call(UninstallFinish);
    });
    Run([&](HWND h) {
        CAccApartment apartment;
        {
            CAccRef root = AccessibleOf(h);
            CAccRef box = ObjectOf(root.get(), h, L"reasonEdit", ROLE_SYSTEM_TEXT);
            ASSERT_TRUE(box);
            BSTR b = nullptr;
            EXPECT_EQ(box->get_accDescription(SelfChild(), &b), S_OK);
            EXPECT_EQ(b ? std::wstring(b) : L"", ReadControl(h, L"reasonEdit").text);
            SysFreeString(b);
            EXPECT_EQ(Describe(box.get()).value, L"") << "the hint is not the value";
        }
        ASSERT_TRUE(RealTabTo(h, L"reasonEdit"));
        EXPECT_EQ(ReadControl(h, L"reasonEdit").text, L"");
        TypeText(FocusedNative(h), L"abc123");
        EXPECT_TRUE(WaitState(h, L"reasonEdit", [](const ControlState& s) { return s.text == L"abc123"; }));
        {
            CAccRef root = AccessibleOf(h);
            CAccRef box = ObjectOf(root.get(), h, L"reasonEdit", ROLE_SYSTEM_TEXT);
            ASSERT_TRUE(box);
            EXPECT_EQ(Describe(box.get()).value, L"abc123");
        }
        ASSERT_TRUE(RealTabTo(h, L"ckDeletePersonalConfig"));
        RealPressKey(h, VK_SPACE);
        EXPECT_TRUE(WaitState(h, L"ckDeletePersonalConfig", [](const ControlState& s) { return !s.selected; }));
        ASSERT_TRUE(RealTabTo(h, L"btnUninstall"));
        RealPressKey(h, VK_RETURN);
        ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"btnUnnstallFinish").shown; }));
        // The finish page's one control has the focus: Enter leaves.
        EXPECT_TRUE(Focused(h, L"btnUnnstallFinish"));
        RealPressKey(h, VK_RETURN);
        EXPECT_TRUE(WaitFor([] { return !FindWindowW(UNINST_CLASS, nullptr); }));
    });
    EXPECT_EQ(check3000, L"0");
}

// The ring on every control that takes the focus, on every page: around the
// control, off its neighbours' text, standing out from the background. A
// screenshot of each.
TEST_F(UninstallerAccessibilityTest, RingOnEveryFocusableControl)
{
    auto sorted = [](std::vector<std::wstring> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    RegisterScript([&] {
        EXPECT_TRUE(m_goFinish.Wait(20000));
        m_host.Call(UninstallFinish);
    });
    Run([&](HWND h) {
        PostMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(5, 250));  // no control hot
        EXPECT_EQ(sorted(CheckRingsRound(h, L"ring_uninstall_start")),
                  sorted({L"WordDisappear", L"Conflict", L"Slow", L"NotFriendly", L"WordWrong", L"otherReason",
                          L"reasonEdit", L"ckDeletePersonalConfig", L"btnUninstall", L"btnUseContinue", L"btnMin",
                          L"btnClose"}));
        ASSERT_TRUE(RealTabTo(h, L"btnUninstall"));
        RealPressKey(h, VK_RETURN);
        ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"prgInstall").shown; }));
        EXPECT_EQ(CheckRingsRound(h, L"ring_uninstall_running"), std::vector<std::wstring>{L"btnMin"});
        m_goFinish.Set();
        ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"btnUnnstallFinish").shown; }));
        EXPECT_EQ(sorted(CheckRingsRound(h, L"ring_uninstall_finish")),
                  sorted({L"btnUnnstallFinish", L"btnMin", L"btnClose"}));
        ASSERT_TRUE(RealTabTo(h, L"btnUnnstallFinish"));
        RealPressKey(h, VK_RETURN);
        EXPECT_TRUE(WaitFor([] { return !FindWindowW(UNINST_CLASS, nullptr); }));
    });
}
