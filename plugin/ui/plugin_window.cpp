#include "plugin_window.h"

void CPluginWindow::ShowWithIcon()
{
    SetIcon(WINDOW_ICON_RESOURCE);
    CenterWindow();
    ShowWindow(true, true);
}
