#include "paint_manager.h"
#include <windowsx.h>
#include <algorithm>
#include "accessible.h"
#include "base/handle.h"
#include "dpi_awareness.h"
#include "focus_order.h"
#include "toolkit/controls/text_host.h"
#include "toolkit/resource/png_reader.h"
#include "toolkit/scale/resample.h"
#include "base/startup_trace.h"

namespace toolkit {

namespace {

// The deferred repaint of a window, one posted at a time. A registered
// number cannot collide with a window class's own WM_APP messages.
UINT UpdateMessage() {
    static const UINT msg = RegisterWindowMessageW(L"QxToolkitUpdate");
    return msg;
}
// wParam of the update message that makes the fields waiting for the first frame.
constexpr WPARAM UPDATE_MAKE_FIELDS = 1;
constexpr int MAX_SKIN_CONTROLS = 4096;
// Sent before WM_DPICHANGED to per-monitor v2 windows: the size wanted at the
// new DPI, so that the suggested rectangle is exactly the skin's size scaled.
constexpr UINT WM_GETDPISCALEDSIZE_MSG = 0x02E4;
// A key-down's previous key state: set for the repeats of a held key.
constexpr LPARAM KEY_WAS_DOWN = LPARAM(1) << 30;

thread_local std::vector<CPaintManager*> t_managers;
thread_local const MSG* t_pFiltered = nullptr;

// The focus noted when a press began to activate a window, until the
// pre-filters see that press.
struct PressActivation {
    HWND hTop = nullptr;
    UINT uButtonMsg = 0;
    HWND hFocus = nullptr;
};
thread_local PressActivation t_activation;
thread_local HWND t_hFocusBeforePress = nullptr;

bool IsButtonDown(UINT uMsg) {
    switch (uMsg) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_XBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: case WM_XBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN: case WM_NCXBUTTONDOWN:
        return true;
    default:
        return false;
    }
}

RECT ClientRectOf(HWND h) {
    RECT rc{};
    GetClientRect(h, &rc);
    return rc;
}

// The controls in reading order of where they take a press (a drop-down
// box: its button, at its right end).
std::vector<CControl*> InReadingOrder(const std::vector<CControl*>& controls) {
    std::vector<SkinRect> rects;
    for (CControl* p : controls) {
        RECT rc = p->GetTargetRect();
        rects.push_back(SkinRect{rc.left, rc.top, rc.right, rc.bottom});
    }
    std::vector<CControl*> ordered;
    for (size_t i : ReadingOrder(rects)) ordered.push_back(controls[i]);
    return ordered;
}

}  // namespace

CPaintManager::CPaintManager() : m_canvas(this), m_pAccessible(std::make_unique<CAccessibleHost>(*this)) {}

CPaintManager::~CPaintManager() {
    m_preload.Finish();
    // A reader's objects let go of the controls before they go.
    m_pAccessible.reset();
    // Controls first: text fields destroy their popups, images and fonts
    // must outlive the drawing code.
    m_pFocus = m_pHot = m_pPushed = nullptr;
    m_pRoot.reset();
    m_canvas.Destroy();
    DropImages();
    DeleteFonts(m_fonts);
    auto it = std::find(t_managers.begin(), t_managers.end(), this);
    if (it != t_managers.end()) t_managers.erase(it);
}

void CPaintManager::DropImages() {
    if (const gp::Api* api = gp::GetApi())
        for (auto& [name, info] : m_images)
            if (info.pBitmap) api->GdipDisposeImage(reinterpret_cast<gp::GpImage*>(info.pBitmap));
    m_images.clear();
    m_imagePixels.clear();
}

void CPaintManager::DeleteFonts(std::map<int, FontInfo>& fonts) {
    for (auto& [index, font] : fonts) DeleteSkinFont(font);
    fonts.clear();
}

SIZE CPaintManager::GetScaledInitSize() const {
    return SIZE{m_scale.Scale(m_szInit.cx), m_scale.Scale(m_szInit.cy)};
}

POINT CPaintManager::ToLayout(POINT device) const {
    return POINT{m_scale.Unscale(device.x), m_scale.Unscale(device.y)};
}

void CPaintManager::SetDpi(int dpi) {
    DpiScale scale(dpi);
    if (scale == m_scale) return;
    m_scale = scale;
    DropImages();
    // The text fields hold fonts of the old scale: they take new ones
    // before the old ones go.
    std::map<int, FontInfo> oldFonts;
    oldFonts.swap(m_fonts);
    if (m_pRoot) {
        std::vector<CControl*> all;
        m_pRoot->CollectControls(all);
        for (CControl* p : all)
            if (auto* f = dynamic_cast<CTextField*>(p)) f->Reconfigure();
    }
    DeleteFonts(oldFonts);
    if (m_hWnd) {
        m_rcDirty = ClientRectOf(m_hWnd);
        NeedLayout();
    }
}

bool CPaintManager::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
    SetDpi(LOWORD(wParam));
    // The suggested rectangle is the system's guess, and anyone can send this
    // message: a size that is not the skin's at the new DPI, or a place on no
    // monitor, leaves the window where it is at the skin's size.
    RECT now{};
    GetWindowRect(m_hWnd, &now);
    const SkinRect current{now.left, now.top, now.right, now.bottom};
    SkinRect suggested = current;
    bool bOnScreen = false;
    if (const auto* rc = reinterpret_cast<const RECT*>(lParam)) {
        suggested = SkinRect{rc->left, rc->top, rc->right, rc->bottom};
        bOnScreen = !IsRectEmpty(rc) && MonitorFromRect(rc, MONITOR_DEFAULTTONULL) != nullptr;
    }
    const SkinRect to = PlaceAfterDpiChange(suggested, bOnScreen, current, m_scale.Size(SkinSize{m_szInit.cx, m_szInit.cy}));
    SetWindowPos(m_hWnd, nullptr, to.left, to.top, to.right - to.left, to.bottom - to.top, SWP_NOZORDER | SWP_NOACTIVATE);
    Redraw();
    if (m_bLayered && m_canvas.IsReady()) Present(RECT{0, 0, m_canvas.Width(), m_canvas.Height()});
    OnWindowMoved();
    return true;
}

