// What a screen reader and a keyboard user get of a skinned window: the
// accessible tree of the test skin asked from a second thread (as a reader
// asks, through marshalled calls), default actions, events, the objects'
// life after the window, reading order and the focus ring.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>
#include "support/accessibility_client.h"
#include "support/child_process.h"
#include "support/build_paths.h"
#include "support/window_driver.h"
#include "test_skin.h"
#include "toolkit/core/focus_order.h"

using namespace toolkit;
using namespace qxtest;

namespace {

// Runs fn as a reader would: on a thread of its own with its own apartment,
// while this thread keeps the window's messages flowing.
void AsReader(const std::function<void()>& fn) {
    std::atomic<bool> done{false};
    std::thread reader([&] {
        {
            CAccApartment apartment;
            fn();
        }
        done = true;
    });
    EXPECT_TRUE(WaitFor([&] { return done.load(); }, 30000));
    reader.join();
}

RECT OnScreen(HWND h, RECT rc) {
    POINT o{0, 0};
    ClientToScreen(h, &o);
    OffsetRect(&rc, o.x, o.y);
    return rc;
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// Shift held on the window's thread (posted keys carry no modifier state).
void PressShiftTab(HWND target) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    PressKey(target, VK_TAB);
    Pump(60);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

VARIANT Self() {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

class AccessibleTest : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd = win.Open();
        ASSERT_NE(hwnd, nullptr);
        // A picture button: the window names it.
        win.GetPaintManager().SetAccessibleName(win.FindControl(L"btnCap"), L"关闭");
        win.GetPaintManager().SetAccessibleName(win.FindControl(L"edit"), L"路径");
        Pump(50);
    }
    void TearDown() override {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        Pump(10);
    }
    CTestWindow win;
    HWND hwnd = nullptr;
};

}  // namespace

