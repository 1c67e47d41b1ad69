#pragma once
// Where a window's DPI comes from. The host may be any setup program, DPI
// aware or not; the toolkit's own windows are made per-monitor aware through
// the thread's DPI awareness context where the system has one (per-monitor v2,
// else v1), and read their monitor's DPI. Without those functions (Windows 7,
// 8) the windows use the system DPI the process saw at start. The functions
// are looked up at run time: the DLLs must load on every supported system.
#include <windows.h>

namespace toolkit {

// The few functions and values of the documented interface that the MinGW
// headers of the supported targets lack.
using DpiContext = HANDLE;  // DPI_AWARENESS_CONTEXT
inline DpiContext DpiContextPerMonitorV2() { return reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-4)); }
inline DpiContext DpiContextPerMonitor() { return reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-3)); }
constexpr UINT WM_DPICHANGED_MSG = 0x02E0;

struct DpiApi {
    DpiContext(WINAPI* SetThreadDpiAwarenessContext)(DpiContext) = nullptr;
    DpiContext(WINAPI* GetThreadDpiAwarenessContext)() = nullptr;
    UINT(WINAPI* GetDpiForWindow)(HWND) = nullptr;
    // The system DPI for systems without GetDpiForWindow; 0 reads the screen.
    int systemDpi = 0;
};

// user32's functions, resolved once; the system DPI is read at the first call.
const DpiApi& SystemDpiApi();

// Makes the calling thread per-monitor DPI aware while it lives, so that the
// windows made meanwhile are; the thread's earlier context comes back after.
// Does nothing where the system has no thread contexts.
class CDpiAwarenessScope {
public:
    explicit CDpiAwarenessScope(const DpiApi& api = SystemDpiApi());
    ~CDpiAwarenessScope();
    CDpiAwarenessScope(const CDpiAwarenessScope&) = delete;
    CDpiAwarenessScope& operator=(const CDpiAwarenessScope&) = delete;
    // Whether a per-monitor context is in force.
    bool IsPerMonitor() const { return m_bSet; }

private:
    const DpiApi& m_api;
    DpiContext m_previous = nullptr;
    bool m_bSet = false;
};

// The DPI the window is drawn at: its monitor's where the system says so,
// else the system DPI. Always within the toolkit's range.
int WindowDpi(HWND hWnd, const DpiApi& api = SystemDpiApi());

}  // namespace toolkit
