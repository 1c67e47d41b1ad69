#include "plugin_window.h"
#include "base/number_text.h"
#include "toolkit/trace/startup_trace.h"

namespace {
// Width of "prg_full.png", which the bar's fore image is cut from.
constexpr unsigned PROGRESS_PICTURE_WIDTH = 443;
}  // namespace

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

void CPluginWindow::SetProgressBar(toolkit::CProgress* pBar, int value)
{
    if (!pBar) return;
    pBar->SetValue(value);
    unsigned w = static_cast<unsigned>(value) * PROGRESS_PICTURE_WIDTH / 100u;
    // A cut past the picture is the whole picture, never a stretched one.
    if (w > PROGRESS_PICTURE_WIDTH) w = PROGRESS_PICTURE_WIDTH;
    const std::wstring cut = base::DecimalText(w);
    pBar->SetForeImage(L"file='prg_full.png' source='0,0," + cut + L",9' dest='0,0," + cut + L",9'");
}
