// The uninstaller window end to end: ShowUnInstall runs its loop on this
// thread as on the script's, a driver thread clicks and types as a person
// would, and the script's uninstall function (a stand-in host function) runs
// on the window's worker thread and calls the exports there.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "plugin/frame/frame.h"
#include "plugin/frame/open_windows.h"
#include "plugin/ui/input_setting_unist.h"
#include "support/nsis_host_standin.h"
#include "support/window_driver.h"
#include "toolkit/toolkit.h"
#include "standins/statistics/uploads_log.h"

extern "C" {
void __cdecl Init(NSIS_PARAMS);
void __cdecl OnUninstall(NSIS_PARAMS);
void __cdecl ShowUnInstall(NSIS_PARAMS);
void __cdecl SetUninstProgress(NSIS_PARAMS);
void __cdecl UninstallFinish(NSIS_PARAMS);
void __cdecl UninstallBeginUpload(NSIS_PARAMS);
void __cdecl GetCheckValue(NSIS_PARAMS);
void __cdecl GetUninstallResult(NSIS_PARAMS);
}

namespace {

using namespace qxtest;

const wchar_t UNINST_CLASS[] = L"VelkImeUninst";
const wchar_t PLACEHOLDER[] = L"请输入您的宝贵意见，留下联系方式就有机会获得我们赠送神秘礼品哦!";
const wchar_t STATS_DIR[] = L"C:\\uninststats";
const wchar_t* const REASONS[] = {L"WordDisappear", L"Conflict", L"Slow", L"NotFriendly", L"WordWrong", L"otherReason"};

std::wstring Arch()
{
    const char* a = std::getenv("QX_ARCH");
    return a ? std::wstring(a, a + strlen(a)) : L"native";
}

void Shot(HWND h, const std::wstring& name) { SaveScreenshot(h, L"uninstaller_" + name + L"_" + Arch()); }

// A flag one thread raises and another waits for, bounded.
class CSignal {
public:
    // An automatic one wakes one wait per raise.
    explicit CSignal(bool bAutomatic = false) : m_h(CreateEventW(nullptr, bAutomatic ? FALSE : TRUE, FALSE, nullptr)) {}
    ~CSignal() { CloseHandle(m_h); }
    void Raise() { SetEvent(m_h); }
    [[nodiscard]] bool Wait(DWORD ms = 5000) { return WaitForSingleObject(m_h, ms) == WAIT_OBJECT_0; }
private:
    HANDLE m_h;
};

// A mouse press and release inside the feedback box's native field: posted
// to it, or (bReal) through the system's input as a person clicks.
void ClickIntoFeedback(HWND hWnd, bool bReal = false)
{
    ControlState box = ReadControl(hWnd, L"reasonEdit");
    ASSERT_NE(box.native, nullptr);
    if (bReal) {
        RealClickAt(hWnd, POINT{box.pos.left + 30, box.pos.top + 15});
    } else {
        LPARAM lp = MAKELPARAM(20, 10);
        PostMessageW(box.native, WM_LBUTTONDOWN, MK_LBUTTON, lp);
        PostMessageW(box.native, WM_LBUTTONUP, 0, lp);
    }
    ASSERT_TRUE(WaitFor([&] { return ReadControl(hWnd, L"reasonEdit").focused; }));
}

bool Click(HWND hWnd, const wchar_t* name, bool bReal)
{
    return bReal ? RealClickControl(hWnd, name) : ClickControl(hWnd, name);
}

// The fields of the stand-in statistics library's last record.
std::vector<std::wstring> LastUpload()
{
    std::vector<standin::UploadFields> all = standin::ReadUploads(STATS_DIR);
    return all.empty() ? std::vector<std::wstring>() : all.back();
}

// What the script's uninstall function saw on the worker thread.
struct ScriptView {
    std::atomic<bool> bRan{false};
    std::atomic<bool> bOnWindowThread{false};
    HWND hwndGiven = nullptr;
    int nMask = -1;
    std::wstring strText;
    int nDeleteConfig = -1;
    std::wstring strCheck3000;  // what GetCheckValue 3000 pushed
};

// GetCheckValue as the script calls it.
std::wstring CheckValue(CNsisHostStandIn& host, const wchar_t* id)
{
    host.Push(id);
    host.Call(GetCheckValue);
    return host.PopOr();
}

class UninstallerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SHCreateDirectoryExW(nullptr, STATS_DIR, nullptr);
        std::wstring from = EnvPathForWine("QX_BINARY", L"\\standins\\statistics\\good\\QXStatisticsUpload.dll");
        ASSERT_TRUE(CopyFileW(from.c_str(), (std::wstring(STATS_DIR) + L"\\QXStatisticsUpload.dll").c_str(), FALSE));
    }

    void SetUp() override
    {
        toolkit::SetResourceInstance(GetModuleHandleW(nullptr));
        m_host.Call(Init);
        DeleteFileW((std::wstring(STATS_DIR) + L"\\uploads.log").c_str());
    }

    void TearDown() override
    {
        // The worker may still be in the script when the window is gone.
        if (m_view.bRan) {
            EXPECT_TRUE(m_scriptDone.Wait(10000));
        }
        EXPECT_EQ(OpenWindow<CInputSettingUnist>(), nullptr);
    }

    // Registers the uninstall function: it reads what the script reads, sends
    // the uninstall-begin report, then runs script (the case's own steps).
    void RegisterScript(std::function<void()> script)
    {
        m_script = std::move(script);
        int fn = m_host.AddFunction([this] {
            m_view.bRan = true;
            m_view.hwndGiven = nullptr;
            if (CInputSettingUnist* w = OpenWindow<CInputSettingUnist>()) {
                m_view.hwndGiven = w->GetHWND();
                m_view.bOnWindowThread = GetWindowThreadProcessId(w->GetHWND(), nullptr) == GetCurrentThreadId();
                m_view.nMask = w->GetReasonMask();
                m_view.strText = w->GetReasonText();
            }
            m_view.nDeleteConfig = UninstallerCheckValue();
            m_view.strCheck3000 = CheckValue(m_host, L"3000");
            m_host.Push(STATS_DIR);
            m_host.Push(L"9.1");
            m_host.Call(UninstallBeginUpload);
            if (m_script) m_script();
            m_scriptDone.Raise();
        });
        m_host.Push(std::to_wstring(fn));
        m_host.Call(OnUninstall);
    }

    // Shows the window on this thread while drive runs on another with its
    // handle. Whatever drive left, the window is made to go.
    void Run(const std::function<void(HWND)>& drive)
    {
        std::thread driver([&] {
            HWND h = FindToolkitWindow(UNINST_CLASS, 5000);
            m_bFound = h != nullptr;
            if (h) drive(h);
            if (!WaitFor([] { return !FindWindowW(UNINST_CLASS, nullptr); }, 5000)) {
                ADD_FAILURE() << "window still open after the case";
                m_release.Raise();
                m_host.Call(UninstallFinish);
                if (!WaitFor([] { return ReadControl(FindWindowW(UNINST_CLASS, nullptr), L"btnUnnstallFinish").shown; },
                             3000))
                    ADD_FAILURE() << "no finish page to close from";
                PostMessageW(FindWindowW(UNINST_CLASS, nullptr), WM_CLOSE, 0, 0);
            }
        });
        m_host.Call(ShowUnInstall);
        m_bGoneOnReturn = FindWindowW(UNINST_CLASS, nullptr) == nullptr && OpenWindow<CInputSettingUnist>() == nullptr;
        // The host's own loop goes on after the call: no quit request left for it.
        MSG msg;
        m_bQuitLeft = PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        driver.join();
    }

    // Ticks the options, clicks into the feedback box and types text when given.
    void FillStartPage(HWND h, const std::vector<const wchar_t*>& options, const wchar_t* text, bool bClearConfig,
                       bool bRealClicks = false)
    {
        for (const wchar_t* name : options) {
            ASSERT_TRUE(Click(h, name, bRealClicks));
            ASSERT_TRUE(WaitFor([&] { return ReadControl(h, name).selected; })) << std::wstring(name).size();
        }
        if (bClearConfig) {
            ASSERT_TRUE(Click(h, L"ckDeletePersonalConfig", bRealClicks));
            ASSERT_TRUE(WaitFor([&] { return !ReadControl(h, L"ckDeletePersonalConfig").selected; }));
        }
        if (text) {
            ClickIntoFeedback(h, bRealClicks);
            HWND field = ReadControl(h, L"reasonEdit").native;
            TypeText(field, text);
            ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"reasonEdit").text == text; }));
        }
    }

    CNsisHostStandIn m_host;
    ScriptView m_view;
    CSignal m_scriptDone, m_release;
    std::function<void()> m_script;
    bool m_bFound = false;
    bool m_bGoneOnReturn = false;
    bool m_bQuitLeft = false;
};

