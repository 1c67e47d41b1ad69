#pragma once
// The native side of a text field: a borderless popup owned by the toolkit
// window, holding an EDIT or rich-edit control. A layered window draws no
// child windows, so the field sits in its own popup over the control's
// rectangle and follows the window's moves, visibility and enabled state.
#include <windows.h>
#include <string>
#include "base/handle.h"
#include "toolkit/scale/dpi_scale.h"

namespace toolkit {

class CTextField;

// Window property on the popup: the toolkit window it belongs to.
extern const wchar_t* const TEXT_HOST_OWNER_PROP;

class CTextHost {
public:
    CTextHost() = default;
    ~CTextHost();
    CTextHost(const CTextHost&) = delete;
    CTextHost& operator=(const CTextHost&) = delete;

    // The popup and the text control in it.
    bool Create(HWND hOwner, const CTextField& field);
    // Colours, font, limits and the window's scale from the field.
    void Configure(const CTextField& field);
    // rc in the owner's client coordinates.
    void Place(const RECT& rc, bool bShow);
    void Enable(bool bEnable);
    // Under the owner's other fields' popups in the Z order, still above
    // the owner.
    void PutUnderOtherFields();
    void Focus();
    std::wstring GetText() const;
    void SetText(const std::wstring& text);
    HWND GetHost() const { return m_hHost; }
    HWND GetEdit() const { return m_hEdit; }

private:
    bool MakeEdit(const CTextField& field);
    static LRESULT CALLBACK HostProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void LayoutEdit();

    HWND m_hOwner = nullptr;
    HWND m_hHost = nullptr;
    HWND m_hEdit = nullptr;
    bool m_bRich = false;
    bool m_bMultiLine = false;
    base::CGdiObject<HBRUSH> m_brush;
    COLORREF m_crText = RGB(0, 0, 0);
    COLORREF m_crBack = RGB(255, 255, 255);
    HFONT m_hFont = nullptr;  // owned by the paint manager
    DpiScale m_scale;
    RECT m_rcClient{};
    POINT m_ptPlaced{};  // screen place of the last move
    bool m_bShown = false;
};

}  // namespace toolkit