TEST(ReadingOrder, RowsTopToBottomLeftToRight) {
    struct Case {
        const char* what;
        std::vector<SkinRect> rects;
        std::vector<size_t> order;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"one column", {{0, 50, 10, 60}, {0, 10, 10, 20}, {0, 30, 10, 40}}, {1, 2, 0}},
        {"one row, right to left in the skin", {{200, 10, 220, 30}, {10, 10, 30, 30}}, {1, 0}},
        // A short check box beside a tall button reads with the button's row.
        {"centre inside the row", {{265, 287, 365, 321}, {20, 296, 235, 311}, {378, 287, 478, 321}}, {1, 0, 2}},
        // A control that only touches the row's lower edge starts a new one.
        {"centre below the row", {{100, 0, 200, 20}, {0, 15, 50, 35}}, {0, 1}},
        {"same place keeps skin order", {{254, 126, 338, 162}, {254, 126, 338, 162}}, {0, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadingOrder(c.rects), c.order) << c.what;
}

TEST(FocusRing, ColoursAreTheSkinsDarkestAndLightest) {
    struct Case {
        const char* what;
        std::vector<uint32_t> colours;
        uint32_t dark, light;
    };
    const Case cases[] = {
        {"installer texts", {0xFF333333, 0xFFFFFFFF, 0xFF383838, 0xFF111111, 0xFF5D9EFC}, 0xFF111111, 0xFFFFFFFF},
        {"alpha is ignored", {0x00202020, 0x80F0F0F0}, 0xFF202020, 0xFFF0F0F0},
        {"too alike: black and white", {0xFF808080, 0xFF909090}, 0xFF000000, 0xFFFFFFFF},
        {"no text at all", {}, 0xFF000000, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        uint32_t dark = 0, light = 0;
        FocusRingColours(c.colours, dark, light);
        EXPECT_EQ(dark, c.dark) << c.what;
        EXPECT_EQ(light, c.light) << c.what;
    }
}

TEST(FocusRing, ReachesOutAsFarAsTheScaleSays) {
    struct Case {
        int dpi;
        long reach;  // how far the ring lies outside the control
    };
    // 3 px at 96 DPI, multiplied and rounded half up as every skin length.
    const Case cases[] = {{96, 3}, {120, 4}, {144, 5}, {168, 5}, {192, 6}, {48, 2}};
    const SkinRect control{100, 50, 180, 86};
    for (const Case& c : cases) {
        SkinRect r = FocusRingBounds(control, DpiScale(c.dpi));
        EXPECT_EQ(r.left, control.left - c.reach) << c.dpi;
        EXPECT_EQ(r.top, control.top - c.reach) << c.dpi;
        EXPECT_EQ(r.right, control.right + c.reach) << c.dpi;
        EXPECT_EQ(r.bottom, control.bottom + c.reach) << c.dpi;
    }
}

TEST_F(AccessibleTest, TreeOfTheTestSkin) {
    struct Row {
        const wchar_t* control;  // skin name, for the location
        const wchar_t* name;
        long role;
        long state;
        int depth;
        const wchar_t* value;
    };
    const long F = STATE_SYSTEM_FOCUSABLE;
    // Pictures without text (the nine-grid label), plain layouts and unknown
    // elements are left out; the page is a pane.
    const Row rows[] = {
        {L"page", L"", ROLE_SYSTEM_PANE, 0, 0, L""},
        {L"title", L"安装向导", ROLE_SYSTEM_STATICTEXT, STATE_SYSTEM_READONLY, 1, L"安装向导"},
        {L"btnCap", L"关闭", ROLE_SYSTEM_PUSHBUTTON, F, 1, L""},
        {L"btnOk", L"确认", ROLE_SYSTEM_PUSHBUTTON, F, 1, L""},
        {L"btnHidden", L"", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_INVISIBLE, 1, L""},
        {L"btnDisabled", L"", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_UNAVAILABLE, 1, L""},
        {L"btnLink", L"协议", ROLE_SYSTEM_LINK, F | STATE_SYSTEM_LINKED, 1, L""},
        {L"opt", L"选项", ROLE_SYSTEM_CHECKBUTTON, F | STATE_SYSTEM_CHECKED, 1, L""},
        {L"combo", L"", ROLE_SYSTEM_BUTTONDROPDOWN, F | STATE_SYSTEM_HASPOPUP, 1, L""},
        {L"edit", L"路径", ROLE_SYSTEM_TEXT, F, 1, L""},
        {L"prg", L"", ROLE_SYSTEM_PROGRESSBAR, STATE_SYSTEM_READONLY, 1, L"0%"},
        {L"rich", L"", ROLE_SYSTEM_TEXT, F, 1, L"请输入"},
    };
    std::vector<AccEntry> tree;
    AccInfo root;
    AsReader([&] {
        CAccRef acc = AccessibleOf(hwnd);
        ASSERT_TRUE(acc);
        root = Describe(acc.get());
        tree = Walk(acc.get());
    });
    EXPECT_EQ(root.name, L"test window");
    EXPECT_EQ(root.role, ROLE_SYSTEM_CLIENT);
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_TRUE(SameRect(root.screen, OnScreen(hwnd, client)));
    ASSERT_EQ(tree.size(), sizeof(rows) / sizeof(rows[0]));
    for (size_t i = 0; i < tree.size(); ++i) {
        const Row& r = rows[i];
        const AccInfo& got = tree[i].info;
        EXPECT_EQ(got.name, r.name) << i;
        EXPECT_EQ(got.role, r.role) << r.control;
        EXPECT_EQ(got.state, r.state) << r.control;
        EXPECT_EQ(tree[i].depth, r.depth) << r.control;
        EXPECT_EQ(got.value, r.value) << r.control;
        // What the control draws, within its box: a drop-down box's button
        // (without a place of its own the square at the box's right end), a
        // link's or an option's text and mark, a picture button whole.
        CControl* c = win.FindControl(r.control);
        RECT box = c->GetPos(), drawn = win.GetPaintManager().DrawnRect(c), in;
        if (std::wstring(r.control) == L"combo") box.left = box.right - (box.bottom - box.top);
        EXPECT_TRUE(SameRect(got.screen, OnScreen(hwnd, drawn))) << r.control;
        EXPECT_TRUE(IntersectRect(&in, &drawn, &box) && EqualRect(&in, &drawn)) << r.control;
        if (std::wstring(r.control) == L"combo") {
            EXPECT_TRUE(EqualRect(&drawn, &box));
        }
    }
}

// The children's enumerator: Skip past the end answers S_FALSE and leaves the
// cursor at the end, however far past (no wrap of the cursor).
TEST_F(AccessibleTest, EnumeratorSkipStopsAtTheEnd) {
    struct Case {
        const char* what;
        std::vector<ULONG> skips;
        HRESULT last;
        bool bAtEnd;  // Next then finds nothing
    };
    AsReader([&] {
        CAccRef root = AccessibleOf(hwnd);
        ASSERT_TRUE(root);
        std::vector<CAccRef> pages = ChildrenOf(root.get());
        ASSERT_EQ(pages.size(), 1u);
        long count = 0;
        ASSERT_EQ(pages[0]->get_accChildCount(&count), S_OK);
        ASSERT_GT(count, 2);
        const ULONG n = static_cast<ULONG>(count);
        const Case cases[] = {
            {"nothing", {0}, S_OK, false},
            {"to the end", {n}, S_OK, true},
            {"one past", {n + 1}, S_FALSE, true},
            {"one, then the largest", {1, 0xFFFFFFFFu}, S_FALSE, true},
            {"the largest", {0xFFFFFFFFu}, S_FALSE, true},
            {"in two steps to the end", {2, n - 2}, S_OK, true},
            {"one short", {n - 1}, S_OK, false},
        };
        IEnumVARIANT* e = nullptr;
        ASSERT_EQ(pages[0]->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_EQ(e->Reset(), S_OK);
            HRESULT hr = E_FAIL;
            for (ULONG k : c.skips) hr = e->Skip(k);
            EXPECT_EQ(hr, c.last);
            VARIANT v;
            VariantInit(&v);
            ULONG got = 0;
            EXPECT_EQ(e->Next(1, &v, &got), c.bAtEnd ? S_FALSE : S_OK);
            EXPECT_EQ(got, c.bAtEnd ? 0u : 1u);
            VariantClear(&v);
        }
        e->Release();
    });
}

TEST_F(AccessibleTest, ParentsFocusHitTestAndTheFieldsOwnObject) {
    auto* pathField = dynamic_cast<CTextField*>(win.FindControl(L"edit"));
    HWND edit = pathField->GetNativeHandle();
    HWND popup = pathField->GetHostWindow();
    ASSERT_TRUE(edit && popup);
    win.FindControl(L"btnOk")->SetFocus();
    Pump(20);
    RECT rcOpt = OnScreen(hwnd, win.FindControl(L"opt")->GetPos());
    AsReader([&] {
        CAccRef acc = AccessibleOf(hwnd);
        ASSERT_TRUE(acc);
        // The focused control, from the window.
        VARIANT v;
        VariantInit(&v);
        ASSERT_EQ(acc->get_accFocus(&v), S_OK);
        ASSERT_EQ(v.vt, VT_DISPATCH);
        IAccessible* focus = nullptr;
        v.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&focus));
        VariantClear(&v);
        CAccRef focused(focus);
        AccInfo info = Describe(focused.get());
        EXPECT_EQ(info.name, L"确认");
        EXPECT_TRUE(info.state & STATE_SYSTEM_FOCUSED);
        // Its parent is the page, whose parent is the window.
        IDispatch* d = nullptr;
        ASSERT_EQ(focused->get_accParent(&d), S_OK);
        IAccessible* page = nullptr;
        d->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&page));
        d->Release();
        CAccRef pageRef(page);
        EXPECT_EQ(Describe(page).role, ROLE_SYSTEM_PANE);
        HWND owner = nullptr;
        EXPECT_EQ(WindowFromAccessibleObject(focused.get(), &owner), S_OK);
        EXPECT_EQ(owner, hwnd);
        // A point on the option finds the option.
        VariantInit(&v);
        ASSERT_EQ(acc->accHitTest(rcOpt.left + 5, rcOpt.top + 5, &v), S_OK);
        ASSERT_EQ(v.vt, VT_DISPATCH);
        IAccessible* hit = nullptr;
        v.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&hit));
        VariantClear(&v);
        EXPECT_EQ(Describe(CAccRef(hit).get()).name, L"选项");
        // The native field, and the top-level popup that holds it, answer
        // with the field's object in the tree: named by the window, its
        // parent the page.
        for (HWND asker : {edit, popup}) {
            SCOPED_TRACE(asker == edit ? "field" : "popup");
            CAccRef field = AccessibleOf(asker);
            ASSERT_TRUE(field);
            AccInfo fi = Describe(field.get());
            EXPECT_EQ(fi.name, L"路径");
            EXPECT_EQ(fi.role, ROLE_SYSTEM_TEXT);
            ASSERT_EQ(field->get_accParent(&d), S_OK);
            IAccessible* fieldParent = nullptr;
            d->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&fieldParent));
            d->Release();
            EXPECT_EQ(Describe(CAccRef(fieldParent).get()).role, ROLE_SYSTEM_PANE);
            EXPECT_EQ(WindowFromAccessibleObject(field.get(), &owner), S_OK);
            EXPECT_EQ(owner, edit);
        }
    });
}