void CPaintManager::Init(HWND hWnd) {
    // From here on the window's own session holds GDI+.
    m_gdiplus.Start();
    m_hWnd = hWnd;
    m_pAccessible->OnWindowMade();
    if (std::find(t_managers.begin(), t_managers.end(), this) == t_managers.end()) t_managers.push_back(this);
    // A box that a keyboard user opened goes on in keyboard mode.
    if (HWND owner = hWnd ? GetWindow(hWnd, GW_OWNER) : nullptr)
        if (CPaintManager* pm = FromWindow(owner); pm && pm != this) m_bFocusCues = pm->m_bFocusCues;
}

void CPaintManager::PreloadSkin(const std::wstring& file, int dpi) {
    m_preload.Start(m_resources, file, dpi);
}

bool CPaintManager::LoadSkin(const std::wstring& file, IDialogBuilderCallback* pCallback) {
    SkinDocument doc;
    QX_TRACE_MARK("skin begin", file.c_str());
    if (!m_preload.TakeDocument(file, doc)) {
        // Another skin than the one made ahead: nothing of that is drawn.
        m_preload.Finish();
        std::vector<uint8_t> bytes;
        if (!m_resources.Load(file, bytes) || !ParseSkinDocument(bytes.data(), bytes.size(), doc)) return false;
    }
    QX_TRACE_MARK("skin parsed", file.c_str());
    bool built = BuildFrom(doc, pCallback);
    QX_TRACE_MARK("skin end", file.c_str());
    return built;
}

void CPaintManager::ApplyWindowAttribute(const std::wstring& name, const std::wstring& value) {
    SkinSize sz;
    SkinRect rc;
    bool b;
    if (name == L"size") { if (ParseSize(value, sz) && sz.cx >= 0 && sz.cy >= 0) m_szInit = SIZE{sz.cx, sz.cy}; }
    else if (name == L"caption") { if (ParseRect(value, rc)) m_rcCaption = rc; }
    else if (name == L"bktrans") { if (ParseBool(value, b)) m_bLayered = b; }
}

CControl* CPaintManager::BuildNode(const SkinNode& node, IDialogBuilderCallback* pCallback, int depth) {
    if (++m_nBuilt > MAX_SKIN_CONTROLS) return nullptr;
    CControl* p = nullptr;
    const std::wstring& t = node.tag;
    if (t == L"Label" || t == L"Text") p = new CLabel();
    else if (t == L"Button") p = new CButton();
    else if (t == L"Option") p = new COption();
    else if (t == L"Combo") p = new CCombo();
    else if (t == L"Edit") p = new CEdit();
    else if (t == L"Progress") p = new CProgress();
    else if (t == L"RichEdit") p = new CRichEdit();
    else if (t == L"Container") p = new CContainer();
    else if (t == L"VerticalLayout") p = new CVerticalLayout();
    else if (t == L"Control") p = new CControl();
    else if (pCallback) p = pCallback->CreateControl(t);
    if (!p) return nullptr;  // unknown element: left out with its children
    for (const auto& [name, value] : node.attributes) p->SetAttribute(name, value);
    if (auto* container = dynamic_cast<CContainer*>(p)) {
        for (const SkinNode& child : node.children)
            if (CControl* c = BuildNode(child, pCallback, depth + 1)) container->Add(c);
    }
    return p;
}

bool CPaintManager::BuildSkin(const SkinDocument& doc, IDialogBuilderCallback* pCallback) {
    m_preload.Finish();
    return BuildFrom(doc, pCallback);
}