struct PageExpect {
    const wchar_t* name;
    bool start, running, finished;  // shown in that state
};

const PageExpect PAGE_TABLE[] = {
    {L"lbImage", true, true, true},          {L"lbImageText", true, true, true},
    {L"lbInstallOn", false, true, false},    {L"btnUninstall", true, false, false},
    {L"btnUseContinue", true, false, false}, {L"btnUnnstallFinish", false, false, true},
    {L"prgInstall", false, true, false},     {L"ckDeletePersonalConfig", true, false, false},
    {L"reasonEdit", true, false, false},     {L"WordDisappear", true, false, false},
    {L"Conflict", true, false, false},       {L"Slow", true, false, false},
    {L"NotFriendly", true, false, false},    {L"WordWrong", true, false, false},
    {L"otherReason", true, false, false},    {L"btnMin", true, true, true},
};

void ExpectPage(HWND h, int iState)
{
    for (const PageExpect& e : PAGE_TABLE) {
        bool want = iState == UNINST_STATE_START ? e.start : iState == UNINST_STATE_RUNNING ? e.running : e.finished;
        ControlState st = ReadControl(h, e.name);
        EXPECT_TRUE(st.found);
        EXPECT_EQ(st.shown, want) << "state " << iState << " control #" << (&e - PAGE_TABLE);
    }
    EXPECT_EQ(ReadControl(h, L"btnClose").enabled, iState != UNINST_STATE_RUNNING);
    EXPECT_TRUE(ReadControl(h, L"btnMin").enabled);
    ControlState text = ReadControl(h, L"lbImageText");
    ControlState image = ReadControl(h, L"lbImage");
    if (iState == UNINST_STATE_START) {
        EXPECT_EQ(text.text, L"请选择卸载原因帮助我们改进产品（多选）:");
        EXPECT_EQ(image.bkImage, L"");
        EXPECT_TRUE(ReadControl(h, L"reasonEdit").enabled);
    } else {
        EXPECT_EQ(text.text, iState == UNINST_STATE_RUNNING ? L"轻松快捷，智能的输入体验正在离你远去！"
                                                            : L"卸载完成，期待与你再次相见！");
        EXPECT_EQ(image.bkImage, iState == UNINST_STATE_RUNNING ? L"lb_sad.png" : L"lb_finish.png");
        EXPECT_EQ(text.font, 2);
        EXPECT_EQ(text.pos.left, Scaled(49));
        EXPECT_EQ(text.pos.top, Scaled(192));
    }
}

