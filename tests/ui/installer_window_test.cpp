// The installer window end to end through its exports: the host's thread runs
// ShowInstall, a driver thread clicks and types, the script's functions run
// on the window's worker thread and call back in.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "support/installer_driver.h"
#include "plugin/ui/input_setting.h"
#include "plugin/ui/install_path.h"
#include "support/debug_output_listener.h"

namespace {

using namespace qxtest;

const wchar_t QUESTION_TEXT[] = L"您已安装了Velk极速五笔输入法，确认安装吗？";
const wchar_t NOTICE_TEXT[] = L"您输入的路径不合法。";

class InstallerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrepareHost(host);
        RegisterSetup(host, {});
        RegisterSetupPost(host, {});
    }
    CNsisHostStandIn host;
};

std::wstring ReadText(HWND h, const wchar_t* name) { return ReadControl(h, name).text; }

bool OnStartPage(HWND h)
{
    return ReadControl(h, L"pageStart").shown && !ReadControl(h, L"pageInstallOn").shown &&
           ReadControl(h, L"btnInstallNow").shown;
}

bool OnFinishPage(HWND h)
{
    return ReadControl(h, L"pageStart").shown && ReadControl(h, L"btnInstallFinish").shown &&
           ReadControl(h, L"lbFinishBk").shown && !ReadControl(h, L"btnInstallNow").shown;
}

// What the script's install function saw and did.
struct ScriptLog {
    std::mutex m;
    std::wstring productDir, instDir, check2003, check2004, check3000;
    DWORD dwThread = 0;
    HWND hwndProgress = nullptr;
    std::atomic<bool> bRan{false};
};

// Rows of the installer's skin (96-DPI left, top, width, height) per page.
struct LayoutRow { const wchar_t* name; RECT rc96; };
RECT Box(long l, long t, long cx, long cy) { return RECT{l, t, l + cx, t + cy}; }
const LayoutRow START_ROWS[] = {
    {L"lbBk", Box(196, 40, 115, 115)},           {L"lbImage", Box(96, 166, 326, 58)},
    {L"btnInstallNow", Box(185, 243, 150, 42)},  {L"btnCustomShow", Box(400, 260, 40, 21)},
    {L"btnCustom", Box(440, 260, 21, 21)},       {L"ckSetDefaultInput", Box(116, 320, 120, 15)},
    {L"btnMinPageStart", Box(469, 4, 23, 23)},   {L"btnClosePageStart", Box(492, 4, 23, 23)},
};
const LayoutRow CUSTOM_ROWS[] = {
    {L"lbInstPath", Box(44, 319, 70, 14)},        {L"comSelectPath", Box(114, 310, 366, 34)},
    {L"edtSetInstallPath", Box(119, 314, 332, 26)}, {L"lbInstallNote", Box(119, 355, 200, 14)},
    {L"btnLicense", Box(250, 355, 150, 14)},
};
const LayoutRow INSTALLING_ROWS[] = {
    {L"prgInstall", Box(35, 336, 440, 8)}, {L"lbProgInstallStep", Box(460, 316, 40, 14)},
    {L"btnMinPageOn", Box(469, 4, 23, 23)}, {L"btnClosePageOn", Box(492, 4, 23, 23)},
};
const LayoutRow FINISH_ROWS[] = {
    {L"lbFinishBk", Box(85, 178, 348, 33)}, {L"btnInstallFinish", Box(211, 322, 100, 34)},
};

template <size_t N>
void ExpectRows(HWND h, const LayoutRow (&rows)[N])
{
    for (const LayoutRow& r : rows) {
        ControlState st = ReadControl(h, r.name);
        RECT want = ScaledRect(r.rc96);
        EXPECT_TRUE(st.shown) << std::string(r.name, r.name + wcslen(r.name));
        EXPECT_TRUE(EqualRect(&st.pos, &want))
            << std::string(r.name, r.name + wcslen(r.name)) << " at " << st.pos.left << "," << st.pos.top << " "
            << st.pos.right - st.pos.left << "x" << st.pos.bottom - st.pos.top;
    }
}

