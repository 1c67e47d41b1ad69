// The installer window and its message box as a screen reader and a
// keyboard user meet them: the reader on the driver thread asks the window's
// accessible tree, acts through default actions and records the events;
// Tab walks each page.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include "support/installer_driver.h"
#include "plugin/ui/input_setting.h"
#include "reader_support.h"
#include "toolkit/toolkit.h"

namespace {

using namespace qxtest;

bool OnFinishPage(HWND h)
{
    return ReadControl(h, L"btnInstallFinish").shown && !ReadControl(h, L"btnInstallNow").shown;
}

class InstallerAccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrepareHost(host);
        RegisterSetup(host, {});
        RegisterSetupPost(host, {});
    }
    // An install that runs until goOn is set, then finishes.
    void RegisterInstallHeldBy(CSignal& goOn)
    {
        RegisterSetup(host, [this, &goOn] {
            EXPECT_TRUE(goOn.Wait(20000));
            host.Call(InstallFinish);
        });
    }
    // The script's thread has an apartment of its own, as a setup's main
    // thread has OLE, and it outlives the window: the reader's proxies are
    // let go of after the window has gone.
    CAccApartment hostApartment;
    CNsisHostStandIn host;
};

const long F = STATE_SYSTEM_FOCUSABLE, HIDDEN = STATE_SYSTEM_INVISIBLE, RO = STATE_SYSTEM_READONLY;

// The sentences the pictures show.
const wchar_t SLOGAN[] = L"极速五笔 快人一步：精准、流畅、安心";
const wchar_t INSTALLING_SENTENCE[] = L"正在为您安装极速五笔，请稍候";
const wchar_t FINISH_SENTENCE[] = L"安装完成，开始极速输入吧！";
// 浏览 is the folder button at the path box's right end (114, 310, 366 x 34).
const RECT BROWSE_BUTTON = {455, 315, 475, 339};

}  // namespace

// Every control of both pages in the quick view, against the skin's table:
// pictures without text are left out, pictures that show a sentence and
// picture buttons are named by the window, the hidden page's controls are
// there and invisible.
TEST_F(InstallerAccessibilityTest, TreeOfTheStartPageMatchesTheSkin)
{
    bool bShown = RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        ASSERT_TRUE(WaitShown(h, L"btnInstallNow"));
        CAccApartment apartment;
        ExpectTree(h, INSTALLER_SKIN, {
            {"pageStart", L"", ROLE_SYSTEM_PANE, 0},
            {"pageStart/=Velk极速五笔输入法-安装", L"Velk极速五笔输入法-安装", ROLE_SYSTEM_STATICTEXT, RO},
            {"btnMinPageStart", L"最小化", ROLE_SYSTEM_PUSHBUTTON, F},
            {"btnClosePageStart", L"关闭", ROLE_SYSTEM_PUSHBUTTON, F},
            {"lbInstPath", L"安装路径：", ROLE_SYSTEM_STATICTEXT, RO | HIDDEN},
            {"lbImage", SLOGAN, ROLE_SYSTEM_STATICTEXT, RO},
            {"btnInstallNow", L"一键安装", ROLE_SYSTEM_PUSHBUTTON, F},
            // The arrow leaves the focus to the text beside it: one Tab stop.
            {"btnCustom", L"自定义", ROLE_SYSTEM_PUSHBUTTON, 0},
            {"btnCustomShow", L"自定义", ROLE_SYSTEM_PUSHBUTTON, F},
            {"comSelectPath", L"浏览", ROLE_SYSTEM_BUTTONDROPDOWN, STATE_SYSTEM_HASPOPUP | HIDDEN, BROWSE_BUTTON},
            {"edtSetInstallPath", L"安装路径", ROLE_SYSTEM_TEXT, HIDDEN},
            {"lbInstallNote", L"继续安装视同您已了解并接受", ROLE_SYSTEM_STATICTEXT, RO | HIDDEN},
            {"btnLicense", L"最终用户许可协议", ROLE_SYSTEM_LINK, STATE_SYSTEM_LINKED | HIDDEN},
            {"ckSetDefaultInput", L"设置为默认输入法", ROLE_SYSTEM_CHECKBUTTON, F | STATE_SYSTEM_CHECKED},
            {"lbFinishBk", FINISH_SENTENCE, ROLE_SYSTEM_STATICTEXT, RO | HIDDEN},
            {"btnInstallFinish", L"安装完成", ROLE_SYSTEM_PUSHBUTTON, HIDDEN},
            {"ckRecSoft1", L"", ROLE_SYSTEM_CHECKBUTTON, STATE_SYSTEM_CHECKED | HIDDEN},
            {"ckRecSoft2", L"", ROLE_SYSTEM_CHECKBUTTON, STATE_SYSTEM_CHECKED | HIDDEN},
            {"pageInstallOn", L"", ROLE_SYSTEM_PANE, HIDDEN},
            {"pageInstallOn/=Velk极速五笔输入法-安装", L"Velk极速五笔输入法-安装", ROLE_SYSTEM_STATICTEXT, RO | HIDDEN},
            {"pageInstallOn/=正在安装......", L"正在安装......", ROLE_SYSTEM_STATICTEXT, RO | HIDDEN},
            // The page's picture (no skin name) at 85, 188, 348 x 33.
            {"pageInstallOn", INSTALLING_SENTENCE, ROLE_SYSTEM_STATICTEXT, RO | HIDDEN, RECT{85, 188, 433, 221}},
            {"btnMinPageOn", L"最小化", ROLE_SYSTEM_PUSHBUTTON, HIDDEN},
            {"btnClosePageOn", L"关闭", ROLE_SYSTEM_PUSHBUTTON, HIDDEN},
            {"prgInstall", L"安装进度", ROLE_SYSTEM_PROGRESSBAR, RO | HIDDEN},
        });
        // The custom view: the path field, its frame and the licence link
        // show, the check box goes, and the picture button reads as 返回.
        ASSERT_TRUE(ClickControl(h, L"btnCustomShow"));
        ASSERT_TRUE(WaitShown(h, L"edtSetInstallPath"));
        CAccRef root = AccessibleOf(h);
        struct Row { const wchar_t* control; const wchar_t* name; long role; long state; };
        const Row custom[] = {
            {L"btnCustom", L"返回", ROLE_SYSTEM_PUSHBUTTON, 0},
            {L"btnCustomShow", L"返回", ROLE_SYSTEM_PUSHBUTTON, F | STATE_SYSTEM_FOCUSED},
            {L"btnInstallNow", L"立即安装", ROLE_SYSTEM_PUSHBUTTON, F},
            {L"comSelectPath", L"浏览", ROLE_SYSTEM_BUTTONDROPDOWN, F | STATE_SYSTEM_HASPOPUP},
            {L"edtSetInstallPath", L"安装路径", ROLE_SYSTEM_TEXT, F},
            {L"btnLicense", L"最终用户许可协议", ROLE_SYSTEM_LINK, F | STATE_SYSTEM_LINKED},
            {L"ckSetDefaultInput", L"设置为默认输入法", ROLE_SYSTEM_CHECKBUTTON, HIDDEN | STATE_SYSTEM_CHECKED},
        };
        for (const Row& r : custom) {
            CAccRef o = ObjectOf(root.get(), h, r.control, r.role);
            ASSERT_TRUE(o) << std::string(r.control, r.control + wcslen(r.control));
            AccInfo info = Describe(o.get());
            EXPECT_EQ(info.name, r.name);
            EXPECT_EQ(info.state, r.state) << std::hex << info.state;
        }
        // The path field's value is its text.
        CAccRef path = ObjectOf(root.get(), h, L"edtSetInstallPath", ROLE_SYSTEM_TEXT);
        ASSERT_TRUE(path);
        EXPECT_EQ(Describe(path.get()).value, ReadControl(h, L"edtSetInstallPath").text);
        // 浏览's place is the folder button the box draws, not the whole box.
        CAccRef browse = ObjectOf(root.get(), h, L"comSelectPath", ROLE_SYSTEM_BUTTONDROPDOWN);
        ASSERT_TRUE(browse);
        RECT want = ScreenRect(h, ScaledRect(BROWSE_BUTTON));
        const RECT got = Describe(browse.get()).screen;
        EXPECT_TRUE(EqualRect(&got, &want));
        ASSERT_TRUE(ClickControl(h, L"btnClosePageStart"));
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    ASSERT_TRUE(bShown);
}