// ---- the window as it opens, and the ways out of the start page ------------

TEST_F(UninstallerTest, OpensOnTheStartPage)
{
    RegisterScript(nullptr);
    Run([&](HWND h) {
        wchar_t title[64] = L"";
        GetWindowTextW(h, title, 64);
        EXPECT_STREQ(title, L"Velk极速五笔输入法卸载程序");
        EXPECT_EQ(DWORD(GetWindowLongW(h, GWL_STYLE)) & 0xFFFF0000u, 0x96C80000u);
        EXPECT_EQ(GetWindow(h, GW_OWNER), nullptr);
        EXPECT_TRUE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) << "above every window that is not topmost";
        RECT rc;
        GetWindowRect(h, &rc);
        EXPECT_EQ(rc.right - rc.left, Scaled(498));
        EXPECT_EQ(rc.bottom - rc.top, Scaled(342));
        EXPECT_TRUE(ReadControl(h, L"ckDeletePersonalConfig").selected);
        EXPECT_EQ(ReadControl(h, L"reasonEdit").text, PLACEHOLDER);
        for (const wchar_t* r : REASONS) EXPECT_FALSE(ReadControl(h, r).selected);
        ExpectPage(h, UNINST_STATE_START);
        Shot(h, L"start");
        ClickControl(h, L"btnUseContinue");
    });
    EXPECT_TRUE(m_bFound);
    EXPECT_TRUE(m_bGoneOnReturn);
    EXPECT_FALSE(m_view.bRan);
}

struct LeaveCase {
    const char* what;
    std::function<void(HWND)> act;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.what; }

