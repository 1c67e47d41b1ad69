#pragma once
// The controls a skin can hold. Each is drawn into its window's back buffer
// by the paint manager; Edit and RichEdit host real native text fields.
// All of them live on their window's thread: other threads go through
// RunOnWindowThread (core/window.h).
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>
#include "toolkit/skin/skin_values.h"

namespace toolkit {

class CPaintManager;
class CCanvas;
class CContainer;
class CTextHost;

enum class ControlKind { Control, Label, Button, Option, Combo, Edit, Progress, RichEdit, Container, VerticalLayout };
const wchar_t* ControlKindName(ControlKind kind);

class CControl {
public:
    CControl();
    virtual ~CControl();
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    virtual ControlKind GetKind() const { return ControlKind::Control; }

    const std::wstring& GetName() const { return m_strName; }
    void SetName(const std::wstring& name) { m_strName = name; }

    virtual std::wstring GetText() const { return m_strText; }
    virtual void SetText(const std::wstring& text);

    bool IsVisible() const { return m_bVisible; }
    // Visible itself and all its parents.
    bool IsShown() const;
    virtual void SetVisible(bool bVisible = true);
    bool IsEnabled() const { return m_bEnabled; }
    virtual void SetEnabled(bool bEnabled = true);

    // Rectangle in window client coordinates (device pixels), after layout:
    // what hit tests, drawing and the native fields use.
    RECT GetPos() const { return m_rcItem; }
    // The same rectangle in the skin's 96-DPI layout.
    RECT GetLayoutPos() const { return m_rcLayout; }
    // Places the control at a rectangle of the 96-DPI layout (window client
    // coordinates at 100 %), as a skin's pos would.
    void SetPos(const RECT& rc);
    bool IsFloat() const { return m_bFloat; }
    long GetFixedWidth() const { return m_cxFixed; }
    long GetFixedHeight() const { return m_cyFixed; }

    // name and value in skin syntax; an unknown name or unreadable value
    // leaves the control as it was.
    virtual void SetAttribute(const std::wstring& name, const std::wstring& value);

    std::wstring GetBkImage() const { return m_strBkImage; }
    void SetBkImage(const std::wstring& image);
    void SetFont(int index);
    int GetFont() const { return m_iFont; }
    uint32_t GetTextColor() const { return m_dwTextColor; }
    TextAlign GetAlign() const { return m_align; }
    bool IsShowHtml() const { return m_bShowHtml; }

    // Keyboard focus inside the window.
    void SetFocus();
    virtual bool IsFocused() const;
    virtual bool IsFocusable() const { return false; }
    // A control that does what another one does can leave the focus to it.
    void SetTabStop(bool bTabStop) { m_bTabStop = bTabStop; }
    // Takes part in mouse clicks (buttons, options, combos).
    virtual bool IsClickable() const { return false; }
    // A click, from the mouse or from Space/Enter on the focused control.
    virtual void Activate(POINT ptMouse);
    // The part of the control that takes a press (device pixels): what a
    // reader is told as its place, and where the keyboard presses it.
    virtual RECT GetTargetRect() const { return m_rcItem; }
    POINT ActionPoint() const;
    // What the control draws, within its rectangle: the focus ring goes
    // around this, so that it stays off a neighbour's text. A control with
    // a background is all ink; one with text only, its text.
    virtual RECT InkRect(CCanvas& canvas) const;

    CContainer* GetParent() const { return m_pParent; }
    CPaintManager* GetManager() const { return m_pManager; }

    // Used by the paint manager and the layouts. rc is in the 96-DPI layout;
    // the control takes its device rectangle from the manager's scale.
    virtual void SetManager(CPaintManager* pManager, CContainer* pParent);
    virtual void Layout(const RECT& rc);
    virtual void Paint(CCanvas& canvas, const RECT& rcDirty);
    virtual CControl* FindControl(const std::wstring& name);
    virtual CControl* HitTest(POINT pt);
    virtual void SetHot(bool bHot);
    // Forgets hover and press without drawing (the control left the mouse's
    // reach by being hidden, disabled or destroyed).
    void ResetState() { m_bHot = m_bPushed = false; }
    virtual void SetPushed(bool bPushed);
    virtual void OnWindowMoved() {}
    virtual void CollectControls(std::vector<CControl*>& out) { out.push_back(this); }
    // The rectangle a float control asks of its parent.
    RECT FloatRect(const RECT& rcParent) const;
    void Invalidate();

protected:
    virtual void PaintBackground(CCanvas& canvas);
    virtual void PaintStatusImage(CCanvas& canvas) {}
    virtual void PaintText(CCanvas& canvas);
    void NeedParentLayout();
    bool HasBackground() const { return !m_strBkImage.empty() || (m_dwBkColor >> 24); }
    // Where the text is drawn, within the control; empty without text.
    RECT TextInk(CCanvas& canvas) const;
    // A 96-DPI length in device pixels at the window's scale.
    long Scaled(long v) const;
    // The device rectangle less a 96-DPI padding.
    RECT Deflated(const SkinRect& padding) const;