// A reader is told where a link, a check box and a text button are drawn,
// as the ring goes round them, not their skin boxes: the licence link's box
// starts well before its text, over the note's.
TEST_F(InstallerAccessibilityTest, TextControlsAreLocatedWhereTheyAreDrawn)
{
    bool bShown = RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        ASSERT_TRUE(WaitShown(h, L"btnInstallNow"));
        CAccApartment apartment;
        const long B = ROLE_SYSTEM_PUSHBUTTON;
        ExpectLocationsDrawn(h, {
            {L"ckSetDefaultInput", ROLE_SYSTEM_CHECKBUTTON, L"btnInstallNow", B},
            {L"btnCustomShow", B, L"btnCustom", B, L"btnCustom"},
        });
        ASSERT_TRUE(ClickControl(h, L"btnCustomShow"));
        ASSERT_TRUE(WaitShown(h, L"btnLicense"));
        ExpectLocationsDrawn(h, {
            {L"btnLicense", ROLE_SYSTEM_LINK, L"lbInstallNote", ROLE_SYSTEM_STATICTEXT},
            {L"comSelectPath", ROLE_SYSTEM_BUTTONDROPDOWN, L"edtSetInstallPath", ROLE_SYSTEM_TEXT},
        });
        ASSERT_TRUE(ClickControl(h, L"btnClosePageStart"));
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    ASSERT_TRUE(bShown);
}

TEST_F(InstallerAccessibilityTest, ReaderInstallsThroughDefaultActionsAndHearsThePages)
{
    std::wstring check2003;
    CSignal at50, goFinish;
    RegisterSetup(host, [&] {
        check2003 = CallExport(host, GetCheckValue, {L"2003"});
        CallExport(host, SetProgress, {L"50"});
        at50.Set();
        EXPECT_TRUE(goFinish.Wait());
        host.Call(InstallFinish);
    });
    bool bShown = RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        CAccApartment apartment;
        CEventRecorder events;
        ASSERT_TRUE(WaitShown(h, L"btnInstallNow"));
        {
            CAccRef root = AccessibleOf(h);
            ASSERT_TRUE(root);
            EXPECT_EQ(Describe(root.get()).name, INSTALLER_WINDOW_TEXT);

            // The check box: its default action is a click, and the script
            // reads what it left.
            CAccRef ck = FindByName(root.get(), L"设置为默认输入法", ROLE_SYSTEM_CHECKBUTTON);
            ASSERT_TRUE(ck);
            AccInfo before = Describe(ck.get());
            EXPECT_TRUE(before.state & STATE_SYSTEM_CHECKED);
            EXPECT_EQ(before.action, L"取消选中");
            EXPECT_EQ(ck->accDoDefaultAction(SelfChild()), S_OK);
            EXPECT_TRUE(WaitState(h, L"ckSetDefaultInput", [](const ControlState& s) { return !s.selected; }));
            EXPECT_FALSE(Describe(ck.get()).state & STATE_SYSTEM_CHECKED);
            EXPECT_TRUE(WaitFor([&] { return events.Has(EVENT_OBJECT_STATECHANGE, ROLE_SYSTEM_CHECKBUTTON, L"设置为默认输入法"); }));

            // The install button starts the install flow.
            CAccRef install = FindByName(root.get(), L"一键安装", ROLE_SYSTEM_PUSHBUTTON);
            ASSERT_TRUE(install);
            EXPECT_EQ(Describe(install.get()).action, L"按下");
            EXPECT_EQ(install->accDoDefaultAction(SelfChild()), S_OK);
        }
        EXPECT_TRUE(WaitShown(h, L"pageInstallOn"));
        ASSERT_TRUE(at50.Wait());
        EXPECT_TRUE(WaitState(h, L"prgInstall", [](const ControlState& s) { return s.value == 50; }));
        // The page switch and the progress, as the reader heard them.
        EXPECT_TRUE(WaitFor([&] { return events.Has(EVENT_OBJECT_VALUECHANGE, ROLE_SYSTEM_PROGRESSBAR, L"*", L"50%"); }));
        EXPECT_TRUE(events.Has(EVENT_OBJECT_SHOW, ROLE_SYSTEM_PANE));
        EXPECT_TRUE(events.Has(EVENT_OBJECT_HIDE, ROLE_SYSTEM_PANE));
        EXPECT_TRUE(events.Has(EVENT_OBJECT_NAMECHANGE, ROLE_SYSTEM_STATICTEXT, L"50%"));
        EXPECT_TRUE(events.Has(EVENT_OBJECT_VALUECHANGE, ROLE_SYSTEM_STATICTEXT, L"50%", L"50%"));
        {
            CAccRef root = AccessibleOf(h);
            CAccRef bar = ObjectOf(root.get(), h, L"prgInstall", ROLE_SYSTEM_PROGRESSBAR);
            ASSERT_TRUE(bar);
            EXPECT_EQ(Describe(bar.get()).value, L"50%");
            // The close button of this page is unavailable and does nothing.
            CAccRef close = ObjectOf(root.get(), h, L"btnClosePageOn", ROLE_SYSTEM_PUSHBUTTON);
            ASSERT_TRUE(close);
            EXPECT_TRUE(Describe(close.get()).state & STATE_SYSTEM_UNAVAILABLE);
            EXPECT_EQ(close->accDoDefaultAction(SelfChild()), DISP_E_MEMBERNOTFOUND);
            // The minimise button works as a click on it does.
            CAccRef minimise = ObjectOf(root.get(), h, L"btnMinPageOn", ROLE_SYSTEM_PUSHBUTTON);
            ASSERT_TRUE(minimise);
            EXPECT_EQ(Describe(minimise.get()).name, L"最小化");
            EXPECT_EQ(minimise->accDoDefaultAction(SelfChild()), S_OK);
            EXPECT_TRUE(WaitFor([&] { return IsIconic(h) != FALSE; }));
            ShowWindow(h, SW_RESTORE);
            EXPECT_TRUE(WaitFor([&] { return IsIconic(h) == FALSE; }));
        }
        events.Clear();
        goFinish.Set();
        EXPECT_TRUE(WaitFor([&] { return OnFinishPage(h); }));
        EXPECT_TRUE(WaitFor([&] { return events.Has(EVENT_OBJECT_SHOW, ROLE_SYSTEM_PANE); }));
        // The finish page's close button leaves the window as a click does.
        {
            CAccRef root = AccessibleOf(h);
            CAccRef close = ObjectOf(root.get(), h, L"btnClosePageStart", ROLE_SYSTEM_PUSHBUTTON);
            ASSERT_TRUE(close);
            EXPECT_EQ(close->accDoDefaultAction(SelfChild()), S_OK);
        }
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    ASSERT_TRUE(bShown);
    EXPECT_EQ(check2003, L"0");
}

