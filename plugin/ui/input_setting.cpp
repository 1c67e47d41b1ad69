#include "input_setting.h"
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <shellapi.h>
#include "comm_message_box.h"
#include "input_setting_unist.h"
#include "install_path.h"
#include "install_path_rules.h"
#include "base/handle.h"
#include "base/number_text.h"

using toolkit::CControl;
using toolkit::COption;
using toolkit::CProgress;
using toolkit::TNotify;

const wchar_t INSTALLER_WINDOW_TEXT[] = L"Velk极速五笔输入法安装程序";
const wchar_t LICENSE_URL[] = L"http://www.talvane.net/License/License.html";
const wchar_t INSTALL_UNFINISHED_TEXT[] = L"安装未完成，请重新运行安装程序。";
const wchar_t UNFINISHED_BUTTON_TEXT[] = L"关闭";

namespace {

const wchar_t ALREADY_INSTALLED_TEXT[] = L"您已安装了Velk极速五笔输入法，确认安装吗？";
const wchar_t INVALID_PATH_TEXT[] = L"您输入的路径不合法。";
const RECT CONFIRM_LOGO = {29, 60, 64, 95}, CONFIRM_INFO = {64, 70, 334, 84};
const RECT NOTICE_LOGO = {99, 60, 134, 95}, NOTICE_INFO = {134, 70, 274, 84};

// The sentences the pictures show, for readers.
const wchar_t START_SLOGAN[] = L"极速五笔 快人一步：精准、流畅、安心";
const wchar_t INSTALLING_SENTENCE[] = L"正在为您安装极速五笔，请稍候";
const wchar_t FINISH_SENTENCE[] = L"安装完成，开始极速输入吧！";

constexpr DWORD IME_LAYOUT_FIRST = 0xE01F0804;
constexpr int IME_LAYOUT_COUNT = 256;
constexpr DWORD IME_FILE_BYTES = 512;

}  // namespace

CInputSetting::CInputSetting(const std::wstring& strProductDir, const std::wstring& strStartDir,
                             const CWindowSlot& slot)
    : CPluginWindow(L"InputSettingInst.xml"), m_slot(slot), m_strProductDir(strProductDir), m_strStartDir(strStartDir)
{
    AddNotifyHandler(L"dropdown", [this](TNotify& msg) {
        OnComboDropDown(msg, FindControl(L"comSelectPath"), FindControl(L"edtSetInstallPath"), m_hWnd);
    });
}

void CInputSetting::InitWindow()
{
    // From here on the window is visible and SetProgress / InstallFinish can
    // reach it.
    m_slot.Publish(m_hWnd);
    NameControls({{L"btnMinPageStart", L"最小化"}, {L"btnClosePageStart", L"关闭"}, {L"btnMinPageOn", L"最小化"},
                  {L"btnClosePageOn", L"关闭"}, {L"comSelectPath", L"浏览"}, {L"edtSetInstallPath", L"安装路径"},
                  {L"prgInstall", L"安装进度"}, {L"lbImage", START_SLOGAN}, {L"lbFinishBk", FINISH_SENTENCE}});
    NamePicture(L"lb_inst_on.png", INSTALLING_SENTENCE);
    SetWindowButtons({L"btnMinPageStart", L"btnClosePageStart", L"btnMinPageOn", L"btnClosePageOn"});
    // The arrow does what the text beside it does: one Tab stop, one ring.
    GetPaintManager().SetFocusPart(FindControl(L"btnCustomShow"), FindControl(L"btnCustom"));
    // 浏览 is the folder button the path box draws at its right end.
    if (auto* pCombo = FindControlAs<toolkit::CCombo>(L"comSelectPath")) {
        const RECT rc = pCombo->GetLayoutPos();
        int32_t l = 0, t = 0, r = 0, b = 0;
        DropDownButtonOffsets(rc.right - rc.left, rc.bottom - rc.top, l, t, r, b);
        pCombo->SetDropButton(toolkit::SkinRect{l, t, r, b});
    }
    m_iInstState = INST_STATE_START;
    ShowInstPage();
    CControl* pPath = FindControl(L"edtSetInstallPath");
    SetDefaultInstallPath(pPath);
    // The script's folder (/D=, InstallDirRegKey, InstallDir) is where the
    // field starts; it is checked when the install starts, as a typed one is.
    if (!m_strStartDir.empty() && pPath) pPath->SetText(m_strStartDir);
}