class UninstallerLeave : public UninstallerTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(UninstallerLeave, StartPageEndsWithoutUninstalling)
{
    RegisterScript(nullptr);
    m_host.Push(L"keep");
    Run([&](HWND h) { GetParam().act(h); });
    EXPECT_EQ(m_host.PopOr(), L"keep") << "ShowUnInstall takes nothing and pushes nothing";
    EXPECT_EQ(m_host.Depth(), 0u);
    EXPECT_TRUE(m_bFound);
    EXPECT_TRUE(m_bGoneOnReturn) << GetParam().what;
    EXPECT_FALSE(m_bQuitLeft) << GetParam().what;
    EXPECT_FALSE(m_view.bRan) << GetParam().what;
    EXPECT_TRUE(LastUpload().empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, UninstallerLeave, ::testing::Values(
    LeaveCase{"cancel", [](HWND h) { ClickControl(h, L"btnUseContinue"); }},
    LeaveCase{"close button", [](HWND h) { ClickControl(h, L"btnClose"); }},
    LeaveCase{"close message", [](HWND h) { PostMessageW(h, WM_CLOSE, 0, 0); }},
    LeaveCase{"Enter on the window", [](HWND h) { PressKey(h, VK_RETURN); }},
    LeaveCase{"window destroyed", [](HWND h) { OnWindowThread(h, [h] { DestroyWindow(h); }); }},
    LeaveCase{"Enter while typing feedback", [](HWND h) {
        ClickIntoFeedback(h);
        HWND field = ReadControl(h, L"reasonEdit").native;
        TypeText(field, L"abc");
        EXPECT_TRUE(WaitFor([&] { return ReadControl(h, L"reasonEdit").text == L"abc"; }));
        PressKey(field, VK_RETURN);
    }}));

TEST_F(UninstallerTest, EscAltF4SpaceAndMinimiseLeaveTheStartPageOpen)
{
    RegisterScript(nullptr);
    Run([&](HWND h) {
        PressKey(h, VK_ESCAPE);
        PressKey(h, VK_F4, true);
        Pump(300);
        EXPECT_TRUE(IsWindow(h));
        // Alt+F4 typed into the feedback box, and Space that would press a button or type.
        ClickIntoFeedback(h);
        HWND field = ReadControl(h, L"reasonEdit").native;
        PressKey(field, VK_F4, true);
        PressKey(field, VK_ESCAPE);
        PressKey(field, VK_SPACE);
        TypeText(field, L"x");
        EXPECT_TRUE(WaitFor([&] { return ReadControl(h, L"reasonEdit").text == L"x"; }));
        EXPECT_TRUE(IsWindow(h));
        EXPECT_EQ(ReadControl(h, L"reasonEdit").text, L"x");
        ClickControl(h, L"btnMin");
        EXPECT_TRUE(WaitFor([&] { return IsIconic(h) != FALSE; }));
        ShowWindow(h, SW_RESTORE);
        EXPECT_TRUE(WaitFor([&] { return !IsIconic(h); }));
        EXPECT_FALSE(m_view.bRan);
        ClickControl(h, L"btnUseContinue");
    });
    EXPECT_TRUE(m_bGoneOnReturn);
    EXPECT_FALSE(m_view.bRan);
}

// Space on each control of the start page that can hold the focus, the
// feedback box among them: nothing pressed, ticked or typed.
TEST_F(UninstallerTest, SpaceOnAFocusedControlDoesNothing)
{
    RegisterScript(nullptr);
    Run([&](HWND h) {
        std::vector<std::wstring> seen;
        for (const std::wstring& name : FocusableControls(h)) {
            SCOPED_TRACE(std::string(name.begin(), name.end()));
            ASSERT_TRUE(GiveFocus(h, name));
            const std::vector<std::wstring> before = DescribeControls(h);
            HWND native = ReadControl(h, name).native;
            PressKey(native ? native : h, VK_SPACE);
            Pump(200);
            EXPECT_EQ(DescribeControls(h), before);
            EXPECT_TRUE(IsWindowVisible(h) && !IsIconic(h));
            seen.push_back(name);
        }
        for (const wchar_t* must : {L"btnUninstall", L"btnUseContinue", L"btnClose", L"btnMin", L"reasonEdit",
                                    L"ckDeletePersonalConfig", L"WordDisappear", L"otherReason"})
            EXPECT_NE(std::find(seen.begin(), seen.end(), must), seen.end()) << "never focused: " << must;
        // The hint went when the box took the focus; no Space was typed after it.
        EXPECT_EQ(ReadControl(h, L"reasonEdit").text, L"");
        ClickControl(h, L"btnUseContinue");
    });
    EXPECT_TRUE(m_bGoneOnReturn);
    EXPECT_FALSE(m_view.bRan);
}

// ---- reasons and feedback: what the worker and the report get ---------------

struct ReasonCase {
    const char* what;
    std::vector<const wchar_t*> options;
    const wchar_t* typed;        // null: feedback box never clicked
    bool bTabIntoFeedback;       // the box gets the focus from the keyboard first
    bool bClearConfig;
    int nMask;
    const wchar_t* text;
    const wchar_t* tickedAfterTyping = nullptr;  // a press away from the box after typing
    bool bRealClicks = false;  // clicks through the system's input, which move the focus first
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.what; }

class UninstallerReasons : public UninstallerTest, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(UninstallerReasons, MaskTextAndConfigChoiceReachTheScriptAndTheReport)
{
    const ReasonCase& c = GetParam();
    RegisterScript([&] { m_host.Call(UninstallFinish); });
    Run([&](HWND h) {
        if (c.bTabIntoFeedback) {
            for (int i = 0; i < 20 && !ReadControl(h, L"reasonEdit").focused; ++i) {
                PressKey(FocusedNative(h) ? FocusedNative(h) : h, VK_TAB);
                Pump(30);
            }
            ASSERT_TRUE(ReadControl(h, L"reasonEdit").focused);
        }
        FillStartPage(h, c.options, c.typed, c.bClearConfig, c.bRealClicks);
        if (c.tickedAfterTyping) {
            ASSERT_TRUE(Click(h, c.tickedAfterTyping, c.bRealClicks));
            ASSERT_TRUE(WaitFor([&] { return ReadControl(h, c.tickedAfterTyping).selected; }));
            ASSERT_FALSE(ReadControl(h, L"reasonEdit").focused);
        }
        if (c.typed && wcslen(c.typed) > 1) {
            Pump(200);  // the text field's own repaint
            Shot(h, L"start_filled");
        }
        Click(h, L"btnUninstall", c.bRealClicks);
        ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"btnUnnstallFinish").shown; }));
        ClickControl(h, L"btnUnnstallFinish");
    });
    EXPECT_TRUE(m_bGoneOnReturn);
    ASSERT_TRUE(m_view.bRan);
    EXPECT_FALSE(m_view.bOnWindowThread);
    EXPECT_NE(m_view.hwndGiven, nullptr);
    // The host ran the registered function once, with the window as its progress window.
    std::vector<CNsisHostStandIn::Run> runs = m_host.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].hwnd, m_view.hwndGiven);
    EXPECT_EQ(m_view.nMask, c.nMask) << c.what;
    EXPECT_EQ(m_view.strText, c.text) << c.what;
    EXPECT_EQ(m_view.nDeleteConfig, c.bClearConfig ? 0 : 1);
    EXPECT_EQ(m_view.strCheck3000, c.bClearConfig ? L"0" : L"1");
    std::vector<std::wstring> rec = LastUpload();
    ASSERT_EQ(rec.size(), 9u);
    EXPECT_EQ(rec[0], L"3");
    EXPECT_EQ(rec[2], L"9.1");
    EXPECT_EQ(rec[6], std::to_wstring(c.nMask));
    EXPECT_EQ(rec[7], c.text) << "an empty text, never null";
}