TEST_F(InstallerAccessibilityTest, TabWalksEachPageInReadingOrderWithTheRing)
{
    CSignal installing, goOn;
    RegisterSetup(host, [&] {
        installing.Set();
        EXPECT_TRUE(goOn.Wait(20000));
    });
    bool bShown = RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        CAccApartment apartment;
        CEventRecorder events;
        ASSERT_TRUE(WaitShown(h, L"btnInstallNow"));
        Snap(h, L"installer_keyboard_before_tab");
        // Quick view (the rec-soft options stay hidden without a catalogue):
        // the page's content in reading order, then the window's own
        // buttons; 自定义 and its arrow are one stop.
        ExpectTabOrder(h, {L"btnInstallNow", L"btnCustomShow", L"ckSetDefaultInput", L"btnMinPageStart",
                           L"btnClosePageStart"});
        ASSERT_TRUE(TabTo(h, L"btnInstallNow"));
        Snap(h, L"installer_keyboard_ring_install");
        // Custom view, switched with the mouse: the path field, its folder
        // button and the link join in.
        ASSERT_TRUE(ClickControl(h, L"btnCustomShow"));
        ASSERT_TRUE(WaitShown(h, L"edtSetInstallPath"));
        ExpectTabOrder(h, {L"btnInstallNow", L"btnCustomShow", L"edtSetInstallPath", L"comSelectPath", L"btnLicense",
                           L"btnMinPageStart", L"btnClosePageStart"});
        ASSERT_TRUE(TabTo(h, L"edtSetInstallPath"));
        Snap(h, L"installer_keyboard_ring_path");
        // The reader follows: our buttons tell their focus, the system tells
        // the native field's, which answers with its object in our tree.
        EXPECT_TRUE(events.Has(EVENT_OBJECT_FOCUS, ROLE_SYSTEM_PUSHBUTTON, L"立即安装"));
        EXPECT_TRUE(WaitFor([&] { return events.Has(EVENT_OBJECT_FOCUS, ROLE_SYSTEM_TEXT, L"安装路径"); }, 2000));
        // Enter in the path field starts the install, as it always does.
        ASSERT_TRUE(TabTo(h, L"edtSetInstallPath"));
        events.Clear();
        PressKey(ReadControl(h, L"edtSetInstallPath").native, VK_RETURN);
        ASSERT_TRUE(installing.Wait());
        ASSERT_TRUE(WaitShown(h, L"pageInstallOn"));
        // The focused button went with its page: the focus, heard by the
        // reader and ringed for the keyboard, is on the new page's first.
        EXPECT_TRUE(HeardFocusOn(events, h, L"btnMinPageOn"));
        EXPECT_TRUE(Focused(h, L"btnMinPageOn"));
        EXPECT_EQ(RingedControl(h), L"btnMinPageOn");
        // Installing: the close button is disabled, only minimise is left.
        Tab(h);
        EXPECT_TRUE(Focused(h, L"btnMinPageOn"));
        Tab(h);
        EXPECT_TRUE(ReadControl(h, L"btnMinPageOn").focused);
        Snap(h, L"installer_keyboard_ring_installing");
        events.Clear();
        goOn.Set();
        PostMessageW(h, WM_INST_PROGRESS, 100, 0);
        ASSERT_TRUE(WaitFor([&] { return OnFinishPage(h); }));
        // The content comes first: the finish button, not minimise.
        EXPECT_TRUE(HeardFocusOn(events, h, L"btnInstallFinish"));
        EXPECT_EQ(RingedControl(h), L"btnInstallFinish");
        ExpectTabOrder(h, {L"btnInstallFinish", L"btnMinPageStart", L"btnClosePageStart"});
        ASSERT_TRUE(TabTo(h, L"btnInstallFinish"));
        Snap(h, L"installer_keyboard_ring_finish");
        PressKey(h, VK_RETURN);  // presses 安装完成: leaves
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    ASSERT_TRUE(bShown);
}