// A click where a row lies at this scale, worked out from the skin table and
// not from the control.
void ClickRow(HWND h, const LayoutRow& r)
{
    RECT rc = ScaledRect(r.rc96);
    ClickAt(h, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
}

uint32_t ScreenPixel(HWND h, POINT client)
{
    ClientToScreen(h, &client);
    std::vector<uint32_t> px;
    return CaptureScreen(RECT{client.x, client.y, client.x + 1, client.y + 1}, px) && !px.empty() ? px[0] : 0;
}

// Every page at the display's scale: the window and each control where the
// skin table puts it times the scale, clicks at the scaled places, the path
// field's popup over its control with the font at the scale, and the bar's
// picture cut at its scaled width.
TEST_F(InstallerWindowTest, PagesHaveTheSkinLayoutAtTheDisplayScale)
{
    CSignal at50, goFinish;
    RegisterSetup(host, [&] {
        CallExport(host, SetProgress, {L"50"});
        at50.Set();
        EXPECT_TRUE(goFinish.Wait());
        host.Call(InstallFinish);
    });
    bool bShown = RunInstaller(host, L"", [&](HWND h) {
        ASSERT_TRUE(h);
        ASSERT_TRUE(WaitFor([&] { return OnStartPage(h); }));
        EXPECT_TRUE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) << "above every window that is not topmost";
        RECT rc;
        GetWindowRect(h, &rc);
        EXPECT_EQ(rc.right - rc.left, Scaled(520));
        EXPECT_EQ(rc.bottom - rc.top, Scaled(391));
        ExpectRows(h, START_ROWS);
        Snap(h, L"installer_scaled_start");

        ClickRow(h, START_ROWS[3]);  // btnCustomShow
        ASSERT_TRUE(WaitShown(h, L"edtSetInstallPath"));
        ExpectRows(h, CUSTOM_ROWS);
        ControlState edit = ReadControl(h, L"edtSetInstallPath");
        ASSERT_NE(edit.native, nullptr);
        RECT host96 = ScaledRect(CUSTOM_ROWS[2].rc96), popup;
        GetWindowRect(GetAncestor(edit.native, GA_ROOT), &popup);
        POINT tl{host96.left, host96.top};
        ClientToScreen(h, &tl);
        EXPECT_EQ(popup.left, tl.x);
        EXPECT_EQ(popup.top, tl.y);
        EXPECT_EQ(popup.right - popup.left, host96.right - host96.left);
        EXPECT_EQ(popup.bottom - popup.top, host96.bottom - host96.top);
        LOGFONTW lf{};
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(edit.native, WM_GETFONT, 0, 0));
        ASSERT_TRUE(font && GetObjectW(font, sizeof lf, &lf));
        EXPECT_EQ(lf.lfHeight, -Scaled(12));
        Snap(h, L"installer_scaled_custom");

        ClickRow(h, START_ROWS[2]);  // btnInstallNow
        ASSERT_TRUE(at50.Wait());
        ASSERT_TRUE(WaitState(h, L"prgInstall", [](const ControlState& st) { return st.value == 50; }));
        ExpectRows(h, INSTALLING_ROWS);
        Snap(h, L"installer_scaled_installing_50");
        // 221 of the picture's 443 columns at 50 %, drawn at the scale: blue
        // up to the cut, the pale track after it.
        RECT bar = ScaledRect(INSTALLING_ROWS[0].rc96);
        long cut = bar.left + Scaled(221), mid = (bar.top + bar.bottom) / 2;
        uint32_t done = ScreenPixel(h, POINT{cut - 3, mid}), track = ScreenPixel(h, POINT{cut + 3, mid});
        EXPECT_LT((done >> 16) & 0xFF, 120u) << std::hex << done;
        EXPECT_GT((track >> 16) & 0xFF, 200u) << std::hex << track;
        goFinish.Set();

        ASSERT_TRUE(WaitFor([&] { return OnFinishPage(h); }));
        ExpectRows(h, FINISH_ROWS);
        Snap(h, L"installer_scaled_finish");
        ClickRow(h, FINISH_ROWS[1]);  // btnInstallFinish
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    EXPECT_TRUE(bShown);
}

TEST_F(InstallerWindowTest, QuickInstallRunsTheScriptAndWalksThroughItsPages)
{
    ScriptLog log;
    CSignal at50, go100, at100, goFinish, postRan;
    RegisterSetup(host, [&] {
        log.dwThread = GetCurrentThreadId();
        if (CInstallSession* s = CurrentInstallSession()) log.productDir = s->m_strProductDir;
        log.instDir = CallExport(host, GetInstDir);
        log.check2003 = CallExport(host, GetCheckValue, {L"2003"});
        log.check2004 = CallExport(host, GetCheckValue, {L"2004"});
        log.check3000 = CallExport(host, GetCheckValue, {L"3000"});
        CallExport(host, SetProgress, {L"50"});
        at50.Set();
        EXPECT_TRUE(go100.Wait());
        CallExport(host, SetProgress, {L"100"});
        at100.Set();
        EXPECT_TRUE(goFinish.Wait());
        host.Call(InstallFinish);
        log.bRan = true;
    });
    RegisterSetupPost(host, [&] { postRan.Set(); });

    std::wstring defaultPath, productDir;
    HWND callbackWnd = nullptr;
    bool bShown = RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        EXPECT_TRUE(WaitFor([&] { return OnStartPage(h); }));
        OnWindowThread(h, [&] {
            if (CInputSetting* w = OpenWindow<CInputSetting>()) productDir = w->GetProductDir();
        });
        wchar_t title[64] = {};
        GetWindowTextW(h, title, 64);
        EXPECT_STREQ(title, INSTALLER_WINDOW_TEXT);
        // Quick view.
        EXPECT_EQ(ReadText(h, L"btnInstallNow"), L"一键安装");
        ControlState ck = ReadControl(h, L"ckSetDefaultInput");
        EXPECT_TRUE(ck.shown && ck.selected);
        EXPECT_FALSE(ReadControl(h, L"edtSetInstallPath").shown);
        EXPECT_FALSE(ReadControl(h, L"btnLicense").shown);
        EXPECT_EQ(ReadControl(h, L"btnCustom").bkImage, L"btnCustomDown.png");
        defaultPath = ReadText(h, L"edtSetInstallPath");
        Snap(h, L"installer_start");

        ASSERT_TRUE(ClickControl(h, L"btnInstallNow"));
        EXPECT_TRUE(WaitShown(h, L"pageInstallOn"));
        EXPECT_FALSE(ReadControl(h, L"pageStart").shown);
        EXPECT_FALSE(ReadControl(h, L"btnClosePageOn").enabled);
        ASSERT_TRUE(at50.Wait());
        EXPECT_TRUE(WaitState(h, L"prgInstall", [](const ControlState& s) { return s.value == 50; }));
        EXPECT_EQ(ReadControl(h, L"prgInstall").foreImage,
                  L"file='prg_full.png' source='0,0,221,9' dest='0,0,221,9'");
        EXPECT_EQ(ReadText(h, L"lbProgInstallStep"), L"50%");
        Snap(h, L"installer_installing_50");

        // While installing nothing closes the window.
        PressKey(h, VK_ESCAPE);
        PressKey(h, VK_F4, true);
        PressKey(h, VK_RETURN);
        PostMessageW(h, WM_CLOSE, 0, 0);
        ClickControl(h, L"btnClosePageOn");
        Pump(300);
        EXPECT_TRUE(IsWindowVisible(h));
        EXPECT_TRUE(ReadControl(h, L"pageInstallOn").shown);

        // The minimise button still works.
        ClickControl(h, L"btnMinPageOn");
        EXPECT_TRUE(WaitFor([&] { return IsIconic(h) != FALSE; }));
        ShowWindow(h, SW_RESTORE);

        // The callback handle is this window's.
        go100.Set();
        ASSERT_TRUE(at100.Wait());
        EXPECT_TRUE(WaitState(h, L"prgInstall", [](const ControlState& s) { return s.value == 100; }));
        EXPECT_EQ(ReadControl(h, L"prgInstall").foreImage,
                  L"file='prg_full.png' source='0,0,443,9' dest='0,0,443,9'");
        EXPECT_EQ(ReadText(h, L"lbProgInstallStep"), L"100%");
        // SetProgress with 100 does not leave the installing page.
        Pump(200);
        EXPECT_TRUE(ReadControl(h, L"pageInstallOn").shown);
        callbackWnd = h;

        goFinish.Set();
        EXPECT_TRUE(WaitFor([&] { return OnFinishPage(h); }));
        for (const wchar_t* hidden : {L"lbBk", L"lbImage", L"ckSetDefaultInput", L"btnCustom", L"btnCustomShow",
                                      L"edtSetInstallPath", L"ckRecSoft1", L"ckRecSoft2", L"pageInstallOn"})
            EXPECT_FALSE(ReadControl(h, hidden).shown) << hidden;
        EXPECT_TRUE(ReadControl(h, L"btnClosePageStart").shown);
        Snap(h, L"installer_finish");
        EXPECT_TRUE(postRan.Wait());
        ASSERT_TRUE(ClickControl(h, L"btnInstallFinish"));
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    ASSERT_TRUE(bShown);
    EXPECT_TRUE(log.bRan);
    EXPECT_EQ(host.Depth(), 0u);  // the folder name was popped, nothing pushed
    EXPECT_EQ(productDir, L"VelkIme");
    EXPECT_EQ(log.productDir, L"VelkIme");  // as the worker thread reads it
    EXPECT_NE(log.dwThread, GetCurrentThreadId());
    EXPECT_FALSE(defaultPath.empty());
    EXPECT_EQ(log.instDir, defaultPath);
    EXPECT_EQ(log.check2003, L"1");
    EXPECT_EQ(log.check2004, L"2004");
    EXPECT_EQ(log.check3000, L"0");  // no uninstaller window open
    std::vector<CNsisHostStandIn::Run> runs = host.Runs();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().hwnd, callbackWnd);  // the script's progress window is the installer
    EXPECT_EQ(OpenWindow<CInputSetting>(), nullptr);
}

