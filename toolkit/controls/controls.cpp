/*
 * Implements the toolkit's controls, from the plain control to containers that own their children
 * and text fields backed by a native window. Attributes arrive as name and value strings; each
 * class takes the names it knows and hands the rest to its base, and changes ask the paint manager
 * for a repaint or a new layout. Layout passes 96-DPI rectangles down the tree, and each control
 * keeps both that rectangle (m_rcLayout) and its scaled device rectangle (m_rcItem). Painting and
 * hit testing use the device one, so a control has to be laid out before it can be seen or hit.
 */
#include "controls.h"
#include "base/startup_trace.h"
#include <algorithm>
#include "text_host.h"
#include "toolkit/core/canvas.h"
#include "toolkit/core/paint_manager.h"

namespace toolkit {

namespace {
// Only an alpha of zero is replaced: 0x00FF0000 becomes 0xFFFF0000, while a half-transparent
// 0x80FF0000 stays as it is.
uint32_t OpaqueText(uint32_t color) { return (color >> 24) == 0 ? color | 0xFF000000u : color; }
}  // namespace

namespace {
// False for rectangles that merely share an edge and for empty ones, so a control that has not
// been laid out yet is not painted.
bool Intersects(const RECT& a, const RECT& b) {
    RECT r;
    return IntersectRect(&r, &a, &b) != FALSE;
}
bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
}  // namespace

const wchar_t* ControlKindName(ControlKind kind) {
    switch (kind) {
    case ControlKind::Control: return L"Control";
    case ControlKind::Label: return L"Label";
    case ControlKind::Button: return L"Button";
    case ControlKind::Option: return L"Option";
    case ControlKind::Combo: return L"Combo";
    case ControlKind::Edit: return L"Edit";
    case ControlKind::Progress: return L"Progress";
    case ControlKind::RichEdit: return L"RichEdit";
    case ControlKind::Container: return L"Container";
    case ControlKind::VerticalLayout: return L"VerticalLayout";
    }
    return L"Control";
}

// ---- CControl ---------------------------------------------------------------

CControl::CControl() = default;

// The derived parts are already destroyed here, so a virtual call made on the control during these
// two calls reaches CControl's version. The manager must not keep the pointer afterwards.
CControl::~CControl() {
    if (m_pManager) {
        m_pManager->ReleaseControl(this);
        m_pManager->ControlChanged(this, ControlChange::Destroyed);
    }
}

void CControl::SetText(const std::wstring& text) {
    // Setting the same text again causes neither a repaint nor a notification, so a listener that
    // writes the text back does not loop.
    if (text == m_strText) return;
    m_strText = text;
    Invalidate();
    if (m_pManager) m_pManager->ControlChanged(this, ControlChange::Text);
}

// A control's own flag is not enough: one that is visible on a hidden page is not shown. The walk
// up the parents ends at the root, whose parent is null.
bool CControl::IsShown() const {
    for (const CControl* p = this; p; p = p->m_pParent)
        if (!p->m_bVisible) return false;
    return true;
}

void CControl::SetVisible(bool bVisible) {
    if (m_bVisible == bVisible) return;
    Invalidate();
    m_bVisible = bVisible;
    // The flag is already cleared at this point, so code that asks IsShown during the release gets
    // the new answer.
    if (!bVisible && m_pManager) m_pManager->ReleaseControl(this);
    Invalidate();
    NeedParentLayout();
    if (m_pManager) m_pManager->ControlChanged(this, ControlChange::Visibility);
}

void CControl::SetEnabled(bool bEnabled) {
    if (m_bEnabled == bEnabled) return;
    m_bEnabled = bEnabled;
    if (!bEnabled && m_pManager) m_pManager->ReleaseControl(this);
    // Cleared in both directions, so a control that was disabled under the mouse does not come
    // back looking hovered or pressed when it is enabled again.
    m_bHot = m_bPushed = false;
    Invalidate();
    if (m_pManager) m_pManager->ControlChanged(this, ControlChange::State);
}

// Takes a rectangle in 96-DPI layout units and turns the control into a floating one. The position
// is kept relative to the parent and the size apart from it: with the parent at (10,20), a
// rectangle (30,50,130,80) is stored as offset (20,30) and size 100 by 30. Nothing moves until the
// next layout, and a reversed rectangle gives size 0.
void CControl::SetPos(const RECT& rc) {
    RECT rcParent = m_pParent ? m_pParent->GetLayoutPos() : RECT{0, 0, 0, 0};
    m_bFloat = true;
    m_rcFloat = SkinRect{rc.left - rcParent.left, rc.top - rcParent.top, 0, 0};
    m_cxFixed = std::max<long>(0, rc.right - rc.left);
    m_cyFixed = std::max<long>(0, rc.bottom - rc.top);
    NeedParentLayout();
}

// The reverse of SetPos: the offset is added to the parent's corner and the fixed size to the
// result. A size that was never set counts as 0 and gives an empty rectangle, so a floating
// control needs both width and height to appear.
RECT CControl::FloatRect(const RECT& rcParent) const {
    long cx = m_cxFixed, cy = m_cyFixed;
    RECT rc;
    rc.left = rcParent.left + m_rcFloat.left;
    rc.top = rcParent.top + m_rcFloat.top;
    rc.right = rc.left + cx;
    rc.bottom = rc.top + cy;
    return rc;
}

// A value that does not parse leaves the attribute as it was, and a name that no branch knows is
// ignored, since this is the end of the chain for the derived classes.
void CControl::SetAttribute(const std::wstring& name, const std::wstring& value) {
    SkinRect rc;
    long v;
    uint32_t color;
    bool b;
    if (name == L"name") m_strName = value;
    else if (name == L"text") SetText(value);
    else if (name == L"float") { if (ParseBool(value, b)) { m_bFloat = b; NeedParentLayout(); } }
    else if (name == L"pos") {
        // left,top place the control; right,bottom give the size only when
        // they lie beyond left,top (the skins give 0 and use width/height).
        if (ParseRect(value, rc)) {
            // For example, "20,10,120,40" gives offset (20,10) and size 100 by 30, while
            // "20,10,0,0" changes the offset only. The control does not start to float through
            // this; that takes the float attribute or SetPos.
            m_rcFloat = SkinRect{rc.left, rc.top, 0, 0};
            if (rc.right > rc.left) m_cxFixed = rc.right - rc.left;
            if (rc.bottom > rc.top) m_cyFixed = rc.bottom - rc.top;
            NeedParentLayout();
        }
    }
    else if (name == L"width") { if (ParseInt(value, v) && v >= 0) { m_cxFixed = v; NeedParentLayout(); } }
    else if (name == L"height") { if (ParseInt(value, v) && v >= 0) { m_cyFixed = v; NeedParentLayout(); } }
    else if (name == L"visible") { if (ParseBool(value, b)) SetVisible(b); }
    else if (name == L"enabled") { if (ParseBool(value, b)) SetEnabled(b); }
    else if (name == L"bkimage") SetBkImage(value);
    else if (name == L"bkcolor") { if (ParseColor(value, color)) { m_dwBkColor = color; Invalidate(); } }
    // Text is never drawn see-through: skin authors write "#00FF0000" for plain red.
    else if (name == L"textcolor") { if (ParseColor(value, color)) { m_dwTextColor = OpaqueText(color); Invalidate(); } }
    else if (name == L"disabledtextcolor") { if (ParseColor(value, color)) { m_dwDisabledTextColor = OpaqueText(color); Invalidate(); } }
    else if (name == L"font") { if (ParseInt(value, v) && v >= 0) SetFont(static_cast<int>(v)); }
    else if (name == L"align") { TextAlign a; if (ParseAlign(value, a)) { m_align = a; Invalidate(); } }
    else if (name == L"textpadding") { if (ParseRect(value, rc)) { m_rcTextPadding = rc; Invalidate(); } }
    else if (name == L"padding") { if (ParseRect(value, rc)) { m_rcPadding = rc; NeedParentLayout(); } }
    else if (name == L"showhtml") { if (ParseBool(value, b)) { m_bShowHtml = b; Invalidate(); } }
}

void CControl::SetBkImage(const std::wstring& image) {
    if (image == m_strBkImage) return;
    m_strBkImage = image;
    Invalidate();
}

void CControl::SetFont(int index) {
    m_iFont = index;
    Invalidate();
}

void CControl::SetFocus() {
    if (m_pManager) m_pManager->SetFocus(this);
}

bool CControl::IsFocused() const { return m_pManager && m_pManager->GetFocus() == this; }

void CControl::Activate(POINT) {}

POINT CControl::ActionPoint() const {
    RECT rc = GetTargetRect();
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

void CControl::SetManager(CPaintManager* pManager, CContainer* pParent) {
    m_pManager = pManager;
    m_pParent = pParent;
}

// The rectangle comes in 96-DPI units and is scaled here: at 150 percent, (10,10,110,30) becomes
// (15,15,165,45) on the device. Without a manager both are the same.
void CControl::Layout(const RECT& rc) {
    RECT device = rc;
    if (m_pManager) {
        SkinRect r = m_pManager->Scale().Rect(SkinRect{rc.left, rc.top, rc.right, rc.bottom});
        device = RECT{r.left, r.top, r.right, r.bottom};
    }
    // Stored before the early return, because different layout rectangles can round to the same
    // device rectangle and children are placed from this one.
    m_rcLayout = rc;
    if (SameRect(device, m_rcItem)) return;
    // One call for the old place and one for the new; without the first, the control's old picture
    // would stay on the window.
    Invalidate();
    m_rcItem = device;
    Invalidate();
}

long CControl::Scaled(long v) const { return m_pManager ? m_pManager->Scale().Scale(v) : v; }

// Padding larger than the control gives a reversed rectangle, which is not corrected here.
// SyncHost relies on IsRectEmpty to treat that as nothing to show.
RECT CControl::Deflated(const SkinRect& padding) const {
    return RECT{m_rcItem.left + Scaled(padding.left), m_rcItem.top + Scaled(padding.top),
                m_rcItem.right - Scaled(padding.right), m_rcItem.bottom - Scaled(padding.bottom)};
}

void CControl::Paint(CCanvas& canvas, const RECT& rcDirty) {
    if (!m_bVisible || !Intersects(m_rcItem, rcDirty)) return;
    canvas.PushClip(m_rcItem);
    PaintBackground(canvas);
    PaintStatusImage(canvas);
    // The clip is lifted before the text, which sets a slightly taller one of its own. Drawn
    // inside this clip, the overhang would be cut off.
    canvas.PopClip();
    PaintText(canvas);
}

void CControl::PaintBackground(CCanvas& canvas) {
    // An alpha of zero means no background colour, so whatever lies below shows through.
    if (m_dwBkColor >> 24) canvas.FillColor(m_rcItem, m_dwBkColor);
    if (!m_strBkImage.empty()) canvas.DrawImage(m_strBkImage, m_rcItem, !m_bEnabled);
}

void CControl::PaintText(CCanvas& canvas) {
    if (m_strText.empty()) return;
    RECT rc = Deflated(m_rcTextPadding);
    uint32_t color = m_dwTextColor;
    // A disabled colour of 0 stands for none given; the normal colour is then used at half its
    // alpha. Shifting right by 25 and left by 24 does the halving: 0xFF0000FF becomes 0x7F0000FF.
    if (!m_bEnabled) color = m_dwDisabledTextColor ? m_dwDisabledTextColor : ((color & 0x00FFFFFF) | ((color >> 25) << 24));
    // Text may reach a little above and below a tight control (a 12 px font
    // in a 14 px label), so it is clipped to the control's width only.
    RECT rcClip = m_rcItem;
    // Invalidate grows its rectangle by the same amount. If this one grows alone, old text stays
    // behind above and below the control.
    InflateRect(&rcClip, 0, Scaled(4));
    canvas.PushClip(rcClip);
    canvas.DrawString(m_strText, rc, m_iFont, color, m_align, m_bShowHtml);
    canvas.PopClip();
}

// An empty name never matches, so a search for one does not return the first unnamed control.
CControl* CControl::FindControl(const std::wstring& name) {
    return (!name.empty() && name == m_strName) ? this : nullptr;
}

CControl* CControl::HitTest(POINT pt) {
    if (!m_bVisible || !PtInRect(&m_rcItem, pt)) return nullptr;
    return this;
}

void CControl::SetHot(bool bHot) {
    if (m_bHot == bHot) return;
    m_bHot = bHot;
    Invalidate();
}

void CControl::SetPushed(bool bPushed) {
    if (m_bPushed == bPushed) return;
    m_bPushed = bPushed;
    Invalidate();
}

void CControl::Invalidate() {
    // Before the first layout the device rectangle is empty and there is nothing to repaint, so
    // setters may be called while the skin is still being read.
    if (m_pManager && !IsRectEmpty(&m_rcItem)) {
        RECT rc = m_rcItem;
        InflateRect(&rc, 0, Scaled(4));  // the text overhang, see PaintText
        m_pManager->Invalidate(rc);
    }
}

void CControl::NeedParentLayout() {
    if (m_pManager) m_pManager->NeedLayout();
}

// ---- CButton ----------------------------------------------------------------

CButton::CButton() { m_align = TextAlign::Center; }

void CButton::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"normalimage") SetNormalImage(value);
    else if (name == L"hotimage") SetHotImage(value);
    else if (name == L"pushedimage") SetPushedImage(value);
    else if (name == L"disabledimage") { m_strDisabled = value; Invalidate(); }
    else if (name == L"focusedimage") { m_strFocused = value; Invalidate(); }
    else CLabel::SetAttribute(name, value);
}