TEST_F(AccessibleTest, DefaultActionsAreClicks) {
    struct Case {
        const wchar_t* name;  // accessible name
        HRESULT hr;
        const wchar_t* note;  // what the window is told, or empty
        const wchar_t* sender;
    };
    const Case cases[] = {
        {L"确认", S_OK, L"click", L"btnOk"},
        {L"选项", S_OK, L"click", L"opt"},
        {L"安装向导", DISP_E_MEMBERNOTFOUND, L"", L""},  // static text has no action
    };
    for (const Case& c : cases) {
        win.notes.clear();
        HRESULT hr = E_UNEXPECTED;
        std::wstring action;
        AsReader([&] {
            CAccRef acc = AccessibleOf(hwnd);
            CAccRef target = FindByName(acc.get(), c.name);
            ASSERT_TRUE(target) << c.sender;
            action = Describe(target.get()).action;
            hr = target->accDoDefaultAction(Self());
        });
        EXPECT_EQ(hr, c.hr) << c.sender;
        Pump(80);
        if (*c.note) {
            ASSERT_EQ(win.notes.size(), 1u) << c.sender;
            EXPECT_EQ(win.notes[0].type, c.note);
            EXPECT_EQ(win.notes[0].sender, c.sender);
        } else {
            EXPECT_TRUE(win.notes.empty());
            EXPECT_TRUE(action.empty());
        }
    }
    // The option's action toggled it, and now offers the other way.
    EXPECT_FALSE(dynamic_cast<COption*>(win.FindControl(L"opt"))->IsSelected());

    // Hidden, disabled and drop-down controls, found by their ids.
    win.notes.clear();
    std::vector<HRESULT> results;
    AsReader([&] {
        CAccRef acc = AccessibleOf(hwnd);
        for (AccEntry& e : Walk(acc.get())) {
            if (e.info.state & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE)) results.push_back(e.acc->accDoDefaultAction(Self()));
            if (e.info.role == ROLE_SYSTEM_BUTTONDROPDOWN) {
                EXPECT_EQ(e.info.action, L"按下");
                EXPECT_EQ(e.acc->accDoDefaultAction(Self()), S_OK);
            }
            if (e.info.role == ROLE_SYSTEM_CHECKBUTTON) {
                EXPECT_EQ(e.info.action, L"选中");
            }
        }
    });
    EXPECT_EQ(results, (std::vector<HRESULT>{DISP_E_MEMBERNOTFOUND, DISP_E_MEMBERNOTFOUND}));
    Pump(80);
    ASSERT_EQ(win.notes.size(), 1u) << "only the combo acted";
    EXPECT_EQ(win.notes[0].type, L"dropdown");
    RECT rc = win.FindControl(L"combo")->GetPos();
    // At the arrow: the right end, where the window looks for it.
    EXPECT_GE(win.notes[0].pt.x, rc.right - Scaled(25));
    EXPECT_LT(win.notes[0].pt.x, rc.right - Scaled(5));
}