TEST_F(InstallerWindowTest, CustomViewWithATypedPathInstallsThere)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring typed = std::wstring(temp) + L"qx typed\\Velk Wubi";
    std::wstring seenDir, seen2003;
    RegisterSetup(host, [&] {
        seenDir = CallExport(host, GetInstDir);
        seen2003 = CallExport(host, GetCheckValue, {L"2003"});
        host.Call(InstallFinish);
    });
    RunInstaller(host, L"", [&](HWND h) {
        ASSERT_TRUE(h);
        // Clear the default-IME option in the quick view first.
        ClickControl(h, L"ckSetDefaultInput");
        EXPECT_TRUE(WaitState(h, L"ckSetDefaultInput", [](const ControlState& s) { return !s.selected; }));
        // Custom, back to quick, custom again.
        ClickControl(h, L"btnCustomShow");
        EXPECT_TRUE(WaitShown(h, L"edtSetInstallPath"));
        ClickControl(h, L"btnCustomShow");
        EXPECT_TRUE(WaitShown(h, L"edtSetInstallPath", false));
        EXPECT_EQ(ReadText(h, L"btnInstallNow"), L"一键安装");
        EXPECT_TRUE(ReadControl(h, L"ckSetDefaultInput").shown);
        ClickControl(h, L"btnCustom");
        EXPECT_TRUE(WaitShown(h, L"edtSetInstallPath"));
        EXPECT_EQ(ReadText(h, L"btnInstallNow"), L"立即安装");
        EXPECT_EQ(ReadText(h, L"btnCustomShow"), L"返回");
        EXPECT_EQ(ReadControl(h, L"btnCustom").bkImage, L"btnCustomUp.png");
        for (const wchar_t* shown : {L"lbInstPath", L"comSelectPath", L"btnLicense", L"lbInstallNote"})
            EXPECT_TRUE(ReadControl(h, shown).shown) << shown;
        EXPECT_FALSE(ReadControl(h, L"ckSetDefaultInput").shown);

        // Type the path into the native field, then Enter there.
        HWND field = ReadControl(h, L"edtSetInstallPath").native;
        ASSERT_TRUE(field);
        OnWindowThread(h, [&] {
            if (CInputSetting* w = OpenWindow<CInputSetting>())
                if (auto* p = w->FindControl(L"edtSetInstallPath")) p->SetText(L"");
        });
        TypeText(field, typed);
        EXPECT_TRUE(WaitState(h, L"edtSetInstallPath", [&](const ControlState& s) { return s.text == typed; }));
        Snap(h, L"installer_custom");
        OnWindowThread(h, [&] { SetFocus(field); });
        PressKey(field, VK_RETURN);
        EXPECT_TRUE(WaitFor([&] { return OnFinishPage(h); }));
        // Enter on the finish page leaves the window.
        PressKey(h, VK_RETURN);
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    EXPECT_EQ(seenDir, typed);
    EXPECT_EQ(seen2003, L"0");  // cleared, then hidden by the custom view
    EXPECT_NE(GetFileAttributesW(typed.c_str()), INVALID_FILE_ATTRIBUTES);  // the folders were made
    RemoveDirectoryW(typed.c_str());
    RemoveDirectoryW((std::wstring(temp) + L"qx typed").c_str());
}

// The already-installed question comes first and each answer does what it says.
TEST_F(InstallerWindowTest, AlreadyInstalledQuestionAnswers)
{
    CImeLayoutKey layout(0xE0350804, L"VELKIMEWUBI.IME");
    struct Case {
        const wchar_t* answer;  // control clicked, or "Esc"
        bool bInstalls;         // the worker ran and the window went on
        bool bWindowEnds;       // ShowInstall returned straight after the answer
    } cases[] = {
        {L"btnOk", true, false},
        {L"btnCancel", false, true},
        {L"btnClose", false, true},
        {L"Esc", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::atomic<bool> bRan{false};
        RegisterSetup(host, [&] { bRan = true; host.Call(InstallFinish); });
        std::wstring question;
        RunInstaller(host, L"VelkIme", [&](HWND h) {
            ASSERT_TRUE(h);
            // An invalid path as well: the question must come before the path test.
            ClickControl(h, L"btnCustomShow");
            OnWindowThread(h, [&] {
                if (CInputSetting* w = OpenWindow<CInputSetting>())
                    if (auto* p = w->FindControl(L"edtSetInstallPath")) p->SetText(c.bInstalls ? L"" : L"nowhere");
            });
            if (c.bInstalls) {
                // A valid path for the run that goes on.
                OnWindowThread(h, [&] {
                    if (CInputSetting* w = OpenWindow<CInputSetting>())
                        if (auto* p = w->FindControl(L"edtSetInstallPath")) p->SetText(L"C:\\QxAnswerOk");
                });
            }
            ClickControl(h, L"btnInstallNow");
            HWND box = FindToolkitWindow(MSGBOX_CLASS);
            ASSERT_TRUE(box);
            question = ReadControl(box, L"lbTipInfo").text;
            if (c.answer == std::wstring(L"btnOk")) Snap(box, L"installer_already_installed_question");
            if (c.answer == std::wstring(L"Esc"))
                PressKey(box, VK_ESCAPE);
            else
                ClickControl(box, c.answer);
            EXPECT_TRUE(WaitGone(MSGBOX_CLASS));
            if (c.bWindowEnds) {
                EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
                return;
            }
            if (c.bInstalls) {
                EXPECT_TRUE(WaitFor([&] { return OnFinishPage(h); }));
            } else {
                Pump(300);
                EXPECT_TRUE(IsWindowVisible(h));
                EXPECT_TRUE(OnStartPage(h));
                EXPECT_FALSE(FindWindowW(MSGBOX_CLASS, nullptr));  // no path notice after Esc either
            }
            ClickControl(h, c.bInstalls ? L"btnInstallFinish" : L"btnClosePageStart");
            EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
        });
        EXPECT_EQ(question, QUESTION_TEXT);
        EXPECT_EQ(bRan.load(), c.bInstalls);
    }
    RemoveDirectoryW(L"C:\\QxAnswerOk");
}

TEST_F(InstallerWindowTest, LayoutLookupCoversTheRangeAndTheNameOnly)
{
    struct Case {
        DWORD layout;
        const wchar_t* file;
        bool bFound;
    } cases[] = {
        {0xE0200804, L"VelkimeWubi.ime", true},   // first number tried
        {0xE11F0804, L"velkimewubi.IME", true},   // last number tried, case ignored
        {0xE01F0804, L"VelkimeWubi.ime", false},  // the start number itself is never tried
        {0xE1200804, L"VelkimeWubi.ime", false},  // past the 256th
        {0xE0300804, L"OtherWubi.ime", false},
        {0xE0310804, L"", false},                 // key without the value
    };
    EXPECT_FALSE(CInputSetting::IsImeLayoutRegistered());
    for (const Case& c : cases) {
        CImeLayoutKey key(c.layout, c.file);
        EXPECT_EQ(CInputSetting::IsImeLayoutRegistered(), c.bFound) << std::hex << c.layout;
    }
}

TEST_F(InstallerWindowTest, InvalidPathShowsTheNoticeAndStaysOnTheStartPage)
{
    std::atomic<bool> bRan{false};
    RegisterSetup(host, [&] { bRan = true; });
    // A file and a device "exist" but are no folder to install into; a path
    // too long for the field's 1023 characters is refused, not cut.
    const std::wstring tooLong = L"C:\\" + std::wstring(1021, L'v');
    for (const std::wstring& path : {std::wstring(), std::wstring(L"relative\\folder"), std::wstring(L"C:/slashes"),
                                     std::wstring(L"C:\\windows\\win.ini"), std::wstring(L"C:\\NUL"),
                                     std::wstring(L"C:\\apps\\com1.txt"), tooLong}) {
        SCOPED_TRACE(path.size() > 40 ? L"1024 characters" : path);
        std::wstring notice;
        RunInstaller(host, L"VelkIme", [&](HWND h) {
            ASSERT_TRUE(h);
            ClickControl(h, L"btnCustomShow");
            EXPECT_TRUE(WaitShown(h, L"edtSetInstallPath"));
            OnWindowThread(h, [&] {
                if (CInputSetting* w = OpenWindow<CInputSetting>())
                    if (auto* p = w->FindControl(L"edtSetInstallPath")) p->SetText(path);
            });
            ClickControl(h, L"btnInstallNow");
            HWND box = FindToolkitWindow(MSGBOX_CLASS);
            ASSERT_TRUE(box);
            notice = ReadControl(box, L"lbTipInfo").text;
            EXPECT_TRUE(ReadControl(box, L"btnOnlyOk").shown);
            if (path.empty()) Snap(box, L"installer_invalid_path_notice");
            ClickControl(box, L"btnOnlyOk");
            EXPECT_TRUE(WaitGone(MSGBOX_CLASS));
            Pump(200);
            EXPECT_TRUE(OnStartPage(h));
            ClickControl(h, L"btnClosePageStart");
            EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
        });
        EXPECT_EQ(notice, NOTICE_TEXT);
    }
    EXPECT_FALSE(bRan);
}

// Outside code drives the bar through posted messages while the install
// function waits (the page then stays until 2024 brings 100).
TEST_F(InstallerWindowTest, PostedProgressMessages)
{
    CDebugOutputListener debug;
    ASSERT_TRUE(debug.Ok());
    CSignal release;
    RegisterSetup(host, [&] { EXPECT_TRUE(release.Wait(30000)); });
    RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        ClickControl(h, L"btnInstallNow");
        ASSERT_TRUE(WaitShown(h, L"pageInstallOn"));
        // The handle GetCallbackWnd gives is the window's.
        struct RatioCase {
            WPARAM done;
            LPARAM total;
            int percent;
        } ratios[] = {
            {3, 4, 75},
            {1, 3, 33},
            {50000000, 100000000, 7},  // done × 100 wraps in 32 bits
        };
        for (const RatioCase& r : ratios) {
            debug.Clear();
            PostMessageW(h, WM_INST_PROGRESS_RATIO, r.done, r.total);
            EXPECT_TRUE(WaitState(h, L"prgInstall", [&](const ControlState& s) { return s.value == r.percent; }))
                << r.percent;
            EXPECT_EQ(ReadText(h, L"lbProgInstallStep"), std::to_wstring(r.percent) + L"%");
            EXPECT_TRUE(debug.WaitFor(std::to_string(r.percent) + "@@@@@@@@", 2000)) << r.percent;
        }
        PostMessageW(h, WM_INST_PROGRESS_RATIO, 3, 4);
        EXPECT_TRUE(WaitState(h, L"prgInstall", [&](const ControlState& s) { return s.value == 75; }));
        Snap(h, L"installer_installing_75");

        // A total of 0 is dropped; a sent (not posted) message changes nothing.
        debug.Clear();
        PostMessageW(h, WM_INST_PROGRESS_RATIO, 5, 0);
        SendMessageW(h, WM_INST_PROGRESS, 20, 0);
        PostMessageW(h, WM_INST_PROGRESS, 30, 0);  // a marker after both
        EXPECT_TRUE(WaitState(h, L"prgInstall", [&](const ControlState& s) { return s.value == 30; }));
        for (const std::string& line : debug.Lines()) EXPECT_EQ(line.find("@@@@@@@@"), std::string::npos) << line;

        // Numbers wider than the label are cut to its 7 characters.
        PostMessageW(h, WM_INST_PROGRESS, 123456789, 0);
        EXPECT_TRUE(WaitState(h, L"prgInstall", [&](const ControlState& s) { return s.value == 123456789; }));
        EXPECT_EQ(ReadText(h, L"lbProgInstallStep"), L"1234567");
        EXPECT_TRUE(ReadControl(h, L"pageInstallOn").shown);

        PostMessageW(h, WM_INST_PROGRESS, 100, 0);
        EXPECT_TRUE(WaitFor([&] { return OnFinishPage(h); }));
        release.Set();  // 2024 with 100 counts as the finish: the page stays
        Pump(300);
        EXPECT_TRUE(OnFinishPage(h));
        PostMessageW(h, WM_CLOSE, 0, 0);  // the close message ends the finished window
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
}

// Values outside 0 to 100 show as they come in the label; the bar shows the
// picture cut at W = value × 443 / 100 (unsigned), never more than the whole
// picture and never stretched: every value past the picture looks as 100 does.
TEST_F(InstallerWindowTest, ProgressOutsideTheRange)
{
    struct Case {
        const wchar_t* pushed;
        int value;
        int w;  // the cut in the fore image
        const wchar_t* label;
    } cases[] = {
        {L"100", 100, 443, L"100%"}, {L"-5", -5, 443, L"-5%"},   {L"0", 0, 0, L"0%"},
        {L"50", 50, 221, L"50%"},    {L"150", 150, 443, L"150%"}, {L"7000", 7000, 443, L"7000%"},
        {L"10000", 10000, 443, L"10000%"},
    };
    CSignal shown[7], checked[7];
    static_assert(sizeof(cases) / sizeof(cases[0]) == 7, "one signal pair per case");
    RegisterSetup(host, [&] {
        for (size_t i = 0; i < 7; ++i) {
            CallExport(host, SetProgress, {cases[i].pushed});
            shown[i].Set();
            if (!checked[i].Wait(10000)) return;
        }
        host.Call(InstallFinish);
    });
    RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        ASSERT_TRUE(ClickControl(h, L"btnInstallNow"));
        ASSERT_TRUE(WaitShown(h, L"pageInstallOn"));
        std::vector<uint32_t> full, empty, half;
        for (size_t i = 0; i < 7; ++i) {
            const Case& c = cases[i];
            ASSERT_TRUE(shown[i].Wait());
            wchar_t fore[128];
            swprintf(fore, 128, L"file='prg_full.png' source='0,0,%d,9' dest='0,0,%d,9'", c.w, c.w);
            EXPECT_TRUE(WaitState(h, L"prgInstall", [&](const ControlState& s) { return s.value == c.value; }))
                << c.value;
            EXPECT_EQ(ReadControl(h, L"prgInstall").foreImage, fore) << c.value;
            EXPECT_EQ(ReadText(h, L"lbProgInstallStep"), c.label);
            Snap(h, L"installer_progress_" + std::wstring(c.pushed));
            std::vector<uint32_t> bar;
            ASSERT_TRUE(CaptureControl(h, L"prgInstall", bar));
            if (c.value == 100) {
                full = bar;
            } else if (c.w == 443) {
                EXPECT_EQ(bar, full) << c.value << " does not look as 100 does";
            }
            if (c.value == 0) empty = bar;
            if (c.value == 50) half = bar;
            checked[i].Set();
        }
        EXPECT_NE(empty, full);
        EXPECT_NE(half, full);
        EXPECT_NE(half, empty);
        EXPECT_TRUE(WaitFor([&] { return OnFinishPage(h); }));
        ClickControl(h, L"btnInstallFinish");
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
}

// 2024 with 100 or InstallFinish on the start page go straight to the finish
// page; no worker thread runs.
TEST_F(InstallerWindowTest, FinishStraightFromTheStartPage)
{
    std::atomic<bool> bRan{false};
    RegisterSetup(host, [&] { bRan = true; });
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "message 2024 with 100" : "InstallFinish");
        RunInstaller(host, L"VelkIme", [&](HWND h) {
            ASSERT_TRUE(h);
            if (way == 0) {
                PostMessageW(h, WM_INST_PROGRESS, 100, 0);
            } else {
                CNsisHostStandIn other;  // this thread's own calls; InstallFinish pops nothing
                other.Call(InstallFinish);
            }
            EXPECT_TRUE(WaitFor([&] { return OnFinishPage(h); }))
                << way << " start " << ReadControl(h, L"pageStart").shown << " finish "
                << ReadControl(h, L"btnInstallFinish").shown << " now " << ReadControl(h, L"btnInstallNow").shown;
            ClickControl(h, L"btnClosePageStart");
            EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
        });
        PrepareHost(host);
    }
    EXPECT_FALSE(bRan);
}