bool CPaintManager::BuildFrom(const SkinDocument& doc, IDialogBuilderCallback* pCallback) {
    m_nBuilt = 0;
    for (const auto& [name, value] : doc.window) ApplyWindowAttribute(name, value);
    m_skinFonts = doc.fonts;
    std::unique_ptr<CControl> root;
    if (doc.controls.size() == 1) root.reset(BuildNode(doc.controls[0], pCallback, 0));
    if (!root) {
        auto layout = std::make_unique<CVerticalLayout>();
        for (const SkinNode& node : doc.controls)
            if (CControl* c = BuildNode(node, pCallback, 0)) layout->Add(c);
        root = std::move(layout);
    }
    m_pRoot = std::move(root);
    QX_TRACE_MARK("skin controls made");
    std::vector<CControl*> all;
    m_pRoot->CollectControls(all);
    std::vector<uint32_t> colours;
    for (CControl* p : all)
        if (!p->GetText().empty()) colours.push_back(p->GetTextColor());
    FocusRingColours(colours, m_dwRingDark, m_dwRingLight);
    if (m_hWnd && m_bLayered) SetWindowLongW(m_hWnd, GWL_EXSTYLE, GetWindowLongW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    QX_TRACE_MARK("skin layered");
    // Attached last: the text fields make their native windows once they
    // know their window and all their attributes.
    m_pRoot->SetManager(this, nullptr);
    m_bNeedLayout = true;
    return true;
}

CControl* CPaintManager::FindControl(const std::wstring& name) const {
    return (m_pRoot && !name.empty()) ? m_pRoot->FindControl(name) : nullptr;
}

CControl* CPaintManager::FindControl(POINT pt) const {
    return m_pRoot ? m_pRoot->HitTest(pt) : nullptr;
}

bool CPaintManager::InCaption(POINT pt) const {
    RECT rc = ClientRectOf(m_hWnd);
    SkinRect c = m_scale.Edges(m_rcCaption);
    RECT band{rc.left + c.left, rc.top + c.top, rc.right - c.right, rc.top + c.bottom};
    return PtInRect(&band, pt) != FALSE;
}

void CPaintManager::AddNotifier(INotifyUI* p) {
    if (p && std::find(m_notifiers.begin(), m_notifiers.end(), p) == m_notifiers.end()) m_notifiers.push_back(p);
}
void CPaintManager::RemoveNotifier(INotifyUI* p) {
    m_notifiers.erase(std::remove(m_notifiers.begin(), m_notifiers.end(), p), m_notifiers.end());
}
void CPaintManager::AddPreMessageFilter(IMessageFilterUI* p) {
    if (p && std::find(m_filters.begin(), m_filters.end(), p) == m_filters.end()) m_filters.push_back(p);
}
void CPaintManager::RemovePreMessageFilter(IMessageFilterUI* p) {
    m_filters.erase(std::remove(m_filters.begin(), m_filters.end(), p), m_filters.end());
}

void CPaintManager::SendNotify(CControl* pSender, const wchar_t* type, POINT pt, WPARAM wParam, LPARAM lParam) {
    TNotify msg;
    msg.sType = type;
    msg.pSender = pSender;
    msg.ptMouse = pt;
    msg.wParam = wParam;
    msg.lParam = lParam;
    std::vector<INotifyUI*> notifiers = m_notifiers;  // a handler may remove itself
    for (INotifyUI* p : notifiers) p->Notify(msg);
}

void CPaintManager::SetFocus(CControl* pControl) {
    // Hidden or disabled controls cannot hold the focus: asking for it
    // leaves the window without a focused control.
    if (pControl && (!pControl->IsShown() || !pControl->IsEnabled() || !pControl->IsFocusable())) pControl = nullptr;
    CControl* old = m_pFocus;
    m_pFocus = pControl;
    if (old && old != pControl) old->Invalidate();
    bool bWindowTakesFocus = false;
    if (auto* field = dynamic_cast<CTextField*>(pControl)) {
        field->TakeFocus();
    } else if (m_hWnd && IsWindowVisible(m_hWnd) && ::GetFocus() != m_hWnd && IsWindowEnabled(m_hWnd)) {
        // Keys for our own controls arrive at the window itself. (A window
        // not yet shown takes the focus when it shows.)
        HWND focus = ::GetFocus();
        if (!focus || FromWindow(focus) == this) {
            ::SetFocus(m_hWnd);
            bWindowTakesFocus = ::GetFocus() == m_hWnd;
        }
    }
    if (pControl) pControl->Invalidate();
    if (pControl == old) return;
    // A window that took the focus just now tells of the control once the
    // system has told of the window (WM_SETFOCUS).
    if (pControl && m_pAccessible && !bWindowTakesFocus) m_pAccessible->OnFocus(pControl);
    if (pControl) SendNotify(pControl, L"setfocus", POINT{0, 0});
}

CControl* CPaintManager::KeyboardTarget() const {
    if (!m_bFocusCues || !m_hWnd || ::GetFocus() != m_hWnd) return nullptr;
    CControl* p = m_pFocus;
    return p && p->IsClickable() && p->IsShown() && p->IsEnabled() ? p : nullptr;
}

void CPaintManager::SetWindowButton(CControl* pControl) {
    if (pControl) m_windowButtons.insert(pControl);
}

void CPaintManager::SetFocusPart(CControl* stop, CControl* part) {
    if (!stop || !part || stop == part) return;
    part->SetTabStop(false);
    m_focusParts[stop] = part;
}

void CPaintManager::SetKeyboardMode(bool bOn) {
    if (m_bFocusCues == bOn) return;
    m_bFocusCues = bOn;
    // The ring comes or goes.
    PostUpdate();
}

bool CPaintManager::IgnoresInput(UINT uMsg) const {
    const bool bInput = (uMsg >= WM_KEYFIRST && uMsg <= WM_KEYLAST) || (uMsg >= WM_MOUSEFIRST && uMsg <= WM_MOUSELAST) ||
                        (uMsg >= WM_NCMOUSEMOVE && uMsg <= WM_NCXBUTTONDBLCLK);
    return bInput && m_hWnd && !IsWindowEnabled(m_hWnd);
}

std::vector<CControl*> CPaintManager::InFocusOrder(const std::vector<CControl*>& controls) const {
    std::vector<CControl*> content, window;
    for (CControl* p : controls) (m_windowButtons.count(p) ? window : content).push_back(p);
    std::vector<CControl*> ordered = InReadingOrder(content);
    for (CControl* p : InReadingOrder(window)) ordered.push_back(p);
    return ordered;
}

void CPaintManager::SetAccessibleName(CControl* pControl, const std::wstring& name) {
    if (m_pAccessible) m_pAccessible->SetName(pControl, name);
}

void CPaintManager::ControlChanged(CControl* pControl, ControlChange change) {
    if (change == ControlChange::Visibility && pControl && pControl->IsVisible()) m_shown.push_back(pControl);
    if (m_pAccessible) m_pAccessible->OnChanged(pControl, change);
}

CControl* CPaintManager::FocusRingControl() const {
    if (!m_bFocusCues || !m_hWnd || !m_pRoot) return nullptr;
    HWND focus = ::GetFocus();
    if (!focus) return nullptr;
    if (focus == m_hWnd) return m_pFocus && m_pFocus->IsShown() && m_pFocus->IsEnabled() ? m_pFocus : nullptr;
    if (FromWindow(focus) != this) return nullptr;
    CTextField* f = TextFieldOf(focus);
    return f && f->IsShown() ? f : nullptr;
}

CTextField* CPaintManager::TextFieldOf(HWND hWnd) const {
    if (!hWnd || !m_pRoot) return nullptr;
    std::vector<CControl*> all;
    m_pRoot->CollectControls(all);
    for (CControl* p : all)
        if (auto* f = dynamic_cast<CTextField*>(p))
            if (f->GetNativeHandle() == hWnd) return f;
    return nullptr;
}

RECT CPaintManager::DrawnRect(const CControl* pControl) {
    return pControl ? pControl->InkRect(m_canvas) : RECT{0, 0, 0, 0};
}

CControl* CPaintManager::FocusPartOf(CControl* stop) const {
    auto part = m_focusParts.find(stop);
    return part != m_focusParts.end() ? part->second : nullptr;
}

// Repaints where the ring was and where it goes; called before painting.
void CPaintManager::UpdateFocusRing() {
    RECT rc{};
    if (CControl* p = FocusRingControl()) {
        // Around what the control draws, so that it stays off a neighbour's
        // text; a control's part is taken in.
        RECT pos = DrawnRect(p);
        if (CControl* part = FocusPartOf(p); part && part->IsShown()) {
            RECT other = DrawnRect(part);
            UnionRect(&pos, &pos, &other);
        }
        SkinRect r = FocusRingBounds(SkinRect{pos.left, pos.top, pos.right, pos.bottom}, m_scale);
        rc = RECT{r.left, r.top, r.right, r.bottom};
        KeepRingOffText(p, pos, rc);
    }
    if (EqualRect(&rc, &m_rcFocusRing)) return;
    m_bRingPlaced = !IsRectEmpty(&rc);
    RECT client{0, 0, m_canvas.Width(), m_canvas.Height()};
    RECT r;
    if (IntersectRect(&r, &m_rcFocusRing, &client)) UnionRect(&m_rcDirty, &m_rcDirty, &r);
    if (IntersectRect(&r, &rc, &client)) UnionRect(&m_rcDirty, &m_rcDirty, &r);
    m_rcFocusRing = rc;
}

// A neighbour's text closer than the ring's reach (the licence link right
// after the note before it): that side of the ring stops short of it.
void CPaintManager::KeepRingOffText(CControl* pRinged, const RECT& ink, RECT& ring) {
    CControl* pPart = FocusPartOf(pRinged);
    std::vector<CControl*> all;
    m_pRoot->CollectControls(all);
    for (CControl* p : all) {
        if (p == pRinged || p == pPart || !p->IsShown() || p->GetText().empty() || dynamic_cast<CTextField*>(p))
            continue;
        RECT text = p->InkRect(m_canvas), overlap;
        if (!IntersectRect(&overlap, &text, &ring)) continue;
        if (text.right <= ink.left) ring.left = std::max(ring.left, text.right);
        else if (text.left >= ink.right) ring.right = std::min(ring.right, text.left);
        else if (text.bottom <= ink.top) ring.top = std::max(ring.top, text.bottom);
        else if (text.top >= ink.bottom) ring.bottom = std::min(ring.bottom, text.top);
    }
}

void CPaintManager::ReleaseControl(CControl* pControl) {
    if (m_pHot == pControl || m_pPushed == pControl) pControl->ResetState();
    if (m_pFocus == pControl || pControl->IsFocused()) {
        // Hidden, not disabled or destroyed: a page switch took it away.
        if (!pControl->IsShown()) m_bRefocus = true;
        if (m_pFocus == pControl) m_pFocus = nullptr;
    }
    m_shown.erase(std::remove(m_shown.begin(), m_shown.end(), pControl), m_shown.end());
    if (m_pHot == pControl) m_pHot = nullptr;
    if (m_pPushed == pControl) {
        m_pPushed = nullptr;
        if (m_hWnd && GetCapture() == m_hWnd && !m_bDragging) ReleaseCapture();
    }
}

void CPaintManager::Invalidate(const RECT& rc) {
    if (!m_hWnd) return;
    RECT r;
    RECT client{0, 0, m_canvas.Width(), m_canvas.Height()};
    if (!IntersectRect(&r, &rc, &client)) return;
    UnionRect(&m_rcDirty, &m_rcDirty, &r);
    PostUpdate();
}

void CPaintManager::NeedLayout() {
    if (!m_hWnd) return;
    m_bNeedLayout = true;
    PostUpdate();
}

void CPaintManager::PostUpdate() {
    if (m_hWnd && !m_bUpdatePosted) m_bUpdatePosted = ::PostMessageW(m_hWnd, UpdateMessage(), 0, 0) != FALSE;
}

void CPaintManager::DoLayout() {
    if (!m_pRoot || !m_hWnd) return;
    QX_TRACE_MARK("layout");
    m_bNeedLayout = false;
    RECT rc = ClientRectOf(m_hWnd);
    if (IsRectEmpty(&rc)) return;
    // The layout runs in the skin's 96-DPI numbers; each control scales its
    // own result.
    m_pRoot->Layout(RECT{0, 0, m_scale.Unscale(rc.right), m_scale.Unscale(rc.bottom)});
    m_pRoot->OnWindowMoved();
}

void CPaintManager::PaintDirty() {
    if (IsRectEmpty(&m_rcDirty) || !m_canvas.IsReady()) return;
    RECT rc = m_rcDirty;
    m_rcDirty = RECT{0, 0, 0, 0};
    QX_TRACE_MARK("paint begin");
    m_canvas.Clear(rc);
    if (!m_bLayered) m_canvas.FillColor(rc, 0xFF000000u | (GetSysColor(COLOR_BTNFACE) & 0xFF00) |
                                                ((GetSysColor(COLOR_BTNFACE) & 0xFF) << 16) | ((GetSysColor(COLOR_BTNFACE) >> 16) & 0xFF));
    m_canvas.PushClip(rc);
    if (m_pRoot) m_pRoot->Paint(m_canvas, rc);
    if (!IsRectEmpty(&m_rcFocusRing)) {
        // Dark outside, light inside, so it shows on any background.
        const RECT& o = m_rcFocusRing;
        const long inner = m_scale.Scale(FOCUS_RING_INNER);
        const long d = m_scale.Scale(FOCUS_RING_OUTER) - inner;  // width of the outer line
        if (m_bRingPlaced) {
            // The ring's place was just painted in full: the outer line is
            // light on a dark background, dark on a light one.
            m_bRingPlaced = false;
            const int luma = m_canvas.MeanLuma(o, d);
            m_bRingLightOutside = luma >= 0 && luma < FOCUS_RING_DARK_BELOW;
        }
        const uint32_t outer = m_bRingLightOutside ? m_dwRingLight : m_dwRingDark;
        const uint32_t innerColour = m_bRingLightOutside ? m_dwRingDark : m_dwRingLight;
        auto frame = [&](const RECT& f, long w, uint32_t colour) {
            m_canvas.FillColor(RECT{f.left, f.top, f.right, f.top + w}, colour);
            m_canvas.FillColor(RECT{f.left, f.bottom - w, f.right, f.bottom}, colour);
            m_canvas.FillColor(RECT{f.left, f.top + w, f.left + w, f.bottom - w}, colour);
            m_canvas.FillColor(RECT{f.right - w, f.top + w, f.right, f.bottom - w}, colour);
        };
        frame(o, d, outer);
        frame(RECT{o.left + d, o.top + d, o.right - d, o.bottom - d}, inner, innerColour);
    }
    m_canvas.PopClip();
    ++m_nRepaints;
    m_rcLastRepaint = rc;
    QX_TRACE_MARK("paint end");
    Present(rc);
}

void CPaintManager::Present(const RECT& rc) {
    if (!m_hWnd || !m_canvas.IsReady()) return;
    if (m_bLayered) {
        if (!IsWindowVisible(m_hWnd)) return;  // shown frames are made in OnWindowShown
        QX_TRACE_MARK("present begin");
        SIZE size{m_canvas.Width(), m_canvas.Height()};
        POINT ptSrc{0, 0};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        UPDATELAYEREDWINDOWINFO info{};
        info.cbSize = sizeof(info);
        info.psize = &size;
        info.hdcSrc = m_canvas.GetDC();
        info.pptSrc = &ptSrc;
        info.pblend = &blend;
        info.dwFlags = ULW_ALPHA;
        info.prcDirty = &rc;
        if (!UpdateLayeredWindowIndirect(m_hWnd, &info)) {
            info.prcDirty = nullptr;
            UpdateLayeredWindowIndirect(m_hWnd, &info);
        }
        QX_TRACE_MARK("present end");
        return;
    }
    HDC hdc = ::GetDC(m_hWnd);
    if (hdc) {
        BitBlt(hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, m_canvas.GetDC(), rc.left, rc.top, SRCCOPY);
        ::ReleaseDC(m_hWnd, hdc);
    }
}

void CPaintManager::Update() {
    m_bUpdatePosted = false;
    if (!m_hWnd) return;
    RECT client = ClientRectOf(m_hWnd);
    if (!IsRectEmpty(&client) && (client.right != m_canvas.Width() || client.bottom != m_canvas.Height())) {
        m_canvas.Create(client.right, client.bottom);
        m_rcDirty = client;
        m_bNeedLayout = true;
    }
    if (m_bNeedLayout) DoLayout();
    FocusAfterPageSwitch();
    UpdateFocusRing();
    PaintDirty();
}

// A reader hears where the user now is: the first control in reading order
// of what the switch showed, else of the window. The ring shows only if it
// showed before.
void CPaintManager::FocusAfterPageSwitch() {
    const bool bRefocus = m_bRefocus;
    m_bRefocus = false;
    std::vector<CControl*> shown;
    shown.swap(m_shown);
    HWND focus = ::GetFocus();
    // The focus also leaves a window button (minimise) that stays through
    // the switch, for what the new page shows: Enter there is the page's.
    const bool bOnWindowButton = !bRefocus && m_pFocus && m_windowButtons.count(m_pFocus) && !shown.empty();
    if ((!bRefocus && !bOnWindowButton) || (bRefocus && m_pFocus) || !m_pRoot || !focus || FromWindow(focus) != this)
        return;
    std::vector<CControl*> all, fromPage, rest;
    m_pRoot->CollectControls(all);
    for (CControl* p : all) {
        if (!p->IsFocusable() || !p->IsShown() || !p->IsEnabled()) continue;
        bool bNew = false;
        for (CControl* c = p; c && !bNew; c = c->GetParent())
            bNew = std::find(shown.begin(), shown.end(), c) != shown.end();
        if (bNew && bOnWindowButton && m_windowButtons.count(p)) bNew = false;
        (bNew ? fromPage : rest).push_back(p);
    }
    if (bOnWindowButton && fromPage.empty()) return;
    std::vector<CControl*>& from = fromPage.empty() ? rest : fromPage;
    if (from.empty()) return;
    SetFocus(InFocusOrder(from).front());
}

void CPaintManager::Redraw() {
    if (!m_hWnd) return;
    RECT client = ClientRectOf(m_hWnd);
    m_rcDirty = client;
    m_bNeedLayout = true;
    Update();
}

void CPaintManager::OnWindowShown() {
    if (!m_hWnd) return;
    QX_TRACE_MARK("window shown");
    Update();
    if (m_bLayered && m_canvas.IsReady() && !m_bPresentedEarly) {
        Present(RECT{0, 0, m_canvas.Width(), m_canvas.Height()});
        NoteFirstFrame();
    }
    m_bPresentedEarly = false;
    if (m_pRoot) m_pRoot->OnWindowMoved();
}

void CPaintManager::NoteFirstFrame() {
    if (m_bFirstFrame) return;
    m_bFirstFrame = true;
    // Whatever the first frame did not draw is made when it is drawn.
    m_preload.Finish();
    if (m_bFieldsWaiting) ::PostMessageW(m_hWnd, UpdateMessage(), UPDATE_MAKE_FIELDS, 0);
    m_bFieldsWaiting = false;
}

void CPaintManager::OnWindowMoved() {
    if (m_pRoot) m_pRoot->OnWindowMoved();
}

bool CPaintManager::DecodePicture(const std::wstring& name, std::vector<uint32_t>& pixels, int& cx, int& cy) {
    bool ok = false;
    if (m_preload.TakePicture(name, pixels, cx, cy, ok)) {
        ++m_nMadeAhead;
        return ok;
    }
    return m_gdiplus.Ok() && DecodeSkinPicture(m_resources, name, pixels, cx, cy);
}

ImageInfo CPaintManager::GetImage(const std::wstring& name) {
    auto it = m_images.find(name);
    if (it != m_images.end()) return it->second;
    ImageInfo info;
    QX_TRACE_MARK("image begin", name.c_str());
    auto pixels = std::make_unique<std::vector<uint32_t>>();
    int cx = 0, cy = 0, cx96 = 0, cy96 = 0;
    // The nearest set at or above the scale; a skin without it has its own
    // pictures only.
    int factor = ChoosePictureSet(m_scale.Dpi(), PICTURE_SETS);
    bool ok = DecodePicture(PictureSetName(name, factor), *pixels, cx, cy);
    if (!ok && factor != 1) {
        factor = 1;
        ok = DecodePicture(name, *pixels, cx, cy);
    }
    if (ok) {
        // The picture's 96-DPI size at the window's scale; at 100 % that is
        // the skin's own picture, untouched.
        cx96 = (cx + factor / 2) / factor;
        cy96 = (cy + factor / 2) / factor;
        int tx = std::max(1L, m_scale.Scale(cx96)), ty = std::max(1L, m_scale.Scale(cy96));
        if (tx != cx || ty != cy) {
            std::vector<uint32_t> scaled;
            ok = ResamplePremultiplied(pixels->data(), pixels->size(), cx, cy, tx, ty, scaled);
            pixels->swap(scaled);
            cx = tx;
            cy = ty;
        }
    }
    const gp::Api* api = gp::GetApi();
    gp::GpBitmap* bitmap = nullptr;
    // The bitmap GDI+ draws from lies over the same memory.
    if (ok && api && api->GdipCreateBitmapFromScan0(cx, cy, cx * 4, gp::PixelFormat32bppPARGB,
                                                    reinterpret_cast<BYTE*>(pixels->data()), &bitmap) == 0 && bitmap) {
        info.pBitmap = bitmap;
        info.pPixels = pixels->data();
        info.cx = cx;
        info.cy = cy;
        info.cxSkin = cx96;
        info.cySkin = cy96;
        m_imagePixels.push_back(std::move(pixels));
    }
    QX_TRACE_MARK("image end", name.c_str());
    m_images[name] = info;  // a missing picture is not looked for again
    return info;
}

const FontInfo* CPaintManager::GetFont(int index) {
    // Controls without a font, or naming one the skin lacks, use the first.
    if (index < 0 || index >= static_cast<int>(m_skinFonts.size())) index = m_skinFonts.empty() ? -1 : 0;
    auto it = m_fonts.find(index);
    if (it != m_fonts.end()) return &it->second;
    FontInfo info;
    if (index >= 0 && m_preload.TakeFont(index, m_scale.Dpi(), info)) ++m_nMadeAhead;
    else info = MakeSkinFont(index >= 0 ? m_skinFonts[static_cast<size_t>(index)] : SkinFont{}, m_scale, m_gdiplus.Ok());
    return &(m_fonts[index] = info);
}

void CPaintManager::SetHotControl(CControl* pControl) {
    if (pControl == m_pHot) return;
    if (m_pHot) m_pHot->SetHot(false);
    m_pHot = pControl;
    if (m_pHot) m_pHot->SetHot(true);
}

void CPaintManager::TrackLeave() {
    if (m_bMouseTracking || !m_hWnd) return;
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hWnd, 0};
    m_bMouseTracking = TrackMouseEvent(&tme) != FALSE;
}

