// Skinned windows from a small test skin: building, input, modal runs, the
// window-thread mechanism, text fields and what ends up in the back buffer.
#include <gtest/gtest.h>
#include <thread>
#include "support/window_driver.h"
#include "test_skin.h"

using namespace toolkit;
using namespace qxtest;

namespace {

// Reads the back buffer and not the screen, so the window must have been painted first. 0xDEADBEEF
// stands for a canvas that is not ready or a point outside it; its alpha of 0xDE is far from that
// of the skin's colours, so such a read cannot pass as a match.
uint32_t PixelAt(CTestWindow& w, int x, int y) {
    CCanvas& c = w.GetPaintManager().Canvas();
    if (!c.IsReady() || x < 0 || y < 0 || x >= c.Width() || y >= c.Height()) return 0xDEADBEEF;
    return c.Bits()[y * c.Width() + x];
}

// Premultiplied value of an ARGB colour, as the back buffer holds it.
uint32_t Premultiplied(uint32_t argb) {
    uint32_t a = argb >> 24;
    // Adding 127 rounds to the nearest value. For BK_EDGE the alpha is 128 and each channel gives
    // (255 * 128 + 127) / 255 = 128, so the result is 0x80808080. With an alpha of 255 the colour
    // comes out unchanged.
    auto ch = [&](int shift) { return (((argb >> shift) & 0xFF) * a + 127) / 255; };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

// Compares the four bytes one by one, alpha included; tol applies to each byte, not to their sum.
bool Near(uint32_t a, uint32_t b, int tol = 3) {
    for (int s = 0; s < 32; s += 8) {
        // Both bytes become int before the subtraction, because an unsigned difference below zero
        // would wrap to a huge value.
        int d = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
        if (d > tol || d < -tol) return false;
    }
    return true;
}

POINT Centre(const RECT& rc) { return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

// gtest makes a new fixture for each test, so every TEST_F starts with its own window and empty
// records. A failed assertion in SetUp skips the test body.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd = win.Open();
        ASSERT_NE(hwnd, nullptr);
        // Lets the messages from creating and showing the window run before the test begins.
        Pump(50);
    }
    void TearDown() override {
        // Some tests destroy the window themselves. Otherwise it goes here, while win still exists
        // to receive the messages of its destruction.
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        Pump(10);
    }
    CTestWindow win;
    HWND hwnd = nullptr;
};

}  // namespace

TEST_F(WindowTest, BuildsEveryControlOfTheSkin) {
    RECT rc;
    GetWindowRect(hwnd, &rc);
    // Open passes no size, so 300 x 200 can only come from the skin's size attribute.
    EXPECT_EQ(rc.right - rc.left, 300);
    EXPECT_EQ(rc.bottom - rc.top, 200);
    // The mask drops style bits beyond the dialog style, while each bit of that style has to be
    // present.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & UI_WNDSTYLE_DIALOG, UI_WNDSTYLE_DIALOG);
    EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) << "bktrans makes a layered window";
    EXPECT_EQ(win.nInit, 1);
    EXPECT_TRUE(win.bTitleAtInit) << "the window-initialised hook runs after the skin is built";

    // pos holds edges, not a size. The skin gives title the corner 10,8 and 150 x 14 pixels, so
    // its right edge is at 160 and its bottom edge at 22.
    struct Row { const wchar_t* name; const wchar_t* kind; RECT pos; bool visible; bool enabled; const wchar_t* text; bool selected; };
    const Row rows[] = {
        {L"page", L"Container", {0, 0, 300, 200}, true, true, L"", false},
        {L"title", L"Label", {10, 8, 160, 22}, true, true, L"安装向导", false},
        {L"btnCap", L"Button", {270, 5, 290, 25}, true, true, L"", false},
        {L"btnOk", L"Button", {20, 50, 80, 74}, true, true, L"确认", false},
        {L"btnHidden", L"Button", {90, 50, 150, 74}, false, true, L"", false},
        {L"btnDisabled", L"Button", {160, 50, 220, 74}, true, false, L"", false},
        {L"btnLink", L"Button", {230, 50, 290, 64}, true, true, L"<u>协议</u>", false},
        {L"opt", L"Option", {20, 85, 120, 100}, true, true, L"选项", true},
        {L"combo", L"Combo", {130, 80, 290, 110}, true, true, L"", false},
        {L"edit", L"Edit", {135, 84, 255, 106}, true, true, L"", false},
        {L"prg", L"Progress", {20, 120, 220, 126}, true, true, L"", false},
        {L"nine", L"Label", {230, 115, 290, 145}, true, true, L"", false},
        {L"rich", L"RichEdit", {20, 150, 220, 190}, true, true, L"请输入", false},
    };
    for (const Row& r : rows) {
        ControlState st = ReadControl(hwnd, r.name);
        ASSERT_TRUE(st.found) << r.name;
        EXPECT_EQ(st.kind, r.kind) << r.name;
        // Hidden controls are placed like the others: btnHidden has its full rectangle though it
        // is not shown.
        EXPECT_TRUE(EqualRect(&st.pos, &r.pos)) << r.name << " at " << st.pos.left << "," << st.pos.top << ","
                                                << st.pos.right << "," << st.pos.bottom;
        EXPECT_EQ(st.visible, r.visible) << r.name;
        EXPECT_EQ(st.enabled, r.enabled) << r.name;
        // Text is compared as stored, so btnLink still has its <u> tags.
        EXPECT_EQ(st.text, r.text) << r.name;
        EXPECT_EQ(st.selected, r.selected) << r.name;
    }
    EXPECT_EQ(win.FindControl(L"noSuchControl"), nullptr);
    // The skin's VerticalLayout has no name, and a plain comparison of names would return it for
    // an empty one.
    EXPECT_EQ(win.FindControl(L""), nullptr);
    EXPECT_EQ(win.FindControl(L"ghost"), nullptr) << "an unknown element makes no control";
}

