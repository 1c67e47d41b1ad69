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

void CPluginWindow::NameControls(std::initializer_list<SpokenName> names)
{
    for (const SpokenName& n : names)
        if (toolkit::CControl* p = FindControl(n.control)) GetPaintManager().SetAccessibleName(p, n.name);
}