    CPaintManager* m_pManager = nullptr;
    CContainer* m_pParent = nullptr;
    std::wstring m_strName;
    std::wstring m_strText;
    bool m_bVisible = true;
    bool m_bEnabled = true;
    bool m_bFloat = false;
    bool m_bHot = false;
    bool m_bPushed = false;
    bool m_bShowHtml = false;
    bool m_bTabStop = true;
    SkinRect m_rcFloat;          // pos: left, top relative to the parent
    long m_cxFixed = 0, m_cyFixed = 0;
    RECT m_rcItem{};             // device pixels
    RECT m_rcLayout{};           // the same in the 96-DPI layout
    SkinRect m_rcPadding;        // outer margins in a layout
    SkinRect m_rcTextPadding;
    std::wstring m_strBkImage;
    uint32_t m_dwBkColor = 0;
    uint32_t m_dwTextColor = 0xFF000000;
    uint32_t m_dwDisabledTextColor = 0;
    int m_iFont = -1;
    TextAlign m_align = TextAlign::Left;
};

class CLabel : public CControl {
public:
    ControlKind GetKind() const override { return ControlKind::Label; }
};

class CButton : public CLabel {
public:
    CButton();
    ControlKind GetKind() const override { return ControlKind::Button; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    bool IsFocusable() const override { return m_bTabStop; }
    bool IsClickable() const override { return true; }
    void Activate(POINT ptMouse) override;
    // A button drawn by a picture over all of it is all ink; one that draws
    // only text (a link) or a small picture with a caption is its text and
    // its picture.
    RECT InkRect(CCanvas& canvas) const override;
    void SetNormalImage(const std::wstring& s) { m_strNormal = s; Invalidate(); }
    void SetHotImage(const std::wstring& s) { m_strHot = s; Invalidate(); }
    void SetPushedImage(const std::wstring& s) { m_strPushed = s; Invalidate(); }
    std::wstring GetNormalImage() const { return m_strNormal; }
    std::wstring GetHotImage() const { return m_strHot; }
    std::wstring GetPushedImage() const { return m_strPushed; }

protected:
    void PaintStatusImage(CCanvas& canvas) override;
    // The image for the current state; empty for none.
    virtual const std::wstring& StateImage() const;
    std::wstring m_strNormal, m_strHot, m_strPushed, m_strDisabled, m_strFocused;
};

class COption : public CButton {
public:
    ControlKind GetKind() const override { return ControlKind::Option; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void Activate(POINT ptMouse) override;
    bool IsSelected() const { return m_bSelected; }
    void Selected(bool bSelected);
    std::wstring GetSelectedImage() const { return m_strSelected; }
    const std::wstring& GetGroup() const { return m_strGroup; }

protected:
    const std::wstring& StateImage() const override;
    bool m_bSelected = false;
    std::wstring m_strSelected, m_strGroup;
};

class CCombo : public CButton {
public:
    ControlKind GetKind() const override { return ControlKind::Combo; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    // The drop list is not ours to draw: the window is told "dropdown".
    void Activate(POINT ptMouse) override;
    SkinSize GetDropBoxSize() const { return m_szDropBox; }
    // The drawn button that opens the list, in 96-DPI numbers from the
    // box's top-left corner; until set, a square as tall as the box at its
    // right end.
    void SetDropButton(const SkinRect& rc) { m_rcDropButton = rc; m_bDropButton = true; }
    RECT GetTargetRect() const override;
    // The ring goes around the button, not the whole box.
    RECT InkRect(CCanvas&) const override { return GetTargetRect(); }

protected:
    SkinSize m_szDropBox;
    SkinRect m_rcDropButton;
    bool m_bDropButton = false;
};

class CProgress : public CLabel {
public:
    ControlKind GetKind() const override { return ControlKind::Progress; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    int GetValue() const { return m_nValue; }
    void SetValue(int value);
    int GetMinValue() const { return m_nMin; }
    int GetMaxValue() const { return m_nMax; }
    std::wstring GetForeImage() const { return m_strFore; }
    void SetForeImage(const std::wstring& image);

protected:
    void PaintStatusImage(CCanvas& canvas) override;
    int m_nValue = 0, m_nMin = 0, m_nMax = 100;
    std::wstring m_strFore;
};

// A single-line (Edit) or multi-line (RichEdit) native text field. The
// native control lives in a borderless popup owned by the window and kept
// over the control's rectangle: a layered window does not draw children.
class CTextField : public CControl {
public:
    CTextField();
    ~CTextField() override;
    std::wstring GetText() const override;
    void SetText(const std::wstring& text) override;
    void SetVisible(bool bVisible = true) override;
    void SetEnabled(bool bEnabled = true) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    bool IsFocusable() const override { return true; }
    bool IsFocused() const override;
    // The whole field: its text is the native field's to draw.
    RECT InkRect(CCanvas&) const override { return m_rcItem; }
    void SetManager(CPaintManager* pManager, CContainer* pParent) override;
    void Layout(const RECT& rc) override;
    void OnWindowMoved() override;
    // The native text field, null before the window exists.
    HWND GetNativeHandle() const;
    HWND GetHostWindow() const;
    void TakeFocus();
    // Font and margins again, at the window's new scale.
    void Reconfigure();
    // A hint shown as the field's text until the user's own replaces it:
    // readers hear it as the description, not as the value.
    void SetPlaceholder(const std::wstring& text) { m_strPlaceholder = text; }
    const std::wstring& GetPlaceholder() const { return m_strPlaceholder; }
    bool IsPlaceholderShown() const { return !m_strPlaceholder.empty() && GetText() == m_strPlaceholder; }
    bool IsMultiLine() const { return m_bMultiLine; }
    bool IsReadOnly() const { return m_bReadOnly; }
    bool IsPassword() const { return m_bPassword; }
    int GetMaxChars() const { return m_nMaxChars; }

protected:
    void Paint(CCanvas& canvas, const RECT& rcDirty) override;
    void SyncHost();
    bool m_bMultiLine = false;
    bool m_bReadOnly = false;
    bool m_bPassword = false;
    int m_nMaxChars = 0;
    std::wstring m_strPlaceholder;
    CTextHost* m_pHost = nullptr;
    bool m_bMadeLate = false;  // waited for the first frame
};

class CEdit : public CTextField {
public:
    ControlKind GetKind() const override { return ControlKind::Edit; }
};

class CRichEdit : public CTextField {
public:
    CRichEdit() { m_bMultiLine = true; }
    ControlKind GetKind() const override { return ControlKind::RichEdit; }
};

class CContainer : public CControl {
public:
    ~CContainer() override;
    ControlKind GetKind() const override { return ControlKind::Container; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void Add(CControl* pControl);  // takes ownership
    size_t GetCount() const { return m_items.size(); }
    CControl* GetItemAt(size_t i) const { return i < m_items.size() ? m_items[i] : nullptr; }
    SkinRect GetInset() const { return m_rcInset; }

    void SetManager(CPaintManager* pManager, CContainer* pParent) override;
    void Layout(const RECT& rc) override;
    void Paint(CCanvas& canvas, const RECT& rcDirty) override;
    CControl* FindControl(const std::wstring& name) override;
    CControl* HitTest(POINT pt) override;
    void OnWindowMoved() override;
    void SetVisible(bool bVisible = true) override;
    void CollectControls(std::vector<CControl*>& out) override;

protected:
    RECT InsetRect() const;  // 96-DPI layout
    void LayoutFloat(CControl* pChild);
    std::vector<CControl*> m_items;
    SkinRect m_rcInset;
};

class CVerticalLayout : public CContainer {
public:
    ControlKind GetKind() const override { return ControlKind::VerticalLayout; }
    void Layout(const RECT& rc) override;
};

}  // namespace toolkit