bool CPaintManager::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    if (!m_hWnd) return false;
    if (uMsg == UpdateMessage()) {
        // Fields are placed by the walk that follows the window.
        if (wParam == UPDATE_MAKE_FIELDS && m_pRoot) m_pRoot->OnWindowMoved();
        else Update();
        // Posted, so it comes after whatever the system told of the window
        // when it took the focus.
        if (m_bTellFocus) {
            m_bTellFocus = false;
            if (m_pFocus && m_pAccessible) m_pAccessible->OnFocus(m_pFocus);
        }
        lRes = 0;
        return true;
    }
    if (IgnoresInput(uMsg)) {
        lRes = 0;
        return true;
    }
    if (m_pAccessible && m_pAccessible->HandleMessage(uMsg, wParam, lParam, lRes)) return true;
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (uMsg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return OnFocusChange(uMsg == WM_SETFOCUS);
    case WM_DPICHANGED_MSG:
        OnDpiChanged(wParam, lParam);
        lRes = 0;
        return true;
    case WM_GETDPISCALEDSIZE_MSG: return OnGetDpiScaledSize(wParam, lParam, lRes);
    case WM_ERASEBKGND: return Answer(lRes, 1);
    case WM_PAINT: return OnPaint(lRes);
    // The caption style is for the system's sake only; the skin draws
    // everything, so the client area is the whole window.
    case WM_NCCALCSIZE: return Answer(lRes, 0);
    case WM_NCACTIVATE: return OnNcActivate(lRes);
    case WM_NCPAINT: return Answer(lRes, 0);
    case WM_NCHITTEST: return Answer(lRes, HTCLIENT);
    case WM_SIZE: return OnSize(wParam);
    case WM_SHOWWINDOW: return OnShowWindow();
    case WM_WINDOWPOSCHANGED: return OnWindowPosChanged(lParam);
    case WM_ENABLE: return OnEnable(wParam);
    case WM_MOUSEMOVE: return OnMouseMove(pt, lRes);
    case WM_MOUSEACTIVATE:
        NotePressActivation(reinterpret_cast<HWND>(wParam), HIWORD(lParam));
        return false;
    case WM_MOUSELEAVE: return OnMouseLeave(lRes);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnLButtonDown(pt, lRes);
    case WM_LBUTTONUP: return OnLButtonUp(pt, lRes);
    case WM_CAPTURECHANGED: return OnCaptureChanged(lParam);
    case WM_KEYDOWN: return OnKeyDown(wParam, lParam, lRes);
    }
    return false;
}