// What a reader in another process reads and does: the same tree as one in
// this process, and a press that arrives as a click.
TEST_F(AccessibleTest, ReaderInAnotherProcessReadsTheTreeAndPresses) {
    std::vector<std::wstring> local;
    AsReader([&] {
        CAccRef root = AccessibleOf(hwnd);
        AccInfo self = Describe(root.get());
        wchar_t line[512];
        swprintf(line, 512, L"-1|%ls|%ld|%ld|%ld,%ld,%ld,%ld", self.name.c_str(), self.role, self.state, self.screen.left,
                 self.screen.top, self.screen.right, self.screen.bottom);
        local.push_back(line);
        for (const AccEntry& e : Walk(root.get())) {
            swprintf(line, 512, L"%d|%ls|%ld|%ld|%ld,%ld,%ld,%ld", e.depth, e.info.name.c_str(), e.info.role, e.info.state,
                     e.info.screen.left, e.info.screen.top, e.info.screen.right, e.info.screen.bottom);
            local.push_back(line);
        }
    });
    ASSERT_GT(local.size(), 5u);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring out = std::wstring(temp) + L"reader_child.txt";
    DeleteFileW(out.c_str());
    CChild child;
    ASSERT_TRUE(child.Start(EnvPathForWine("QX_BINARY", L"\\tests\\toolkit\\reader_child.exe"),
                            std::to_wstring(reinterpret_cast<uintptr_t>(hwnd)) + L" \"" + out + L"\" 确认"));
    // This thread answers the child's calls meanwhile.
    ASSERT_TRUE(WaitFor([&] { return !child.Running(); }, 30000));
    EXPECT_EQ(child.ExitCode(), 0u);
    std::vector<std::wstring> remote;
    if (FILE* f = _wfopen(out.c_str(), L"r, ccs=UTF-8")) {
        wchar_t line[512];
        while (fgetws(line, 512, f)) {
            std::wstring s(line);
            while (!s.empty() && (s.back() == L'\n' || s.back() == L'\r')) s.pop_back();
            remote.push_back(s);
        }
        fclose(f);
    }
    EXPECT_EQ(remote, local);
    Pump(100);
    ASSERT_EQ(win.notes.size(), 1u);
    EXPECT_EQ(win.notes[0].sender, L"btnOk");
}