void CButton::Activate(POINT ptMouse) {
    if (!m_pManager || !IsShown() || !m_bEnabled) return;
    m_pManager->SendNotify(this, L"click", ptMouse);
}

// Measures the text inside the padded rectangle and cuts the result to the control. The rectangle
// is all zeros when there is no text or the text lies wholly outside, and callers test for that
// with IsRectEmpty.
RECT CControl::TextInk(CCanvas& canvas) const {
    RECT inside{0, 0, 0, 0};
    if (m_strText.empty()) return inside;
    RECT text = canvas.MeasureString(m_strText, Deflated(m_rcTextPadding), m_iFont, m_align, m_bShowHtml);
    if (!IntersectRect(&inside, &text, &m_rcItem)) inside = RECT{0, 0, 0, 0};
    return inside;
}

// With a background, or with no text to measure, the target rectangle stands for the whole
// control; otherwise it is the text alone, which can be much smaller than the control.
RECT CControl::InkRect(CCanvas& canvas) const {
    if (HasBackground() || m_strText.empty()) return GetTargetRect();
    RECT text = TextInk(canvas);
    return IsRectEmpty(&text) ? GetTargetRect() : text;
}

// Joins the area of the normal picture with that of the text. It falls back to the whole control
// when neither leaves a visible area, so the result is empty only if the control itself is.
RECT CButton::InkRect(CCanvas& canvas) const {
    if (HasBackground()) return m_rcItem;
    RECT ink{0, 0, 0, 0};
    if (!m_strNormal.empty()) {
        ImageDescriptor image;
        // A picture without a dest of its own is taken to fill the control, and so is one whose
        // descriptor cannot be read.
        if (!ParseImageDescriptor(m_strNormal, image) || !image.hasDest) return m_rcItem;
        SkinRect d = m_pManager ? m_pManager->Scale().Rect(image.dest) : image.dest;
        // The dest is relative to the control's corner: with the control at (100,50) and no
        // scaling, a dest of (0,0,16,16) covers (100,50,116,66).
        RECT dest{m_rcItem.left + d.left, m_rcItem.top + d.top, m_rcItem.left + d.right, m_rcItem.top + d.bottom};
        IntersectRect(&ink, &dest, &m_rcItem);
    }
    RECT text = TextInk(canvas);
    if (!IsRectEmpty(&text)) {
        if (IsRectEmpty(&ink)) ink = text;
        else UnionRect(&ink, &ink, &text);
    }
    return IsRectEmpty(&ink) ? m_rcItem : ink;
}