bool CPaintManager::Answer(LRESULT& lRes, LRESULT value) {
    lRes = value;
    return true;
}

bool CPaintManager::OnFocusChange(bool bGained) {
    // The ring follows the keyboard focus into and out of the window; the
    // reader hears of the focused control once the window has it.
    if (bGained) TellFocusLater();
    else if (m_bFocusCues) PostUpdate();
    return false;
}

void CPaintManager::TellFocusLater() {
    m_bTellFocus = true;
    PostUpdate();
}

bool CPaintManager::OnGetDpiScaledSize(WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    auto* size = reinterpret_cast<SIZE*>(lParam);
    if (!size || m_szInit.cx <= 0 || m_szInit.cy <= 0) return false;
    DpiScale next(LOWORD(wParam));
    *size = SIZE{next.Scale(m_szInit.cx), next.Scale(m_szInit.cy)};
    lRes = TRUE;
    return true;
}

bool CPaintManager::OnPaint(LRESULT& lRes) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    if (!m_bLayered) {
        Update();
        if (m_canvas.IsReady() && hdc) {
            RECT& r = ps.rcPaint;
            BitBlt(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, m_canvas.GetDC(), r.left, r.top, SRCCOPY);
            if (IsWindowVisible(m_hWnd)) NoteFirstFrame();
        }
    }
    EndPaint(m_hWnd, &ps);
    lRes = 0;
    return true;
}