// The post-install function runs on after the user has left the window: its
// calls still answer from the install's choices and touch no window, and
// ShowInstall returns only once it has ended.
TEST_F(InstallerWindowTest, PostInstallCallsAfterTheWindowIsGone)
{
    CSignal postDone;
    std::atomic<bool> bGoneFirst{false};
    std::atomic<HWND> hPublished{reinterpret_cast<HWND>(1)};
    std::wstring dir, check, progressDepth;
    RegisterSetup(host, [&] { host.Call(InstallFinish); });
    RegisterSetupPost(host, [&] {
        // ShowInstall destroys the window, then waits for this function.
        bGoneFirst = WaitGone(INSTALLER_CLASS, 8000);
        hPublished = OpenWindowHandle(WindowKind::Installer);
        dir = CallExport(host, GetInstDir);
        check = CallExport(host, GetCheckValue, {L"2003"});
        host.Push(L"40");
        host.Call(SetProgress);
        host.Call(InstallFinish);
        progressDepth = std::to_wstring(host.Depth());
        postDone.Set();
    });
    std::wstring shownDir;
    RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        shownDir = ReadText(h, L"edtSetInstallPath");
        ClickControl(h, L"btnInstallNow");
        EXPECT_TRUE(WaitFor([&] { return OnFinishPage(h); }));
        ClickControl(h, L"btnInstallFinish");
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    EXPECT_TRUE(postDone.Wait(0)) << "ShowInstall returned before the post-install function had ended";
    EXPECT_TRUE(bGoneFirst) << "the window was still there while the post-install function ran";
    EXPECT_EQ(hPublished.load(), nullptr);
    EXPECT_EQ(dir, shownDir);
    EXPECT_EQ(check, L"1");
    EXPECT_EQ(progressDepth, L"0");  // SetProgress took its argument
}

