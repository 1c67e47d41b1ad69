/*
 * Supplies a window that builds itself from the test skin and records what reaches it, and the
 * colours to check its pixels against. CTestWindow overrides hooks of WindowImplBase: some tell
 * the base which skin to load, others count calls or store messages in public members. A test
 * calls Open, lets messages run and then reads or clears those members. Two switches, bStopEsc and
 * bIgnoreClose, change how the window answers Escape and close requests.
 */
#pragma once
// A small skin written to a temporary folder, and a window class over it
// that records what it is told.
#include <windows.h>
#include <string>
#include <vector>
#include "toolkit/toolkit.h"

namespace qxtest {

// Colours of the test pictures (0xAARRGGBB).
constexpr uint32_t BK_FILL = 0xFF2060A0;
constexpr uint32_t BK_EDGE = 0x80FFFFFF;  // half-transparent white border
// Any two of these differ by 0x90 in two channels, far beyond the tolerance of the pixel checks,
// so a picture of the wrong state cannot pass for the right one.
constexpr uint32_t BTN_NORMAL = 0xFFC03030, BTN_HOT = 0xFF30C030, BTN_PUSHED = 0xFF3030C0;
constexpr uint32_t CK_NORMAL = 0xFF808080, CK_SELECTED = 0xFF00A000;
constexpr uint32_t NINE_CORNER = 0xFFFF0000, NINE_EDGE = 0xFF00FF00, NINE_MIDDLE = 0xFF0000FF;
constexpr uint32_t BAR_FILL = 0xFFFFA000;

// Folder (with trailing backslash) holding test.xml and its pictures.
const std::wstring& TestSkinFolder();

// A copy of one notification. The sender is kept by name rather than by pointer, so the record can
// be read after the control is gone.
struct Seen {
    std::wstring type, sender;
    POINT pt;
};

class CTestWindow : public toolkit::WindowImplBase {
public:
    // Clicks arrive through OnClick, while dropdown needs a handler registered by type. The
    // handler captures this, so it must not be called once the window object is gone.
    explicit CTestWindow(std::wstring file = L"test.xml") : m_strFile(std::move(file)) {
        AddNotifyHandler(L"dropdown", [this](toolkit::TNotify& m) { Record(m); });
    }
    std::vector<Seen> notes;
    std::vector<std::pair<UINT, WPARAM>> filtered;  // keyboard messages seen by the pre-filter
    // The window that had the focus at each WM_KEYDOWN, in the order of the key-downs in filtered.
    std::vector<HWND> filteredTargets;
    bool bStopEsc = false;
    bool bIgnoreClose = false;
    int nInit = 0;
    // Whether title could be found at the moment InitWindow ran, which shows that the controls
    // existed by then.
    bool bTitleAtInit = false;
    int nDestroyed = 0;
    int nCloseRequests = 0;
    // The thread on which the pre-filter last ran.
    DWORD dwFilterThread = 0;

    LPCWSTR GetWindowClassName() const override { return L"QxToolkitTest"; }
    void InitWindow() override {
        ++nInit;
        bTitleAtInit = FindControl(L"title") != nullptr;
    }
    void OnClick(toolkit::TNotify& msg) override { Record(msg); }
    std::wstring GetSkinFolder() override { return TestSkinFolder(); }
    std::wstring GetSkinFile() override { return m_strFile; }
    toolkit::SkinResourceType GetResourceType() const override { return toolkit::SkinResourceType::File; }
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled) override {
        ++nCloseRequests;
        // True marks the request as dealt with, so the window stays open; false lets the usual
        // closing go on. The request is counted either way.
        bHandled = bIgnoreClose;
        return 0;
    }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) override {
        ++nDestroyed;
        // Left unhandled, so the usual handling of the destruction still follows.
        bHandled = FALSE;
        return 0;
    }
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        dwFilterThread = GetCurrentThreadId();
        if (uMsg == WM_KEYDOWN || uMsg == WM_KEYUP || uMsg == WM_SYSKEYDOWN || uMsg == WM_SYSKEYUP || uMsg == WM_CHAR) {
            filtered.emplace_back(uMsg, wParam);
        }
        if (uMsg == WM_KEYDOWN) filteredTargets.push_back(GetFocus());
        // Returning without calling the base keeps Escape from closing the window. The key is
        // recorded by then, so a test can still see that it came through.
        if (bStopEsc && uMsg == WM_KEYDOWN && wParam == VK_ESCAPE) return 0;
        return WindowImplBase::MessageHandler(uMsg, wParam, lParam, bHandled);
    }
    HWND Open(HWND owner = nullptr) {
        HWND h = Create(owner, L"test window", toolkit::UI_WNDSTYLE_DIALOG, 0);
        // Shown only if creation worked; the caller gets the null handle otherwise.
        if (h) ShowWindow(true, true);
        return h;
    }

private:
    void Record(toolkit::TNotify& m) {
        // A notification without a sender is stored with an empty name.
        notes.push_back(Seen{m.sType, m.pSender ? m.pSender->GetName() : L"", m.ptMouse});
    }
    std::wstring m_strFile;
};

}  // namespace qxtest