TEST(WindowBuild, BrokenOrMissingSkinGivesAnEmptyWindow) {
    // Cut-off XML, a file that does not exist and a path leading out of the skin folder must end
    // alike: the window is made, InitWindow runs once and no control is found.
    for (const wchar_t* file : {L"broken.xml", L"missing.xml", L"..\\test.xml"}) {
        CTestWindow w(file);
        HWND h = w.Open();
        ASSERT_NE(h, nullptr) << file;
        Pump(20);
        EXPECT_EQ(w.nInit, 1) << file;
        // x is the label at which broken.xml breaks off, so nothing read before the error may be
        // left in the window.
        EXPECT_EQ(w.FindControl(L"x"), nullptr) << file;
        EXPECT_EQ(w.FindControl(L"title"), nullptr) << file;
        DestroyWindow(h);
    }
}

TEST_F(WindowTest, PostedClicksNotifyOnlyFromShownEnabledControls) {
    // type is the notification to expect, or nullptr where none may come.
    struct Case { const wchar_t* name; const wchar_t* type; };
    const Case cases[] = {
        {L"btnOk", L"click"}, {L"btnCap", L"click"}, {L"btnLink", L"click"},
        {L"opt", L"click"}, {L"combo", L"dropdown"},
        {L"btnHidden", nullptr}, {L"btnDisabled", nullptr},
    };
    for (const Case& c : cases) {
        win.notes.clear();
        ControlState st = ReadControl(hwnd, c.name);
        ASSERT_TRUE(st.found) << c.name;
        POINT pt = Centre(st.pos);
        // The combo's centre is x 210, which the edit covers up to 255. Ten pixels in from the
        // right edge is x 280, on the free part of the combo.
        if (std::wstring(c.name) == L"combo") pt.x = st.pos.right - 10;  // beside the edit
        ClickAt(hwnd, pt);
        Pump(60);
        if (!c.type) {
            EXPECT_TRUE(win.notes.empty()) << c.name << " sent " << (win.notes.empty() ? L"" : win.notes[0].type);
            continue;
        }
        // Exactly one notification may come for each click; a second one would mean that press and
        // release both reported it.
        ASSERT_EQ(win.notes.size(), 1u) << c.name;
        EXPECT_EQ(win.notes[0].type, c.type) << c.name;
        EXPECT_EQ(win.notes[0].sender, c.name);
        // The point comes in client coordinates, the same ones in which the click was posted.
        EXPECT_EQ(win.notes[0].pt.x, pt.x) << c.name;
        EXPECT_EQ(win.notes[0].pt.y, pt.y) << c.name;
    }
    // The skin has opt selected at the start. The click in the loop turned it off, and the next
    // one turns it on again.
    EXPECT_FALSE(ReadControl(hwnd, L"opt").selected) << "the click toggled the option";
    ClickControl(hwnd, L"opt");
    Pump(60);
    EXPECT_TRUE(ReadControl(hwnd, L"opt").selected);

    // Disabled later, or hidden later: no click either.
    win.FindControl(L"btnOk")->SetEnabled(false);
    win.FindControl(L"btnCap")->SetVisible(false);
    // Drops the click on opt, so that the list is empty afterwards only if both buttons stayed
    // silent.
    win.notes.clear();
    ClickControl(hwnd, L"btnOk");
    ClickControl(hwnd, L"btnCap");
    Pump(60);
    EXPECT_TRUE(win.notes.empty());
}

TEST_F(WindowTest, PressAndReleaseMustBothLandOnTheControl) {
    ControlState ok = ReadControl(hwnd, L"btnOk");
    POINT in = Centre(ok.pos);
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in.x, in.y));
    // The press is at 50,62 inside btnOk and the release at 150,62, well past its right edge at
    // 80. A click that looked at just one of the two would still fire.
    PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(in.x + 100, in.y));
    Pump(60);
    EXPECT_TRUE(win.notes.empty());
}

TEST_F(WindowTest, SpaceOrEnterOnTheFocusedButtonClicks) {
    // Each key gets its own round with a cleared record and the focus set again, so neither round
    // depends on the other.
    for (UINT vk : {VK_SPACE, VK_RETURN}) {
        win.notes.clear();
        win.FindControl(L"btnOk")->SetFocus();
        EXPECT_TRUE(ReadControl(hwnd, L"btnOk").focused);
        PressKey(hwnd, vk);
        Pump(60);
        ASSERT_EQ(win.notes.size(), 1u) << vk;
        EXPECT_EQ(win.notes[0].type, L"click");
        EXPECT_EQ(win.notes[0].sender, L"btnOk");
    }
    // Disabled while focused: the keys click nothing.
    win.FindControl(L"btnOk")->SetFocus();
    // The button is disabled after it got the focus, so the state that counts is the one at the
    // time of the key.
    win.FindControl(L"btnOk")->SetEnabled(false);
    win.notes.clear();
    PressKey(hwnd, VK_SPACE);
    Pump(60);
    EXPECT_TRUE(win.notes.empty());
    // With btnOk enabled again, the Enter below would click it if the focus had stayed there.
    win.FindControl(L"btnOk")->SetEnabled(true);

    // A hidden control cannot take the focus: the window is left without one.
    win.FindControl(L"btnHidden")->SetFocus();
    EXPECT_EQ(win.GetPaintManager().GetFocus(), nullptr);
    win.notes.clear();
    PressKey(hwnd, VK_RETURN);
    Pump(60);
    EXPECT_TRUE(win.notes.empty());
}