TEST_F(InstallerAccessibilityTest, MessageBoxIsReadAndAnsweredByTheReader)
{
    CImeLayoutKey layout(0xE0350804, L"VelkimeWubi.ime");
    bool bShown = RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        CAccApartment apartment;
        ASSERT_TRUE(WaitShown(h, L"btnInstallNow"));
        {
            CAccRef root = AccessibleOf(h);
            CAccRef install = FindByName(root.get(), L"一键安装", ROLE_SYSTEM_PUSHBUTTON);
            ASSERT_TRUE(install);
            // Returns at once although the click opens a modal box.
            EXPECT_EQ(install->accDoDefaultAction(SelfChild()), S_OK);
        }
        HWND box = FindToolkitWindow(MSGBOX_CLASS);
        ASSERT_TRUE(box);
        ExpectTree(box, MESSAGE_BOX_SKIN, {
            {"=Velk极速五笔输入法", L"Velk极速五笔输入法", ROLE_SYSTEM_STATICTEXT, RO},
            // Placed by the installer for its question.
            {"lbTipInfo", L"您已安装了Velk极速五笔输入法，确认安装吗？", ROLE_SYSTEM_STATICTEXT, RO, RECT{64, 70, 334, 84}},
            {"btnClose", L"关闭", ROLE_SYSTEM_PUSHBUTTON, F},
            // The focus starts on the default button.
            {"btnOk", L"确认", ROLE_SYSTEM_PUSHBUTTON, F | STATE_SYSTEM_FOCUSED},
            {"btnCancel", L"取消", ROLE_SYSTEM_PUSHBUTTON, F},
            {"btnOnlyOk", L"确认", ROLE_SYSTEM_PUSHBUTTON, HIDDEN},
        });
        {
            CAccRef root = AccessibleOf(box);
            ASSERT_TRUE(root);
            // A dialog, named by its caption.
            EXPECT_EQ(Describe(root.get()).name, L"Velk极速五笔输入法");
            EXPECT_EQ(Describe(root.get()).role, ROLE_SYSTEM_DIALOG);
            EXPECT_TRUE(FindByName(root.get(), L"您已安装了Velk极速五笔输入法，确认安装吗？", ROLE_SYSTEM_STATICTEXT));
            EXPECT_TRUE(FindByName(root.get(), L"确认", ROLE_SYSTEM_PUSHBUTTON));
            // The owner is disabled meanwhile: its controls take no action.
            CAccRef owner = AccessibleOf(h);
            CAccRef ownerInstall = FindByName(owner.get(), L"一键安装", ROLE_SYSTEM_PUSHBUTTON);
            ASSERT_TRUE(ownerInstall);
            EXPECT_EQ(ownerInstall->accDoDefaultAction(SelfChild()), DISP_E_MEMBERNOTFOUND);
        }
        ExpectTabOrder(box, {L"btnOk", L"btnCancel", L"btnClose"});
        ASSERT_TRUE(TabTo(box, L"btnOk"));
        Snap(box, L"msgbox_keyboard_ring");
        {
            CAccRef root = AccessibleOf(box);
            CAccRef cancel = FindByName(root.get(), L"取消", ROLE_SYSTEM_PUSHBUTTON);
            ASSERT_TRUE(cancel);
            EXPECT_EQ(cancel->accDoDefaultAction(SelfChild()), S_OK);
        }
        // As a click on 取消: the box and the installer window both end.
        EXPECT_TRUE(WaitGone(MSGBOX_CLASS));
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    ASSERT_TRUE(bShown);
}

// ---- keys on the focused control --------------------------------------------