// The worker thread is started with the install's session, which lives on
// after the window object is freed: a thread that only gets going then still
// finds the window's handle and hands it to the host, as the real start does.
TEST_F(InstallerWindowTest, WorkerThreadArgumentOutlivesTheWindow)
{
    std::atomic<int> nSetupRuns{0}, nPostRuns{0};
    RegisterSetup(host, [&] { ++nSetupRuns; host.Call(InstallFinish); });
    RegisterSetupPost(host, [&] { ++nPostRuns; });
    HWND shown = nullptr;
    RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        shown = h;
        ClickControl(h, L"btnInstallNow");
        EXPECT_TRUE(WaitFor([&] { return OnFinishPage(h); }));
        ClickControl(h, L"btnInstallFinish");
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    ASSERT_TRUE(shown);
    ASSERT_EQ(OpenWindow<CInputSetting>(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return nPostRuns.load() == 1; }));
    CInstallSession* session = CurrentInstallSession();
    ASSERT_NE(session, nullptr);
    const size_t nBefore = host.Runs().size();
    // A second, late start of the same thread routine with the same argument.
    std::thread late([session] { InstallThreadProc(session); });
    late.join();
    std::vector<CNsisHostStandIn::Run> runs = host.Runs();
    ASSERT_EQ(runs.size(), nBefore + 2);
    EXPECT_EQ(runs[nBefore].hwnd, shown);
    EXPECT_EQ(runs[nBefore + 1].hwnd, shown);
    EXPECT_EQ(nSetupRuns.load(), 2);
    EXPECT_EQ(nPostRuns.load(), 2);
}