TEST_F(WindowTest, EscapeClosesWithOneUnlessTheFilterStopsIt) {
    CTestWindow box;
    HWND hBox = box.Create(hwnd, L"", UI_WNDSTYLE_DIALOG, 0);
    ASSERT_NE(hBox, nullptr);
    // Posted before the modal run starts, because ShowModal does not return to the test until the
    // box is closed; its loop then finds the key waiting.
    PressKey(hBox, VK_ESCAPE);
    EXPECT_EQ(box.ShowModal(), 1u);
    // By the time ShowModal returns, the box has been destroyed as well as closed.
    EXPECT_FALSE(IsWindow(hBox));
    EXPECT_EQ(box.nDestroyed, 1);

    CTestWindow stubborn;
    stubborn.bStopEsc = true;
    HWND hStub = stubborn.Create(hwnd, L"", UI_WNDSTYLE_DIALOG, 0);
    ASSERT_NE(hStub, nullptr);
    PressKey(hStub, VK_ESCAPE);
    // With Escape stopped, something else has to end the run. A result of 7 rather than 1 shows
    // that the key closed nothing, and that Close works before ShowModal has begun.
    stubborn.Close(7);
    EXPECT_EQ(stubborn.ShowModal(), 7u);
    bool sawEsc = false;
    // Makes sure that the key really came through the filter; without this, a lost key press would
    // look like a stopped one.
    for (auto& [msg, key] : stubborn.filtered) sawEsc |= msg == WM_KEYDOWN && key == VK_ESCAPE;
    EXPECT_TRUE(sawEsc);
}

TEST_F(WindowTest, ModalRunDisablesTheOwnerAndRepostsQuit) {
    CTestWindow box;
    HWND hBox = box.Create(hwnd, L"", UI_WNDSTYLE_DIALOG, 0);
    ASSERT_NE(hBox, nullptr);
    box.CenterWindow();
    RECT rcOwner, rcBox;
    GetWindowRect(hwnd, &rcOwner);
    GetWindowRect(hBox, &rcBox);
    // Both windows come from the same skin and have the same size, so their centres agree to the
    // pixel with no rounding between them.
    EXPECT_EQ((rcOwner.left + rcOwner.right) / 2, (rcBox.left + rcBox.right) / 2) << "centred over the owner";
    EXPECT_EQ((rcOwner.top + rcOwner.bottom) / 2, (rcBox.top + rcBox.bottom) / 2);

    // Starts as true, so a closure that never ran fails the check below too.
    bool ownerEnabledDuring = true;
    // ShowModal blocks this thread, so the look at the owner is queued first and runs from the
    // modal loop. The same closure ends the run with 2.
    RunOnWindowThread(hBox, [&] { ownerEnabledDuring = IsWindowEnabled(hwnd) != FALSE; box.Close(2); });
    EXPECT_EQ(box.ShowModal(), 2u);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(IsWindowEnabled(hwnd));

    // A quit request ends the run with 0 and is posted again.
    CTestWindow box2;
    HWND hBox2 = box2.Create(hwnd, L"", UI_WNDSTYLE_DIALOG, 0);
    // The quit is asked for from inside the modal loop, so that loop is the one that takes WM_QUIT
    // from the queue.
    RunOnWindowThread(hBox2, [] { PostQuitMessage(5); });
    EXPECT_EQ(box2.ShowModal(), 0u);
    EXPECT_TRUE(IsWindow(hBox2)) << "the quit request does not destroy the box";
    MSG msg;
    // Had the modal loop kept the quit to itself, an outer loop would never learn that the program
    // should end. PM_REMOVE also takes the message away, so that it cannot end a later loop.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The exit code has to survive the second posting.
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_TRUE(IsWindowEnabled(hwnd));

    // The system's close (Alt+F4) answers 0 without any quit request.
    CTestWindow box3;
    HWND hBox3 = box3.Create(hwnd, L"", UI_WNDSTYLE_DIALOG, 0);
    // Runs from the modal loop, since WM_SYSCOMMAND sent before ShowModal would close the box
    // before the run.
    RunOnWindowThread(hBox3, [&] { SendMessageW(hBox3, WM_SYSCOMMAND, SC_CLOSE, 0); });
    EXPECT_EQ(box3.ShowModal(), 0u);
    // The result of 0 is the same as after a quit request, so only the empty queue tells the two
    // endings apart.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(WindowTest, MessageLoopRunsUntilQuitAndFiltersFirst) {
    // The key, a plain message and the closure that posts the quit are all queued before the loop
    // starts. The loop works through them and then returns, so the test needs no second thread.
    PressKey(hwnd, 'A');
    PostMessageW(hwnd, WM_USER + 5, 0, 0);
    RunOnWindowThread(hwnd, [] { PostQuitMessage(0); });
    CPaintManager::MessageLoop();
    bool sawKey = false;
    for (auto& [msg, key] : win.filtered) sawKey |= msg == WM_KEYDOWN && key == 'A';
    EXPECT_TRUE(sawKey);
}