// The first state that applies and has a picture wins: disabled, pushed, hot, focused, then
// normal. A pushed button without a pushed picture shows the hot one, and a disabled one without
// its own shows the normal one. The reference points into this control, so it must not be kept
// past a change of attributes.
const std::wstring& CButton::StateImage() const {
    if (!m_bEnabled && !m_strDisabled.empty()) return m_strDisabled;
    if (m_bEnabled && m_bPushed && !m_strPushed.empty()) return m_strPushed;
    if (m_bEnabled && (m_bHot || m_bPushed) && !m_strHot.empty()) return m_strHot;
    if (m_bEnabled && IsFocused() && !m_strFocused.empty()) return m_strFocused;
    return m_strNormal;
}

void CButton::PaintStatusImage(CCanvas& canvas) {
    const std::wstring& image = StateImage();
    if (image.empty()) return;
    // Without a picture of its own, a disabled control is drawn faded.
    bool bFaded = !m_bEnabled && m_strDisabled.empty();
    canvas.DrawImage(image, m_rcItem, bFaded);
}

// ---- COption ----------------------------------------------------------------

void COption::SetAttribute(const std::wstring& name, const std::wstring& value) {
    bool b;
    if (name == L"selectedimage") { m_strSelected = value; Invalidate(); }
    else if (name == L"selected") { if (ParseBool(value, b)) Selected(b); }
    else if (name == L"group") m_strGroup = value;
    else CButton::SetAttribute(name, value);
}

