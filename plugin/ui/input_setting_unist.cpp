#include "input_setting_unist.h"
#include "unattended_setup.h"
#include <cwchar>
#include <memory>
#include "base/handle.h"

using toolkit::CControl;
using toolkit::COption;
using toolkit::CProgress;
using toolkit::TNotify;

const wchar_t UNINSTALL_UNFINISHED_TEXT[] = L"卸载未完成，请重新运行卸载程序。";

namespace {

const wchar_t* const REASON_OPTIONS[] = {L"WordDisappear", L"Conflict", L"Slow", L"NotFriendly", L"WordWrong"};
const int REASON_BITS[] = {REASON_WORD_DISAPPEAR, REASON_CONFLICT, REASON_SLOW, REASON_NOT_FRIENDLY,
                           REASON_WORD_WRONG};
const wchar_t* const ALL_OPTIONS[] = {L"WordDisappear", L"Conflict", L"Slow",
                                      L"NotFriendly",   L"WordWrong", L"otherReason"};

// The open window, when asked from its own thread, where it cannot go away
// under the caller.
CInputSettingUnist* OwnThreadWindow()
{
    HWND h = OpenWindowHandle(WindowKind::Uninstaller);
    if (!h || GetWindowThreadProcessId(h, nullptr) != GetCurrentThreadId()) return nullptr;
    return OpenWindow<CInputSettingUnist>();
}
}  // namespace

int UninstallerCheckValue()
{
    // The worker reads the session, never the window object: the user may
    // close the finish page, and the object goes, while the script still runs.
    if (const CUninstallSession* s = OpenUninstallSession()) return s->m_bDeletePersonalConfig ? 1 : 0;
    // No uninstall started yet: only the window's own thread may read it.
    CInputSettingUnist* w = OwnThreadWindow();
    if (!w) return 0;
    return w->IsDeletePersonalConfigSelected() ? 1 : 0;
}

CInputSettingUnist::CInputSettingUnist(const CWindowSlot& slot)
    : CPluginWindow(L"InputSettingUninst.xml"), m_slot(slot)
{
    AddNotifyHandler(L"setfocus", [this](TNotify& msg) { OnFocusChanged(msg); });
}

void CInputSettingUnist::OnFocusChanged(TNotify& msg)
{
    if (m_bTipCleared || !msg.pSender || msg.pSender->GetName() != L"reasonEdit") return;
    msg.pSender->SetText(std::wstring());
    m_bTipCleared = true;
}

bool CInputSettingUnist::IsDeletePersonalConfigSelected() const
{
    COption* p = FindControlAs<COption>(L"ckDeletePersonalConfig");
    return p && p->IsSelected();
}

void CInputSettingUnist::InitWindow()
{
    // Published as soon as it exists: requests may come before Create returns.
    m_slot.Publish(m_hWnd);
    NameControls({{L"btnMin", L"最小化"}, {L"btnClose", L"关闭"}, {L"prgInstall", L"卸载进度"}, {L"reasonEdit", L"意见反馈"}});
    SetWindowButtons({L"btnMin", L"btnClose"});
    // The skin's text is the hint, until the first press or focus.
    if (auto* p = FindControlAs<toolkit::CTextField>(L"reasonEdit")) p->SetPlaceholder(p->GetText());
    m_iUninstState = UNINST_STATE_START;
    ShowUninstPage(UNINST_STATE_START);
}