TEST_F(WindowTest, CaptionDragMovesTheWindowExceptOverButtons) {
    // Points are in client coordinates. The skin's caption of 0,0,0,40 makes the top 40 rows the
    // band.
    struct Case { POINT from; POINT to; bool moves; };
    const Case cases[] = {
        {{100, 20}, {130, 35}, true},    // caption band, on the background
        {{15, 12}, {45, 22}, true},      // over a label in the band
        {{280, 15}, {250, 30}, false},   // over a button in the band
        {{100, 150}, {130, 170}, false}, // below the band
    };
    for (const Case& c : cases) {
        RECT before, after;
        // Read afresh in each round, because the earlier drags have moved the window.
        GetWindowRect(hwnd, &before);
        Drag(hwnd, c.from, c.to);
        Pump(60);
        GetWindowRect(hwnd, &after);
        if (c.moves) {
            // The window moves by the path of the cursor: from 100,20 to 130,35 is 30 to the right
            // and 15 down.
            EXPECT_EQ(after.left - before.left, c.to.x - c.from.x) << c.from.x << "," << c.from.y;
            EXPECT_EQ(after.top - before.top, c.to.y - c.from.y) << c.from.x << "," << c.from.y;
        } else {
            EXPECT_TRUE(EqualRect(&before, &after)) << c.from.x << "," << c.from.y;
        }
    }
    // The text field follows the window.
    ControlState edit = ReadControl(hwnd, L"edit");
    // The native control sits in a popup of its own, so GA_ROOT yields that popup and not the
    // skinned window. Its screen corner must equal the field's client corner mapped to the screen.
    HWND host = GetAncestor(edit.native, GA_ROOT);
    RECT rcHost;
    GetWindowRect(host, &rcHost);
    POINT pt{edit.pos.left, edit.pos.top};
    ClientToScreen(hwnd, &pt);
    EXPECT_EQ(rcHost.left, pt.x);
    EXPECT_EQ(rcHost.top, pt.y);
}

TEST_F(WindowTest, TextTypedIntoTheFieldsReadsBack) {
    for (const wchar_t* name : {L"edit", L"rich"}) {
        ControlState st = ReadControl(hwnd, name);
        ASSERT_NE(st.native, nullptr) << name;
        auto* field = dynamic_cast<CTextField*>(win.FindControl(name));
        ASSERT_NE(field, nullptr);
        // Emptied first, as rich starts with text from the skin that would mix with what is typed.
        field->SetText(L"");
        field->SetFocus();
        EXPECT_TRUE(field->IsFocused()) << name;
        // The toolkit's focus alone is not enough: the system sends keys to the window with the
        // keyboard focus, so that has to be the field's native control.
        EXPECT_EQ(GetFocus(), st.native) << name;
        const std::wstring typed = L"D:\\软件\\Velk";
        TypeText(st.native, typed);
        // Typed characters reach the field as messages, so the text is waited for. Text set from
        // code below can be read back at once.
        EXPECT_TRUE(WaitFor([&] { return field->GetText() == typed; }, 2000)) << name << ": " << field->GetText();
        field->SetText(L"代码设置");
        EXPECT_EQ(field->GetText(), L"代码设置");
        EXPECT_EQ(ReadControl(hwnd, name).text, L"代码设置");
    }
}

TEST_F(WindowTest, TextFieldPopupFollowsVisibilityAndSeesFilters) {
    ControlState st = ReadControl(hwnd, L"edit");
    HWND host = GetAncestor(st.native, GA_ROOT);
    ASSERT_NE(host, nullptr);
    // The popup is owned by the skinned window and is not its child. An owned window stays above
    // its owner and is hidden when the owner is minimised.
    EXPECT_EQ(GetWindow(host, GW_OWNER), hwnd);
    EXPECT_TRUE(IsWindowVisible(host));
    win.FindControl(L"edit")->SetVisible(false);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(host); }, 1000));
    win.FindControl(L"edit")->SetVisible(true);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(host) != FALSE; }, 1000));
    // The edit itself is still marked visible here; the popup has to heed the state of the
    // controls around it too.
    win.FindControl(L"page")->SetVisible(false);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(host); }, 1000)) << "hidden with its page";
    win.FindControl(L"page")->SetVisible(true);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(host) != FALSE; }, 1000));

    // Keys typed into the field pass the window's pre-filter first.
    win.filtered.clear();
    // The key is posted to the native control, a different window from the one that has the
    // filter.
    PressKey(st.native, VK_RETURN);
    Pump(60);
    bool sawEnter = false;
    for (auto& [msg, key] : win.filtered) sawEnter |= msg == WM_KEYDOWN && key == VK_RETURN;
    EXPECT_TRUE(sawEnter);

    // Alt+F4 in the field is a close request to the window, not to the popup.
    win.bIgnoreClose = true;
    PressKey(st.native, VK_F4, true);
    Pump(60);
    // A count of one shows that the request arrived at OnClose of the skinned window. bIgnoreClose
    // keeps that window alive for the checks that follow.
    EXPECT_EQ(win.nCloseRequests, 1);
    EXPECT_TRUE(IsWindow(host));
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(win.FindControl(L"edit")->GetText(), L"") << "still a working field";
    win.bIgnoreClose = false;

    // Minimised with its window.
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(host); }, 1000));
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(host) != FALSE; }, 1000));

    // Above its window in the Z order, also once the window is topmost.
    auto above = [&] {
        // Walks the top-level windows from the top down, so whichever of the two is met first lies
        // higher. If neither is met, the answer is no.
        for (HWND w = GetWindow(hwnd, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (w == host) return true;
            if (w == hwnd) return false;
        }
        return false;
    };
    EXPECT_TRUE(above());
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Gives the popup time to follow, since a window in the topmost group would otherwise cover
    // one that is not in it.
    Pump(30);
    EXPECT_TRUE(above()) << "the field stays over its topmost window";
    SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    // Disabled with its window (a modal box over it).
    EnableWindow(hwnd, FALSE);
    // Checked without running any messages: EnableWindow sends WM_ENABLE before it returns, so the
    // popup has to change within that call.
    EXPECT_FALSE(IsWindowEnabled(host));
    EnableWindow(hwnd, TRUE);
    EXPECT_TRUE(IsWindowEnabled(host));
}