bool CPaintManager::OnNcActivate(LRESULT& lRes) {
    // A window shown with the activation is visible from here on: its first
    // frame goes out before the focus and the input method are set up.
    if (m_bLayered && !m_bFirstFrame && m_canvas.IsReady() && IsWindowVisible(m_hWnd)) {
        QX_TRACE_MARK("early present");
        Update();
        Present(RECT{0, 0, m_canvas.Width(), m_canvas.Height()});
        NoteFirstFrame();
        m_bPresentedEarly = true;
    }
    if (IsIconic(m_hWnd)) return false;
    lRes = TRUE;
    return true;
}

bool CPaintManager::OnSize(WPARAM wParam) {
    if (wParam != SIZE_MINIMIZED) Update();
    OnWindowMoved();
    return false;
}

bool CPaintManager::OnShowWindow() {
    ::PostMessageW(m_hWnd, UpdateMessage(), 0, 0);
    m_bUpdatePosted = true;
    return false;
}

bool CPaintManager::OnWindowPosChanged(LPARAM lParam) {
    auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
    if (wp && (wp->flags & SWP_SHOWWINDOW)) OnWindowShown();
    else OnWindowMoved();
    return false;
}

bool CPaintManager::OnEnable(WPARAM wParam) {
    if (!m_pRoot) return false;
    std::vector<CControl*> all;
    m_pRoot->CollectControls(all);
    for (CControl* p : all)
        if (auto* f = dynamic_cast<CTextField*>(p))
            if (HWND host = f->GetHostWindow()) EnableWindow(host, wParam && f->IsEnabled());
    return false;
}