void CInputSettingUnist::ShowUninstPage(int iState)
{
    const bool bStart = iState == UNINST_STATE_START;
    const bool bRunning = iState == UNINST_STATE_RUNNING;
    const bool bUnfinished = iState == UNINST_STATE_UNFINISHED;
    const bool bFinished = iState == UNINST_STATE_FINISHED || bUnfinished;
    auto show = [this](const wchar_t* name, bool bShow) {
        if (CControl* p = FindControl(name)) p->SetVisible(bShow);
    };

    if (CControl* p = FindControl(L"lbImage")) {
        p->SetVisible(true);
        if (bRunning || bUnfinished) p->SetBkImage(L"lb_sad.png");
        else if (bFinished) p->SetBkImage(L"lb_finish.png");
    }
    if (CControl* p = FindControl(L"lbImageText")) {
        p->SetVisible(true);
        if (!bStart) {
            p->SetText(bRunning      ? L"轻松快捷，智能的输入体验正在离你远去！"
                       : bUnfinished ? UNINSTALL_UNFINISHED_TEXT
                                     : L"卸载完成，期待与你再次相见！");
            p->SetAttribute(L"pos", L"49,192,0,0");
            p->SetAttribute(L"align", L"center");
            p->SetFont(2);
        }
    }
    show(L"lbInstallOn", bRunning);
    show(L"btnUninstall", bStart);
    show(L"btnUseContinue", bStart);
    show(L"btnUnnstallFinish", bFinished);
    if (bUnfinished)
        if (CControl* p = FindControl(L"btnUnnstallFinish")) p->SetText(L"关闭");
    show(L"prgInstall", bRunning);
    show(L"ckDeletePersonalConfig", bStart);
    for (const wchar_t* name : ALL_OPTIONS)
        show(name, bStart);
    if (CControl* p = FindControl(L"reasonEdit")) {
        p->SetVisible(bStart);
        if (bStart) p->SetEnabled(true);
    }
    if (CControl* p = FindControl(L"btnClose"))
        p->SetEnabled(!bRunning);
}

void CInputSettingUnist::UpdateUninstProgress(int value)
{
    SetProgressBar(FindControlAs<CProgress>(L"prgInstall"), value);
}

void CInputSettingUnist::CollectReasons()
{
    m_iReasonMask = 0;
    for (size_t i = 0; i < sizeof(REASON_BITS) / sizeof(REASON_BITS[0]); ++i) {
        COption* p = FindControlAs<COption>(REASON_OPTIONS[i]);
        if (p && p->IsSelected()) m_iReasonMask |= REASON_BITS[i];
    }
    // Untouched, the box still shows the skin's hint (neither pressed nor
    // focused: a keyboard user may start without passing it), which is not
    // feedback.
    if (CControl* p = m_bTipCleared ? FindControl(L"reasonEdit") : nullptr) {
        std::wstring text = p->GetText();
        if (!text.empty()) {
            m_iReasonMask |= REASON_HAS_TEXT;
            m_strReasonText = text;
        }
    }
}

void CInputSettingUnist::StartUninstall()
{
    CollectReasons();
    auto* session = new CUninstallSession;
    session->m_hWnd = m_hWnd;
    session->m_iReasonMask = m_iReasonMask;
    session->m_strReasonText = m_strReasonText;
    session->m_bDeletePersonalConfig = IsDeletePersonalConfigSelected();
    session->m_pfnUnfinished = [](HWND h) {
        RunOnOpenWindow<CInputSettingUnist>([](CInputSettingUnist& w) { w.ShowUnfinished(); }, h);
    };
    SetUninstallSession(session);
    BeginWork(WindowKind::Uninstaller);
    m_iUninstState = UNINST_STATE_RUNNING;
    ShowUninstPage(UNINST_STATE_RUNNING);
    // ShowUnInstall waits for the worker once the window is gone; a thread
    // that cannot be made leaves the running page up with nothing going on.
    // The thread gets the session, not this window: a late-starting thread
    // must not read an object that the user may already have closed.
    if (!StartWorker(UninstallThreadProc, session)) ShowUnfinished();
}

void CInputSettingUnist::ShowUnfinished()
{
    m_iUninstState = UNINST_STATE_UNFINISHED;
    ShowUninstPage(UNINST_STATE_UNFINISHED);
}

void CInputSettingUnist::Finish()
{
    m_iUninstState = UNINST_STATE_FINISHED;
    ShowUninstPage(UNINST_STATE_FINISHED);
}

void CInputSettingUnist::OnClick(TNotify& msg)
{
    if (!msg.pSender) return;
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"btnClose" || name == L"btnUseContinue" || name == L"btnUnnstallFinish")
        EndLoop();
    else if (name == L"btnMin")
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (name == L"btnUninstall")
        StartUninstall();
}

LRESULT CInputSettingUnist::OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Never the default: the window is destroyed only by ShowUnInstall.
    bHandled = TRUE;
    if (m_iUninstState != UNINST_STATE_RUNNING) EndLoop();
    return 0;
}