// A driver's call that gives up waiting gives up for good: what it would have
// run never runs later, when what it refers to may be gone.
TEST_F(WindowTest, DriverCallThatTimesOutNeverRunsLater) {
    // bAnswered starts as true, so only the driver's own answer can make the check for false pass.
    bool bAnswered = true, bRan = false;
    // This, the window's thread, takes no messages meanwhile.
    std::thread driver([&] { bAnswered = OnWindowThread(hwnd, [&] { bRan = true; }, 100); });
    // join blocks the thread that owns the window. The closure therefore cannot run within the 100
    // milliseconds, and the call has to give up.
    driver.join();
    EXPECT_FALSE(bAnswered);
    // A request still waiting in the queue would run here.
    Pump(50);
    EXPECT_FALSE(bRan);
    // The window itself still takes calls.
    EXPECT_TRUE(RunOnWindowThread(hwnd, [&] { bRan = true; }));
    // The wait also keeps bRan alive until the closure, which refers to it, has run.
    EXPECT_TRUE(WaitFor([&] { return bRan; }, 2000));
}

TEST_F(WindowTest, WorkerThreadChangesRunOnTheWindowThread) {
    DWORD uiThread = GetCurrentThreadId();
    DWORD ranOn = 0;
    bool posted = false;
    std::thread worker([&] {
        // The worker touches no control itself; it hands the change over, so controls are changed
        // by one thread alone.
        posted = RunOnWindowThread(hwnd, [&] {
            ranOn = GetCurrentThreadId();
            static_cast<CProgress*>(win.FindControl(L"prg"))->SetValue(42);
        });
    });
    // The worker can be joined before any message is taken, so RunOnWindowThread queues the
    // closure and returns without waiting for it. After the join only this thread uses ranOn and
    // posted, so plain variables are enough.
    worker.join();
    EXPECT_TRUE(posted);
    EXPECT_EQ(ranOn, 0u) << "nothing runs before the window's thread takes its messages";
    EXPECT_TRUE(WaitFor([&] { return ranOn != 0; }, 2000));
    EXPECT_EQ(ranOn, uiThread);
    EXPECT_EQ(ReadControl(hwnd, L"prg").value, 42);

    // A closure queued for a window that goes away never runs.
    bool ranLate = false;
    // Queued but not run: the window is destroyed before this thread takes another message.
    ASSERT_TRUE(RunOnWindowThread(hwnd, [&] { ranLate = true; }));
    DestroyWindow(hwnd);
    Pump(30);
    EXPECT_FALSE(ranLate);
    // With the window gone the call returns false, so the caller learns that the closure will not
    // run.
    EXPECT_FALSE(RunOnWindowThread(hwnd, [&] { ranLate = true; }));
    // A stray message with a made-up pointer does nothing.
    CTestWindow other;
    HWND h2 = other.Open();
    // RegisterWindowMessageW returns the same number for the same name throughout the session, so
    // such a message can come from elsewhere with anything in wParam. The window must outlive a
    // value that is no closure.
    PostMessageW(h2, RegisterWindowMessageW(L"QxRunOnWindowThread"), 0x12345678, 0);
    Pump(30);
    EXPECT_TRUE(IsWindow(h2));
}

TEST_F(WindowTest, BackBufferHoldsPremultipliedPixels) {
    // Brings the back buffer up to date, so the probes can read it without waiting for a paint
    // message.
    win.GetPaintManager().Update();
    struct Probe { int x, y; uint32_t expected; const char* what; };
    // The option starts at 20,85 with a picture box of 15 x 15, so 27,92 lies in the box and 60,92
    // beside it. The nine-part label starts at 230,115 and is 60 x 30, with corners of 3 pixels:
    // 231,116 is in the first corner, 288,143 in the last, and 260,116 on the stretched top edge.
    const Probe probes[] = {
        {150, 140, BK_FILL, "background fill"},
        {1, 100, Premultiplied(BK_EDGE), "half-transparent edge, premultiplied (no dark fringe)"},
        {280, 15, BTN_NORMAL, "button, normal image"},
        {27, 92, CK_SELECTED, "option, selected image in its 15 x 15 box"},
        {60, 92, BK_FILL, "option's picture stays in its dest box"},
        {231, 116, NINE_CORNER, "nine-grid top-left corner"},
        {288, 143, NINE_CORNER, "nine-grid bottom-right corner"},
        {260, 116, NINE_EDGE, "nine-grid top edge"},
        {231, 130, NINE_EDGE, "nine-grid left edge"},
        {260, 130, NINE_MIDDLE, "nine-grid middle"},
        {100, 123, BK_FILL, "progress at 0 draws no fore image"},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(PixelAt(win, p.x, p.y), p.expected)) << p.what << ": " << std::hex << PixelAt(win, p.x, p.y);

    // The faded look of a disabled button without a picture of its own.
    EXPECT_FALSE(Near(PixelAt(win, 190, 60), BTN_NORMAL, 20));
    // Text was drawn: light pixels inside the title's rectangle.
    int light = 0;
    // Looks at the blue byte: the background has 0xA0, so a value above 0xC0 can come only from
    // the white text. Counting pixels instead of comparing shapes keeps the check free of the
    // font's exact look.
    for (int y = 8; y < 22; ++y)
        for (int x = 10; x < 80; ++x)
            if ((PixelAt(win, x, y) & 0xFF) > 0xC0) ++light;
    EXPECT_GT(light, 20) << "the Chinese title renders";

    auto* prg = static_cast<CProgress*>(win.FindControl(L"prg"));
    // The bar runs from x 20 to 220. At a value of 50 its picture must reach past x 80 but not as
    // far as x 170.
    prg->SetValue(50);
    win.GetPaintManager().Update();
    EXPECT_TRUE(Near(PixelAt(win, 20 + 60, 123), BAR_FILL));
    EXPECT_TRUE(Near(PixelAt(win, 20 + 150, 123), BK_FILL));
    // With a dest the picture keeps to its 30 pixels instead of growing with the value: x 45 is
    // filled and x 60 is not, although at the same value the stretched bar above covered even x
    // 80.
    prg->SetForeImage(L"file='bar.png' source='0,0,30,6' dest='0,0,30,6'");
    win.GetPaintManager().Update();
    EXPECT_TRUE(Near(PixelAt(win, 20 + 25, 123), BAR_FILL));
    EXPECT_TRUE(Near(PixelAt(win, 20 + 40, 123), BK_FILL));
}

