/*
 * Makes the process or the calling thread DPI aware and works out the DPI that windows are drawn
 * at, with whatever functions the system exports. SystemDpiApi builds one shared table of function
 * pointers at its first use: it resolves them, makes the process aware if need be and then reads
 * the screen's DPI, in that order. WindowDpi and the metric functions take such a table, try the
 * per-DPI function and fall back when it is null or fails. CDpiAwarenessScope is put around the
 * making of windows on a thread.
 */
#include "dpi_awareness.h"
#include "system_library.h"
#include "toolkit/scale/dpi_scale.h"

namespace toolkit {

namespace {

int ScreenDpi() {
    int dpi = BASE_DPI;
    if (HDC hdc = GetDC(nullptr)) {
        dpi = GetDeviceCaps(hdc, LOGPIXELSX);
        ReleaseDC(nullptr, hdc);
    }
    return dpi > 0 ? dpi : BASE_DPI;
}

template <typename F>
void Resolve(HMODULE h, const char* name, F& fn) {
    fn = h ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name))) : nullptr;
}

}  // namespace

ProcessDpiFallback MakeProcessDpiAware(const DpiApi& api) {
    // Both functions must be there, because CDpiAwarenessScope reads the old context in order to
    // put it back.
    if (api.SetThreadDpiAwarenessContext && api.GetThreadDpiAwarenessContext) return ProcessDpiFallback::ThreadContexts;
    if (api.GetProcessDpiAwareness && api.SetProcessDpiAwareness) {
        int awareness = PROCESS_DPI_UNAWARE_VALUE;
        // A failed query is treated like an unaware process. If the change below is refused too,
        // control falls through to the older user32 pair.
        if (SUCCEEDED(api.GetProcessDpiAwareness(nullptr, &awareness)) && awareness != PROCESS_DPI_UNAWARE_VALUE)
            return ProcessDpiFallback::AlreadyAware;
        // System aware, not per monitor: the host's own windows would not
        // follow a move to another monitor's scale.
        if (SUCCEEDED(api.SetProcessDpiAwareness(PROCESS_SYSTEM_DPI_AWARE_VALUE))) return ProcessDpiFallback::MadeAware;
    }
    // Asked before setting, so that a process that was aware beforehand is not reported as
    // MadeAware.
    if (api.IsProcessDPIAware && api.IsProcessDPIAware()) return ProcessDpiFallback::AlreadyAware;
    if (api.SetProcessDPIAware && api.SetProcessDPIAware()) return ProcessDpiFallback::MadeAware;
    return ProcessDpiFallback::Failed;
}

const DpiApi& SystemDpiApi() {
    // A static local is initialised once even when several threads arrive together; the others
    // wait until the table is complete.
    static const DpiApi api = [] {
        DpiApi a;
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        Resolve(user32, "SetThreadDpiAwarenessContext", a.SetThreadDpiAwarenessContext);
        Resolve(user32, "GetThreadDpiAwarenessContext", a.GetThreadDpiAwarenessContext);
        Resolve(user32, "GetDpiForWindow", a.GetDpiForWindow);
        Resolve(user32, "GetSystemMetricsForDpi", a.GetSystemMetricsForDpi);
        Resolve(user32, "SystemParametersInfoForDpi", a.SystemParametersInfoForDpi);
        Resolve(user32, "IsProcessDPIAware", a.IsProcessDPIAware);
        Resolve(user32, "SetProcessDPIAware", a.SetProcessDPIAware);
        a.GetSystemMetrics = &::GetSystemMetrics;
        a.SystemParametersInfoW = &::SystemParametersInfoW;
        if (!a.SetThreadDpiAwarenessContext) {
            // The module is not freed here, since the table keeps pointers into it.
            HMODULE shcore = LoadSystemLibrary(L"shcore.dll");
            Resolve(shcore, "GetProcessDpiAwareness", a.GetProcessDpiAwareness);
            Resolve(shcore, "SetProcessDpiAwareness", a.SetProcessDpiAwareness);
        }
        MakeProcessDpiAware(a);
        // Read once, after the process became aware: an unaware process is
        // told 96, and on Windows 7 an aware one keeps the DPI it started with.
        a.systemDpi = ScreenDpi();
        return a;
    }();
    return api;
}

int SystemMetricAt(int index, int dpi, const DpiApi& api) {
    if (api.GetSystemMetricsForDpi) {
        // DpiScale brings the caller's number into the toolkit's range. A result of 0 means
        // failure, and the plain system metric answers instead.
        int v = api.GetSystemMetricsForDpi(index, static_cast<UINT>(DpiScale(dpi).Dpi()));
        if (v > 0) return v;
    }
    return api.GetSystemMetrics ? api.GetSystemMetrics(index) : 0;
}

bool NonClientMetricsAt(int dpi, NONCLIENTMETRICSW& ncm, const DpiApi& api) {
    ncm = NONCLIENTMETRICSW{};
    // The system checks cbSize to learn which layout the caller has, so it must be set before
    // either call.
    ncm.cbSize = sizeof(ncm);
    if (api.SystemParametersInfoForDpi &&
        api.SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0, static_cast<UINT>(DpiScale(dpi).Dpi())))
        return true;
    return api.SystemParametersInfoW && api.SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0);
}

CDpiAwarenessScope::CDpiAwarenessScope(const DpiApi& api) : m_api(api) {
    if (!api.SetThreadDpiAwarenessContext || !api.GetThreadDpiAwarenessContext) return;
    m_previous = api.GetThreadDpiAwarenessContext();
    // v2 first (it also scales the non-client parts and child dialogs), v1
    // where the system predates it.
    m_bSet = api.SetThreadDpiAwarenessContext(DpiContextPerMonitorV2()) != nullptr ||
             api.SetThreadDpiAwarenessContext(DpiContextPerMonitor()) != nullptr;
}

CDpiAwarenessScope::~CDpiAwarenessScope() {
    // The context belongs to the thread, so a scope must end on the thread it began on, and nested
    // scopes in reverse order.
    if (m_bSet && m_previous) m_api.SetThreadDpiAwarenessContext(m_previous);
}

int WindowDpi(HWND hWnd, const DpiApi& api) {
    int dpi = 0;
    if (api.GetDpiForWindow && hWnd) dpi = static_cast<int>(api.GetDpiForWindow(hWnd));
    // GetDpiForWindow gives 0 for an invalid window, so a null or dead handle ends at the system
    // DPI.
    if (dpi <= 0) dpi = api.systemDpi > 0 ? api.systemDpi : ScreenDpi();
    return DpiScale(dpi).Dpi();
}

int ScreenDpiNow() { return DpiScale(ScreenDpi()).Dpi(); }

}  // namespace toolkit