INSTANTIATE_TEST_SUITE_P(Cases, UninstallerReasons, ::testing::Values(
    ReasonCase{"only the other reason", {L"otherReason"}, nullptr, false, false, 0, L""},
    ReasonCase{"two reasons and feedback", {L"WordDisappear", L"Slow"}, L"太慢了 call 123", false, false, 11,
               L"太慢了 call 123"},
    ReasonCase{"every reason, config kept", {L"WordDisappear", L"Conflict", L"Slow", L"NotFriendly", L"WordWrong",
               L"otherReason"}, L"x", false, true, 63, L"x"},
    ReasonCase{"first press on the start button", {}, nullptr, false, false, 0, L""},
    // The box's first focus from the keyboard takes the hint away, as the
    // first press does: it is never sent as feedback.
    ReasonCase{"feedback box focused from the keyboard", {}, nullptr, true, false, 0, L""},
    ReasonCase{"one reason, no text", {L"NotFriendly"}, nullptr, false, true, 16, L""},
    // Only the first press clears the box: later presses away from it keep the text.
    ReasonCase{"reason ticked after typing", {}, L"键盘", false, false, 1 | 4, L"键盘", L"Conflict"},
    // A person's click into the box gives it the focus before the press is
    // seen; the placeholder still goes, since the box had no focus before.
    ReasonCase{"clicked into the box, typed", {}, L"ab", false, false, 1, L"ab", nullptr, true},
    ReasonCase{"clicked into the box, nothing typed", {}, L"", false, false, 0, L"", nullptr, true},
    ReasonCase{"two reasons ticked, clicked into the box, typed", {L"WordDisappear", L"Slow"}, L"慢", false, false,
               11, L"慢", nullptr, true},
    // A person's click on the start button takes the focus from the box
    // before the press is seen; the hint went already with the box's focus.
    ReasonCase{"box focused from the keyboard, start clicked", {}, nullptr, true, false, 0, L"", nullptr, true},
    ReasonCase{"box focused from the keyboard, reason clicked", {L"Conflict"}, nullptr, true, false, 4, L"", nullptr,
               true}));