namespace {

enum class Page { Quick, Custom, Installing, Finished };
enum class Effect { Nothing, Installs, Leaves, Minimises, Toggles, CustomView, QuickView, Browses };

struct KeyCase {
    const char* what;
    Page page;
    const wchar_t* control;
    bool bKeyboard;  // focused by Tab (keyboard mode), else as a mouse user's click leaves it
    UINT vk;
    Effect effect;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

struct OwnedFind {
    HWND owner, found;
};

BOOL CALLBACK FindOwnedDialog(HWND w, LPARAM lp)
{
    auto* f = reinterpret_cast<OwnedFind*>(lp);
    wchar_t cls[16] = {};
    GetClassNameW(w, cls, 16);
    if (GetWindow(w, GW_OWNER) == f->owner && std::wstring(cls) == L"#32770" && IsWindowVisible(w)) {
        f->found = w;
        return FALSE;
    }
    return TRUE;
}

// A folder browser of this process, owned by hOwner.
HWND OwnedDialog(HWND hOwner)
{
    OwnedFind f{hOwner, nullptr};
    EnumWindows(FindOwnedDialog, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

BOOL CALLBACK CountBoxes(HWND w, LPARAM lp)
{
    wchar_t cls[32] = {};
    GetClassNameW(w, cls, 32);
    if (std::wstring(cls) == MSGBOX_CLASS && IsWindowVisible(w)) ++*reinterpret_cast<int*>(lp);
    return TRUE;
}

// The path field's text, set as typing would leave it.
void SetPathText(HWND h, const wchar_t* text)
{
    OnWindowThread(h, [&] {
        if (toolkit::CPaintManager* pm = toolkit::CPaintManager::FromWindow(h))
            if (toolkit::CControl* p = pm->FindControl(L"edtSetInstallPath")) p->SetText(text);
    });
}

}  // namespace

class InstallerKeys : public InstallerAccessibilityTest, public ::testing::WithParamInterface<KeyCase> {};

// Real key presses, the way a keyboard-only user makes them. In keyboard mode
// (the control reached with Tab) Space and Enter act on the focused control;
// for a mouse user (the focus left by a click) the keys keep their meaning:
// Space presses nothing, Enter installs on the start page and leaves the
// finish page, and does nothing while installing.
TEST_P(InstallerKeys, ActOnTheFocusedControlOnlyInKeyboardMode)
{
    const KeyCase& c = GetParam();
    std::atomic<bool> bRan{false};
    CSignal release;
    RegisterSetup(host, [&] {
        bRan = true;
        if (c.page == Page::Installing) {
            EXPECT_TRUE(release.Wait(20000));
        }
        host.Call(InstallFinish);
    });
    bool bShown = RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        ASSERT_TRUE(WaitShown(h, L"btnInstallNow"));
        if (c.page == Page::Custom) {
            ASSERT_TRUE(ClickControl(h, L"btnCustomShow"));
            ASSERT_TRUE(WaitShown(h, L"edtSetInstallPath"));
        }
        if (c.page == Page::Installing || c.page == Page::Finished) {
            // There by the keyboard, or by the mouse.
            if (c.bKeyboard) {
                ASSERT_TRUE(RealTabTo(h, L"btnInstallNow"));
                RealPressKey(h, VK_RETURN);
            } else {
                ASSERT_TRUE(ClickControl(h, L"btnInstallNow"));
            }
            ASSERT_TRUE(WaitShown(h, c.page == Page::Installing ? L"pageInstallOn" : L"btnInstallFinish"));
            ASSERT_TRUE(WaitFor([&] { return bRan.load(); }));
            bRan = false;
        }
        if (c.bKeyboard) {
            ASSERT_TRUE(RealTabTo(h, c.control));
            EXPECT_EQ(RingedControl(h), c.control);
        } else {
            ASSERT_TRUE(GiveFocus(h, c.control));
            EXPECT_EQ(RingedControl(h), L"");
        }
        const std::vector<std::wstring> before = DescribeControls(h);
        const bool bWasSelected = ReadControl(h, L"ckSetDefaultInput").selected;
        RealPressKey(h, c.vk);
        switch (c.effect) {
        case Effect::Nothing:
            Pump(300);
            EXPECT_EQ(DescribeControls(h), before);
            EXPECT_TRUE(IsWindowVisible(h) && !IsIconic(h));
            EXPECT_FALSE(bRan);
            EXPECT_FALSE(FindWindowW(MSGBOX_CLASS, nullptr));
            break;
        case Effect::Installs:
            EXPECT_TRUE(WaitFor([&] { return bRan.load(); }));
            break;
        case Effect::Leaves:
            EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
            EXPECT_FALSE(bRan);
            break;
        case Effect::Minimises:
            EXPECT_TRUE(WaitFor([&] { return IsIconic(h) != FALSE; }));
            ShowWindow(h, SW_RESTORE);
            break;
        case Effect::Toggles:
            EXPECT_TRUE(WaitState(h, L"ckSetDefaultInput", [&](const ControlState& s) { return s.selected != bWasSelected; }));
            EXPECT_TRUE(IsWindowVisible(h) && !bRan);
            break;
        case Effect::CustomView:
        case Effect::QuickView:
            EXPECT_TRUE(WaitShown(h, L"edtSetInstallPath", c.effect == Effect::CustomView));
            // The focus stays on the switch, which now reads the other way.
            EXPECT_TRUE(ReadControl(h, L"btnCustomShow").focused);
            EXPECT_EQ(ReadControl(h, L"btnCustomShow").text, c.effect == Effect::CustomView ? L"返回" : L"自定义");
            break;
        case Effect::Browses: {
            HWND dialog = nullptr;
            EXPECT_TRUE(WaitFor([&] { return (dialog = OwnedDialog(h)) != nullptr; }, 8000));
            if (dialog) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            EXPECT_TRUE(WaitFor([&] { return !OwnedDialog(h); }, 5000));
            EXPECT_FALSE(bRan);
            break;
        }
        }
        // Closed as a user would, whatever the case left open.
        release.Set();
        if (!IsWindow(h)) return;
        if (IsIconic(h)) ShowWindow(h, SW_RESTORE);
        // A started install switches to the finish page on its own once let go:
        // wait for it, or the click below may land on the progress page.
        if (bRan || c.page == Page::Installing) {
            EXPECT_TRUE(WaitShown(h, L"btnInstallFinish"));
        }
        ClickControl(h, ReadControl(h, L"btnInstallFinish").shown ? L"btnInstallFinish" : L"btnClosePageStart");
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    release.Set();
    ASSERT_TRUE(bShown);
}

INSTANTIATE_TEST_SUITE_P(Table, InstallerKeys, ::testing::Values(
    KeyCase{"close, Enter, keyboard", Page::Quick, L"btnClosePageStart", true, VK_RETURN, Effect::Leaves},
    KeyCase{"close, Enter, mouse user", Page::Quick, L"btnClosePageStart", false, VK_RETURN, Effect::Installs},
    KeyCase{"close, Space, keyboard", Page::Quick, L"btnClosePageStart", true, VK_SPACE, Effect::Leaves},
    KeyCase{"close, Space, mouse user", Page::Quick, L"btnClosePageStart", false, VK_SPACE, Effect::Nothing},
    KeyCase{"minimise, Enter, keyboard", Page::Quick, L"btnMinPageStart", true, VK_RETURN, Effect::Minimises},
    KeyCase{"minimise, Enter, mouse user", Page::Quick, L"btnMinPageStart", false, VK_RETURN, Effect::Installs},
    KeyCase{"install, Space, keyboard", Page::Quick, L"btnInstallNow", true, VK_SPACE, Effect::Installs},
    KeyCase{"install, Space, mouse user", Page::Quick, L"btnInstallNow", false, VK_SPACE, Effect::Nothing},
    KeyCase{"check box, Space, keyboard", Page::Quick, L"ckSetDefaultInput", true, VK_SPACE, Effect::Toggles},
    KeyCase{"check box, Enter, keyboard", Page::Quick, L"ckSetDefaultInput", true, VK_RETURN, Effect::Toggles},
    KeyCase{"check box, Space, mouse user", Page::Quick, L"ckSetDefaultInput", false, VK_SPACE, Effect::Nothing},
    KeyCase{"check box, Enter, mouse user", Page::Quick, L"ckSetDefaultInput", false, VK_RETURN, Effect::Installs},
    KeyCase{"custom, Enter, keyboard", Page::Quick, L"btnCustomShow", true, VK_RETURN, Effect::CustomView},
    KeyCase{"custom, Space, mouse user", Page::Quick, L"btnCustomShow", false, VK_SPACE, Effect::Nothing},
    KeyCase{"back, Space, keyboard", Page::Custom, L"btnCustomShow", true, VK_SPACE, Effect::QuickView},
    KeyCase{"browse, Enter, keyboard", Page::Custom, L"comSelectPath", true, VK_RETURN, Effect::Browses},
    KeyCase{"browse, Space, keyboard", Page::Custom, L"comSelectPath", true, VK_SPACE, Effect::Browses},
    KeyCase{"browse, Enter, mouse user", Page::Custom, L"comSelectPath", false, VK_RETURN, Effect::Installs},
    KeyCase{"path field, Enter, keyboard", Page::Custom, L"edtSetInstallPath", true, VK_RETURN, Effect::Installs},
    KeyCase{"path field, Enter, mouse user", Page::Custom, L"edtSetInstallPath", false, VK_RETURN, Effect::Installs},
    KeyCase{"installing: minimise, Enter, keyboard", Page::Installing, L"btnMinPageOn", true, VK_RETURN,
            Effect::Minimises},
    KeyCase{"installing: minimise, Enter, mouse user", Page::Installing, L"btnMinPageOn", false, VK_RETURN,
            Effect::Nothing},
    KeyCase{"finish: minimise, Enter, keyboard", Page::Finished, L"btnMinPageStart", true, VK_RETURN,
            Effect::Minimises},
    KeyCase{"finish: minimise, Enter, mouse user", Page::Finished, L"btnMinPageStart", false, VK_RETURN,
            Effect::Leaves},
    KeyCase{"finish: done, Space, keyboard", Page::Finished, L"btnInstallFinish", true, VK_SPACE, Effect::Leaves},
    KeyCase{"finish: done, Space, mouse user", Page::Finished, L"btnInstallFinish", false, VK_SPACE,
            Effect::Nothing}));

namespace {

enum class BoxKind { Question, Notice };
enum class BoxEffect { Installs, Ends, StaysOnStart, StaysOpen };

struct BoxKeyCase {
    const char* what;
    BoxKind box;
    bool bKeyboard;          // the box opened from the keyboard (Enter on a Tab-focused button)
    int nTabs;               // real Tabs in the box before the key
    UINT vk;
    BoxEffect effect;
};

void PrintTo(const BoxKeyCase& c, std::ostream* os) { *os << c.what; }

}  // namespace

class InstallerBoxKeys : public InstallerAccessibilityTest, public ::testing::WithParamInterface<BoxKeyCase> {};

// The already-installed question and the invalid-path notice as dialogs:
// the focus starts on 确认, Enter presses the focused button, Space does so
// in keyboard mode only, Esc keeps its meaning.
TEST_P(InstallerBoxKeys, EnterPressesTheFocusedButton)
{
    const BoxKeyCase& c = GetParam();
    std::unique_ptr<CImeLayoutKey> layout;
    if (c.box == BoxKind::Question) layout = std::make_unique<CImeLayoutKey>(0xE0350804, L"VelkimeWubi.ime");
    std::atomic<bool> bRan{false};
    RegisterSetup(host, [&] {
        bRan = true;
        host.Call(InstallFinish);
    });
    bool bShown = RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        ASSERT_TRUE(WaitShown(h, L"btnInstallNow"));
        if (c.box == BoxKind::Notice) {
            // A path no drive has.
            SetPathText(h, L"?:\\nowhere");
        }
        if (c.bKeyboard) {
            ASSERT_TRUE(RealTabTo(h, L"btnInstallNow"));
            RealPressKey(h, VK_RETURN);
        } else {
            ASSERT_TRUE(ClickControl(h, L"btnInstallNow"));
        }
        HWND box = FindToolkitWindow(MSGBOX_CLASS);
        ASSERT_TRUE(box);
        const wchar_t* first = c.box == BoxKind::Question ? L"btnOk" : L"btnOnlyOk";
        EXPECT_TRUE(Focused(box, first)) << "the focus starts on 确认";
        // A keyboard user's box goes on in keyboard mode: ringed at once.
        EXPECT_EQ(RingedControl(box), c.bKeyboard ? first : L"");
        for (int i = 0; i < c.nTabs; ++i) RealPressKey(box, VK_TAB);
        RealPressKey(box, c.vk);
        switch (c.effect) {
        case BoxEffect::Installs:
            EXPECT_TRUE(WaitGone(MSGBOX_CLASS));
            EXPECT_TRUE(WaitFor([&] { return bRan.load(); }));
            EXPECT_TRUE(WaitShown(h, L"btnInstallFinish"));
            break;
        case BoxEffect::Ends:
            EXPECT_TRUE(WaitGone(MSGBOX_CLASS));
            EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
            EXPECT_FALSE(bRan);
            break;
        case BoxEffect::StaysOnStart:
            EXPECT_TRUE(WaitGone(MSGBOX_CLASS));
            Pump(200);
            EXPECT_TRUE(IsWindowVisible(h));
            EXPECT_TRUE(ReadControl(h, L"btnInstallNow").shown);
            EXPECT_FALSE(bRan);
            break;
        case BoxEffect::StaysOpen:
            Pump(300);
            EXPECT_TRUE(IsWindow(box) && IsWindowVisible(box));
            PressKey(box, VK_ESCAPE);
            EXPECT_TRUE(WaitGone(MSGBOX_CLASS));
            EXPECT_FALSE(bRan);
            break;
        }
        if (!IsWindow(h)) return;
        ClickControl(h, ReadControl(h, L"btnInstallFinish").shown ? L"btnInstallFinish" : L"btnClosePageStart");
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    ASSERT_TRUE(bShown);
}

INSTANTIATE_TEST_SUITE_P(Table, InstallerBoxKeys, ::testing::Values(
    BoxKeyCase{"question, Enter", BoxKind::Question, false, 0, VK_RETURN, BoxEffect::Installs},
    BoxKeyCase{"question, Enter, keyboard", BoxKind::Question, true, 0, VK_RETURN, BoxEffect::Installs},
    BoxKeyCase{"question, Space, keyboard", BoxKind::Question, true, 0, VK_SPACE, BoxEffect::Installs},
    BoxKeyCase{"question, Space, mouse user", BoxKind::Question, false, 0, VK_SPACE, BoxEffect::StaysOpen},
    BoxKeyCase{"question, Tab to cancel, Enter", BoxKind::Question, false, 1, VK_RETURN, BoxEffect::Ends},
    BoxKeyCase{"question, Tab to cancel, Space", BoxKind::Question, true, 1, VK_SPACE, BoxEffect::Ends},
    BoxKeyCase{"question, Tab to close, Enter", BoxKind::Question, true, 2, VK_RETURN, BoxEffect::Ends},
    BoxKeyCase{"question, Esc", BoxKind::Question, true, 0, VK_ESCAPE, BoxEffect::StaysOnStart},
    BoxKeyCase{"notice, Enter", BoxKind::Notice, false, 0, VK_RETURN, BoxEffect::StaysOnStart},
    BoxKeyCase{"notice, Enter, keyboard", BoxKind::Notice, true, 0, VK_RETURN, BoxEffect::StaysOnStart},
    BoxKeyCase{"notice, Space, mouse user", BoxKind::Notice, false, 0, VK_SPACE, BoxEffect::StaysOpen},
    BoxKeyCase{"notice, Tab to close, Enter", BoxKind::Notice, true, 1, VK_RETURN, BoxEffect::StaysOnStart},
    BoxKeyCase{"notice, Esc", BoxKind::Notice, false, 0, VK_ESCAPE, BoxEffect::StaysOnStart}));

// While a box is up its owner acts on no input, not even input posted to it:
// a click on the check box behind the invalid-path notice changes nothing,
// and Enter there opens no second box.
TEST_F(InstallerAccessibilityTest, WindowBehindABoxTakesNoInput)
{
    std::atomic<bool> bRan{false};
    RegisterSetup(host, [&] { bRan = true; });
    bool bShown = RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        ASSERT_TRUE(WaitShown(h, L"ckSetDefaultInput"));
        SetPathText(h, L"?:\\nowhere");
        ASSERT_TRUE(ClickControl(h, L"btnInstallNow"));
        HWND box = FindToolkitWindow(MSGBOX_CLASS);
        ASSERT_TRUE(box);
        EXPECT_FALSE(IsWindowEnabled(h));
        const std::vector<std::wstring> before = DescribeControls(h);
        ClickControl(h, L"ckSetDefaultInput");
        PressKey(h, VK_RETURN);
        PressKey(h, VK_SPACE);
        Pump(300);
        EXPECT_EQ(DescribeControls(h), before);
        EXPECT_TRUE(ReadControl(h, L"ckSetDefaultInput").selected);
        // Still the one box.
        int boxes = 0;
        EnumWindows(CountBoxes, reinterpret_cast<LPARAM>(&boxes));
        EXPECT_EQ(boxes, 1);
        PressKey(box, VK_ESCAPE);
        EXPECT_TRUE(WaitGone(MSGBOX_CLASS));
        EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(h) != FALSE; }));
        // Enabled again, the window takes clicks as before.
        ClickControl(h, L"ckSetDefaultInput");
        EXPECT_TRUE(WaitState(h, L"ckSetDefaultInput", [](const ControlState& s) { return !s.selected; }));
        ClickControl(h, L"btnClosePageStart");
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    ASSERT_TRUE(bShown);
    EXPECT_FALSE(bRan);
}