// A window thread in the multithreaded apartment gets the reader's calls on
// other threads; they are carried to the window's thread and answered there.
TEST(AccessibleThreads, CallsFromTheMultithreadedApartmentRunOnTheWindowThread) {
    std::atomic<bool> open{false}, done{false};
    HWND h = nullptr;
    bool bClicked = false;
    std::thread window([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            CTestWindow w;
            h = w.Open();
            open = true;
            EXPECT_TRUE(WaitFor([&] { return done.load(); }, 30000)) << "the reader side has not finished";
            Pump(100);
            bClicked = w.notes.size() == 1 && w.notes[0].sender == L"btnOk";
        }
        CoUninitialize();
    });
    ASSERT_TRUE(WaitFor([&] { return open.load(); }, 10000));
    ASSERT_NE(h, nullptr);
    std::vector<std::wstring> names;
    HRESULT hrAction = E_FAIL;
    {
        std::thread reader([&] {
            CAccApartment apartment;
            CAccRef root = AccessibleOf(h);
            for (AccEntry& e : Walk(root.get())) names.push_back(e.info.name);
            CAccRef ok = FindByName(root.get(), L"确认");
            if (ok) hrAction = ok->accDoDefaultAction(Self());
        });
        reader.join();
    }
    done = true;
    window.join();
    EXPECT_NE(std::find(names.begin(), names.end(), L"安装向导"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"确认"), names.end());
    EXPECT_EQ(hrAction, S_OK);
    EXPECT_TRUE(bClicked);
}