TEST_F(WindowTest, HoverRepaintsOnlyTheButton) {
    win.GetPaintManager().Update();
    // Counted after Update, so painting that was still due is not taken for the effect of the
    // mouse.
    int before = win.GetPaintManager().RepaintCount();
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(280, 15));
    ASSERT_TRUE(WaitFor([&] { return win.GetPaintManager().RepaintCount() > before; }, 1000));
    // Leaves time for a further repaint, which would show up in LastRepaint if it covered more
    // than the button.
    Pump(30);
    RECT last = win.GetPaintManager().LastRepaint();
    RECT btn = ReadControl(hwnd, L"btnCap").pos;
    // Allows four extra rows above and below the button, but nothing to its sides.
    InflateRect(&btn, 0, 4);
    RECT u;
    // The union with the button's rectangle stays equal to that rectangle only when the repaint
    // reached nowhere outside it.
    UnionRect(&u, &last, &btn);
    EXPECT_TRUE(EqualRect(&u, &btn)) << last.left << "," << last.top << "," << last.right << "," << last.bottom;
    EXPECT_TRUE(Near(PixelAt(win, 280, 15), BTN_HOT));

    // Hidden while hot, it comes back in its normal look.
    win.FindControl(L"btnCap")->SetVisible(false);
    win.GetPaintManager().Update();
    // With the button hidden, the background behind it has to be painted again.
    EXPECT_TRUE(Near(PixelAt(win, 280, 15), BK_FILL));
    win.FindControl(L"btnCap")->SetVisible(true);
    win.GetPaintManager().Update();
    // The test posts no mouse message in between, so hiding the button itself has to end the hot
    // state.
    EXPECT_TRUE(Near(PixelAt(win, 280, 15), BTN_NORMAL));
}

TEST_F(WindowTest, ScreenShowsTheWindow) {
    Pump(100);
    ASSERT_TRUE(SaveScreenshot(hwnd, L"toolkit_test_skin"));
    std::vector<uint32_t> px;
    int cx = 0, cy = 0;
    ASSERT_TRUE(CaptureWindow(hwnd, px, cx, cy));
    // cx is the row length used in the index below, so a wrong width has to end the test before a
    // pixel is read.
    ASSERT_EQ(cx, 300);
    // The same two points as in the back buffer test, but with a tolerance of 8 instead of 3,
    // since these pixels are captured from the shown window.
    EXPECT_TRUE(Near(px[140 * cx + 150], BK_FILL, 8)) << std::hex << px[140 * cx + 150];
    EXPECT_TRUE(Near(px[15 * cx + 280], BTN_NORMAL, 8)) << std::hex << px[15 * cx + 280];
}

TEST(WindowPlain, WithoutBktransTheWindowIsNotLayered) {
    CTestWindow w(L"plain.xml");
    HWND h = w.Open();
    ASSERT_NE(h, nullptr);
    Pump(100);
    EXPECT_FALSE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_LAYERED);
    std::vector<uint32_t> px;
    int cx = 0, cy = 0;
    ASSERT_TRUE(CaptureWindow(h, px, cx, cy));
    ASSERT_EQ(cx, 200);
    // 5,5 lies on the layout's own background colour, and 20,35 on the button, which covers 10,30
    // to 60,50.
    EXPECT_TRUE(Near(px[5 * cx + 5], 0xFF336699, 8)) << std::hex << px[5 * cx + 5];
    EXPECT_TRUE(Near(px[35 * cx + 20], BTN_NORMAL, 8)) << std::hex << px[35 * cx + 20];
    DestroyWindow(h);
}

