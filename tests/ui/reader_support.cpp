/*
 * Helpers that press Tab in a skinned window and compare what its control tree holds with what an
 * accessibility client is told. Control state, key state and pixels are read through
 * OnWindowThread, while the waiting and the judging stay on the calling thread. Controls are
 * matched to accessible objects and focus events by screen rectangle: DrawnOf gives client
 * coordinates, ScreenRect converts them, and the result is compared with what was reported. Posted
 * Tabs serve the focus-order checks; the checks that look at the focus ring use real key presses,
 * because the ring has to be showing before its rectangle and colours can be read.
 */
#include "reader_support.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <utility>
#include <string>
#include "support/installer_driver.h"
#include "toolkit/core/focus_order.h"
#include "toolkit/toolkit.h"

namespace qxtest {

// The variant that means "the object itself" in IAccessible calls. It holds a plain integer and
// owns nothing, so callers need not clear it.
VARIANT SelfChild()
{
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

// Stays an empty rectangle when the window has no paint manager or no control of that name, so a
// missing control shows up as a rectangle that matches nothing drawn.
RECT DrawnOf(HWND h, const wchar_t* control)
{
    RECT rc{};
    OnWindowThread(h, [&] {
        toolkit::CPaintManager* pm = toolkit::CPaintManager::FromWindow(h);
        if (toolkit::CControl* p = pm ? pm->FindControl(control) : nullptr) rc = pm->DrawnRect(p);
    });
    return rc;
}

// An unknown control gives an empty reference without searching the tree. The control's shown
// state goes into the search too.
CAccRef ObjectOf(IAccessible* root, HWND h, const wchar_t* control, long role)
{
    ControlState st = ReadControl(h, control);
    return st.found ? FindAt(root, ScreenRect(h, DrawnOf(h, control)), role, st.shown) : CAccRef();
}

void Tab(HWND h, bool bShift)
{
    // SetKeyboardState changes the key state of the calling thread only, so this has to run on the
    // window's thread. The other 255 keys are read first and written back unchanged; 0x80 is the
    // bit for a key held down.
    auto shift = [h](bool bDown) {
        OnWindowThread(h, [bDown] {
            BYTE keys[256] = {};
            GetKeyboardState(keys);
            keys[VK_SHIFT] = bDown ? 0x80 : 0;
            SetKeyboardState(keys);
        });
    };
    if (bShift) shift(true);
    // A native child window may hold the focus; the key then goes to it, as a typed one would, and
    // to the window itself otherwise.
    HWND target = FocusedNative(h);
    PressKey(target ? target : h, VK_TAB);
    Pump(60);
    // A call on the window's thread comes after the keys were handled there.
    OnWindowThread(h, [] {});
    // Released only after the call above has come back: any earlier and the window could handle
    // the key as a plain Tab.
    if (bShift) shift(false);
}

bool Focused(HWND h, const wchar_t* control)
{
    return WaitFor([&] { return ReadControl(h, control).focused; }, 1000);
}

// Sends nothing when the control already has the focus. The last read covers the case where the
// 20th Tab is the one that arrives.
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

// The order must hold at least one control. With three, Tabs 1 and 2 should reach order[1] and
// order[2], Tab 3 wraps to order[0] by the modulo, and Shift+Tab from there should land on
// order[2].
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

// The wanted place is taken once, before the wait, and events recorded before the call count as
// well.
bool HeardFocusOn(CEventRecorder& events, HWND h, const wchar_t* control)
{
    RECT want = ScreenRect(h, DrawnOf(h, control));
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

namespace {

struct RingView {
    std::wstring control;
    RECT ring{};
    std::vector<std::pair<std::wstring, RECT>> texts;  // the other shown controls' text
    // -1 means the pixel could not be judged: outside the canvas or not fully opaque.
    int outer = -1, outside = -1;                       // lightness at mid-height, left side
};

// The weights add up to 1000, so the result stays within 0 to 255: white gives 255, pure red 255 *
// 299 / 1000 = 76.
int Luma(uint32_t p) { return static_cast<int>((((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000); }

// Everything is gathered in one call on the window's thread, so the ring, the text rectangles and
// the pixels belong to the same moment. With no ring, the control name stays empty.
RingView ReadRing(HWND h)
{
    RingView v;
    OnWindowThread(h, [&] {
        toolkit::CPaintManager* pm = toolkit::CPaintManager::FromWindow(h);
        toolkit::CControl* ringed = pm ? pm->FocusRingControl() : nullptr;
        if (!ringed) return;
        v.control = ringed->GetName();
        v.ring = pm->FocusRingRect();
        std::vector<toolkit::CControl*> all;
        pm->GetRoot()->CollectControls(all);
        for (toolkit::CControl* p : all) {
            if (p == ringed || !p->IsShown() || p->GetText().empty() || dynamic_cast<toolkit::CTextField*>(p)) continue;
            v.texts.emplace_back(p->GetName().empty() ? p->GetText() : p->GetName(), p->InkRect(pm->Canvas()));
        }
        toolkit::CCanvas& c = pm->Canvas();
        // The ring's leftmost column at mid-height is compared with the column beside it: for a
        // ring with left 40, top 10 and bottom 30, the pixels are (40, 20) and (39, 20). A ring at
        // left 0 has no pixel beside it and yields -1.
        const long y = (v.ring.top + v.ring.bottom) / 2, x = v.ring.left;
        auto at = [&](long px) -> int {
            if (px < 0 || px >= c.Width() || y < 0 || y >= c.Height()) return -1;
            const uint32_t p = c.Bits()[y * c.Width() + px];
            return (p >> 24) == 0xFF ? Luma(p) : -1;  // only where the window is opaque
        };
        v.outer = at(x);
        v.outside = at(x - 1);
    });
    return v;
}

}  // namespace

// Ends at the first control met twice. Starting on A of A, B, C, the Tabs reach B, C, A and then B
// again, so the answer is B, C, A.
std::vector<std::wstring> CheckRingsRound(HWND h, const std::wstring& prefix)
{
    std::vector<std::wstring> reached;
    for (int i = 0; i < 20; ++i) {
        RealPressKey(h, VK_TAB);
        Pump(60);
        RingView v = ReadRing(h);
        if (v.control.empty()) {
            ADD_FAILURE() << "no ring after Tab " << i;
            break;
        }
        if (std::find(reached.begin(), reached.end(), v.control) != reached.end()) break;
        reached.push_back(v.control);
        SCOPED_TRACE(std::string(v.control.begin(), v.control.end()));
        for (const auto& [name, ink] : v.texts) {
            RECT overlap;
            EXPECT_FALSE(IntersectRect(&overlap, &v.ring, &ink))
                << "the ring covers the text of " << std::string(name.begin(), name.end());
        }
        // Skipped when either pixel could not be judged. Otherwise 40 beside 200 differs by 160
        // and passes, while 120 beside 180 differs by 60 and fails.
        if (v.outer >= 0 && v.outside >= 0) {
            EXPECT_GE(std::abs(v.outer - v.outside), 80) << "outer line " << v.outer << " beside " << v.outside;
        }
        Snap(h, prefix + L"_" + v.control);
    }
    return reached;
}

namespace {
// The focus events recorded, in the order they came.
std::vector<AccEvent> FocusEventsOf(CEventRecorder& events)
{
    std::vector<AccEvent> out;
    for (const AccEvent& e : events.Events())
        if (e.event == EVENT_OBJECT_FOCUS) out.push_back(e);
    return out;
}

}  // namespace

// The name is appended outside the fixed buffer, so a long one is not cut; characters beyond ASCII
// become question marks.
std::string Dump(CEventRecorder& events)
{
    std::string out;
    for (const AccEvent& e : events.Events()) {
        char line[200];
        snprintf(line, sizeof line, "\n  %04lx hwnd=%p child=%ld role=%ld name=", e.event, (void*)e.hwnd, e.idChild, e.role);
        out += line;
        for (wchar_t ch : e.name) out += ch < 128 ? char(ch) : '?';
    }
    return out;
}

// Whether the last focus event names the control, at its place, no other
// control of the window was told focused, and nothing about a whole window
// of this process came after the control's first event.
bool FocusEndsOn(CEventRecorder& events, HWND h, const wchar_t* control)
{
    const RECT want = ScreenRect(h, DrawnOf(h, control));
    if (!WaitFor([&] {
            std::vector<AccEvent> f = FocusEventsOf(events);
            return !f.empty() && EqualRect(&f.back().screen, &want);
        }, 2000))
        return false;
    Pump(300);  // anything late, the system's own included
    // Read afresh after the pause, since an event that came late can undo the match the wait
    // found.
    std::vector<AccEvent> f = FocusEventsOf(events);
    if (f.empty() || !EqualRect(&f.back().screen, &want)) return false;
    bool bSeen = false;
    for (const AccEvent& e : f) {
        // Of the window's controls, only the focused one is told.
        if (e.hwnd == h && e.idChild != CHILDID_SELF && !EqualRect(&e.screen, &want)) return false;
        bSeen = bSeen || EqualRect(&e.screen, &want);
        // Whole-window events before the control's first are accepted: window, control passes, but
        // control, window, control fails although it ends on the right place.
        if (bSeen && e.idChild == CHILDID_SELF) return false;
    }
    return true;
}


// Objects are picked by role, place and visibility only; name and state are compared afterwards,
// so a wrong name is reported as such and not as a missing object.
void ExpectTree(HWND h, const char* skin, const std::vector<TreeRow>& rows)
{
    CAccRef root = AccessibleOf(h);
    ASSERT_TRUE(root);
    std::vector<AccEntry> all = Walk(root.get());
    EXPECT_EQ(all.size(), rows.size()) << "objects in the tree";
    for (const TreeRow& r : rows) {
        SCOPED_TRACE(r.key);
        const SkinControl& c = SkinControlOf(skin, r.key);
        // An empty moved rectangle means the skin's own place: left 10, top 20, width 30, height
        // 40 becomes {10, 20, 40, 60}. Both kinds are 96-DPI values and are scaled alike.
        RECT place = IsRectEmpty(&r.moved) ? RECT{c.left, c.top, c.left + c.cx, c.top + c.cy} : r.moved;
        RECT want = ScreenRect(h, ScaledRect(place));
        const AccEntry* found = nullptr;
        int n = 0;
        for (const AccEntry& e : all) {
            bool shown = !(e.info.state & STATE_SYSTEM_INVISIBLE);
            // Where it draws, which lies in its skin box.
            RECT in;
            // The intersection equals the object's rectangle only when the object lies wholly
            // inside the wanted place.
            if (e.info.role == r.role && !IsRectEmpty(&e.info.screen) && IntersectRect(&in, &e.info.screen, &want) &&
                EqualRect(&in, &e.info.screen) && shown == !(r.state & STATE_SYSTEM_INVISIBLE)) {
                found = &e;
                ++n;
            }
        }
        // Must be fatal: with no match, found is null and the lines below would read through it.
        ASSERT_EQ(n, 1) << "objects of that role within the skin place";
        EXPECT_EQ(found->info.name, r.name);
        EXPECT_EQ(found->info.state, r.state) << std::hex << found->info.state << " != " << r.state;
    }
}

void ExpectLocationsDrawn(HWND h, const std::vector<DrawnRow>& rows)
{
    CAccRef root = AccessibleOf(h);
    ASSERT_TRUE(root);
    long reach = 0;
    OnWindowThread(h, [&] {
        if (toolkit::CPaintManager* pm = toolkit::CPaintManager::FromWindow(h))
            reach = pm->Scale().Scale(toolkit::FOCUS_RING_OUTER);
    });
    // The reach stays 0 when the window has no paint manager, and the gap limits below would then
    // mean nothing.
    ASSERT_GT(reach, 0);
    auto located = [&](const wchar_t* control, long role) {
        CAccRef o = ObjectOf(root.get(), h, control, role);
        return o ? Describe(o.get()).screen : RECT{};
    };
    for (const DrawnRow& r : rows) {
        SCOPED_TRACE(std::string(r.control, r.control + wcslen(r.control)));
        ASSERT_TRUE(RealTabTo(h, r.control));
        Pump(60);
        const ControlState st = ReadControl(h, r.control);
        const RECT got = located(r.control, r.role);
        const RECT drawn = ScreenRect(h, DrawnOf(h, r.control)), box = ScreenRect(h, st.pos);
        ASSERT_TRUE(EqualRect(&got, &drawn)) << "no object of the role where the control draws";
        RECT in;
        EXPECT_TRUE(IntersectRect(&in, &got, &box) && EqualRect(&in, &got)) << "outside the skin box";
        // The ring goes round the same rectangle (and the part's), a line's
        // reach outside it at most on each side; a side may stop short of a
        // neighbour's text but never inside what it rings.
        RECT rung = got;
        // For a control ringed together with its part, the gaps are measured from the rectangle
        // enclosing both.
        if (r.part) {
            const RECT part = ScreenRect(h, DrawnOf(h, r.part));
            UnionRect(&rung, &rung, &part);
        }
        RECT ring{};
        OnWindowThread(h, [&] {
            if (toolkit::CPaintManager* pm = toolkit::CPaintManager::FromWindow(h)) ring = pm->FocusRingRect();
        });
        ring = ScreenRect(h, ring);
        // Each gap is positive outwards: a control starting at 100 with its ring at 97 gives 3,
        // and a ring at 102 gives -2, which fails as cutting in.
        const long gaps[] = {rung.left - ring.left, rung.top - ring.top, ring.right - rung.right,
                             ring.bottom - rung.bottom};
        for (long g : gaps) {
            EXPECT_GE(g, 0) << "the ring cuts into what it goes round";
            EXPECT_LE(g, reach) << "the ring stands off what it goes round";
        }
        if (r.neighbour) {
            const RECT other = located(r.neighbour, r.neighbourRole);
            // An empty rectangle intersects nothing, so without this a neighbour that was not
            // found would pass the overlap check.
            ASSERT_FALSE(IsRectEmpty(&other)) << "no neighbour";
            RECT overlap;
            EXPECT_FALSE(IntersectRect(&overlap, &got, &other))
                << "overlaps " << std::string(r.neighbour, r.neighbour + wcslen(r.neighbour));
        }
    }
}

}  // namespace qxtest