bool CPaintManager::OnMouseMove(POINT pt, LRESULT& lRes) {
    TrackLeave();
    lRes = 0;
    if (m_bDragging) {
        POINT scr = pt;
        ClientToScreen(m_hWnd, &scr);
        int x = m_rcDragWindow.left + scr.x - m_ptDragStart.x;
        int y = m_rcDragWindow.top + scr.y - m_ptDragStart.y;
        SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    }
    CControl* p = FindControl(pt);
    if (m_pPushed) {
        RECT rc = m_pPushed->GetPos();
        m_pPushed->SetPushed(PtInRect(&rc, pt) != FALSE);
        SetHotControl(PtInRect(&rc, pt) ? m_pPushed : nullptr);
    } else {
        SetHotControl(p && p->IsEnabled() && p->IsClickable() ? p : nullptr);
    }
    return true;
}

bool CPaintManager::OnMouseLeave(LRESULT& lRes) {
    m_bMouseTracking = false;
    if (!m_pPushed) SetHotControl(nullptr);
    lRes = 0;
    return true;
}

bool CPaintManager::OnLButtonDown(POINT pt, LRESULT& lRes) {
    if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
    CControl* p = FindControl(pt);
    if (p && p->IsClickable()) {
        if (p->IsEnabled()) {
            m_pPushed = p;
            p->SetPushed(true);
            SetHotControl(p);
            if (p->IsFocusable()) SetFocus(p);
            SetCapture(m_hWnd);
        }
    } else if (InCaption(pt)) {
        m_bDragging = true;
        m_ptDragStart = pt;
        ClientToScreen(m_hWnd, &m_ptDragStart);
        GetWindowRect(m_hWnd, &m_rcDragWindow);
        SetCapture(m_hWnd);
    }
    lRes = 0;
    return true;
}

