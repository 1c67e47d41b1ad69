#pragma once
// Drives toolkit windows in tests: finds a window by class, clicks controls
// by skin name, presses keys, waits for conditions with a bounded timeout,
// reads control state and saves screenshots. Works from the window's own
// thread (waits pump its messages) and from another thread (reads run on
// the window's thread through RunOnWindowThread).
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qxtest {

struct ControlState {
    bool found = false;
    std::wstring kind;     // "Label", "Button", ...
    bool visible = false;  // the control's own flag
    bool shown = false;    // itself and every parent visible
    bool enabled = false;
    bool selected = false; // options
    bool focused = false;
    RECT pos{};            // window client coordinates
    RECT target{};         // the part that takes a press (a drop-down box's button), the same coordinates
    std::wstring text;
    std::wstring bkImage;
    std::wstring foreImage;  // progress bars
    int value = 0;           // progress bars
    int font = -1;
    uint32_t textColor = 0;
    HWND native = nullptr;   // text fields: the native control
};

// A visible top-level window of the class, waited for up to timeoutMs.
HWND FindToolkitWindow(const wchar_t* className, DWORD timeoutMs = 5000);

// Runs fn on hWnd's thread and waits for it. False when it did not run: the
// window is gone, or fn had not started within timeoutMs (it never runs
// then). Once started, fn is waited for to its end, since it may write into
// the caller's frame.
bool OnWindowThread(HWND hWnd, const std::function<void()>& fn, DWORD timeoutMs = 5000);

ControlState ReadControl(HWND hWnd, const std::wstring& name);

// Skin names of the controls that can take the keyboard focus now (shown,
// enabled, focusable), in skin order.
std::vector<std::wstring> FocusableControls(HWND hWnd);
// Gives a control the focus as Tab would; true when it has it then.
bool GiveFocus(HWND hWnd, const std::wstring& name);
// One line per named control: shown, enabled, selected, text, progress; for
// telling whether anything on a page changed.
std::vector<std::wstring> DescribeControls(HWND hWnd);

// Posts a mouse move, press and release at the centre of the control (or of
// rc when given, in client coordinates).
bool ClickControl(HWND hWnd, const std::wstring& name);
void ClickAt(HWND hWnd, POINT pt);
// The same through the system's input queue (SendInput at the screen point),
// as a person's click arrives: the window under the pointer is activated and
// takes the focus before the press reaches its message loop. Returns once
// the window's thread has taken the release from its queue and handled it.
void RealClickAt(HWND hWnd, POINT pt);
bool RealClickControl(HWND hWnd, const std::wstring& name);
// Press at from, move to to, release there (client coordinates at the
// moment of each message).
void Drag(HWND hWnd, POINT from, POINT to);
// Key-down and key-up of a virtual key posted to target (WM_SYSKEY* with alt).
void PressKey(HWND target, UINT vk, bool alt = false);
// A key pressed and let go through the system's input queue (SendInput), as
// a person's key arrives: at the focused window of the foreground thread,
// with the real modifier state (Shift held around it when bShift). Returns
// once hWnd's thread has taken the key from its queue and handled it.
void RealPressKey(HWND hWnd, UINT vk, bool bShift = false);
// WM_CHAR for each character.
void TypeText(HWND target, const std::wstring& text);
// The native window that has the keyboard focus on hWnd's thread.
HWND FocusedNative(HWND hWnd);

// Polls cond, pumping the calling thread's messages through the toolkit,
// until it holds or timeoutMs passes.
[[nodiscard]] bool WaitFor(const std::function<bool()>& cond, DWORD timeoutMs = 5000);
// Clicks pt, and again every retryMs until cond holds: the page the button
// belongs to may take a moment to appear, and a click before it is lost.
// cond must turn true soon after a click that took, or a late repeat lands
// on the next page.
[[nodiscard]] bool ClickUntil(HWND hWnd, POINT pt, const std::function<bool()>& cond, DWORD timeoutMs,
                              DWORD retryMs = 500);
// Pumps the calling thread's messages for about ms milliseconds.
void Pump(DWORD ms = 50);

// What is on the screen inside the window's rectangle, as 0xAARRGGBB rows
// (alpha always 0xFF).
bool CaptureScreen(const RECT& rcScreen, std::vector<uint32_t>& pixels);
bool CaptureWindow(HWND hWnd, std::vector<uint32_t>& pixels, int& cx, int& cy);
// What is on the screen over a control's rectangle, as CaptureScreen gives it.
bool CaptureControl(HWND hWnd, const std::wstring& name, std::vector<uint32_t>& pixels);
// PNG (8-bit RGBA) of the pixels.
bool WritePng(const std::wstring& path, const std::vector<uint32_t>& argb, int cx, int cy);
// Screen capture of the window saved as <QX_SCREENS>\<name>.png, or
// <name>_<dpi>dpi.png when the display is not at 96 DPI.
bool SaveScreenshot(HWND hWnd, const std::wstring& name);

// The display's DPI in this run (the suite runs at 96, 120, 144 and 192).
int DisplayDpi();
// A 96-DPI length, and a 96-DPI rectangle of a skin table, in this run's
// pixels: position and size each scaled and rounded half up, as the toolkit
// does.
long Scaled(long v);
RECT ScaledRect(const RECT& rc96);
// "" at 96 DPI, else "_<dpi>dpi": for files written per scale.
std::wstring DpiSuffix();

}  // namespace qxtest