// A field whose native window is made only when its page first shows
// answers for itself in the tree from then on, even when the reader asked
// the window before it existed and never again.
TEST(AccessibleFields, FieldMadeLaterAnswersAtItsPlace) {
    const char xml[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,200" caption="0,0,0,40" bktrans="true">
  <Font name="微软雅黑" size="12" bold="false"/>
  <VerticalLayout width="300" bkimage="bk.png">
    <Container name="later" float="true" pos="0,0,0,0" width="300" height="200" visible="false">
      <Edit name="edit" float="true" pos="20,20,0,0" width="120" height="22" font="0"/>
    </Container>
  </VerticalLayout>
</Window>
)";
    HANDLE f = CreateFileW((TestSkinFolder() + L"acc_hidden_page.xml").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, xml, DWORD(strlen(xml)), &written, nullptr);
    CloseHandle(f);
    CTestWindow win(L"acc_hidden_page.xml");
    HWND hwnd = win.Open();
    ASSERT_NE(hwnd, nullptr);
    auto* edit = win.FindControlAs<CTextField>(L"edit");
    ASSERT_NE(edit, nullptr);
    win.GetPaintManager().SetAccessibleName(edit, L"路径");
    AsReader([&] { EXPECT_TRUE(AccessibleOf(hwnd)); });
    ASSERT_EQ(edit->GetNativeHandle(), nullptr);
    win.FindControl(L"later")->SetVisible(true);
    ASSERT_TRUE(WaitFor([&] { return edit->GetNativeHandle() != nullptr; }, 2000));
    HWND native = edit->GetNativeHandle();
    AccInfo info;
    long parentRole = 0;
    AsReader([&] {
        CAccRef field = AccessibleOf(native);
        ASSERT_TRUE(field);
        info = Describe(field.get());
        IDispatch* d = nullptr;
        if (field->get_accParent(&d) == S_OK && d) {
            IAccessible* parent = nullptr;
            d->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&parent));
            d->Release();
            parentRole = Describe(CAccRef(parent).get()).role;
        }
    });
    EXPECT_EQ(info.name, L"路径");
    EXPECT_EQ(info.role, ROLE_SYSTEM_TEXT);
    EXPECT_EQ(parentRole, ROLE_SYSTEM_PANE);
    DestroyWindow(hwnd);
    Pump(10);
}

