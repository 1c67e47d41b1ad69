#include "comm_message_box.h"

using toolkit::CControl;
using toolkit::TNotify;

void CCommMessageBox::SetMode(int iMode)
{
    m_iMode = iMode;
    if (CControl* p = FindControl(L"btnOnlyOk"))
        p->SetVisible(iMode != MSGBOX_MODE_CONFIRM);
    if (CControl* p = FindControl(L"btnOk"))
        p->SetVisible(iMode == MSGBOX_MODE_CONFIRM);
    if (CControl* p = FindControl(L"btnCancel"))
        p->SetVisible(iMode == MSGBOX_MODE_CONFIRM);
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
        bHandled = true;
        return 0;
    }
    if (uMsg == WM_KEYDOWN && wParam == VK_RETURN) {
        // Enter answers like btnOk; where btnOk is hidden it cannot hold the
        // focus, so the focus goes and Enter finds no button.
        CControl* pOk = FindControl(L"btnOk");
        if (pOk && pOk->IsShown() && pOk->IsEnabled())
            pOk->SetFocus();
        else
            GetPaintManager().SetFocus(nullptr);
    }
    return WindowImplBase::MessageHandler(uMsg, wParam, lParam, bHandled);
}

UINT ShowCommMessageBox(HWND hwndOwner, int iMode, const std::wstring& text, const RECT& rcLogo,
                        const RECT& rcInfo)
{
    CCommMessageBox box;
    if (!box.Create(hwndOwner, L"", toolkit::UI_WNDSTYLE_DIALOG, 0))
        return MSGBOX_RESULT_QUIT;
    box.CenterWindow();
    box.SetMode(iMode);
    box.SetTip(text, rcLogo, rcInfo);
    return box.ShowModal();
    // The box's destructor destroys a window that a quit request left open.
}