void CInputSetting::SetShown(const wchar_t* name, bool bShown)
{
    if (CControl* p = FindControl(name)) p->SetVisible(bShown);
}

void CInputSetting::ShowInstPage()
{
    const int s = m_iInstState;
    if (s == INST_STATE_START) UpdateModeView();
    SetShown(L"pageStart", s != INST_STATE_INSTALLING);
    SetShown(L"pageInstallOn", s == INST_STATE_INSTALLING);
    if (s == INST_STATE_INSTALLING) {
        if (CControl* p = FindControl(L"btnClosePageOn")) p->SetEnabled(false);
        return;
    }
    const bool bStart = s == INST_STATE_START;
    for (const wchar_t* name : {L"lbBk", L"lbImage", L"btnInstallNow", L"ckSetDefaultInput"})
        SetShown(name, bStart);
    for (const wchar_t* name : {L"lbFinishBk", L"btnInstallFinish"})
        SetShown(name, !bStart);
    if (s == INST_STATE_UNFINISHED) {
        // The banner says 安装完成 in its picture: a notice takes its place.
        if (CControl* p = FindControl(L"lbFinishBk")) {
            p->SetBkImage(L"");
            p->SetText(INSTALL_UNFINISHED_TEXT);
            p->SetAttribute(L"align", L"center");
            p->SetAttribute(L"textcolor", L"#FF333333");
            p->SetFont(2);
        }
        if (CControl* p = FindControl(L"btnInstallFinish")) p->SetText(UNFINISHED_BUTTON_TEXT);
    } else if (s == INST_STATE_FINISHED && m_bUnfinishedShown) {
        // A 2024 with 100 after the notice: the finish page as the skin has it.
        if (CControl* p = FindControl(L"lbFinishBk")) {
            p->SetText(L"");
            p->SetBkImage(L"lb_inst_finish.png");
        }
        if (CControl* p = FindControl(L"btnInstallFinish")) p->SetText(L"安装完成");
        m_bUnfinishedShown = false;
    }
    if (s == INST_STATE_UNFINISHED) m_bUnfinishedShown = true;
    if (s == INST_STATE_FINISHED || s == INST_STATE_UNFINISHED) {
        for (const wchar_t* name : {L"lbInstPath", L"comSelectPath", L"edtSetInstallPath", L"btnCustom",
                                    L"btnCustomShow", L"btnLicense", L"lbInstallNote", L"ckRecSoft1", L"ckRecSoft2"})
            SetShown(name, false);
    }
}

void CInputSetting::UpdateModeView()
{
    const bool bQuick = m_bQuickMode != 0;
    if (CControl* p = FindControl(L"btnInstallNow")) p->SetText(bQuick ? L"一键安装" : L"立即安装");
    if (CControl* p = FindControl(L"btnCustom")) {
        p->SetBkImage(bQuick ? L"btnCustomDown.png" : L"btnCustomUp.png");
        // The arrow picture reads as the text beside it.
        GetPaintManager().SetAccessibleName(p, bQuick ? L"自定义" : L"返回");
    }
    if (CControl* p = FindControl(L"btnCustomShow")) p->SetText(bQuick ? L"自定义" : L"返回");
    for (const wchar_t* name : {L"lbInstPath", L"comSelectPath", L"edtSetInstallPath", L"btnLicense", L"lbInstallNote"})
        SetShown(name, !bQuick);
    SetShown(L"ckSetDefaultInput", bQuick);
}

void CInputSetting::ToggleMode()
{
    m_bQuickMode = m_bQuickMode == 1 ? 0 : 1;
    UpdateModeView();
}

void CInputSetting::UpdateInstProgress(int value)
{
    SetProgressBar(FindControlAs<CProgress>(L"prgInstall"), value);
    if (CControl* pLabel = FindControl(L"lbProgInstallStep")) {
        wchar_t text[PROGRESS_LABEL_SIZE];
        // Cut to the label's buffer, so long numbers still show in part.
        std::wstring full = base::DecimalText(value) + L"%";
        wcsncpy(text, full.c_str(), PROGRESS_LABEL_SIZE - 1);
        text[PROGRESS_LABEL_SIZE - 1] = L'\0';
        pLabel->SetText(text);
    }
}

