#pragma once
// Stand-ins of the installer and uninstaller windows for child processes:
// plain topmost popups, as the skinned windows are, each holding its kind's
// slot and publishing its handle as the real window does.
#include <windows.h>
#include <memory>
#include <string>
#include "plugin/frame/open_windows.h"

namespace qxtest {

constexpr wchar_t INST_STANDIN_CLASS[] = L"QxInstStandIn";
constexpr wchar_t UNINST_STANDIN_CLASS[] = L"QxUninstStandIn";
// Where each stand-in is put: a test can tell a move or a resize.
constexpr RECT INST_STANDIN_RECT = {10, 10, 210, 110};
constexpr RECT UNINST_STANDIN_RECT = {240, 10, 440, 110};

class CStandInWindows {
public:
    // which: "none", "installer", "uninstaller" or "both"; hidden ones are
    // made but not shown. False when a window could not be made.
    bool Open(const std::wstring& which, bool visible)
    {
        if (which == L"installer" || which == L"both")
            if (!OpenOne(WindowKind::Installer, INST_STANDIN_CLASS, INST_STANDIN_RECT, visible)) return false;
        if (which == L"uninstaller" || which == L"both")
            if (!OpenOne(WindowKind::Uninstaller, UNINST_STANDIN_CLASS, UNINST_STANDIN_RECT, visible)) return false;
        return which == L"none" || m_slots[0] || m_slots[1];
    }
    ~CStandInWindows()
    {
        for (auto& slot : m_slots)
            if (slot) slot->Publish(nullptr);
    }

private:
    bool OpenOne(WindowKind kind, const wchar_t* cls, const RECT& r, bool visible)
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = cls;
        RegisterClassW(&wc);
        HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, cls, cls, WS_POPUP, r.left, r.top, r.right - r.left,
                                    r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
        if (!hwnd) return false;
        if (visible) ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        auto& slot = m_slots[kind == WindowKind::Installer ? 0 : 1];
        slot = std::make_unique<CWindowSlot>(kind);
        if (!slot->Held()) return false;
        slot->Publish(hwnd);
        return true;
    }
    std::unique_ptr<CWindowSlot> m_slots[2];
};

// What a test reads of one stand-in while a message box shows.
struct CStandInSeen {
    bool present = false;
    bool topmost = false;
    RECT rect{};
};

inline CStandInSeen SeeStandIn(const wchar_t* cls)
{
    CStandInSeen s;
    HWND h = FindWindowW(cls, nullptr);
    if (!h) return s;
    s.present = true;
    s.topmost = (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    GetWindowRect(h, &s.rect);
    return s;
}

inline bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace qxtest

namespace qxtest {

// The z-order while a message box of a child shows: whether the box is in
// front, and each stand-in's band.
struct CZOrderSeen {
    bool boxForeground = false;
    CStandInSeen inst, uninst;
};

inline CZOrderSeen SeeZOrder(HWND box)
{
    CZOrderSeen z;
    z.boxForeground = GetForegroundWindow() == box;
    z.inst = SeeStandIn(INST_STANDIN_CLASS);
    z.uninst = SeeStandIn(UNINST_STANDIN_CLASS);
    return z;
}

}  // namespace qxtest
