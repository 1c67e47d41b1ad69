#pragma once
// Where a window's DPI comes from. The host may be any setup program, DPI
// aware or not; the toolkit's own windows are made per-monitor aware through
// the thread's DPI awareness context where the system has one (per-monitor v2,
// else v1), and read their monitor's DPI. Without thread contexts (Windows 7,
// 8, 8.1 and 10 before 1607) a window cannot be made aware by itself: an
// unaware process is made system aware before the first window, else the
// system would stretch the windows' bitmaps, and the windows use the system
// DPI. The functions are looked up at run time: the DLLs must load on every
// supported system.
#include <windows.h>

namespace toolkit {

// The few functions and values of the documented interface that the MinGW
// headers of the supported targets lack.
using DpiContext = HANDLE;  // DPI_AWARENESS_CONTEXT
inline DpiContext DpiContextPerMonitorV2() { return reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-4)); }
inline DpiContext DpiContextPerMonitor() { return reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-3)); }
constexpr UINT WM_DPICHANGED_MSG = 0x02E0;

// PROCESS_DPI_AWARENESS of shcore.dll.
constexpr int PROCESS_DPI_UNAWARE_VALUE = 0;
constexpr int PROCESS_SYSTEM_DPI_AWARE_VALUE = 1;

struct DpiApi {
    // Windows 10 1607 and later.
    DpiContext(WINAPI* SetThreadDpiAwarenessContext)(DpiContext) = nullptr;
    DpiContext(WINAPI* GetThreadDpiAwarenessContext)() = nullptr;
    UINT(WINAPI* GetDpiForWindow)(HWND) = nullptr;
    int(WINAPI* GetSystemMetricsForDpi)(int, UINT) = nullptr;
    BOOL(WINAPI* SystemParametersInfoForDpi)(UINT, UINT, PVOID, UINT, UINT) = nullptr;
    // Windows 8.1 and later (shcore.dll), looked up only without thread contexts.
    HRESULT(WINAPI* GetProcessDpiAwareness)(HANDLE, int*) = nullptr;
    HRESULT(WINAPI* SetProcessDpiAwareness)(int) = nullptr;
    // Every supported system.
    BOOL(WINAPI* IsProcessDPIAware)() = nullptr;
    BOOL(WINAPI* SetProcessDPIAware)() = nullptr;
    int(WINAPI* GetSystemMetrics)(int) = nullptr;
    BOOL(WINAPI* SystemParametersInfoW)(UINT, UINT, PVOID, UINT) = nullptr;
    // The system DPI for systems without GetDpiForWindow; 0 reads the screen.
    int systemDpi = 0;
};

// How the process came to be DPI aware for the toolkit's windows.
enum class ProcessDpiFallback {
    ThreadContexts,  // none needed: each window is made per-monitor aware
    AlreadyAware,    // the host is aware already (its manifest or a call)
    MadeAware,       // was unaware, made system aware
    Failed,          // was unaware and stays so
};

// Where the system has no thread contexts and the process is DPI-unaware,
// makes it system aware: SetProcessDpiAwareness where shcore has it (8.1),
// else SetProcessDPIAware.
ProcessDpiFallback MakeProcessDpiAware(const DpiApi& api);

// The system's functions, resolved once. At the first call, before any
// window of the toolkit, the process is made DPI aware where that is needed
// (MakeProcessDpiAware), then the system DPI is read.
const DpiApi& SystemDpiApi();

// A system metric (SM_CXICON, say) at a window's DPI: GetSystemMetricsForDpi
// where the system has it, else the system DPI's (the only DPI there).
int SystemMetricAt(int index, int dpi, const DpiApi& api = SystemDpiApi());
// SPI_GETNONCLIENTMETRICS at a window's DPI, in the same way.
bool NonClientMetricsAt(int dpi, NONCLIENTMETRICSW& ncm, const DpiApi& api = SystemDpiApi());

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
// The screen's DPI as the calling thread sees it now; in a per-monitor aware
// thread the system DPI, which is the primary monitor's unless its scale
// changed since the user signed in.
int ScreenDpiNow();

}  // namespace toolkit