TEST_F(WindowTest, AttributesSetAtRunTimeUseSkinSyntax) {
    // Each row gives the whole state after its step, so it also shows that the other values
    // stayed. Rows build on each other and cannot be reordered: width 100 turns 20,30,60,50 into
    // 20,30,120,50 because the left edge stays. For text colours the alpha is forced to full, so
    // #00FF0000 is read back as 0xFFFF0000.
    struct Case { const wchar_t* name; const wchar_t* value; RECT pos; bool visible; const wchar_t* text; uint32_t color; int font; };
    // Applied one after the other to "title" (10,8 150 x 14, white, font 0).
    const Case cases[] = {
        {L"pos", L"49,192,0,0", {49, 192, 199, 206}, true, L"安装向导", 0xFFFFFFFF, 0},   // size kept
        {L"pos", L"20,30,60,50", {20, 30, 60, 50}, true, L"安装向导", 0xFFFFFFFF, 0},    // and changed
        {L"pos", L"1,2,3", {20, 30, 60, 50}, true, L"安装向导", 0xFFFFFFFF, 0},          // unreadable: unchanged
        {L"width", L"100", {20, 30, 120, 50}, true, L"安装向导", 0xFFFFFFFF, 0},
        {L"textcolor", L"#FF383838", {20, 30, 120, 50}, true, L"安装向导", 0xFF383838, 0},
        {L"textcolor", L"grey", {20, 30, 120, 50}, true, L"安装向导", 0xFF383838, 0},
        {L"textcolor", L"#00FF0000", {20, 30, 120, 50}, true, L"安装向导", 0xFFFF0000, 0},  // text is never see-through
        {L"textcolor", L"#FF383838", {20, 30, 120, 50}, true, L"安装向导", 0xFF383838, 0},
        {L"font", L"1", {20, 30, 120, 50}, true, L"安装向导", 0xFF383838, 1},
        {L"font", L"-1", {20, 30, 120, 50}, true, L"安装向导", 0xFF383838, 1},
        {L"text", L"新文字", {20, 30, 120, 50}, true, L"新文字", 0xFF383838, 1},
        {L"visible", L"false", {20, 30, 120, 50}, false, L"新文字", 0xFF383838, 1},
        {L"visible", L"maybe", {20, 30, 120, 50}, false, L"新文字", 0xFF383838, 1},
        {L"nosuchattribute", L"1", {20, 30, 120, 50}, false, L"新文字", 0xFF383838, 1},
    };
    CControl* title = win.FindControl(L"title");
    ASSERT_NE(title, nullptr);
    for (const Case& c : cases) {
        title->SetAttribute(c.name, c.value);
        // Brings the window up to date before the rectangle is read, since pos and width change
        // where the control lies.
        win.GetPaintManager().Update();
        ControlState st = ReadControl(hwnd, L"title");
        EXPECT_TRUE(EqualRect(&st.pos, &c.pos)) << c.name << "=" << c.value << ": " << st.pos.left << "," << st.pos.top
                                                << "," << st.pos.right << "," << st.pos.bottom;
        EXPECT_EQ(st.visible, c.visible) << c.name << "=" << c.value;
        EXPECT_EQ(st.text, c.text) << c.name << "=" << c.value;
        EXPECT_EQ(st.textColor, c.color) << c.name << "=" << c.value;
        EXPECT_EQ(st.font, c.font) << c.name << "=" << c.value;
    }
    // Pictures and progress from code.
    win.FindControl(L"nine")->SetBkImage(L"btn_h.png");
    win.GetPaintManager().Update();
    // This point showed the middle of the nine-part picture in the skin as written, so the new
    // picture has really replaced it.
    EXPECT_TRUE(Near(PixelAt(win, 260, 130), BTN_HOT)) << "a bare name covers the whole control";
    win.FindControl(L"nine")->SetBkImage(L"file='missing.png'");
    // The picture set just before must go too: a name that cannot be loaded does not leave the old
    // one in place.
    win.GetPaintManager().Update();
    EXPECT_TRUE(Near(PixelAt(win, 260, 130), BK_FILL)) << "a missing picture draws nothing";
}

TEST_F(WindowTest, FieldLimitsFromAttributes) {
    auto* field = dynamic_cast<CTextField*>(win.FindControl(L"edit"));
    ASSERT_NE(field, nullptr);
    HWND native = field->GetNativeHandle();
    ASSERT_NE(native, nullptr);
    struct Case { const wchar_t* name; const wchar_t* value; const wchar_t* typed; const wchar_t* expected; };
    const Case cases[] = {
        {L"maxchar", L"5", L"abcdefgh", L"abcde"},
        {L"readonly", L"true", L"xyz", L""},
        {L"readonly", L"false", L"xyz", L"xyz"},
    };
    for (const Case& c : cases) {
        // Emptied before the attribute is set, so text from the round before neither uses up the
        // limit nor appears in the result. The limit of 5 stays in force for the later rows, where
        // xyz fits.
        field->SetText(L"");
        field->SetAttribute(c.name, c.value);
        field->SetFocus();
        TypeText(native, c.typed);
        // A fixed wait, because the readonly row expects that nothing arrives, and because abcde
        // would be matched before a sixth character had its chance to get in.
        Pump(80);
        EXPECT_EQ(field->GetText(), c.expected) << c.name << "=" << c.value;
    }
}

TEST_F(WindowTest, TabWalksTheFocusableControlsAndLeavesTextFields) {
    // In reading order: btnCap, btnOk, btnLink, opt, edit, combo (by its
    // button at its right end), rich; hidden and disabled ones are skipped.
    const wchar_t* ring[] = {L"btnCap", L"btnOk", L"btnLink", L"opt", L"edit", L"combo", L"rich", L"btnCap"};
    win.FindControl(L"btnCap")->SetFocus();
    // Starts at 1 because ring[0] got its focus by hand. The last entry repeats btnCap, so the
    // walk also has to wrap round. opt at y 85 comes before edit at y 84: controls at nearly the
    // same height count as one row and go from left to right.
    for (size_t i = 1; i < sizeof(ring) / sizeof(ring[0]); ++i) {
        // Read again in each round, because the focus passes between the skinned window and the
        // native controls of the fields.
        HWND target = GetFocus();  // the window, or a field's native control
        PressKey(target, VK_TAB);
        Pump(40);
        EXPECT_TRUE(win.FindControl(ring[i])->IsFocused()) << "after " << ring[i - 1] << " comes " << ring[i];
    }
    EXPECT_EQ(win.FindControl(L"rich")->GetText(), L"请输入") << "no tab typed into the field";
}