bool CPaintManager::OnLButtonUp(POINT pt, LRESULT& lRes) {
    lRes = 0;
    if (m_bDragging) {
        m_bDragging = false;
        if (GetCapture() == m_hWnd) ReleaseCapture();
        return true;
    }
    CControl* p = m_pPushed;
    m_pPushed = nullptr;
    if (GetCapture() == m_hWnd) ReleaseCapture();
    if (p) {
        p->SetPushed(false);
        RECT rc = p->GetPos();
        if (PtInRect(&rc, pt) && p->IsShown() && p->IsEnabled()) p->Activate(pt);
    }
    return true;
}

bool CPaintManager::OnCaptureChanged(LPARAM lParam) {
    if (reinterpret_cast<HWND>(lParam) != m_hWnd) {
        m_bDragging = false;
        if (m_pPushed) m_pPushed->SetPushed(false);
        m_pPushed = nullptr;
    }
    return false;
}

bool CPaintManager::OnKeyDown(WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    if (wParam == VK_TAB) {
        FocusNext(GetKeyState(VK_SHIFT) < 0);
        lRes = 0;
        return true;
    }
    CControl* p = m_pFocus;
    if ((wParam == VK_SPACE || wParam == VK_RETURN) && p && p->IsClickable() && p->IsShown() && p->IsEnabled()) {
        // A held key presses once, as a button of the system does.
        if (!(lParam & KEY_WAS_DOWN)) p->Activate(p->ActionPoint());
        lRes = 0;
        return true;
    }
    return false;
}

CPaintManager* CPaintManager::FromWindow(HWND hWnd) {
    HWND h = hWnd;
    while (h && (GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) h = GetParent(h);
    if (h) {
        if (HANDLE owner = GetPropW(h, TEXT_HOST_OWNER_PROP)) h = static_cast<HWND>(owner);
    }
    if (!h) return nullptr;
    for (CPaintManager* pm : t_managers)
        if (pm->m_hWnd == h) return pm;
    return nullptr;
}

void CPaintManager::FocusNext(bool bBackwards) {
    if (!m_pRoot) return;
    SetKeyboardMode(true);
    // Tab walks the focusable controls of what is shown in reading order; a
    // text field counts as focused when its native field is.
    std::vector<CControl*> all, shown;
    m_pRoot->CollectControls(all);
    CControl* current = m_pFocus;
    for (CControl* p : all) {
        if (auto* f = dynamic_cast<CTextField*>(p))
            if (f->IsFocused()) current = p;
        if (p->IsFocusable() && p->IsShown() && p->IsEnabled()) shown.push_back(p);
    }
    if (shown.empty()) return;
    std::vector<CControl*> ring = InFocusOrder(shown);
    auto it = std::find(ring.begin(), ring.end(), current);
    size_t i = bBackwards ? ring.size() - 1 : 0;
    if (it != ring.end()) {
        i = static_cast<size_t>(it - ring.begin());
        i = bBackwards ? (i + ring.size() - 1) % ring.size() : (i + 1) % ring.size();
    }
    SetFocus(ring[i]);
    // The ring shows even when the focus stayed where it was.
    if (ring[i] == m_pFocus) ring[i]->Invalidate();
}

bool CPaintManager::TranslateMessage(const MSG* pMsg) {
    CPaintManager* pm = FromWindow(pMsg->hwnd);
    if (!pm) return false;
    // A disabled window (a box it owns is up) takes no input, not even
    // input posted to it: the system would not deliver it at all.
    if (pm->IgnoresInput(pMsg->message)) return true;
    std::vector<IMessageFilterUI*> filters = pm->m_filters;
    // Restored on the way out: a filter may run a nested loop (a modal box).
    struct CFiltered {
        const MSG* m_pOuter = t_pFiltered;
        HWND m_hOuterFocus = t_hFocusBeforePress;
        explicit CFiltered(const MSG* p) { t_pFiltered = p; }
        ~CFiltered() { t_pFiltered = m_pOuter; t_hFocusBeforePress = m_hOuterFocus; }
    } filtered(pMsg);
    if (IsButtonDown(pMsg->message)) {
        // Without an activation on the way the focus has not moved yet.
        const PressActivation a = t_activation;
        t_activation = PressActivation();
        const bool bActivated = a.hTop && a.uButtonMsg == pMsg->message && GetAncestor(pMsg->hwnd, GA_ROOT) == a.hTop;
        t_hFocusBeforePress = bActivated ? a.hFocus : ::GetFocus();
        // A mouse user: keyboard mode ends here and in the windows that own
        // this one.
        for (HWND h = pm->m_hWnd; h; h = GetWindow(h, GW_OWNER))
            if (CPaintManager* p = FromWindow(h)) p->SetKeyboardMode(false);
    }
    for (IMessageFilterUI* f : filters) {
        bool bHandled = false;
        f->MessageHandler(pMsg->message, pMsg->wParam, pMsg->lParam, bHandled);
        if (bHandled) return true;
    }
    // Tab inside a text field leaves it for the next control, as in a dialog.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && pMsg->hwnd != pm->m_hWnd) {
        pm->FocusNext(GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    return false;
}

const MSG* CPaintManager::FilteredMessage() { return t_pFiltered; }

HWND CPaintManager::FocusBeforePress() {
    return t_pFiltered && IsButtonDown(t_pFiltered->message) ? t_hFocusBeforePress : nullptr;
}

void CPaintManager::NotePressActivation(HWND hTop, UINT uButtonMsg) {
    t_activation = PressActivation{hTop, uButtonMsg, ::GetFocus()};
}

void CPaintManager::MessageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

}  // namespace toolkit
