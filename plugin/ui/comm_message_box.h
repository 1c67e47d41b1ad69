#pragma once
// The skinned modal box the installer window shows for its question and its
// notice, in place of the system message box.
#include <windows.h>
#include <string>
#include "plugin_window.h"
#include "toolkit/toolkit.h"

constexpr int MSGBOX_MODE_CONFIRM = 0;  // btnOk and btnCancel
constexpr int MSGBOX_MODE_NOTICE = 1;   // btnOnlyOk alone

constexpr UINT MSGBOX_RESULT_QUIT = 0;      // a quit request ended it (posted again), or the system closed it
constexpr UINT MSGBOX_RESULT_ESC = 1;
constexpr UINT MSGBOX_RESULT_CONTINUE = 2;

// The box's window text: its caption, for readers and the task switcher.
extern const wchar_t MSGBOX_CAPTION[];

class CCommMessageBox : public CPluginWindow {
public:
    CCommMessageBox() : CPluginWindow(L"ComboxInputSettingInst.xml") {}

    // Shows the mode's buttons and hides the others.
    void SetMode(int iMode);
    int GetMode() const { return m_iMode; }
    // The message, and where picture and text go (box client coordinates).
    void SetTip(const std::wstring& text, const RECT& rcLogo, const RECT& rcInfo);

protected:
    LPCWSTR GetWindowClassName() const override { return L"VelkImeMessageBox"; }
    void InitWindow() override;
    void OnClick(toolkit::TNotify& msg) override;
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    // The button Enter presses when none has the focus: 确认 in either mode.
    void FocusDefaultButton();
    // Set by the caller through SetMode; confirmation until then, so a click
    // before it reads a defined mode.
    int m_iMode = MSGBOX_MODE_CONFIRM;
};

// The whole use of the box: created over hwndOwner, centred, given its mode,
// text and rectangles, run modally and destroyed. Answers the run's result.
UINT ShowCommMessageBox(HWND hwndOwner, int iMode, const std::wstring& text, const RECT& rcLogo,
                        const RECT& rcInfo);