TEST(AccessibleLife, ObjectsOutliveTheirWindow) {
    auto w = std::make_unique<CTestWindow>();
    HWND h = w->Open();
    ASSERT_NE(h, nullptr);
    Pump(30);
    // A reader elsewhere keeps proxies; one on the window's own thread keeps
    // the objects themselves.
    std::atomic<bool> got{false}, gone{false}, done{false};
    HRESULT hrName = S_OK, hrAction = S_OK;
    std::thread reader([&] {
        {
            CAccApartment apartment;
            CAccRef acc = AccessibleOf(h);
            CAccRef ok = FindByName(acc.get(), L"确认");
            got = true;
            while (!gone) Pump(10);
            if (ok) {
                BSTR name = nullptr;
                hrName = ok->get_accName(Self(), &name);
                hrAction = ok->accDoDefaultAction(Self());
            }
        }
        // Leaving the apartment talks to this thread, which pumps meanwhile.
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return got.load(); }, 10000));
    CAccApartment apartment;
    CAccRef root = AccessibleOf(h);
    CAccRef button = FindByName(root.get(), L"确认");
    ASSERT_TRUE(root && button);

    w.reset();
    gone = true;
    EXPECT_TRUE(WaitFor([&] { return done.load(); }, 10000));
    reader.join();
    EXPECT_TRUE(hrName == CO_E_OBJNOTCONNECTED || hrName == RPC_E_DISCONNECTED) << std::hex << hrName;
    EXPECT_TRUE(hrAction == CO_E_OBJNOTCONNECTED || hrAction == RPC_E_DISCONNECTED) << std::hex << hrAction;

    BSTR name = nullptr;
    EXPECT_EQ(button->get_accName(Self(), &name), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(button->accDoDefaultAction(Self()), CO_E_OBJNOTCONNECTED);
    long count = 5;
    EXPECT_EQ(root->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(count, 0);
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = 1;
    IDispatch* child = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(root->get_accChild(v, &child), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(child, nullptr);
}

TEST_F(AccessibleTest, EventsTellFocusStateNameValueAndVisibility) {
    std::atomic<bool> ready{false}, stop{false};
    std::vector<AccEvent> events;
    std::thread reader([&] {
        CAccApartment apartment;
        CEventRecorder recorder;
        ready = true;
        while (!stop) Pump(20);
        Pump(100);
        events = recorder.Events();
    });
    ASSERT_TRUE(WaitFor([&] { return ready.load(); }));
    PressKey(hwnd, VK_TAB);  // the first control in reading order
    Pump(50);
    win.FindControl(L"title")->SetText(L"正在安装");
    dynamic_cast<CProgress*>(win.FindControl(L"prg"))->SetValue(40);
    dynamic_cast<COption*>(win.FindControl(L"opt"))->Selected(false);
    win.FindControl(L"btnOk")->SetEnabled(false);
    win.FindControl(L"page")->SetVisible(false);
    win.FindControl(L"page")->SetVisible(true);
    Pump(300);
    stop = true;
    EXPECT_TRUE(WaitFor([&] { return events.size() > 0; }, 5000));
    reader.join();
    auto has = [&](DWORD event, const std::wstring& name, const std::wstring& value = L"*") {
        for (const AccEvent& e : events)
            if (e.event == event && e.hwnd == hwnd && e.name == name && (value == L"*" || e.value == value)) return true;
        return false;
    };
    EXPECT_TRUE(has(EVENT_OBJECT_FOCUS, L"关闭"));
    EXPECT_TRUE(has(EVENT_OBJECT_NAMECHANGE, L"正在安装"));
    EXPECT_TRUE(has(EVENT_OBJECT_VALUECHANGE, L"", L"40%"));
    EXPECT_TRUE(has(EVENT_OBJECT_STATECHANGE, L"选项"));
    EXPECT_TRUE(has(EVENT_OBJECT_STATECHANGE, L"确认"));
    EXPECT_TRUE(has(EVENT_OBJECT_HIDE, L""));
    EXPECT_TRUE(has(EVENT_OBJECT_SHOW, L""));
}

TEST_F(AccessibleTest, FocusRingOnlyAfterTabInTheSkinsColours) {
    auto pixel = [&](int x, int y) {
        CCanvas& c = win.GetPaintManager().Canvas();
        return c.Bits()[y * c.Width() + x] | 0xFF000000u;
    };
    RECT ok = win.FindControl(L"btnOk")->GetPos();
    const int y = (ok.top + ok.bottom) / 2;
    // The ring's light line and its reach at the window's scale: 1 and 3 px
    // at 96 DPI, 2 and 6 at 192.
    const long inner = Scaled(1), reach = Scaled(3);
    ASSERT_LT(inner, reach);
    std::vector<uint32_t> before;  // the pixels left of the button, nearest first
    for (long d = 1; d <= reach + 1; ++d) before.push_back(pixel(ok.left - d, y));
    auto unchanged = [&] {
        for (long d = 1; d <= reach + 1; ++d)
            if (pixel(ok.left - d, y) != before[static_cast<size_t>(d - 1)]) return false;
        return true;
    };
    // A mouse click focuses the button but draws no ring.
    ClickControl(hwnd, L"btnOk");
    Pump(80);
    EXPECT_TRUE(win.FindControl(L"btnOk")->IsFocused());
    EXPECT_TRUE(unchanged());
    SaveScreenshot(hwnd, L"toolkit_focus_mouse");
    // Tab, Shift+Tab: back on the button, ringed in the skin's text colours
    // (black and white): light outside on this dark background, dark
    // inside, and nothing beyond.
    PressKey(hwnd, VK_TAB);
    Pump(40);
    PressShiftTab(hwnd);
    Pump(80);
    ASSERT_TRUE(win.FindControl(L"btnOk")->IsFocused());
    for (long d = 1; d <= reach; ++d)
        EXPECT_EQ(pixel(ok.left - d, y), d <= inner ? 0xFF000000u : 0xFFFFFFFFu) << d << " px left of the button";
    EXPECT_EQ(pixel(ok.left - reach - 1, y), before.back());
    EXPECT_EQ(win.GetPaintManager().FocusRingControl(), win.FindControl(L"btnOk"));
    SaveScreenshot(hwnd, L"toolkit_focus_ring");
    // The ring leaves with the focus.
    PressKey(hwnd, VK_TAB);
    Pump(80);
    EXPECT_TRUE(unchanged());
}