LRESULT CInputSettingUnist::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Destroyed from outside while the loop runs. (ShowUnInstall's own
    // destruction of the window after the loop never arrives here: the
    // window object lets go of the native window first.)
    bHandled = FALSE;
    EndLoop();
    return 0;
}

LRESULT CInputSettingUnist::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled)
{
    if (IsKeyMessage(uMsg)) {
        switch (wParam) {
        case VK_ESCAPE:
            // Normal dispatch, but not the base's close on Esc.
            return 0;
        case VK_SPACE:
            // A keyboard user's Space acts on the focused control (the
            // toolkit presses it); never typed into the feedback box.
            if (uMsg == WM_KEYDOWN && GetPaintManager().KeyboardTarget()) return 0;
            bHandled = true;
            return 0;
        case VK_F4:
            bHandled = true;
            return 0;
        case VK_RETURN:
            if (uMsg == WM_KEYDOWN) {
                // With the focus ring on a control, Enter is that control's.
                if (GetPaintManager().KeyboardTarget()) return 0;
                bHandled = true;
                if (m_iUninstState != UNINST_STATE_RUNNING) EndLoop();
            }
            return 0;
        default:
            return 0;
        }
    }
    if (uMsg == WM_LBUTTONDOWN && !m_bTipCleared) {
        // The focus before this press counts: a click into the box has
        // already given it the focus, one on a button has already taken it.
        if (auto* p = FindControlAs<toolkit::CTextField>(L"reasonEdit")) {
            HWND hBefore = toolkit::CPaintManager::FocusBeforePress();
            if (!hBefore || hBefore != p->GetNativeHandle()) p->SetText(std::wstring());
        }
        m_bTipCleared = true;
    }
    return 0;
}

// ---- exports ----------------------------------------------------------------

namespace {
// The body of ShowUnInstall with a window; false when another uninstall holds
// the slot: then nothing was touched.
bool RunUninstallerWindow()
{
    // One uninstaller window at a time: a call while another holds the slot,
    // or is just taking it, returns at once.
    COpenWindow open(WindowKind::Uninstaller);
    if (!open.Held()) return false;
    ResetWork(WindowKind::Uninstaller);
    SetUninstallSession(nullptr);  // an earlier window's choices are not this one's
    open.Run(std::make_unique<CInputSettingUnist>(open.Slot()), L"Velk极速五笔输入法卸载程序");
    return true;
}
}  // namespace

NSIS_EXPORT ShowUnInstall(NSIS_PARAMS)
{
    (void)hwndParent; (void)string_size; (void)variables; (void)stacktop; (void)extra;
    ExportGuard([] {
        // Without the host's services the uninstall could never run.
        if (!HostReady()) {
            DebugOut(L"ShowUnInstall before Init: no window");
            return;
        }
        ClearHostSilentFlagUnlessAsked();
        const bool bHeld = ReadSetupCommandLine().bSilent ? RunUnattendedUninstall() : RunUninstallerWindow();
        // The worker has ended here. A refused call leaves the result and the
        // exit code to the uninstall that holds the slot: it still runs, and
        // may yet finish.
        if (bHeld && WorkResult(WindowKind::Uninstaller) == WORK_FAILED) SetHostExitCodeUnlessSet(WORK_FAILED);
    });
}

NSIS_EXPORT SetUninstProgress(NSIS_PARAMS)
{
    (void)hwndParent; (void)string_size; (void)variables; (void)stacktop; (void)extra;
    ExportGuard([] {
        const int value = PopNumber();
        RunOnOpenWindow<CInputSettingUnist>([value](CInputSettingUnist& w) { w.UpdateUninstProgress(value); });
    });
}

NSIS_EXPORT UninstallFinish(NSIS_PARAMS)
{
    (void)hwndParent; (void)string_size; (void)variables; (void)stacktop; (void)extra;
    ExportGuard([] {
        MarkWorkFinished(WindowKind::Uninstaller);
        RunOnOpenWindow<CInputSettingUnist>([](CInputSettingUnist& w) { w.Finish(); });
    });
}

NSIS_EXPORT GetUninstallResult(NSIS_PARAMS)
{
    (void)hwndParent; (void)string_size; (void)variables; (void)stacktop; (void)extra;
    ExportGuard([] { PushNumber(WorkResult(WindowKind::Uninstaller)); });
}
