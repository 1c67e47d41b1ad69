#include "dpi_awareness.h"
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

const DpiApi& SystemDpiApi() {
    static const DpiApi api = [] {
        DpiApi a;
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        Resolve(user32, "SetThreadDpiAwarenessContext", a.SetThreadDpiAwarenessContext);
        Resolve(user32, "GetThreadDpiAwarenessContext", a.GetThreadDpiAwarenessContext);
        Resolve(user32, "GetDpiForWindow", a.GetDpiForWindow);
        // Read once: an unaware process on Windows 7 keeps the DPI it started with.
        a.systemDpi = ScreenDpi();
        return a;
    }();
    return api;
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
    if (m_bSet && m_previous) m_api.SetThreadDpiAwarenessContext(m_previous);
}

int WindowDpi(HWND hWnd, const DpiApi& api) {
    int dpi = 0;
    if (api.GetDpiForWindow && hWnd) dpi = static_cast<int>(api.GetDpiForWindow(hWnd));
    if (dpi <= 0) dpi = api.systemDpi > 0 ? api.systemDpi : ScreenDpi();
    return DpiScale(dpi).Dpi();
}

}  // namespace toolkit