// What a reader hears: a page switch and the focus leaving the path field
// end on the focused control, never on the window after it; a box opening is
// told as a dialog and an alert before its focus, and the first control it
// tells of as focused is 确认.
TEST_F(InstallerAccessibilityTest, ReaderHearsTheBoxOpenAndTheFocusLandLast)
{
    CSignal goOn;
    RegisterInstallHeldBy(goOn);
    bool bShown = RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        CAccApartment apartment;
        CEventRecorder events;
        ASSERT_TRUE(WaitShown(h, L"btnInstallNow"));
        ASSERT_TRUE(ClickControl(h, L"btnCustomShow"));
        ASSERT_TRUE(WaitShown(h, L"edtSetInstallPath"));
        ASSERT_TRUE(RealTabTo(h, L"edtSetInstallPath"));
        // Out of the path field.
        events.Clear();
        RealPressKey(h, VK_TAB);
        EXPECT_TRUE(Focused(h, L"comSelectPath"));
        EXPECT_TRUE(FocusEndsOn(events, h, L"comSelectPath")) << "the field's loss of the focus" << Dump(events);
        // A box, opened from the keyboard: the path is one no drive has.
        SetPathText(h, L"?:\\nowhere");
        ASSERT_TRUE(RealTabTo(h, L"btnInstallNow"));
        events.Clear();
        RealPressKey(h, VK_RETURN);
        HWND box = FindToolkitWindow(MSGBOX_CLASS);
        ASSERT_TRUE(box);
        EXPECT_TRUE(FocusEndsOn(events, box, L"btnOnlyOk")) << "the box's focus";
        {
            const std::vector<AccEvent> all = events.Events();
            const RECT ok = ScreenRect(box, DrawnOf(box, L"btnOnlyOk"));
            size_t start = all.size(), alert = all.size(), firstControl = all.size();
            for (size_t i = 0; i < all.size(); ++i) {
                const AccEvent& e = all[i];
                if (e.hwnd != box) continue;
                if (e.event == EVENT_SYSTEM_DIALOGSTART && start == all.size()) start = i;
                if (e.event == EVENT_SYSTEM_ALERT && alert == all.size()) {
                    alert = i;
                    EXPECT_EQ(e.role, ROLE_SYSTEM_DIALOG);
                    EXPECT_EQ(e.name, L"Velk极速五笔输入法");
                }
                if (e.event == EVENT_OBJECT_FOCUS && e.idChild != CHILDID_SELF && firstControl == all.size()) {
                    firstControl = i;
                    EXPECT_TRUE(EqualRect(&e.screen, &ok)) << "the first control told as focused is 确认";
                    EXPECT_EQ(e.name, L"确认");
                }
            }
            EXPECT_LT(start, firstControl) << "dialog start before the focus" << Dump(events);
            EXPECT_LT(alert, firstControl) << "alert before the focus";
            EXPECT_LT(firstControl, all.size());
        }
        RealPressKey(box, VK_RETURN);
        ASSERT_TRUE(WaitGone(MSGBOX_CLASS));
        EXPECT_TRUE(Focused(h, L"btnInstallNow"));
        // A page switch from the path field: the new page's control last.
        SetPathText(h, L"C:\\VelkKeys");
        ASSERT_TRUE(RealTabTo(h, L"edtSetInstallPath"));
        events.Clear();
        RealPressKey(h, VK_RETURN);
        ASSERT_TRUE(WaitShown(h, L"pageInstallOn"));
        EXPECT_TRUE(FocusEndsOn(events, h, L"btnMinPageOn")) << "the switch to the installing page" << Dump(events);
        events.Clear();
        goOn.Set();
        ASSERT_TRUE(WaitShown(h, L"btnInstallFinish"));
        EXPECT_TRUE(FocusEndsOn(events, h, L"btnInstallFinish")) << "the switch to the finish page";
        RealPressKey(h, VK_RETURN);
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    goOn.Set();
    ASSERT_TRUE(bShown);
}