// On the start page Space does not press the focused install button, and
// neither Esc nor Alt+F4 closes the window; the minimise button works.
TEST_F(InstallerWindowTest, StartPageKeysAndMinimise)
{
    std::atomic<bool> bRan{false};
    RegisterSetup(host, [&] { bRan = true; });
    RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        OnWindowThread(h, [&] {
            if (CInputSetting* w = OpenWindow<CInputSetting>())
                if (auto* p = w->FindControl(L"btnInstallNow")) p->SetFocus();
        });
        EXPECT_TRUE(ReadControl(h, L"btnInstallNow").focused);
        PressKey(h, VK_SPACE);
        PressKey(h, VK_ESCAPE);
        PressKey(h, VK_F4, true);
        Pump(300);
        EXPECT_TRUE(IsWindowVisible(h));
        EXPECT_TRUE(OnStartPage(h));
        ClickControl(h, L"btnMinPageStart");
        EXPECT_TRUE(WaitFor([&] { return IsIconic(h) != FALSE; }));
        ShowWindow(h, SW_RESTORE);
        EXPECT_TRUE(WaitFor([&] { return IsIconic(h) == FALSE; }));
        ClickControl(h, L"btnClosePageStart");
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    EXPECT_FALSE(bRan);
}

// Types text into a native field key by key: Space as the key itself (so it
// passes the window's pre-filter as typing does), the rest as characters.
void TypeKeys(HWND hWnd, const wchar_t* control, const std::wstring& text)
{
    HWND field = ReadControl(hWnd, control).native;
    std::wstring before = ReadControl(hWnd, control).text;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L' ') PressKey(field, VK_SPACE);
        else TypeText(field, text.substr(i, 1));
        // One at a time: a key's character is queued behind what is posted already.
        const std::wstring want = before + text.substr(0, i + 1);
        EXPECT_TRUE(WaitState(hWnd, control, [&](const ControlState& s) { return s.text == want; }, 1000))
            << "character " << i << " did not arrive";
    }
}