// Reports a state change but sends no click, so code can set the option without setting off its
// click handler.
void COption::Selected(bool bSelected) {
    if (m_bSelected == bSelected) return;
    m_bSelected = bSelected;
    Invalidate();
    if (m_pManager) m_pManager->ControlChanged(this, ControlChange::State);
}

void COption::Activate(POINT ptMouse) {
    if (!m_pManager || !IsShown() || !m_bEnabled) return;
    // Flipped before the notification, so a click handler that reads the option finds its new
    // state.
    Selected(!m_bSelected);
    m_pManager->SendNotify(this, L"click", ptMouse);
}

const std::wstring& COption::StateImage() const {
    // A selected option keeps its selected look under the mouse, so that it
    // never reads as cleared while hovered.
    if (m_bEnabled && m_bPushed && !m_strPushed.empty()) return m_strPushed;
    // Asked before the base class, so the selected picture also takes precedence over the disabled
    // and focused ones.
    if (m_bSelected && !m_strSelected.empty()) return m_strSelected;
    return CButton::StateImage();
}

// ---- CCombo -----------------------------------------------------------------

void CCombo::SetAttribute(const std::wstring& name, const std::wstring& value) {
    SkinSize sz;
    if (name == L"dropboxsize") { if (ParseSize(value, sz)) m_szDropBox = sz; }
    else CButton::SetAttribute(name, value);
}

