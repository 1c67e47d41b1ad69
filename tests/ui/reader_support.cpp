#include "reader_support.h"
#include <gtest/gtest.h>
#include <cwchar>
#include <string>
#include "toolkit/toolkit.h"

namespace qxtest {

VARIANT SelfChild()
{
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

CAccRef ObjectOf(IAccessible* root, HWND h, const wchar_t* control, long role)
{
    ControlState st = ReadControl(h, control);
    return st.found ? FindAt(root, ScreenRect(h, st.target), role, st.shown) : CAccRef();
}

namespace {
HWND FocusedNative(HWND hWnd)
{
    GUITHREADINFO gti{};
    gti.cbSize = sizeof(gti);
    GetGUIThreadInfo(GetWindowThreadProcessId(hWnd, nullptr), &gti);
    return gti.hwndFocus;
}
}  // namespace

void Tab(HWND h, bool bShift)
{
    auto shift = [h](bool bDown) {
        OnWindowThread(h, [bDown] {
            BYTE keys[256] = {};
            GetKeyboardState(keys);
            keys[VK_SHIFT] = bDown ? 0x80 : 0;
            SetKeyboardState(keys);
        });
    };
    if (bShift) shift(true);
    HWND target = FocusedNative(h);
    PressKey(target ? target : h, VK_TAB);
    Pump(60);
    // A call on the window's thread comes after the keys were handled there.
    OnWindowThread(h, [] {});
    if (bShift) shift(false);
}

bool Focused(HWND h, const wchar_t* control)
{
    return WaitFor([&] { return ReadControl(h, control).focused; }, 1000);
}

bool TabTo(HWND h, const wchar_t* control)
{
    for (int i = 0; i < 20 && !ReadControl(h, control).focused; ++i) Tab(h);
    return ReadControl(h, control).focused;
}

bool RealTabTo(HWND h, const wchar_t* control)
{
    // At least one Tab: keyboard mode begins with it.
    for (int i = 0; i < 20; ++i) {
        RealPressKey(h, VK_TAB);
        if (ReadControl(h, control).focused) return true;
    }
    return false;
}

void ExpectTabOrder(HWND h, const std::vector<const wchar_t*>& order)
{
    ASSERT_TRUE(TabTo(h, order[0])) << "Tab never reaches the first control";
    for (size_t i = 1; i <= order.size(); ++i) {
        Tab(h);
        const wchar_t* want = order[i % order.size()];
        EXPECT_TRUE(Focused(h, want)) << "Tab " << i << " should reach " << std::string(want, want + wcslen(want));
    }
    Tab(h, true);
    EXPECT_TRUE(Focused(h, order.back())) << "Shift+Tab";
}

bool HeardFocusOn(CEventRecorder& events, HWND h, const wchar_t* control)
{
    RECT want = ScreenRect(h, ReadControl(h, control).target);
    return WaitFor([&] {
        for (const AccEvent& e : events.Events())
            if (e.event == EVENT_OBJECT_FOCUS && e.hwnd == h && EqualRect(&e.screen, &want)) return true;
        return false;
    }, 2000);
}

std::wstring RingedControl(HWND h)
{
    std::wstring name;
    OnWindowThread(h, [&] {
        toolkit::CPaintManager* pm = toolkit::CPaintManager::FromWindow(h);
        if (toolkit::CControl* p = pm ? pm->FocusRingControl() : nullptr) name = p->GetName();
    });
    return name;
}

void ExpectTree(HWND h, const char* skin, const std::vector<TreeRow>& rows)
{
    CAccRef root = AccessibleOf(h);
    ASSERT_TRUE(root);
    std::vector<AccEntry> all = Walk(root.get());
    EXPECT_EQ(all.size(), rows.size()) << "objects in the tree";
    for (const TreeRow& r : rows) {
        SCOPED_TRACE(r.key);
        const SkinControl& c = SkinControlOf(skin, r.key);
        RECT place = IsRectEmpty(&r.moved) ? RECT{c.left, c.top, c.left + c.cx, c.top + c.cy} : r.moved;
        RECT want = ScreenRect(h, ScaledRect(place));
        const AccEntry* found = nullptr;
        int n = 0;
        for (const AccEntry& e : all) {
            bool shown = !(e.info.state & STATE_SYSTEM_INVISIBLE);
            if (e.info.role == r.role && EqualRect(&e.info.screen, &want) &&
                shown == !(r.state & STATE_SYSTEM_INVISIBLE)) {
                found = &e;
                ++n;
            }
        }
        ASSERT_EQ(n, 1) << "objects of that role at the skin place";
        EXPECT_EQ(found->info.name, r.name);
        EXPECT_EQ(found->info.state, r.state) << std::hex << found->info.state << " != " << r.state;
    }
}

}  // namespace qxtest