TEST_F(InstallerWindowTest, SpaceTypedIntoThePathFieldArrives)
{
    const std::wstring typed = L"D:\\Program Files\\Velk";
    std::wstring seenDir;
    RegisterSetup(host, [&] {
        seenDir = CallExport(host, GetInstDir);
        host.Call(InstallFinish);
    });
    RunInstaller(host, L"", [&](HWND h) {
        ASSERT_TRUE(h);
        ClickControl(h, L"btnCustomShow");
        ASSERT_TRUE(WaitShown(h, L"edtSetInstallPath"));
        OnWindowThread(h, [&] {
            if (CInputSetting* w = OpenWindow<CInputSetting>())
                if (auto* p = w->FindControl(L"edtSetInstallPath")) p->SetText(L"");
        });
        ASSERT_TRUE(GiveFocus(h, L"edtSetInstallPath"));
        TypeKeys(h, L"edtSetInstallPath", typed);
        EXPECT_EQ(ReadText(h, L"edtSetInstallPath"), typed);
        EXPECT_TRUE(OnStartPage(h)) << "Space in the path field pressed something";
        Snap(h, L"installer_path_with_space");
        PressKey(ReadControl(h, L"edtSetInstallPath").native, VK_RETURN);
        EXPECT_TRUE(WaitFor([&] { return OnFinishPage(h); }));
        PressKey(h, VK_RETURN);
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    EXPECT_EQ(seenDir, typed);
    EXPECT_NE(GetFileAttributesW(typed.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Space on each control that can hold the focus, in both views of the start
// page: no button pressed, no check box toggled, nothing typed elsewhere.
TEST_F(InstallerWindowTest, SpaceOnAFocusedButtonOrCheckBoxDoesNothing)
{
    std::atomic<bool> bRan{false};
    RegisterSetup(host, [&] { bRan = true; });
    RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        std::vector<std::wstring> seen;
        for (int view = 0; view < 2; ++view) {
            if (view == 1) {
                ClickControl(h, L"btnCustomShow");
                ASSERT_TRUE(WaitShown(h, L"edtSetInstallPath"));
            }
            for (const std::wstring& name : FocusableControls(h)) {
                if (name == L"edtSetInstallPath") continue;
                SCOPED_TRACE(std::string(name.begin(), name.end()) + (view ? " (custom view)" : " (quick view)"));
                ASSERT_TRUE(GiveFocus(h, name));
                const std::vector<std::wstring> before = DescribeControls(h);
                PressKey(h, VK_SPACE);
                Pump(200);
                EXPECT_EQ(DescribeControls(h), before);
                EXPECT_TRUE(IsWindowVisible(h) && !IsIconic(h));
                seen.push_back(name);
            }
        }
        for (const wchar_t* must : {L"btnInstallNow", L"ckSetDefaultInput", L"btnCustomShow", L"btnLicense",
                                    L"btnClosePageStart", L"btnMinPageStart"})
            EXPECT_NE(std::find(seen.begin(), seen.end(), must), seen.end()) << "never focused: " << must;
        ClickControl(h, L"btnClosePageStart");
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    EXPECT_FALSE(bRan);
}

TEST_F(InstallerWindowTest, ProductFolderNameIsCutToItsBuffer)
{
    struct Case {
        std::wstring pushed;
        std::wstring kept;
    } cases[] = {
        {std::wstring(2000, L'p'), std::wstring(259, L'p')},
        {std::wstring(259, L'q'), std::wstring(259, L'q')},
    };
    for (const Case& c : cases) {
        std::wstring seen;
        RunInstaller(host, c.pushed, [&](HWND h) {
            ASSERT_TRUE(h);
            OnWindowThread(h, [&] {
                if (CInputSetting* w = OpenWindow<CInputSetting>()) seen = w->GetProductDir();
            });
            ClickControl(h, L"btnClosePageStart");
            EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
        });
        EXPECT_EQ(seen, c.kept);
        EXPECT_EQ(host.Depth(), 0u);
    }
    // An empty stack gives an empty name.
    std::wstring seen = L"unset";
    std::thread driver([&] {
        HWND h = FindToolkitWindow(INSTALLER_CLASS, 8000);
        if (!h) return;
        OnWindowThread(h, [&] {
            if (CInputSetting* w = OpenWindow<CInputSetting>()) seen = w->GetProductDir();
        });
        ClickControl(h, L"btnClosePageStart");
    });
    host.Clear();
    host.Call(ShowInstall);
    driver.join();
    EXPECT_EQ(seen, L"");
    EXPECT_EQ(host.Depth(), 0u);
}

// An install function that ends without InstallFinish, by returning or as
// Abort ends it, leaves the installing page for a page that says so and can
// be left; the post-install function does not run, and the script reads 2.
struct UnfinishedCase {
    const char* name;
    bool bAbort;
    bool bLeaveByEnter;
};

class InstallerUnfinished : public InstallerWindowTest, public ::testing::WithParamInterface<UnfinishedCase> {};

TEST_P(InstallerUnfinished, LeavesTheInstallingPageAndTellsTheScript)
{
    const UnfinishedCase& c = GetParam();
    std::atomic<bool> bPostRan{false};
    std::wstring duringRun;
    RegisterSetup(host, [&] {
        duringRun = CallExport(host, GetInstallResult);
        CallExport(host, SetProgress, {L"40"});
        if (c.bAbort) CNsisHostStandIn::AbortCurrentFunction();
    });
    RegisterSetupPost(host, [&] { bPostRan = true; });
    RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        ClickControl(h, L"btnInstallNow");
        ASSERT_TRUE(WaitFor([&] {
            return ReadControl(h, L"btnInstallFinish").shown && ReadControl(h, L"lbFinishBk").text == INSTALL_UNFINISHED_TEXT;
        })) << "still on the installing page";
        EXPECT_FALSE(ReadControl(h, L"pageInstallOn").shown);
        EXPECT_EQ(ReadControl(h, L"lbFinishBk").bkImage, L"") << "the 安装完成 banner is gone";
        EXPECT_EQ(ReadText(h, L"btnInstallFinish"), UNFINISHED_BUTTON_TEXT);
        EXPECT_TRUE(ReadControl(h, L"btnClosePageStart").enabled);
        if (!c.bAbort) Snap(h, L"installer_unfinished");
        if (c.bLeaveByEnter) {
            PressKey(h, VK_RETURN);
        } else {
            // Outside code may still say 100: the finish page is the skin's again.
            PostMessageW(h, WM_INST_PROGRESS, 100, 0);
            EXPECT_TRUE(WaitFor([&] { return ReadControl(h, L"lbFinishBk").bkImage == L"lb_inst_finish.png"; }));
            EXPECT_EQ(ReadControl(h, L"lbFinishBk").text, L"");
            EXPECT_EQ(ReadText(h, L"btnInstallFinish"), L"安装完成");
            ClickControl(h, L"btnClosePageStart");
        }
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    EXPECT_EQ(duringRun, L"2") << "not finished while it runs";
    EXPECT_EQ(CallExport(host, GetInstallResult), L"2");
    EXPECT_FALSE(bPostRan) << "the post-install function is for a finished install";
}

INSTANTIATE_TEST_SUITE_P(Ends, InstallerUnfinished,
                         ::testing::Values(UnfinishedCase{"Returned", false, false},
                                           UnfinishedCase{"Aborted", true, true}),
                         [](const ::testing::TestParamInfo<UnfinishedCase>& i) { return i.param.name; });

// The script's results: 0 after InstallFinish, 1 when the user left the
// start page; and the path field starts with the host's $INSTDIR when the
// script set one (InstallDir, InstallDirRegKey, an earlier install's folder).
TEST_F(InstallerWindowTest, ResultAndTheScriptsFolder)
{
    RegisterSetup(host, [&] { host.Call(InstallFinish); });
    const std::wstring scriptDir = L"C:\\qx script folder\\Velk";
    host.SetVariable(NSIS_VAR_INSTDIR, scriptDir);
    std::wstring field;
    RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        field = ReadText(h, L"edtSetInstallPath");
        ClickControl(h, L"btnInstallNow");
        EXPECT_TRUE(WaitFor([&] { return OnFinishPage(h); }));
        ClickControl(h, L"btnInstallFinish");
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    EXPECT_EQ(field, scriptDir);
    EXPECT_EQ(CallExport(host, GetInstDir), scriptDir);
    EXPECT_EQ(CallExport(host, GetInstallResult), L"0");

    host.SetVariable(NSIS_VAR_INSTDIR, L"");
    RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        field = ReadText(h, L"edtSetInstallPath");
        ClickControl(h, L"btnClosePageStart");
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    EXPECT_EQ(field, DefaultInstallPath()) << "no folder from the script: the default";
    EXPECT_EQ(CallExport(host, GetInstallResult), L"1") << "left without installing";
}

// A second ShowInstall while the install runs (here from the script's own
// functions, on the worker) is refused: it returns at once and leaves the
// running install's result and the setup's exit code to it, whenever it comes.
enum class SecondCall { BeforeFinish, AfterFinish, FromPostInstall };

class InstallerSecondCall : public InstallerWindowTest, public ::testing::WithParamInterface<SecondCall> {};

TEST_P(InstallerSecondCall, ChangesNothing)
{
    const SecondCall when = GetParam();
    host.Flags().errlvl = -1;
    std::wstring duringRun;
    std::atomic<bool> bPostRan{false};
    auto secondCall = [&] {
        CallExport(host, ShowInstall, {L"VelkIme"});
        duringRun = CallExport(host, GetInstallResult);
    };
    RegisterSetup(host, [&] {
        if (when == SecondCall::BeforeFinish) secondCall();
        host.Call(InstallFinish);
        if (when == SecondCall::AfterFinish) secondCall();
    });
    RegisterSetupPost(host, [&] {
        if (when == SecondCall::FromPostInstall) secondCall();
        bPostRan = true;
    });
    RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        ClickControl(h, L"btnInstallNow");
        EXPECT_TRUE(WaitFor([&] { return OnFinishPage(h); }));
        ClickControl(h, L"btnInstallFinish");
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    EXPECT_EQ(duringRun, when == SecondCall::BeforeFinish ? L"2" : L"0") << "the running install's, as before the call";
    EXPECT_EQ(CallExport(host, GetInstallResult), L"0");
    EXPECT_TRUE(bPostRan) << "the install finished, so its post-install function ran";
    EXPECT_EQ(host.Flags().errlvl, -1) << "a finished install leaves the exit code alone";
    EXPECT_EQ(FindWindowW(INSTALLER_CLASS, nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(When, InstallerSecondCall,
                         ::testing::Values(SecondCall::BeforeFinish, SecondCall::AfterFinish, SecondCall::FromPostInstall),
                         [](const ::testing::TestParamInfo<SecondCall>& i) {
                             switch (i.param) {
                             case SecondCall::BeforeFinish: return "BeforeInstallFinish";
                             case SecondCall::AfterFinish: return "AfterInstallFinish";
                             default: return "FromThePostInstallFunction";
                             }
                         });

TEST_F(InstallerWindowTest, ExportsWithNoWindowOpen)
{
    host.Clear();
    host.Push(L"77");
    host.Call(SetProgress);
    EXPECT_EQ(host.Depth(), 0u);
    host.Call(SetProgress);  // empty stack
    host.Call(InstallFinish);
    EXPECT_EQ(host.Depth(), 0u);
    EXPECT_EQ(CallExport(host, GetCheckValue), L"0");
    EXPECT_EQ(CallExport(host, GetCheckValue, {L"2004"}), L"2004");
    EXPECT_EQ(CallExport(host, GetCheckValue, {L"3000"}), L"0");
    EXPECT_EQ(CallExport(host, GetCheckValue, {L"-5"}), L"-5");
    EXPECT_EQ(CallExport(host, GetCheckValue, {std::wstring(3000, L'9')}), CallExport(host, GetCheckValue, {std::wstring(127, L'9')}));
    EXPECT_EQ(host.Depth(), 0u);
    EXPECT_EQ(FindWindowW(INSTALLER_CLASS, nullptr), nullptr);
}

}  // namespace