// A keyboard user may start without passing the feedback box: Shift+Tab
// from nowhere reaches 开始卸载 after 关闭, 最小化 and 取消. The box's hint,
// never touched, is not sent as feedback.
TEST_F(UninstallerTest, KeyboardUserWhoSkipsTheFeedbackBoxSendsNoFeedback)
{
    RegisterScript([&] { m_host.Call(UninstallFinish); });
    Run([&](HWND h) {
        for (int i = 0; i < 4; ++i) RealPressKey(h, VK_TAB, true);
        ASSERT_TRUE(ReadControl(h, L"btnUninstall").focused);
        EXPECT_EQ(ReadControl(h, L"reasonEdit").text, PLACEHOLDER);
        RealPressKey(h, VK_RETURN);
        ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"btnUnnstallFinish").shown; }));
        ClickControl(h, L"btnUnnstallFinish");
    });
    ASSERT_TRUE(m_view.bRan);
    EXPECT_EQ(m_view.nMask, 0);
    EXPECT_EQ(m_view.strText, L"");
    std::vector<std::wstring> rec = LastUpload();
    ASSERT_EQ(rec.size(), 9u);
    EXPECT_EQ(rec[6], L"0");
    EXPECT_EQ(rec[7], L"");
}

// The choices travel as they stood when the user started: the worker reads
// them from what the window took then, not from the (hidden) controls later.
TEST_F(UninstallerTest, ScriptSeesTheChoicesAsTheyStoodAtTheStart)
{
    CSignal changed;
    std::atomic<int> nLater{-1};
    RegisterScript([&] {
        if (!changed.Wait(5000)) return;
        nLater = UninstallerCheckValue();
        m_host.Call(UninstallFinish);
    });
    Run([&](HWND h) {
        ClickControl(h, L"otherReason");
        ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"otherReason").selected; }));
        ClickControl(h, L"btnUninstall");
        ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"prgInstall").shown; }));
        ASSERT_TRUE(OnWindowThread(h, [] {
            CInputSettingUnist* w = OpenWindow<CInputSettingUnist>();
            if (!w) return;
            w->FindControlAs<toolkit::COption>(L"ckDeletePersonalConfig")->Selected(false);
            w->FindControlAs<toolkit::COption>(L"WordDisappear")->Selected(true);
        }));
        changed.Raise();
        ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"btnUnnstallFinish").shown; }));
        ClickControl(h, L"btnUnnstallFinish");
    });
    ASSERT_TRUE(m_view.bRan);
    EXPECT_EQ(m_view.nDeleteConfig, 1);
    EXPECT_EQ(nLater.load(), 1) << "the option as it was when the uninstall started";
    std::vector<std::wstring> rec = LastUpload();
    ASSERT_EQ(rec.size(), 9u);
    EXPECT_EQ(rec[6], L"0") << "otherReason carries no bit; WordDisappear was ticked too late";
}

// The worker thread is started with the uninstall's session, which lives on
// after the window object is freed: a thread that only gets going then still
// finds the window's handle and hands it to the host, as the real start does.
TEST_F(UninstallerTest, WorkerThreadArgumentOutlivesTheWindow)
{
    std::atomic<const CUninstallSession*> seen{nullptr};
    RegisterScript([&] {
        const CUninstallSession* s = OpenUninstallSession();
        if (s) seen = s;
        m_host.Call(UninstallFinish);
    });
    HWND shown = nullptr;
    Run([&](HWND h) {
        shown = h;
        ClickControl(h, L"btnUninstall");
        ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"btnUnnstallFinish").shown; }));
        ClickControl(h, L"btnUnnstallFinish");
    });
    ASSERT_TRUE(m_bGoneOnReturn);
    ASSERT_TRUE(m_scriptDone.Wait(10000));
    const CUninstallSession* session = seen.load();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->m_hWnd, shown);
    EXPECT_EQ(OpenUninstallSession(), nullptr) << "no window open any more";
    const size_t nBefore = m_host.Runs().size();
    ASSERT_EQ(nBefore, 1u);
    // A second, late start of the same thread routine with the same argument.
    std::thread late([session] { UninstallThreadProc(const_cast<CUninstallSession*>(session)); });
    late.join();
    std::vector<CNsisHostStandIn::Run> runs = m_host.Runs();
    ASSERT_EQ(runs.size(), nBefore + 1);
    EXPECT_EQ(runs[0].hwnd, shown);
    EXPECT_EQ(runs[nBefore].hwnd, shown);
}

// ---- the running page --------------------------------------------------------

struct ProgressStep {
    const wchar_t* pushed;  // null: empty stack
    int value;
    int w;
};