namespace {

std::vector<std::wstring> Sorted(std::vector<std::wstring> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

// The ring on every control that takes the focus, on every page and in both
// boxes: around the control, off its neighbours' text, standing out from the
// background (light on the boxes' dark title band, dark on the light pages).
// A screenshot of each.
TEST_F(InstallerAccessibilityTest, RingOnEveryFocusableControl)
{
    CImeLayoutKey layout(0xE0350804, L"VelkimeWubi.ime");
    CSignal goOn;
    RegisterInstallHeldBy(goOn);
    bool bShown = RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        ASSERT_TRUE(WaitShown(h, L"btnInstallNow"));
        PostMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(5, 200));  // no control hot
        EXPECT_EQ(Sorted(CheckRingsRound(h, L"ring_quick")),
                  Sorted({L"btnInstallNow", L"btnCustomShow", L"ckSetDefaultInput", L"btnMinPageStart",
                          L"btnClosePageStart"}));
        ASSERT_TRUE(ClickControl(h, L"btnCustomShow"));
        ASSERT_TRUE(WaitShown(h, L"edtSetInstallPath"));
        PostMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(5, 200));
        EXPECT_EQ(Sorted(CheckRingsRound(h, L"ring_custom")),
                  Sorted({L"btnInstallNow", L"btnCustomShow", L"edtSetInstallPath", L"comSelectPath", L"btnLicense",
                          L"btnMinPageStart", L"btnClosePageStart"}));
        // The question, then the notice.
        ASSERT_TRUE(RealTabTo(h, L"btnInstallNow"));
        RealPressKey(h, VK_RETURN);
        HWND box = FindToolkitWindow(MSGBOX_CLASS);
        ASSERT_TRUE(box);
        EXPECT_EQ(Sorted(CheckRingsRound(box, L"ring_question")), Sorted({L"btnOk", L"btnCancel", L"btnClose"}));
        PressKey(box, VK_ESCAPE);
        ASSERT_TRUE(WaitGone(MSGBOX_CLASS));
        SetPathText(h, L"?:\\nowhere");
        ASSERT_TRUE(RealTabTo(h, L"btnInstallNow"));
        RealPressKey(h, VK_RETURN);  // the question again: Enter goes on to the path check
        ASSERT_TRUE(WaitFor([&] { return FindWindowW(MSGBOX_CLASS, nullptr) != nullptr; }));
        RealPressKey(FindWindowW(MSGBOX_CLASS, nullptr), VK_RETURN);
        ASSERT_TRUE(WaitFor([&] {
            HWND b = FindWindowW(MSGBOX_CLASS, nullptr);
            return b && ReadControl(b, L"btnOnlyOk").shown;
        }));
        box = FindWindowW(MSGBOX_CLASS, nullptr);
        EXPECT_EQ(Sorted(CheckRingsRound(box, L"ring_notice")), Sorted({L"btnOnlyOk", L"btnClose"}));
        PressKey(box, VK_ESCAPE);
        ASSERT_TRUE(WaitGone(MSGBOX_CLASS));
        // The installing and the finish page.
        SetPathText(h, L"C:\\VelkRings");
        ASSERT_TRUE(RealTabTo(h, L"btnInstallNow"));
        RealPressKey(h, VK_RETURN);
        box = FindToolkitWindow(MSGBOX_CLASS);
        ASSERT_TRUE(box);
        RealPressKey(box, VK_RETURN);
        ASSERT_TRUE(WaitShown(h, L"pageInstallOn"));
        EXPECT_EQ(CheckRingsRound(h, L"ring_installing"), std::vector<std::wstring>{L"btnMinPageOn"});
        goOn.Set();
        ASSERT_TRUE(WaitShown(h, L"btnInstallFinish"));
        EXPECT_EQ(Sorted(CheckRingsRound(h, L"ring_finish")),
                  Sorted({L"btnInstallFinish", L"btnMinPageStart", L"btnClosePageStart"}));
        ASSERT_TRUE(RealTabTo(h, L"btnInstallFinish"));
        RealPressKey(h, VK_RETURN);
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    goOn.Set();
    ASSERT_TRUE(bShown);
}

