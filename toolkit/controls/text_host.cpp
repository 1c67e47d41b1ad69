#include "text_host.h"
#include <richedit.h>
#include "base/startup_trace.h"
#include <algorithm>
#include <vector>
#include "controls.h"
#include "toolkit/core/accessible.h"
#include "toolkit/core/diagnostics.h"
#include "toolkit/core/dpi_awareness.h"
#include "toolkit/core/paint_manager.h"
#include "toolkit/core/system_library.h"

namespace toolkit {

const wchar_t* const TEXT_HOST_OWNER_PROP = L"QxTextHostOwner";

namespace {

const wchar_t* const HOST_CLASS = L"QxTextHost";

HINSTANCE ThisModule() {
    HMODULE h = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &h);
    return h;
}

// The rich-edit class from the system folder's library; empty when neither
// library is there (the field then falls back to a multi-line EDIT).
const wchar_t* RichEditClass() {
    // Made once, by the first thread that asks.
    static const wchar_t* const cls = [] {
        const wchar_t* found = nullptr;
        QX_TRACE_MARK("richedit-load begin");
        // riched20 first: some systems' msftedit imports it by name, and an
        // import is then met by the module already loaded from the system
        // folder instead of being searched for beside the program.
        bool riched20 = LoadSystemLibrary(L"riched20.dll") != nullptr;
        if (LoadSystemLibrary(L"msftedit.dll")) found = L"RICHEDIT50W";
        else if (riched20) found = L"RichEdit20W";
        QX_TRACE_MARK("richedit-load end");
        return found;
    }();
    return cls;
}

COLORREF ToColorRef(uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace

CTextHost::~CTextHost() {
    if (m_hHost && IsWindow(m_hHost)) {
        RemovePropW(m_hHost, TEXT_HOST_OWNER_PROP);
        SetWindowLongPtrW(m_hHost, GWLP_USERDATA, 0);
        DestroyWindow(m_hHost);
    }
}

bool CTextHost::Create(HWND hOwner, const CTextField& field) {
    HINSTANCE hInst = ThisModule();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    if (!GetClassInfoExW(hInst, HOST_CLASS, &wc) || wc.lpfnWndProc != HostProc) {
        UnregisterClassW(HOST_CLASS, hInst);
        WNDCLASSEXW reg{};
        reg.cbSize = sizeof(reg);
        reg.lpfnWndProc = HostProc;
        reg.hInstance = hInst;
        reg.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
        reg.lpszClassName = HOST_CLASS;
        if (!RegisterClassExW(&reg) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    }
    m_hOwner = hOwner;
    m_hHost = CreateWindowExW(WS_EX_TOOLWINDOW, HOST_CLASS, L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 0, 0, hOwner,
                              nullptr, hInst, nullptr);
    if (!m_hHost) return false;
    SetWindowLongPtrW(m_hHost, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetPropW(m_hHost, TEXT_HOST_OWNER_PROP, hOwner);
    return MakeEdit(field);
}

bool CTextHost::MakeEdit(const CTextField& field) {
    if (!m_hHost) return false;
    HINSTANCE hInst = ThisModule();
    m_bMultiLine = field.IsMultiLine();
    const wchar_t* cls = L"EDIT";
    if (field.GetKind() == ControlKind::RichEdit) {
        if (const wchar_t* rich = RichEditClass()) { cls = rich; m_bRich = true; }
    }
    DWORD style = WS_CHILD | WS_VISIBLE;
    style |= field.GetAlign() == TextAlign::Center ? ES_CENTER : field.GetAlign() == TextAlign::Right ? ES_RIGHT : ES_LEFT;
    style |= m_bMultiLine ? (ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN) : ES_AUTOHSCROLL;
    if (field.IsReadOnly()) style |= ES_READONLY;
    if (field.IsPassword() && !m_bMultiLine) style |= ES_PASSWORD;
    m_hEdit = CreateWindowExW(0, cls, L"", style, 0, 0, 0, 0, m_hHost, nullptr, hInst, nullptr);
    if (!m_hEdit && m_bRich) {
        // A rich-edit library that registered no class: a plain field still
        // takes text.
        m_bRich = false;
        m_hEdit = CreateWindowExW(0, L"EDIT", L"", style, 0, 0, 0, 0, m_hHost, nullptr, hInst, nullptr);
    }
    if (!m_hEdit) return false;
    if (m_bRich) SendMessageW(m_hEdit, EM_SETTEXTMODE, TM_PLAINTEXT, 0);
    Configure(field);
    return true;
}

void CTextHost::Configure(const CTextField& field) {
    if (!m_hEdit) return;
    CPaintManager* pm = field.GetManager();
    if (pm) m_scale = pm->Scale();
    const FontInfo* font = pm ? pm->GetFont(field.GetFont()) : nullptr;
    m_hFont = font ? font->hFont : nullptr;
    if (m_hFont) SendMessageW(m_hEdit, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);
    if (field.GetMaxChars() > 0) SendMessageW(m_hEdit, EM_LIMITTEXT, field.GetMaxChars(), 0);
    SendMessageW(m_hEdit, EM_SETREADONLY, field.IsReadOnly(), 0);
    m_crText = ToColorRef(field.GetTextColor());
    m_brush.Reset(CreateSolidBrush(m_crBack));
    if (m_bRich) {
        SendMessageW(m_hEdit, EM_SETBKGNDCOLOR, 0, m_crBack);
        CHARFORMAT2W cf{};
        cf.cbSize = sizeof(cf);
        cf.dwMask = CFM_COLOR;
        cf.crTextColor = m_crText;
        SendMessageW(m_hEdit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
        SendMessageW(m_hEdit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    }
    InvalidateRect(m_hEdit, nullptr, TRUE);
    LayoutEdit();
}

void CTextHost::LayoutEdit() {
    if (!m_hEdit) return;
    int cx = m_rcClient.right - m_rcClient.left, cy = m_rcClient.bottom - m_rcClient.top;
    int margin = static_cast<int>(m_scale.Scale(4));
    if (m_bMultiLine) {
        MoveWindow(m_hEdit, margin, margin, std::max(0, cx - 2 * margin), std::max(0, cy - 2 * margin), TRUE);
        return;
    }
    // A single line is centred vertically in the field.
    int lineHeight = static_cast<int>(m_scale.Scale(16));
    if (HDC hdc = GetDC(m_hEdit)) {
        HGDIOBJ old = m_hFont ? SelectObject(hdc, m_hFont) : nullptr;
        TEXTMETRICW tm{};
        if (GetTextMetricsW(hdc, &tm)) lineHeight = tm.tmHeight + 2;
        if (old) SelectObject(hdc, old);
        ReleaseDC(m_hEdit, hdc);
    }
    int h = std::min(cy, lineHeight);
    MoveWindow(m_hEdit, margin, (cy - h) / 2, std::max(0, cx - 2 * margin), h, TRUE);
}

void CTextHost::Place(const RECT& rc, bool bShow) {
    if (!m_hHost) return;
    // The owner's pixels, also when a window's code outside its messages
    // shows or moves a field.
    CDpiAwarenessScope aware;
    bool ownerShown = IsWindowVisible(m_hOwner) && !IsIconic(m_hOwner);
    bShow = bShow && ownerShown;
    POINT pt{rc.left, rc.top};
    ClientToScreen(m_hOwner, &pt);
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    bool resized = cx != m_rcClient.right - m_rcClient.left || cy != m_rcClient.bottom - m_rcClient.top;
    m_rcClient = RECT{0, 0, cx, cy};
    // Each move of a popup costs a trip to the window system (about a
    // millisecond on Wine, several of them while a window is being made): a
    // popup that stays hidden is placed when it shows, one already in place
    // is left alone.
    const bool moved = resized || pt.x != m_ptPlaced.x || pt.y != m_ptPlaced.y;
    if (bShow == m_bShown && (!bShow || !moved)) {
        if (resized) LayoutEdit();
        return;
    }
    UINT flags = SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOOWNERZORDER;
    if (bShow != m_bShown) flags |= bShow ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    SetWindowPos(m_hHost, nullptr, pt.x, pt.y, cx, cy, flags);
    m_ptPlaced = pt;
    m_bShown = bShow;
    if (resized) LayoutEdit();
}

void CTextHost::PutUnderOtherFields() {
    if (!m_hHost || !m_hOwner) return;
    // The owner's field popups above it, top first.
    std::vector<HWND> others;
    HWND uppermost = nullptr;
    for (HWND w = GetWindow(m_hOwner, GW_HWNDFIRST); w && w != m_hOwner; w = GetWindow(w, GW_HWNDNEXT)) {
        if (GetPropW(w, TEXT_HOST_OWNER_PROP) != m_hOwner) continue;
        if (!uppermost) uppermost = w;
        if (w != m_hHost) others.push_back(w);
    }
    if (others.empty() || !uppermost) return;
    // Each goes in just under the window above the group, this one first,
    // then the others from the lowest up, so that they keep their order.
    // Wine restacks a popup on the screen only when it comes to the top of
    // the Z order: a popup put under another one in a single move stays
    // over it there.
    HWND above = GetWindow(uppermost, GW_HWNDPREV);
    // Under a topmost window is the top of the other windows' band.
    auto topmost = [](HWND w) { return (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    if (above && topmost(above) && !topmost(m_hHost)) above = nullptr;
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    SetWindowPos(m_hHost, above ? above : HWND_TOP, 0, 0, 0, 0, flags);
    for (auto it = others.rbegin(); it != others.rend(); ++it)
        SetWindowPos(*it, above ? above : HWND_TOP, 0, 0, 0, 0, flags);
}

void CTextHost::Enable(bool bEnable) {
    if (m_hHost) EnableWindow(m_hHost, bEnable && IsWindowEnabled(m_hOwner));
    if (m_hEdit) EnableWindow(m_hEdit, bEnable);
}

void CTextHost::Focus() {
    if (m_hEdit) ::SetFocus(m_hEdit);
}

std::wstring CTextHost::GetText() const {
    if (!m_hEdit) return std::wstring();
    int n = GetWindowTextLengthW(m_hEdit);
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(m_hEdit, &s[0], n + 1);
    s.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return s;
}

void CTextHost::SetText(const std::wstring& text) {
    if (m_hEdit) SetWindowTextW(m_hEdit, text.c_str());
}

LRESULT CALLBACK CTextHost::HostProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CTextHost*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    // Nothing may be thrown back through the system's dispatch: a reader's
    // request that fails (out of memory, say) is left to the default.
    if (self) try {
        switch (uMsg) {
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
            SetTextColor(reinterpret_cast<HDC>(wParam), self->m_crText);
            SetBkColor(reinterpret_cast<HDC>(wParam), self->m_crBack);
            return reinterpret_cast<LRESULT>(self->m_brush.Get());
        case WM_ERASEBKGND: {
            RECT rc;
            GetClientRect(hWnd, &rc);
            FillRect(reinterpret_cast<HDC>(wParam), &rc, self->m_brush.Get());
            return 1;
        }
        case WM_SETFOCUS:
            if (self->m_hEdit) ::SetFocus(self->m_hEdit);
            return 0;
        case WM_GETOBJECT:
            // Readers meet the popup as the field itself, in its window's
            // tree, not as a nameless window of its own.
            if (static_cast<LONG>(lParam) == OBJID_CLIENT) {
                CPaintManager* pm = CPaintManager::FromWindow(hWnd);
                LRESULT lRes = 0;
                if (pm && pm->Accessibility() && pm->Accessibility()->Answer(hWnd, wParam, lRes)) return lRes;
            }
            break;
        case WM_MOUSEACTIVATE:
            CPaintManager::NotePressActivation(reinterpret_cast<HWND>(wParam), HIWORD(lParam));
            return MA_ACTIVATE;
        case WM_CLOSE:
            // Alt+F4 typed into the field: the window decides, as if typed
            // on it. The popup itself lives as long as its control.
            ::PostMessageW(self->m_hOwner, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
    } catch (...) {
        NoteSwallowed("CTextHost::HostProc", uMsg);
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

}  // namespace toolkit
