#include "open_windows.h"
#include "frame.h"

namespace {

struct Slot {
    std::atomic<bool> bHeld{false};
    std::atomic<HWND> hWnd{nullptr};
};
Slot s_slots[2];

Slot& SlotOf(WindowKind kind) { return s_slots[kind == WindowKind::Installer ? 0 : 1]; }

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

}  // namespace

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
    RunScriptFunction(g_nOnSetupFunc, hwnd);
    RunScriptFunction(g_nOnSetupPostFunc, hwnd);
    return 0;
}

DWORD WINAPI UninstallThreadProc(LPVOID pSession)
{
    const auto* s = static_cast<const CUninstallSession*>(pSession);
    RunScriptFunction(g_nOnUninstallFunc, s ? s->m_hWnd : nullptr);
    return 0;
}