// The part of the combo that opens the list. Without a drop button from the skin it is a square at
// the right end: a control of (0,0,200,30) gives (170,0,200,30). If the control is narrower than
// it is high, the square is cut at the left edge.
RECT CCombo::GetTargetRect() const {
    if (!m_bDropButton) {
        const long side = m_rcItem.bottom - m_rcItem.top;
        return RECT{std::max(m_rcItem.left, m_rcItem.right - side), m_rcItem.top, m_rcItem.right, m_rcItem.bottom};
    }
    // The offset is added in layout units and the sum scaled once, as Layout does for the control
    // itself. Scaling the two apart could round to a different pixel.
    const SkinRect layout{m_rcLayout.left + m_rcDropButton.left, m_rcLayout.top + m_rcDropButton.top,
                          m_rcLayout.left + m_rcDropButton.right, m_rcLayout.top + m_rcDropButton.bottom};
    SkinRect d = m_pManager ? m_pManager->Scale().Rect(layout) : layout;
    RECT rc{d.left, d.top, d.right, d.bottom}, inside;
    // A drop button that lies wholly outside the control would leave nothing to hit, so the whole
    // control is used instead.
    return IntersectRect(&inside, &rc, &m_rcItem) ? inside : m_rcItem;
}

// Sends "dropdown" in place of "click" and opens no list itself; that is left to whoever receives
// the notification.
void CCombo::Activate(POINT ptMouse) {
    if (!m_pManager || !IsShown() || !m_bEnabled) return;
    m_pManager->SendNotify(this, L"dropdown", ptMouse);
}

// ---- CProgress --------------------------------------------------------------

void CProgress::SetAttribute(const std::wstring& name, const std::wstring& value) {
    long v;
    if (name == L"foreimage") SetForeImage(value);
    else if (name == L"value") { if (ParseInt(value, v)) SetValue(static_cast<int>(v)); }
    else if (name == L"min") { if (ParseInt(value, v)) { m_nMin = static_cast<int>(v); Invalidate(); } }
    else if (name == L"max") { if (ParseInt(value, v)) { m_nMax = static_cast<int>(v); Invalidate(); } }
    else CLabel::SetAttribute(name, value);
}

// The value is stored as given, even outside the range, and clamped only while painting. A minimum
// or maximum that is set later therefore still applies to it.
void CProgress::SetValue(int value) {
    if (value == m_nValue) return;
    m_nValue = value;
    Invalidate();
    if (m_pManager) m_pManager->ControlChanged(this, ControlChange::Value);
}

