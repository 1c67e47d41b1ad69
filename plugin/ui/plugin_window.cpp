#include "plugin_window.h"
#include "toolkit/trace/startup_trace.h"

void CPluginWindow::ShowWithIcon()
{
    QX_TRACE_MARK("icon begin");
    SetIcon(WINDOW_ICON_RESOURCE);
    QX_TRACE_MARK("icon end");
    CenterWindow();
    ShowWindow(true, true);
    QX_TRACE_MARK("shown");
}