// A keyboard-only install to a typed folder with the option unticked, key by
// key as the closing table counts them: Tab Tab Tab, Space (untick), Shift+Tab
// (back to 自定义), Enter (custom view), Tab (path field), End, Shift+Home
// (select the default), the folder typed, Enter; on the finish page, Enter.
TEST_F(InstallerAccessibilityTest, KeyboardUserInstallsToATypedFolderWithTheOptionUnticked)
{
    const std::wstring typed = L"C:\\Velk Keys";
    std::wstring seenDir, check2003;
    RegisterSetup(host, [&] {
        seenDir = CallExport(host, GetInstDir);
        check2003 = CallExport(host, GetCheckValue, {L"2003"});
        host.Call(InstallFinish);
    });
    int keys = 0;
    bool bShown = RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        ASSERT_TRUE(WaitShown(h, L"btnInstallNow"));
        auto press = [&](UINT vk, bool bShift = false) {
            RealPressKey(h, vk, bShift);
            ++keys;
        };
        press(VK_TAB);
        press(VK_TAB);
        press(VK_TAB);
        ASSERT_TRUE(Focused(h, L"ckSetDefaultInput"));
        press(VK_SPACE);
        EXPECT_TRUE(WaitState(h, L"ckSetDefaultInput", [](const ControlState& s) { return !s.selected; }));
        press(VK_TAB, true);
        ASSERT_TRUE(Focused(h, L"btnCustomShow"));
        press(VK_RETURN);
        ASSERT_TRUE(WaitShown(h, L"edtSetInstallPath"));
        press(VK_TAB);
        ASSERT_TRUE(Focused(h, L"edtSetInstallPath"));
        press(VK_END);
        press(VK_HOME, true);
        HWND field = ReadControl(h, L"edtSetInstallPath").native;
        TypeText(field, typed);
        EXPECT_TRUE(WaitState(h, L"edtSetInstallPath", [&](const ControlState& s) { return s.text == typed; }));
        press(VK_RETURN);
        ASSERT_TRUE(WaitShown(h, L"btnInstallFinish"));
        EXPECT_TRUE(Focused(h, L"btnInstallFinish"));
        press(VK_RETURN);
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    ASSERT_TRUE(bShown);
    EXPECT_EQ(keys, 11) << "keys besides the typed folder";
    EXPECT_EQ(seenDir, typed);
    EXPECT_EQ(check2003, L"0");
}