void CProgress::SetForeImage(const std::wstring& image) {
    if (image == m_strFore) return;
    m_strFore = image;
    Invalidate();
}

// A picture with its own dest is drawn as the descriptor says, whatever the value is; only one
// without it is sized by the progress.
void CProgress::PaintStatusImage(CCanvas& canvas) {
    if (m_strFore.empty()) return;
    ImageDescriptor image;
    if (!ParseImageDescriptor(m_strFore, image) || image.file.empty()) return;
    if (!image.hasDest) {
        // Without a target of its own the picture fills the done part.
        // In the 96-DPI layout, as a dest from the skin would be.
        long range = static_cast<long>(m_nMax) - m_nMin;
        // With a range of 0 to 100 and a width of 400, a value of 25 gives 100 units and a value
        // of 150 counts as 100, the full width. A maximum that is not above the minimum draws
        // nothing, which also avoids a division by zero.
        long done = range > 0 ? std::clamp<long>(static_cast<long>(m_nValue) - m_nMin, 0, range) : 0;
        long cx = range > 0 ? (m_rcLayout.right - m_rcLayout.left) * done / range : 0;
        if (cx <= 0) return;
        image.hasDest = true;
        image.dest = SkinRect{0, 0, cx, m_rcLayout.bottom - m_rcLayout.top};
    }
    canvas.DrawImage(image, m_rcItem, !m_bEnabled);
}

// ---- CTextField -------------------------------------------------------------

CTextField::CTextField() = default;

// The native field goes first, before the base destructor tells the manager. Deleting null is
// harmless for a field that was never shown.
CTextField::~CTextField() { delete m_pHost; }

// Once the native field exists it holds the current text, including what the user typed; m_strText
// is what code last set.
std::wstring CTextField::GetText() const {
    if (m_pHost && m_pHost->GetEdit()) return m_pHost->GetText();
    return m_strText;
}

void CTextField::SetText(const std::wstring& text) {
    // Unlike the base class, this does not skip an equal text: the user may have typed something
    // else since, and setting the old text again must still replace it.
    m_strText = text;
    if (m_pHost) m_pHost->SetText(text);
    if (m_pManager) m_pManager->ControlChanged(this, ControlChange::Text);
}

void CTextField::SetVisible(bool bVisible) {
    // The base class goes first because SyncHost reads the visibility it sets.
    CControl::SetVisible(bVisible);
    SyncHost();
}

void CTextField::SetEnabled(bool bEnabled) {
    CControl::SetEnabled(bEnabled);
    if (m_pHost) m_pHost->Enable(bEnabled);
}

void CTextField::SetAttribute(const std::wstring& name, const std::wstring& value) {
    bool b;
    long v;
    if (name == L"readonly") { if (ParseBool(value, b)) m_bReadOnly = b; }
    else if (name == L"password") { if (ParseBool(value, b)) m_bPassword = b; }
    else if (name == L"maxchar") { if (ParseInt(value, v) && v >= 0) m_nMaxChars = static_cast<int>(v); }
    else if (name == L"multiline") { if (ParseBool(value, b)) m_bMultiLine = b; }
    else CControl::SetAttribute(name, value);
    // The text is left out because SetText has already passed it on. Before the native field
    // exists the values just wait in the members.
    if (m_pHost && name != L"text") m_pHost->Configure(*this);
}

// Asks Windows and not the manager, since the keyboard focus belongs to the native window.
// GetFocus sees only the calling thread's windows, so this answers correctly only on the UI
// thread.
bool CTextField::IsFocused() const {
    HWND h = GetNativeHandle();
    return h && ::GetFocus() == h;
}

void CTextField::SetManager(CPaintManager* pManager, CContainer* pParent) {
    CControl::SetManager(pManager, pParent);
    SyncHost();
}

void CTextField::Layout(const RECT& rc) {
    CControl::Layout(rc);
    SyncHost();
}

void CTextField::OnWindowMoved() { SyncHost(); }

HWND CTextField::GetNativeHandle() const { return m_pHost ? m_pHost->GetEdit() : nullptr; }
HWND CTextField::GetHostWindow() const { return m_pHost ? m_pHost->GetHost() : nullptr; }

void CTextField::Reconfigure() {
    if (!m_pHost) return;
    m_pHost->Configure(*this);
    SyncHost();
}

