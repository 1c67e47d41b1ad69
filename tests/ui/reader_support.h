#pragma once
// What the screen-reader and keyboard tests of the windows share: the
// object of a skin control, and Tab as the window's thread sees it.
#include <windows.h>
#include <string>
#include <vector>
#include "support/accessibility_client.h"
#include "support/skin_geometry.h"
#include "support/window_driver.h"

namespace qxtest {

VARIANT SelfChild();

// What the control draws (client coordinates), as its ring and a reader see it.
RECT DrawnOf(HWND h, const wchar_t* control);

// The object of a skin control, found by where it draws and its role.
CAccRef ObjectOf(IAccessible* root, HWND h, const wchar_t* control, long role);

// Tab, or Shift+Tab (posted keys carry no modifier state, so Shift is held in
// the window thread's key state meanwhile), to what has the focus there.
void Tab(HWND h, bool bShift = false);
// Whether the control has (or gets within a second) the focus.
bool Focused(HWND h, const wchar_t* control);
// Tabs until the control has the focus, at most a round of the window.
bool TabTo(HWND h, const wchar_t* control);
// Tabs to the first of order, then through all of it round to the first
// again, and Shift+Tab back to the last; the focus is checked at each step.
void ExpectTabOrder(HWND h, const std::vector<const wchar_t*>& order);

// Tabs with real keys (the system's input queue), once at least, until the
// control has the focus, at most a round of the window: keyboard mode.
bool RealTabTo(HWND h, const wchar_t* control);

// Whether a focus event came for the control at its place now.
bool HeardFocusOn(CEventRecorder& events, HWND h, const wchar_t* control);
// Whether the last focus event recorded names the control (at its place
// now), no other control of the window was told focused, and nothing about a
// whole window came after the control's first event: what a reader announces
// last is the focused control.
bool FocusEndsOn(CEventRecorder& events, HWND h, const wchar_t* control);
// The recorded events, one a line, for a failure message.
std::string Dump(CEventRecorder& events);

// The skin name of the control the window draws its focus ring around, or
// empty for none.
std::wstring RingedControl(HWND h);

// Tabs (real keys) once round the window from where the focus is, and for
// each control reached checks its ring: drawn around it, off every other
// control's text, its outer line standing out from what lies just outside
// it; saves <prefix>_<control> as a screenshot. Answers the controls reached.
std::vector<std::wstring> CheckRingsRound(HWND h, const std::wstring& prefix);

// One control of the skin table (support/skin_geometry.h) as a reader
// should meet it, at the table's place unless the window moves it.
struct TreeRow {
    const char* key;  // as in the skin table
    const wchar_t* name;
    long role;
    long state;
    RECT moved{};     // left, top, right, bottom where the window placed it (96 DPI)
};
// Walks the window's tree (the calling thread holds an apartment) and checks
// that it holds exactly these objects, each at its skin place.
void ExpectTree(HWND h, const char* skin, const std::vector<TreeRow>& rows);

// A control whose reader location is checked against what it draws.
struct DrawnRow {
    const wchar_t* control;
    long role;
    const wchar_t* neighbour;  // a control beside it, or null
    long neighbourRole;
    const wchar_t* part = nullptr;  // what the ring takes in with it, or null
};
// For each row, Tabs to the control (real keys, so the ring shows) and checks
// that the reader's location is what the window draws for it: within its
// skin box, what its ring goes round (taking in its part), and clear of the
// neighbour's location. The calling thread holds an apartment.
void ExpectLocationsDrawn(HWND h, const std::vector<DrawnRow>& rows);

}  // namespace qxtest