TEST_F(UninstallerTest, RunningPageFollowsTheScriptAndCannotBeClosed)
{
    const ProgressStep steps[] = {{L"50", 50, 221}, {L"7", 7, 31}, {nullptr, 0, 0}, {L"100", 100, 443}};
    CSignal stepShown(true), stepChecked(true);
    std::atomic<size_t> nStep{0};
    RegisterScript([&] {
        for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
            size_t before = m_host.Depth();
            if (steps[i].pushed) m_host.Push(steps[i].pushed);
            m_host.Call(SetUninstProgress);
            EXPECT_EQ(m_host.Depth(), before);
            nStep = i;
            stepShown.Raise();
            if (!stepChecked.Wait(8000)) return;
        }
        // Held on the running page until the driver has tried to close it.
        if (!m_release.Wait(8000)) return;
        m_host.Call(UninstallFinish);
    });
    Run([&](HWND h) {
        ClickControl(h, L"btnUninstall");
        for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
            ASSERT_TRUE(stepShown.Wait());
            ASSERT_EQ(nStep.load(), i);
            wchar_t fore[128];
            swprintf(fore, 128, L"file='prg_full.png' source='0,0,%d,9' dest='0,0,%d,9'", steps[i].w, steps[i].w);
            EXPECT_TRUE(WaitFor([&] { return ReadControl(h, L"prgInstall").foreImage == fore; })) << i;
            EXPECT_EQ(ReadControl(h, L"prgInstall").value, steps[i].value);
            if (i == 0) {
                ExpectPage(h, UNINST_STATE_RUNNING);
                Shot(h, L"running_50");
            }
            // The worker waits for the check before its next step.
            stepChecked.Raise();
        }
        PressKey(h, VK_RETURN);
        PressKey(h, VK_ESCAPE);
        PressKey(h, VK_F4, true);
        PostMessageW(h, WM_CLOSE, 0, 0);
        ClickControl(h, L"btnClose");
        PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        Pump(400);
        EXPECT_TRUE(IsWindow(h));
        EXPECT_TRUE(ReadControl(h, L"prgInstall").shown);
        m_release.Raise();
        ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"btnUnnstallFinish").shown; }));
        ExpectPage(h, UNINST_STATE_FINISHED);
        Shot(h, L"finished");
        PressKey(h, VK_RETURN);
    });
    EXPECT_TRUE(m_bGoneOnReturn);
    EXPECT_FALSE(m_bQuitLeft);
}

// Past either end of 0 to 100 the bar shows the picture cut at W = value ×
// 443 / 100 (unsigned), at most the whole picture and never stretched.
TEST_F(UninstallerTest, ProgressOutsideTheRangeShowsTheWholePictureUnscaled)
{
    const ProgressStep steps[] = {{L"100", 100, 443}, {L"-5", -5, 443},     {L"0", 0, 0},          {L"50", 50, 221},
                                  {L"150", 150, 443}, {L"7000", 7000, 443}, {L"10000", 10000, 443}};
    const size_t n = sizeof(steps) / sizeof(steps[0]);
    CSignal stepShown(true), stepChecked(true);
    RegisterScript([&] {
        for (size_t i = 0; i < n; ++i) {
            m_host.Push(steps[i].pushed);
            m_host.Call(SetUninstProgress);
            stepShown.Raise();
            if (!stepChecked.Wait(8000)) return;
        }
        m_host.Call(UninstallFinish);
    });
    Run([&](HWND h) {
        ClickControl(h, L"btnUninstall");
        std::vector<uint32_t> full, empty, half;
        for (size_t i = 0; i < n; ++i) {
            const ProgressStep& st = steps[i];
            ASSERT_TRUE(stepShown.Wait());
            wchar_t fore[128];
            swprintf(fore, 128, L"file='prg_full.png' source='0,0,%d,9' dest='0,0,%d,9'", st.w, st.w);
            EXPECT_TRUE(WaitFor([&] { return ReadControl(h, L"prgInstall").foreImage == fore; })) << st.value;
            EXPECT_EQ(ReadControl(h, L"prgInstall").value, st.value);
            OnWindowThread(h, [h] {
                if (toolkit::CPaintManager* pm = toolkit::CPaintManager::FromWindow(h)) pm->Update();
            });
            Pump(150);
            Shot(h, L"progress_" + std::wstring(st.pushed));
            std::vector<uint32_t> bar;
            ASSERT_TRUE(CaptureControl(h, L"prgInstall", bar));
            if (st.value == 100) {
                full = bar;
            } else if (st.w == 443) {
                EXPECT_EQ(bar, full) << st.value << " does not look as 100 does";
            }
            if (st.value == 0) empty = bar;
            if (st.value == 50) half = bar;
            stepChecked.Raise();
        }
        EXPECT_NE(empty, full);
        EXPECT_NE(half, full);
        EXPECT_NE(half, empty);
        ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"btnUnnstallFinish").shown; }));
        ClickControl(h, L"btnUnnstallFinish");
    });
    EXPECT_TRUE(m_bGoneOnReturn);
}

// ---- exports without the window, and UninstallFinish before the start -------