bool CInputSetting::IsImeLayoutRegistered()
{
    DWORD n = IME_LAYOUT_FIRST;
    for (int i = 0; i < IME_LAYOUT_COUNT; ++i) {
        n += 0x10000;
        const std::wstring key = L"System\\CurrentControlSet\\Control\\Keyboard Layouts\\" + base::HexText(n, 8);
        base::CRegKey reg;
        if (base::OpenRegKey(reg, HKEY_LOCAL_MACHINE, key.c_str(), KEY_READ) != ERROR_SUCCESS) continue;
        wchar_t file[IME_FILE_BYTES / sizeof(wchar_t) + 1] = {};
        DWORD cb = IME_FILE_BYTES, type = 0;
        if (RegQueryValueExW(reg.Get(), L"Ime File", nullptr, &type, reinterpret_cast<BYTE*>(file), &cb) != ERROR_SUCCESS)
            continue;
        if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
        if (_wcsicmp(file, L"VelkimeWubi.ime") == 0) return true;
    }
    return false;
}

CInstallSession* CInputSetting::SnapshotSession()
{
    auto* s = new CInstallSession();
    s->m_hWnd = m_hWnd;
    s->m_strProductDir = m_strProductDir;
    s->m_strInstDir = ReadInstallPathField(FindControl(L"edtSetInstallPath"));
    auto* pDefault = FindControlAs<COption>(L"ckSetDefaultInput");
    s->m_bSetDefaultIme = pDefault && pDefault->IsSelected();
    for (int i = 0; i < REC_SOFT_NUMS; ++i) {
        auto* pOption = FindControlAs<COption>(L"ckRecSoft" + base::DecimalText(i + 1));
        s->m_bRecSlotPresent[i] = pOption != nullptr;
        s->m_bRecSlotTicked[i] = pOption && pOption->IsSelected();
    }
    return s;
}

void CInputSetting::StartInstall()
{
    if (IsImeLayoutRegistered()) {
        UINT r = ShowCommMessageBox(m_hWnd, MSGBOX_MODE_CONFIRM, ALREADY_INSTALLED_TEXT, CONFIRM_LOGO, CONFIRM_INFO);
        if (r != MSGBOX_RESULT_CONTINUE) return;
    }
    if (!ValidateInstallPath(FindControl(L"edtSetInstallPath"))) {
        ShowCommMessageBox(m_hWnd, MSGBOX_MODE_NOTICE, INVALID_PATH_TEXT, NOTICE_LOGO, NOTICE_INFO);
        return;
    }
    if (!CheckDriveLetter(FindControl(L"edtSetInstallPath"))) {
        ShowCommMessageBox(m_hWnd, MSGBOX_MODE_NOTICE, INVALID_PATH_TEXT, NOTICE_LOGO, NOTICE_INFO);
        return;
    }
    m_iInstState = INST_STATE_INSTALLING;
    ShowInstPage();
    // Published before the thread exists, so the thread sees it complete.
    // The thread gets the session, not this window: a late-starting thread
    // must not read an object that the user may already have closed.
    CInstallSession* pSession = SnapshotSession();
    pSession->m_pfnUnfinished = [](HWND h) {
        RunOnOpenWindow<CInputSetting>([](CInputSetting& w) { w.ShowUnfinished(); }, h);
    };
    SetInstallSession(pSession);
    BeginWork(WindowKind::Installer);
    // No worker: nothing can end the installing page but the user.
    if (!StartWorker(InstallThreadProc, pSession)) ShowUnfinished();
}

void CInputSetting::ShowUnfinished()
{
    // Also over a finish page the script showed before it aborted: the
    // page says what the script will be told.
    m_iInstState = INST_STATE_UNFINISHED;
    ShowInstPage();
}

void CInputSetting::EndLoop() { PostQuitMessage(0); }

void CInputSetting::LeaveSetup()
{
    // The worker may still run the post-install function: ShowInstall waits
    // for it once the window is gone.
    ::ShowWindow(m_hWnd, SW_HIDE);
    EndLoop();
}

void CInputSetting::OnClick(TNotify& msg)
{
    if (!msg.pSender) return;
    const std::wstring& name = msg.pSender->GetName();
    if (m_iInstState == INST_STATE_INSTALLING) {
        if (name == L"btnMinPageOn") SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return;
    }
    if (name == L"btnMinPageStart")
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (name == L"btnClosePageStart" || name == L"btnInstallFinish")
        LeaveSetup();
    else if (name == L"btnInstallNow")
        StartInstall();
    else if (name == L"btnCustom" || name == L"btnCustomShow")
        ToggleMode();
    else if (name == L"btnLicense")
        ShellExecuteW(nullptr, L"open", LICENSE_URL, nullptr, nullptr, SW_SHOWNORMAL);
}