void CTextField::TakeFocus() {
    // Without a native field the request is dropped, not remembered, so it has no effect on a
    // field that has not been made yet.
    if (m_pHost && IsShown() && m_bEnabled) m_pHost->Focus();
}

void CTextField::Paint(CCanvas& canvas, const RECT& rcDirty) {
    // The text itself is the native field's; only the background is ours.
    if (!m_bVisible || !Intersects(m_rcItem, rcDirty)) return;
    canvas.PushClip(m_rcItem);
    PaintBackground(canvas);
    canvas.PopClip();
}

// The native field is made when the field is first shown: making one is most
// of a window's start-up, and many fields sit on pages shown later or never.
// A rich-edit field on the first page, its control dearer than the whole
// first frame, is made just after that frame (the frame shows its
// background meanwhile), and its popup goes under the fields' popups made
// before it, where it would lie had it been made at once.
void CTextField::SyncHost() {
    if (!m_pManager) return;
    RECT rc = Deflated(m_rcTextPadding);
    // Before the first layout the rectangle is empty, so no native field is made then, even for a
    // visible control.
    bool show = IsShown() && !IsRectEmpty(&rc);
    HWND hWnd = m_pManager->GetPaintWindow();
    bool made = false;
    if (!m_pHost && show && hWnd) {
        if (GetKind() == ControlKind::RichEdit && !m_pManager->FirstFrameShown()) {
            // Remembered for the later call that does make the field, so it can still be put in
            // its proper place in the stacking order. Until the first frame is out, each call ends
            // here.
            m_bMadeLate = true;
            m_pManager->MakeFieldAfterFirstFrame();
            return;
        }
        m_pHost = new CTextHost();
        QX_TRACE_MARK("text host begin");
        bool created = m_pHost->Create(hWnd, *this);
        QX_TRACE_MARK("text host end");
        if (!created) {
            delete m_pHost;
            // Back to null, which the other methods read as not made. The next SyncHost then tries
            // again.
            m_pHost = nullptr;
            return;
        }
        made = true;
    }
    if (made) {
        // Text and enabled state may have been set while there was no native field to receive
        // them; they are handed over before the field is placed and shown.
        m_pHost->SetText(m_strText);
        m_pHost->Enable(m_bEnabled);
        m_pManager->ControlChanged(this, ControlChange::NativeWindowMade);
    }
    // Runs on each call and not just after creation, so moving, resizing and hiding all take this
    // one path.
    if (m_pHost) m_pHost->Place(rc, show);
    if (made && m_bMadeLate) m_pHost->PutUnderOtherFields();
}

// ---- CContainer -------------------------------------------------------------

CContainer::~CContainer() {
    // The container owns its children. They are deleted while its own base part still exists, so
    // their parent pointer is valid during their destructors.
    for (CControl* p : m_items) delete p;
}

void CContainer::SetAttribute(const std::wstring& name, const std::wstring& value) {
    SkinRect rc;
    if (name == L"inset") { if (ParseRect(value, rc)) { m_rcInset = rc; NeedParentLayout(); } }
    else CControl::SetAttribute(name, value);
}

// Takes ownership, so the control must come from new and be added only once; a second time would
// delete it twice. The manager may still be null here, in which case SetManager hands it down
// later.
void CContainer::Add(CControl* pControl) {
    if (!pControl) return;
    m_items.push_back(pControl);
    pControl->SetManager(m_pManager, this);
    NeedParentLayout();
}

void CContainer::SetManager(CPaintManager* pManager, CContainer* pParent) {
    CControl::SetManager(pManager, pParent);
    for (CControl* p : m_items) p->SetManager(pManager, this);
}

