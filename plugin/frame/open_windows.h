#pragma once
// The open installer and uninstaller windows as any thread may see them: the
// one slot of each kind, the native handle its holder publishes, and the
// sessions of the installs and uninstalls started under them. No window
// classes here: reports, system operations and the rec-soft exports need only
// this, and the worker threads are started with a session, never a window.
#include <windows.h>
#include <atomic>
#include <string>

constexpr int REC_SOFT_NUMS = 2;

// Posted by outside code to the installer window (class "VelkImeInst"), to
// the handle GetCallbackWnd pushes; GetCallbackMsg pushes the ratio's number.
constexpr UINT WM_INST_PROGRESS = 2024;        // wParam: percent
constexpr UINT WM_INST_RECSOFT = 2025;         // the rec-soft catalogue is in place
constexpr UINT WM_INST_PROGRESS_RATIO = 2026;  // wParam: done, lParam: total

// What the worker thread of one install reads and moves. Filled on the
// window's thread when the install starts (the start page is hidden from then
// on, so nothing in it changes) and never freed: the script's post-install
// function may still call in after the user has left the window and the
// window object is gone.
struct CInstallSession {
    HWND m_hWnd = nullptr;
    std::wstring m_strProductDir;
    std::wstring m_strInstDir;
    bool m_bSetDefaultIme = false;
    bool m_bRecSlotPresent[REC_SOFT_NUMS] = {};
    bool m_bRecSlotTicked[REC_SOFT_NUMS] = {};
    int m_iCurrRecIndex = 0;  // the rec-soft cursor, 0 with every install
    // Called on the worker when the install function ended without
    // InstallFinish, so that the window leaves its installing page.
    void (*m_pfnUnfinished)(HWND hWnd) = nullptr;
};

// What the user chose when the uninstall started, taken the same way and
// never freed either: the worker may read it while the user closes the window.
struct CUninstallSession {
    HWND m_hWnd = nullptr;
    int m_iReasonMask = 0;
    std::wstring m_strReasonText;
    bool m_bDeletePersonalConfig = false;
    // As the install's: the uninstall function ended without UninstallFinish.
    void (*m_pfnUnfinished)(HWND hWnd) = nullptr;
};

enum class WindowKind { Installer, Uninstaller };
constexpr int WINDOW_KINDS = 2;
// Where a kind's entry stands in a per-kind table.
constexpr int KindIndex(WindowKind kind) { return kind == WindowKind::Installer ? 0 : 1; }

// A claim of a kind's one window slot, held for the object's life. Of two
// claims made at once exactly one holds; the other holds nothing, and its
// maker opens no window.
class CWindowSlot {
public:
    explicit CWindowSlot(WindowKind kind);
    // Withdraws the published handle, then frees the slot.
    ~CWindowSlot();
    CWindowSlot(const CWindowSlot&) = delete;
    CWindowSlot& operator=(const CWindowSlot&) = delete;

    bool Held() const { return m_bHeld; }
    // Makes hwnd the handle other threads see for the kind (null withdraws
    // it). Only the holder's handle is ever published.
    void Publish(HWND hwnd) const;

private:
    WindowKind m_kind;
    bool m_bHeld;
};

// The handle the holder of the kind's slot published; null when none.
HWND OpenWindowHandle(WindowKind kind);

// The latest install started in this process, or null before the first.
// Set on the window's thread before the worker thread exists.
void SetInstallSession(CInstallSession* pSession);
CInstallSession* CurrentInstallSession();
// That install when it was started under the open installer window; null when
// no installer window is open or none was started under it.
const CInstallSession* OpenInstallSession();

// The session of the uninstall started under the open uninstaller window; null
// when no uninstaller window is open or none was started under it.
void SetUninstallSession(CUninstallSession* pSession);
const CUninstallSession* OpenUninstallSession();

// How the latest install or uninstall of the process ended. The numbers are
// NSIS's own exit codes, so a script can hand them to SetErrorLevel.
constexpr int WORK_FINISHED = 0;  // the function called InstallFinish / UninstallFinish
constexpr int WORK_NOT_RUN = 1;   // no function ran: the user left or cancelled
constexpr int WORK_FAILED = 2;    // it returned or aborted without that call, or /S refused the folder

// ShowInstall / ShowUnInstall: nothing has run yet.
void ResetWork(WindowKind kind);
// On the window's thread, before the worker starts: failed until the finish
// call is seen.
void BeginWork(WindowKind kind);
// InstallFinish, UninstallFinish, message 2024 with 100: any thread.
void MarkWorkFinished(WindowKind kind);
void SetWorkResult(WindowKind kind, int iResult);
int WorkResult(WindowKind kind);

// Worker-thread routines; the argument is the session they run for. Each
// sets up OLE for its life, as NSIS's own install thread does, so the
// script's COM-based instructions (CreateShortcut, ExecShell, ...) work, and
// keeps the prompts the script raises above the window. The post-install
// function runs only after a finished install.
DWORD WINAPI InstallThreadProc(LPVOID pSession);    // CInstallSession*
DWORD WINAPI UninstallThreadProc(LPVOID pSession);  // CUninstallSession*