TEST_F(WindowTest, FieldsHaveCaretSelectionClipboardAndIme) {
    for (const wchar_t* name : {L"edit", L"rich"}) {
        auto* field = dynamic_cast<CTextField*>(win.FindControl(name));
        ASSERT_NE(field, nullptr);
        HWND native = field->GetNativeHandle();
        field->SetText(L"剪贴板 text");
        field->SetFocus();
        Pump(40);
        GUITHREADINFO gti{};
        // GetGUIThreadInfo fails unless the structure's size is filled in first.
        gti.cbSize = sizeof(gti);
        ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &gti));
        EXPECT_EQ(gti.hwndCaret, native) << name << ": the caret is in the field";
        HIMC imc = ImmGetContext(native);
        EXPECT_NE(imc, nullptr) << name << ": the field takes IME input";
        // A context from ImmGetContext has to be given back with the window it was taken from.
        if (imc) ImmReleaseContext(native, imc);

        // What Ctrl+A, Ctrl+C and Ctrl+V ask of the field, through the queue
        // (injected keys need a focused X window, which Xvfb without a window
        // manager does not give).
        PostMessageW(native, EM_SETSEL, 0, -1);
        Pump(30);
        // The start values 1 and 0 would fail the checks below if the field wrote nothing back.
        DWORD selStart = 1, selEnd = 0;
        SendMessageW(native, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
        EXPECT_EQ(selStart, 0u) << name;
        // The text has 8 characters. More are allowed, since a rich edit control can count its
        // closing paragraph mark in the selection.
        EXPECT_GE(selEnd, 8u) << name << ": all selected";
        PostMessageW(native, WM_COPY, 0, 0);
        // The posted copy must have run before the text is emptied below, because SetText takes
        // effect at once and would overtake it.
        Pump(30);
        // With the field empty, the text can return only by way of the clipboard.
        field->SetText(L"");
        PostMessageW(native, WM_PASTE, 0, 0);
        EXPECT_TRUE(WaitFor([&] { return field->GetText() == L"剪贴板 text"; }, 1000)) << name << ": " << field->GetText();
    }
}

TEST(WindowBuild, HostileSkinsBuildWithoutHarm) {
    // 5000 labels come before the one named last, so last is missing only if building stops at a
    // limit before reaching it.
    std::string many = "<Window size=\"100,100\"><VerticalLayout>";
    for (int i = 0; i < 5000; ++i) many += "<Label float=\"true\" pos=\"1,1,0,0\" width=\"5\" height=\"5\"/>";
    many += "<Label name=\"last\"/></VerticalLayout></Window>";
    // hasLabel tells whether a control named l must exist. Odd sizes and unreadable values do not
    // keep it from being made; a label as its parent or a root other than Window does.
    struct Case { const char* what; std::string xml; bool hasLabel; };
    const Case cases[] = {
        {"huge size", "<Window size=\"99999,99999\"><Label name=\"l\" text=\"x\"/></Window>", true},
        {"negative size", "<Window size=\"-5,10\"><Label name=\"l\"/></Window>", true},
        {"bad values", "<Window size=\"a,b\" caption=\"x\" bktrans=\"maybe\"><Font name=\"\" size=\"-3\"/>"
                       "<Label name=\"l\" font=\"999\" pos=\"1,2\" width=\"-4\" textcolor=\"#12\" align=\"up\" "
                       "bkimage=\"file='bk.png' dest='a,b,c,d'\" visible=\"1\"/></Window>", true},
        {"picture bigger than the window", "<Window size=\"50,50\" bktrans=\"true\"><Label name=\"l\" float=\"true\" "
                       "pos=\"-100,-100,0,0\" width=\"400\" height=\"400\" bkimage=\"file='nine.png' corner='300,300,300,300'\"/></Window>", true},
        {"children of a label", "<Window size=\"50,50\"><Label name=\"p\"><Label name=\"l\"/></Label></Window>", false},
        {"more controls than allowed", many, false},
        {"not a skin", "<Dialog><Label name=\"l\"/></Dialog>", false},
    };
    for (const Case& c : cases) {
        std::wstring file = L"hostile.xml";
        HANDLE h = CreateFileW((TestSkinFolder() + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, c.xml.data(), static_cast<DWORD>(c.xml.size()), &written, nullptr);
        // The file was opened without sharing, so it has to be closed before the window can read
        // it.
        CloseHandle(h);
        CTestWindow w(file);
        HWND hwnd = w.Open();
        ASSERT_NE(hwnd, nullptr) << c.what;
        // Lets the window lay out and paint, so that the oversized rectangles and corners reach
        // the drawing code as well.
        Pump(30);
        EXPECT_EQ(w.FindControl(L"l") != nullptr, c.hasLabel) << c.what;
        EXPECT_EQ(w.FindControl(L"last"), nullptr) << c.what;
        DestroyWindow(hwnd);
    }
}

namespace {
// A window whose handler fails on one message.
class CThrowingWnd : public toolkit::CWindowWnd {
public:
    // Lies in the range from WM_APP that the system leaves to applications, so it does not clash
    // with a system message.
    static constexpr UINT WM_FAIL = WM_APP + 77;
protected:
    LPCWSTR GetWindowClassName() const override { return L"QxThrowingWnd"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        // Stands for any failure inside a handler, such as running out of memory while text is
        // copied.
        if (uMsg == WM_FAIL) throw std::bad_alloc();
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
};
}  // namespace

// A failing handler or closure never throws through the system's dispatch.
TEST(WindowDispatch, FailingHandlersDoNotEndTheProcess) {
    CThrowingWnd wnd;
    ASSERT_NE(wnd.Create(nullptr, L"t", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    // SendMessageW calls the window procedure through the system's code, which an exception must
    // not cross. It has to be caught in the toolkit, and the sender then gets 0.
    EXPECT_EQ(SendMessageW(wnd.GetHWND(), CThrowingWnd::WM_FAIL, 0, 0), 0);
    bool after = false;
    ASSERT_TRUE(toolkit::RunOnWindowThread(wnd.GetHWND(), [] { throw std::bad_alloc(); }));
    // Queued behind the closure that throws, so it runs only if that failure did not stop the
    // handling of later ones.
    ASSERT_TRUE(toolkit::RunOnWindowThread(wnd.GetHWND(), [&] { after = true; }));
    MSG msg;
    // The number of rounds is limited, so a closure that gets lost makes the test fail instead of
    // hang.
    for (int i = 0; i < 20 && !after; ++i)
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_TRUE(after);
    DestroyWindow(wnd.GetHWND());
}