RECT CContainer::InsetRect() const {
    RECT rc = m_rcLayout;
    rc.left += m_rcInset.left;
    rc.top += m_rcInset.top;
    rc.right -= m_rcInset.right;
    rc.bottom -= m_rcInset.bottom;
    // An inset wider than the container gives zero width instead of a reversed rectangle: with a
    // width of 20 and 15 on each side, left is 15, right would be 5 and becomes 15.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

// Floating children are placed from the container's outer rectangle, so the inset does not move
// them.
void CContainer::LayoutFloat(CControl* pChild) { pChild->Layout(pChild->FloatRect(m_rcLayout)); }

void CContainer::Layout(const RECT& rc) {
    CControl::Layout(rc);
    // A plain container gives each child that does not float its inner
    // rectangle (or its fixed size from the inner top-left corner).
    RECT rcInner = InsetRect();
    for (CControl* p : m_items) {
        if (p->IsFloat()) { LayoutFloat(p); continue; }
        RECT r = rcInner;
        // A fixed size of 0 means none. A larger one is cut at the inner edge: 150 in an inner
        // width of 100 gives 100.
        if (p->GetFixedWidth() > 0) r.right = std::min(r.right, r.left + p->GetFixedWidth());
        if (p->GetFixedHeight() > 0) r.bottom = std::min(r.bottom, r.top + p->GetFixedHeight());
        p->Layout(r);
    }
}

void CContainer::Paint(CCanvas& canvas, const RECT& rcDirty) {
    if (!m_bVisible || !Intersects(m_rcItem, rcDirty)) return;
    CControl::Paint(canvas, rcDirty);
    canvas.PushClip(m_rcItem);
    for (CControl* p : m_items) p->Paint(canvas, rcDirty);
    canvas.PopClip();
}

// Searches depth first, the container itself before its children. If a name is used twice, the
// first in this order is returned.
CControl* CContainer::FindControl(const std::wstring& name) {
    if (CControl* p = CControl::FindControl(name)) return p;
    for (CControl* child : m_items)
        if (CControl* p = child->FindControl(name)) return p;
    return nullptr;
}

CControl* CContainer::HitTest(POINT pt) {
    if (!m_bVisible || !PtInRect(&m_rcItem, pt)) return nullptr;
    // Later children are drawn on top, so they are hit first.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (CControl* p = (*it)->HitTest(pt)) return p;
    // No child was hit, so the container takes the point itself. A child reaching beyond the
    // container cannot be hit there, because the test above has already failed.
    return this;
}

void CContainer::OnWindowMoved() {
    for (CControl* p : m_items) p->OnWindowMoved();
}

void CContainer::SetVisible(bool bVisible) {
    // Tested here as well as in the base class, so that an unchanged flag does not walk the whole
    // subtree.
    if (m_bVisible == bVisible) return;
    CControl::SetVisible(bVisible);
    if (!bVisible && m_pManager) {
        std::vector<CControl*> all;
        // The base class releases only the container, but the manager may be holding a control
        // nested deep inside it, so each one below is released too.
        CollectControls(all);
        for (CControl* p : all) m_pManager->ReleaseControl(p);
    }
    OnWindowMoved();  // text fields inside follow
}

// Lists this control and then everything below it, parents before their children, whether visible
// or not.
void CContainer::CollectControls(std::vector<CControl*>& out) {
    out.push_back(this);
    for (CControl* p : m_items) p->CollectControls(out);
}

// ---- CVerticalLayout --------------------------------------------------------

void CVerticalLayout::Layout(const RECT& rc) {
    CControl::Layout(rc);
    RECT rcInner = InsetRect();
    long avail = rcInner.bottom - rcInner.top;
    long fixedSum = 0;
    int nAuto = 0;
    for (CControl* p : m_items) {
        // Hidden and floating children take no share of the height; the loop below skips them in
        // the same way when it moves down.
        if (p->IsFloat() || !p->IsVisible()) continue;
        if (p->GetFixedHeight() > 0) fixedSum += p->GetFixedHeight();
        else ++nAuto;
    }
    // Children without a fixed height share what is left equally: a height of 300 with 100 fixed
    // and two such children gives each 100. A remainder of the division stays unused at the
    // bottom, and if the fixed heights already exceed the space, the share is 0.
    long autoHeight = nAuto > 0 ? std::max<long>(0, (avail - fixedSum) / nAuto) : 0;
    long y = rcInner.top;
    for (CControl* p : m_items) {
        if (p->IsFloat()) { LayoutFloat(p); continue; }
        long cy = p->GetFixedHeight() > 0 ? p->GetFixedHeight() : autoHeight;
        RECT r{rcInner.left, y, rcInner.right, y + cy};
        if (p->GetFixedWidth() > 0) r.right = std::min(r.right, r.left + p->GetFixedWidth());
        p->Layout(r);
        // A hidden child still gets a rectangle but does not push the next one down, so the next
        // one starts at the same height.
        if (p->IsVisible()) y += cy;
    }
}

}  // namespace toolkit
