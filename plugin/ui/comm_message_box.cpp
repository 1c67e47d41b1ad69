#include "comm_message_box.h"
#include "toolkit/core/accessible.h"

using toolkit::CControl;
using toolkit::TNotify;

const wchar_t MSGBOX_CAPTION[] = L"Velk极速五笔输入法";

void CCommMessageBox::InitWindow()
{
    NameControls({{L"btnClose", L"关闭"}});
    SetWindowButtons({L"btnClose"});
    if (toolkit::CAccessibleHost* pReader = GetPaintManager().Accessibility()) pReader->SetAlertDialog();
}

void CCommMessageBox::FocusDefaultButton()
{
    CControl* p = FindControl(m_iMode == MSGBOX_MODE_CONFIRM ? L"btnOk" : L"btnOnlyOk");
    if (p && p->IsShown() && p->IsEnabled()) p->SetFocus();
}

void CCommMessageBox::SetMode(int iMode)
{
    m_iMode = iMode;
    if (CControl* p = FindControl(L"btnOnlyOk"))
        p->SetVisible(iMode != MSGBOX_MODE_CONFIRM);
    if (CControl* p = FindControl(L"btnOk"))
        p->SetVisible(iMode == MSGBOX_MODE_CONFIRM);
    if (CControl* p = FindControl(L"btnCancel"))
        p->SetVisible(iMode == MSGBOX_MODE_CONFIRM);
    // As in a dialog, the focus starts on the default button.
    FocusDefaultButton();
}

void CCommMessageBox::SetTip(const std::wstring& text, const RECT& rcLogo, const RECT& rcInfo)
{
    CControl* pInfo = FindControl(L"lbTipInfo");
    if (pInfo)
        pInfo->SetText(text);
    if (CControl* pLogo = FindControl(L"lbTipLogo"))
        pLogo->SetPos(rcLogo);
    if (pInfo)
        pInfo->SetPos(rcInfo);
}

void CCommMessageBox::OnClick(TNotify& msg)
{
    if (!msg.pSender)
        return;
    const std::wstring& name = msg.pSender->GetName();
    if (m_iMode == MSGBOX_MODE_CONFIRM) {
        if (name == L"btnOk")
            Close(MSGBOX_RESULT_CONTINUE);
        else if (name == L"btnCancel" || name == L"btnClose")
            PostQuitMessage(0);  // ends this box's run and, reposted, the caller's loop
    } else if (m_iMode == MSGBOX_MODE_NOTICE) {
        if (name == L"btnOnlyOk" || name == L"btnClose")
            Close(MSGBOX_RESULT_CONTINUE);
    }
}

LRESULT CCommMessageBox::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    if (IsKeyMessage(uMsg) && wParam == VK_SPACE) {
        // A keyboard user's Space presses the focused button (the toolkit
        // does); a mouse user's presses nothing.
        if (uMsg == WM_KEYDOWN && GetPaintManager().KeyboardTarget()) return 0;
        bHandled = true;
        return 0;
    }
    if (uMsg == WM_KEYDOWN && wParam == VK_RETURN) {
        // Enter presses the focused button, as in a dialog; with none, the
        // default one. (The toolkit takes Enter on a button as a click.)
        CControl* p = GetPaintManager().GetFocus();
        if (!p || !p->IsShown() || !p->IsEnabled()) FocusDefaultButton();
    }
    return WindowImplBase::MessageHandler(uMsg, wParam, lParam, bHandled);
}

UINT ShowCommMessageBox(HWND hwndOwner, int iMode, const std::wstring& text, const RECT& rcLogo,
                        const RECT& rcInfo)
{
    CCommMessageBox box;
    // Made hidden and shown by the modal run, as a dialog is: its owner is
    // disabled before it shows, and a reader hears the box open, then its
    // default button take the focus.
    if (!box.Create(hwndOwner, MSGBOX_CAPTION, toolkit::UI_WNDSTYLE_DIALOG & ~WS_VISIBLE, 0))
        return MSGBOX_RESULT_QUIT;
    box.CenterWindow();
    box.SetMode(iMode);
    box.SetTip(text, rcLogo, rcInfo);
    return box.ShowModal();
    // The box's destructor destroys a window that a quit request left open.
}