LRESULT CInputSetting::OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    bHandled = TRUE;  // never the default, which would destroy the window
    if (m_iInstState != INST_STATE_INSTALLING) EndLoop();
    return 0;
}

LRESULT CInputSetting::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Destroyed from outside while the loop runs. (ShowInstall's own
    // destruction of the window after the loop never arrives here: the
    // window object lets go of the native window first.)
    bHandled = FALSE;
    EndLoop();
    return 0;
}

LRESULT CInputSetting::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    if (IsKeyMessage(uMsg)) {
        switch (wParam) {
        case VK_ESCAPE:
            return 0;  // on to the normal dispatch, but never the base's close on Esc
        case VK_SPACE:
            // Paths hold spaces: the path field gets its Space. A keyboard
            // user's Space acts on the focused control (the toolkit presses
            // it); a mouse user's presses nothing.
            if ((uMsg == WM_KEYDOWN || uMsg == WM_KEYUP) && IsForPathField()) break;
            if (uMsg == WM_KEYDOWN && GetPaintManager().KeyboardTarget()) break;
            bHandled = true;
            return 0;
        case VK_F4:
            bHandled = true;
            return 0;
        case VK_RETURN:
            if (uMsg != WM_KEYDOWN) break;
            // With the focus ring on a control, Enter is that control's:
            // never the opposite of what it shows.
            if (GetPaintManager().KeyboardTarget()) break;
            // Taken here, so the focused button is not pressed as well.
            bHandled = true;
            if (m_iInstState == INST_STATE_START)
                StartInstall();
            else if (m_iInstState == INST_STATE_FINISHED || m_iInstState == INST_STATE_UNFINISHED)
                LeaveSetup();
            return 0;
        default:
            break;
        }
    } else if (uMsg == WM_INST_PROGRESS) {
        UpdateInstProgress(static_cast<int>(wParam));
        if (wParam == 100) {
            MarkWorkFinished(WindowKind::Installer);
            m_iInstState = INST_STATE_FINISHED;
            ShowInstPage();
        }
    } else if (uMsg == WM_INST_RECSOFT) {
        if (m_iInstState == INST_STATE_START) FillRecSoftOptions();
    } else if (uMsg == WM_INST_PROGRESS_RATIO) {
        // A total of 0 gives no percent: the message is dropped.
        if (lParam != 0) {
            uint32_t percent = static_cast<uint32_t>(wParam) * 100u / static_cast<uint32_t>(lParam);
            DebugOut((base::DecimalText(percent) + L"@@@@@@@@").c_str());
            UpdateInstProgress(static_cast<int>(percent));
        }
    }
    return WindowImplBase::MessageHandler(uMsg, wParam, lParam, bHandled);
}

bool CInputSetting::IsForPathField() const
{
    const MSG* pMsg = toolkit::CPaintManager::FilteredMessage();
    auto* pField = FindControlAs<toolkit::CTextField>(L"edtSetInstallPath");
    HWND hField = pField ? pField->GetNativeHandle() : nullptr;
    return pMsg && hField && pMsg->hwnd == hField;
}

bool RunInstallerWindow(const std::wstring& strProductDir, const std::wstring& strStartDir)
{
    // One installer window at a time: a call while another holds the slot,
    // or is just taking it, returns at once.
    COpenWindow open(WindowKind::Installer);
    if (!open.Held()) return false;
    ResetWork(WindowKind::Installer);
    open.Run(std::make_unique<CInputSetting>(strProductDir, strStartDir, open.Slot()), INSTALLER_WINDOW_TEXT);
    return true;
}

int InstallCheckValue(int nId)
{
    switch (nId) {
    case CHECK_SET_DEFAULT_IME: {
        // The choice as it was when the install started; 0 before any.
        CInstallSession* s = CurrentInstallSession();
        return s && s->m_bSetDefaultIme ? 1 : 0;
    }
    case CHECK_DELETE_PERSONAL_CONFIG:
        return UninstallerCheckValue();
    default:
        return nId;
    }
}
