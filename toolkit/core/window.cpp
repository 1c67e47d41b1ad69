#include "window.h"
#include "diagnostics.h"
#include "dpi_awareness.h"
#include <mutex>
#include <unordered_map>
#include "toolkit/instance.h"
#include "base/startup_trace.h"

namespace toolkit {

namespace {

HINSTANCE ThisModule() {
    HMODULE h = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &h);
    return h;
}

// Closures on their way to a window's thread. The posted message carries a
// pointer; only pointers we handed out are ever run, so a stray message
// (the number is registered and anyone can post it) does nothing.
std::mutex s_closureMutex;
std::unordered_map<std::function<void()>*, HWND> s_closures;

UINT RunMessage() {
    static UINT msg = RegisterWindowMessageW(L"QxRunOnWindowThread");
    return msg;
}

std::function<void()>* TakeClosure(HWND hWnd, WPARAM wParam) {
    auto* p = reinterpret_cast<std::function<void()>*>(wParam);
    std::lock_guard<std::mutex> lock(s_closureMutex);
    auto it = s_closures.find(p);
    if (it == s_closures.end() || it->second != hWnd) return nullptr;
    s_closures.erase(it);
    return p;
}

void DropClosures(HWND hWnd) {
    std::lock_guard<std::mutex> lock(s_closureMutex);
    for (auto it = s_closures.begin(); it != s_closures.end();) {
        if (it->second == hWnd) {
            delete it->first;
            it = s_closures.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

bool RunOnWindowThread(HWND hWnd, std::function<void()> fn) {
    if (!hWnd || !fn || !IsWindow(hWnd)) return false;
    auto* p = new std::function<void()>(std::move(fn));
    {
        std::lock_guard<std::mutex> lock(s_closureMutex);
        s_closures[p] = hWnd;
    }
    if (::PostMessageW(hWnd, RunMessage(), reinterpret_cast<WPARAM>(p), 0)) return true;
    if (TakeClosure(hWnd, reinterpret_cast<WPARAM>(p))) delete p;
    return false;
}

// ---- CWindowWnd -------------------------------------------------------------

CWindowWnd::~CWindowWnd() { DestroyOwnWindow(); }

// Detached first, so no message of the dying window reaches this object.
void CWindowWnd::DestroyOwnWindow() {
    if (m_hWnd && IsWindow(m_hWnd)) {
        HWND h = m_hWnd;
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        m_hWnd = nullptr;
        DestroyWindow(h);
        DropClosures(h);
    }
}

bool CWindowWnd::RegisterWindowClass() {
    HINSTANCE hInst = ThisModule();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    if (GetClassInfoExW(hInst, GetWindowClassName(), &wc)) {
        if (wc.lpfnWndProc == StaticWndProc) return true;
        // Left behind by an earlier load of this module at another address.
        UnregisterClassW(GetWindowClassName(), hInst);
    }
    WNDCLASSEXW reg{};
    reg.cbSize = sizeof(reg);
    reg.lpfnWndProc = StaticWndProc;
    reg.hInstance = hInst;
    reg.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    reg.lpszClassName = GetWindowClassName();
    return RegisterClassExW(&reg) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND hwndParent, LPCWSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx, int cy) {
    QX_TRACE_MARK("create begin");
    if (m_hWnd || !RegisterWindowClass()) return nullptr;
    m_bPlaceOnCreate = x == CW_USEDEFAULT;
    m_nCloseCode = 0;
    // Made per-monitor DPI aware whatever the host process is: the window
    // draws itself sharp at its monitor's scale instead of being stretched.
    CDpiAwarenessScope aware;
    // The window's monitor is not known yet: its owner's, else the primary
    // one, whose DPI a per-monitor aware thread reads as the screen's.
    BeforeCreate(hwndParent || !aware.IsPerMonitor() ? WindowDpi(hwndParent) : ScreenDpiNow());
    HWND h = CreateWindowExW(dwExStyle, GetWindowClassName(), pstrName ? pstrName : L"", dwStyle, x, y, cx, cy,
                             hwndParent, nullptr, ThisModule(), this);
    QX_TRACE_MARK("create end");
    return h;
}

void CWindowWnd::SetIcon(UINT nRes) {
    if (m_hWnd) SetIconAt(nRes, WindowDpi(m_hWnd));
}

void CWindowWnd::SetIconAt(UINT nRes, int dpi) {
    HINSTANCE hRes = GetResourceInstance();
    if (!m_hWnd || !hRes) return;
    m_nIcon = nRes;
    // A per-monitor window's system metrics are the system DPI's: its own
    // DPI's sizes are asked for.
    auto load = [&](int metricX, int metricY) {
        return static_cast<HICON>(LoadImageW(hRes, MAKEINTRESOURCEW(nRes), IMAGE_ICON, SystemMetricAt(metricX, dpi),
                                             SystemMetricAt(metricY, dpi), LR_DEFAULTCOLOR));
    };
    // The window lets go of the old icons before they are destroyed.
    if (HICON big = load(SM_CXICON, SM_CYICON)) {
        ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        m_bigIcon.Reset(big);
    }
    if (HICON small = load(SM_CXSMICON, SM_CYSMICON)) {
        ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
        m_smallIcon.Reset(small);
    }
}

void CWindowWnd::CenterWindow() {
    if (!m_hWnd) return;
    // In the window's own pixels, also when called outside its messages.
    CDpiAwarenessScope aware;
    RECT rc;
    GetWindowRect(m_hWnd, &rc);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
    RECT area = mi.rcWork;
    HWND owner = GetWindow(m_hWnd, GW_OWNER);
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &area);
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    int x = area.left + (area.right - area.left - cx) / 2;
    int y = area.top + (area.bottom - area.top - cy) / 2;
    // Stay on the work area when the owner sits at its edge.
    if (x + cx > mi.rcWork.right) x = mi.rcWork.right - cx;
    if (y + cy > mi.rcWork.bottom) y = mi.rcWork.bottom - cy;
    if (x < mi.rcWork.left) x = mi.rcWork.left;
    if (y < mi.rcWork.top) y = mi.rcWork.top;
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
    if (!m_hWnd) return;
    ::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
    if (bShow && bTakeFocus) ::SetFocus(m_hWnd);
}

UINT CWindowWnd::ShowModal() {
    if (!m_hWnd) return 0;
    HWND hWnd = m_hWnd;
    HWND owner = GetWindow(hWnd, GW_OWNER);
    // Disabled first, as a dialog's owner is: no click reaches it once the
    // box is on the screen.
    if (owner) EnableWindow(owner, FALSE);
    ShowWindow(true, true);
    m_nCloseCode = 0;
    MSG msg{};
    bool bQuit = false;
    while (IsWindow(hWnd)) {
        BOOL r = GetMessageW(&msg, nullptr, 0, 0);
        if (r == 0) { bQuit = true; break; }
        if (r == -1) break;
        if (!CPaintManager::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    UINT nRet = bQuit ? 0 : m_nCloseCode;
    if (owner) {
        EnableWindow(owner, TRUE);
        SetForegroundWindow(owner);
        ::SetFocus(owner);
    }
    // The quit request was meant for the loop outside as well.
    if (bQuit) PostQuitMessage(static_cast<int>(msg.wParam));
    return nRet;
}

void CWindowWnd::Close(UINT nRet) {
    if (m_hWnd) ::PostMessageW(m_hWnd, WM_CLOSE, nRet, 0);
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return m_hWnd ? ::SendMessageW(m_hWnd, uMsg, wParam, lParam) : 0;
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return m_hWnd ? ::PostMessageW(m_hWnd, uMsg, wParam, lParam) : 0;
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::StaticWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* self = nullptr;
    if (uMsg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<LPCREATESTRUCTW>(lParam);
        self = static_cast<CWindowWnd*>(cs->lpCreateParams);
        self->m_hWnd = hWnd;
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    }
    if (uMsg == RunMessage()) {
        if (std::function<void()>* fn = TakeClosure(hWnd, wParam)) {
            try {
                (*fn)();
            } catch (...) {
                NoteSwallowed("RunOnWindowThread", uMsg);
            }
            delete fn;
        }
        return 0;
    }
    if (uMsg == WM_NCDESTROY) {
        DropClosures(hWnd);
        LRESULT lRes = DefWindowProcW(hWnd, uMsg, wParam, lParam);
        if (self) {
            SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
            self->m_hWnd = nullptr;
            self->OnFinalMessage(hWnd);
        }
        return lRes;
    }
    if (!self) return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    // Nothing may be thrown back through the system's dispatch: a handler
    // that fails (out of memory, say) leaves the message to the default.
    try {
        return self->HandleMessage(uMsg, wParam, lParam);
    } catch (...) {
        NoteSwallowed("CWindowWnd::StaticWndProc", uMsg);
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
}

// ---- CNotifyPump ------------------------------------------------------------

void CNotifyPump::AddNotifyHandler(const std::wstring& type, std::function<void(TNotify&)> handler) {
    m_handlers[type] = std::move(handler);
}

bool CNotifyPump::RouteNotify(TNotify& msg) {
    auto it = m_handlers.find(msg.sType);
    if (it == m_handlers.end()) return false;
    it->second(msg);
    return true;
}

// ---- WindowImplBase ---------------------------------------------------------

WindowImplBase::WindowImplBase() {
    AddNotifyHandler(L"click", [this](TNotify& msg) { OnClick(msg); });
}

WindowImplBase::~WindowImplBase() {
    // The window goes before the controls it shows.
    DestroyOwnWindow();
}

void WindowImplBase::Notify(TNotify& msg) { RouteNotify(msg); }

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
    if (uMsg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        Close(1);
        bHandled = true;
    }
    return 0;
}

// The skin is read, and its first frame's pictures and fonts made on a
// thread of their own, while the system makes the window.
void WindowImplBase::BeforeCreate(int dpi) {
    if (m_pm.Resources().Open(GetResourceType(), GetSkinFolder(), GetResourceID(), GetResourceInstance()))
        m_pm.PreloadSkin(GetSkinFile(), dpi);
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = TRUE;
    QX_TRACE_MARK("wm-create");
    m_pm.Init(m_hWnd);
    // Before the skin: text fields take their fonts as they are made.
    m_pm.SetDpi(WindowDpi(m_hWnd));
    m_pm.AddPreMessageFilter(this);
    m_pm.AddNotifier(this);
    // A skin that cannot be read leaves an empty window: the window class
    // then finds no controls, which it must tolerate anyway.
    // Opened before the window was made, unless a window class left that out.
    if (m_pm.ResourcesOpen() || m_pm.Resources().Open(GetResourceType(), GetSkinFolder(), GetResourceID(), GetResourceInstance()))
        m_pm.LoadSkin(GetSkinFile(), this);
    if (!m_pm.GetRoot()) m_pm.BuildSkin(SkinDocument{}, this);
    SIZE sz = m_pm.GetScaledInitSize();
    QX_TRACE_MARK("sizing begin");
    if (sz.cx > 0 && sz.cy > 0) SetWindowPos(m_hWnd, nullptr, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    QX_TRACE_MARK("sizing end");
    // With the default position the window starts where it will be centred,
    // so it never shows up in one place and jumps to another.
    if (m_bPlaceOnCreate) CenterWindow();
    // The sizing above made the back buffer and drew it once already; this
    // only covers a skin without a size of its own.
    m_pm.Update();
    QX_TRACE_MARK("init-window begin");
    InitWindow();
    QX_TRACE_MARK("init-window end");
    m_pm.Update();
    QX_TRACE_MARK("wm-create end");
    return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    BOOL bHandled = FALSE;
    LRESULT lRes = 0;
    switch (uMsg) {
    case WM_CREATE:
        lRes = OnCreate(uMsg, wParam, lParam, bHandled);
        break;
    case WM_CLOSE:
        m_nCloseCode = static_cast<UINT>(wParam);
        lRes = OnClose(uMsg, wParam, lParam, bHandled);
        if (!bHandled) {
            // Give the owner back its input before this window goes, so
            // that the system activates the owner and not some other window.
            HWND owner = GetWindow(m_hWnd, GW_OWNER);
            if (owner && !IsWindowEnabled(owner)) EnableWindow(owner, TRUE);
        }
        break;
    case WM_DESTROY:
        lRes = OnDestroy(uMsg, wParam, lParam, bHandled);
        break;
    }
    if (bHandled) return lRes;
    if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) {
        if (uMsg == WM_DPICHANGED_MSG && m_nIcon) SetIconAt(m_nIcon, m_pm.Scale().Dpi());
        return lRes;
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

}  // namespace toolkit