TEST_F(UninstallerTest, FinishOnTheStartPageGoesStraightToTheFinishPage)
{
    RegisterScript(nullptr);
    Run([&](HWND h) {
        // Called from a thread that is not the window's, as a worker would.
        m_host.Call(UninstallFinish);
        ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"btnUnnstallFinish").shown; }));
        ExpectPage(h, UNINST_STATE_FINISHED);
        ClickControl(h, L"btnUnnstallFinish");
    });
    EXPECT_TRUE(m_bGoneOnReturn);
    EXPECT_FALSE(m_view.bRan);
}

// An uninstall function that returns, or aborts, without UninstallFinish
// leaves the running page for one that says so; the window can be left and
// the script reads 2. Left by 取消, nothing ran: 1.
TEST_F(UninstallerTest, UnfinishedUninstallLeavesTheRunningPage)
{
    for (bool bAbort : {false, true}) {
        SCOPED_TRACE(bAbort ? "aborted" : "returned");
        RegisterScript([&] {
            if (bAbort) CNsisHostStandIn::AbortCurrentFunction();
        });
        Run([&](HWND h) {
            ClickControl(h, L"btnUninstall");
            ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"lbImageText").text == UNINSTALL_UNFINISHED_TEXT; }));
            for (const wchar_t* name : {L"prgInstall", L"lbInstallOn", L"btnUninstall", L"reasonEdit"})
                EXPECT_FALSE(ReadControl(h, name).shown) << std::wstring(name).size();
            EXPECT_TRUE(ReadControl(h, L"btnUnnstallFinish").shown);
            EXPECT_EQ(ReadControl(h, L"btnUnnstallFinish").text, L"关闭");
            EXPECT_EQ(ReadControl(h, L"lbImage").bkImage, L"lb_sad.png");
            EXPECT_TRUE(ReadControl(h, L"btnClose").enabled);
            if (!bAbort) Shot(h, L"unfinished");
            ClickControl(h, bAbort ? L"btnClose" : L"btnUnnstallFinish");
        });
        EXPECT_TRUE(m_bGoneOnReturn);
        m_host.Call(GetUninstallResult);
        EXPECT_EQ(m_host.PopOr(), L"2");
    }
    RegisterScript(nullptr);
    Run([&](HWND h) { ClickControl(h, L"btnUseContinue"); });
    m_host.Call(GetUninstallResult);
    EXPECT_EQ(m_host.PopOr(), L"1");
}

// A second ShowUnInstall while the uninstall runs (here from the uninstall
// function itself, on the worker) is refused: it returns at once and leaves
// the running uninstall's result and the setup's exit code to it, whether it
// comes before UninstallFinish or after.
TEST_F(UninstallerTest, SecondCallWhileTheUninstallRunsChangesNothing)
{
    for (bool bAfterFinish : {false, true}) {
        SCOPED_TRACE(bAfterFinish ? "after UninstallFinish" : "before UninstallFinish");
        m_host.Flags().errlvl = -1;
        std::wstring duringRun;
        RegisterScript([&] {
            if (bAfterFinish) m_host.Call(UninstallFinish);
            m_host.Call(ShowUnInstall);
            m_host.Call(GetUninstallResult);
            duringRun = m_host.PopOr();
            if (!bAfterFinish) m_host.Call(UninstallFinish);
        });
        Run([&](HWND h) {
            ClickControl(h, L"btnUninstall");
            ASSERT_TRUE(WaitFor([&] { return ReadControl(h, L"btnUnnstallFinish").shown; }));
            EXPECT_EQ(ReadControl(h, L"lbImageText").text, L"卸载完成，期待与你再次相见！");
            ClickControl(h, L"btnUnnstallFinish");
        });
        EXPECT_TRUE(m_bGoneOnReturn);
        EXPECT_EQ(duringRun, bAfterFinish ? L"0" : L"2") << "the running uninstall's, as before the call";
        m_host.Call(GetUninstallResult);
        EXPECT_EQ(m_host.PopOr(), L"0");
        EXPECT_EQ(m_host.Flags().errlvl, -1) << "a finished uninstall leaves the exit code alone";
    }
}

TEST_F(UninstallerTest, ExportsWithoutAWindowTouchNothingAndStillPop)
{
    ASSERT_EQ(OpenWindow<CInputSettingUnist>(), nullptr);
    m_host.Clear();
    m_host.Push(L"below");
    m_host.Push(L"40");
    m_host.Call(SetUninstProgress);
    EXPECT_EQ(m_host.PopOr(), L"below");
    m_host.Call(SetUninstProgress);  // empty stack
    m_host.Call(UninstallFinish);
    EXPECT_EQ(m_host.Depth(), 0u);
    EXPECT_EQ(UninstallerCheckValue(), 0);
    EXPECT_EQ(CheckValue(m_host, L"3000"), L"0") << "nobody chose to delete anything";
    EXPECT_EQ(m_host.Depth(), 0u);
}

}  // namespace
