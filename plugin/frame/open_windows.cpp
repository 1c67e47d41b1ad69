#include "open_windows.h"
#include "base/handle.h"
#include "frame.h"

namespace {

struct Slot {
    std::atomic<bool> bHeld{false};
    std::atomic<HWND> hWnd{nullptr};
};
Slot s_slots[WINDOW_KINDS];

Slot& SlotOf(WindowKind kind) { return s_slots[KindIndex(kind)]; }

std::atomic<CInstallSession*> s_pInstallSession{nullptr};
std::atomic<CUninstallSession*> s_pUninstallSession{nullptr};

// The session when it was started under the kind's open window: a session of
// an earlier window names a handle that is no longer open.
template <class Session>
const Session* UnderOpenWindow(WindowKind kind, const std::atomic<Session*>& session)
{
    HWND h = OpenWindowHandle(kind);
    const Session* s = session.load();
    return h && s && s->m_hWnd == h ? s : nullptr;
}

struct Work {
    std::atomic<int> iResult{WORK_NOT_RUN};
    std::atomic<bool> bFinishSeen{false};
    std::atomic<bool> bRunning{false};  // from BeginWork until the function is back
};
Work s_work[WINDOW_KINDS];

Work& WorkOf(WindowKind kind) { return s_work[KindIndex(kind)]; }

// The result once the function is back: finished only when it did not abort
// and the finish call came. An unfinished one is noted, and the window it ran
// for is told (pfnUnfinished), so that it leaves its working page.
bool EndWork(WindowKind kind, bool bRanToEnd, void (*pfnUnfinished)(HWND), HWND hWnd)
{
    Work& w = WorkOf(kind);
    w.bRunning.store(false);
    const bool bFinished = bRanToEnd && w.bFinishSeen.load();
    w.iResult.store(bFinished ? WORK_FINISHED : WORK_FAILED);
    if (bFinished) return true;
    const bool bInstall = kind == WindowKind::Installer;
    if (bRanToEnd)
        DebugOut(bInstall ? L"the install function returned without InstallFinish"
                          : L"the uninstall function returned without UninstallFinish");
    else
        DebugOut(bInstall ? L"the install function aborted" : L"the uninstall function aborted");
    if (pfnUnfinished) pfnUnfinished(hWnd);
    return false;
}

// The host has no window of its own (the setups are silent to NSIS), so the
// prompts script code raises (MessageBox, File's Abort/Retry/Ignore) have no
// owner; behind our topmost window the worker would wait in them unseen.
// Every top-level window the worker activates is put in the topmost band
// (docs/wine-differences.md, "Prompts the script raises on the worker").
LRESULT CALLBACK PromptAboveWindow(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_ACTIVATE) {
        HWND h = reinterpret_cast<HWND>(wParam);
        const LONG style = GetWindowLongW(h, GWL_STYLE);
        const LONG exStyle = GetWindowLongW(h, GWL_EXSTYLE);
        if (!(style & WS_CHILD) && !(exStyle & WS_EX_TOPMOST))
            SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

using CHook = base::CHandle<base::NullNoneTraits<HHOOK, &UnhookWindowsHookEx>>;

// What a worker holds while it runs script code.
struct CScriptThread {
    base::COleApartment ole{OleInitialize(nullptr)};
    CHook hook{SetWindowsHookExW(WH_CBT, PromptAboveWindow, nullptr, GetCurrentThreadId())};
};

}  // namespace

void ResetWork(WindowKind kind)
{
    Work& w = WorkOf(kind);
    w.bRunning.store(false);
    w.bFinishSeen.store(false);
    w.iResult.store(WORK_NOT_RUN);
}

void BeginWork(WindowKind kind)
{
    Work& w = WorkOf(kind);
    w.bFinishSeen.store(false);
    w.iResult.store(WORK_FAILED);
    w.bRunning.store(true);
}

void MarkWorkFinished(WindowKind kind)
{
    Work& w = WorkOf(kind);
    w.bFinishSeen.store(true);
    // Only a running function's result changes: on the start page none has
    // run, and one that is back has given its answer.
    if (w.bRunning.load()) {
        int iRunning = WORK_FAILED;
        w.iResult.compare_exchange_strong(iRunning, WORK_FINISHED);
    }
}

void SetWorkResult(WindowKind kind, int iResult) { WorkOf(kind).iResult.store(iResult); }
int WorkResult(WindowKind kind) { return WorkOf(kind).iResult.load(); }

CWindowSlot::CWindowSlot(WindowKind kind) : m_kind(kind), m_bHeld(false)
{
    bool bFree = false;
    m_bHeld = SlotOf(kind).bHeld.compare_exchange_strong(bFree, true);
}

CWindowSlot::~CWindowSlot()
{
    if (!m_bHeld) return;
    Slot& slot = SlotOf(m_kind);
    slot.hWnd.store(nullptr);
    slot.bHeld.store(false);
}

void CWindowSlot::Publish(HWND hwnd) const
{
    if (m_bHeld) SlotOf(m_kind).hWnd.store(hwnd);
}

HWND OpenWindowHandle(WindowKind kind) { return SlotOf(kind).hWnd.load(); }

void SetInstallSession(CInstallSession* pSession) { s_pInstallSession.store(pSession); }
CInstallSession* CurrentInstallSession() { return s_pInstallSession.load(); }
const CInstallSession* OpenInstallSession() { return UnderOpenWindow(WindowKind::Installer, s_pInstallSession); }

void SetUninstallSession(CUninstallSession* pSession) { s_pUninstallSession.store(pSession); }

const CUninstallSession* OpenUninstallSession()
{
    return UnderOpenWindow(WindowKind::Uninstaller, s_pUninstallSession);
}

DWORD WINAPI InstallThreadProc(LPVOID pSession)
{
    const auto* s = static_cast<const CInstallSession*>(pSession);
    HWND hwnd = s ? s->m_hWnd : nullptr;
    CScriptThread thread;
    const bool bRanToEnd = RunScriptFunction(g_nOnSetupFunc, hwnd);
    if (EndWork(WindowKind::Installer, bRanToEnd, s ? s->m_pfnUnfinished : nullptr, hwnd))
        RunScriptFunction(g_nOnSetupPostFunc, hwnd);
    return 0;
}

DWORD WINAPI UninstallThreadProc(LPVOID pSession)
{
    const auto* s = static_cast<const CUninstallSession*>(pSession);
    CScriptThread thread;
    HWND hwnd = s ? s->m_hWnd : nullptr;
    const bool bRanToEnd = RunScriptFunction(g_nOnUninstallFunc, hwnd);
    EndWork(WindowKind::Uninstaller, bRanToEnd, s ? s->m_pfnUnfinished : nullptr, hwnd);
    return 0;
}
