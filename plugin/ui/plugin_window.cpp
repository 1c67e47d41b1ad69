#include "plugin_window.h"
#include "base/number_text.h"
#include "plugin/frame/frame.h"
#include "base/startup_trace.h"

namespace {
// The picture the bar's fore image is cut from.
const wchar_t PROGRESS_PICTURE[] = L"prg_full.png";

std::atomic<CPluginWindow*> s_open[WINDOW_KINDS];
std::atomic<COpenWindow::TestHook> s_testHook{nullptr};

std::atomic<CPluginWindow*>& OpenOf(WindowKind kind) { return s_open[KindIndex(kind)]; }
}  // namespace

CPluginWindow* COpenWindow::Current(WindowKind kind) { return OpenOf(kind).load(); }

void COpenWindow::SetTestHook(TestHook hook) { s_testHook.store(hook); }

void COpenWindow::Step(WindowLifeStep step) const
{
    if (TestHook hook = s_testHook.load()) hook(m_kind, step);
}

void COpenWindow::Run(std::unique_ptr<CPluginWindow> pWnd, const wchar_t* title)
{
    if (!m_slot.Held() || m_pWnd || !pWnd) return;
    m_pWnd = std::move(pWnd);
    // Reachable before the native window exists: its first messages may
    // already ask for it.
    OpenOf(m_kind).store(m_pWnd.get());
    // Both windows stay above the others: made in the topmost band rather than
    // moved there once made, one trip less to the window system before the
    // first frame.
    if (!m_pWnd->Create(nullptr, title, toolkit::UI_WNDSTYLE_DIALOG, WS_EX_TOPMOST)) return;
    m_pWnd->ShowWithIcon();
    Step(WindowLifeStep::Shown);
    toolkit::CPaintManager::MessageLoop();
    Step(WindowLifeStep::LoopEnded);
}

COpenWindow::~COpenWindow()
{
    if (!m_slot.Held()) return;
    // The handle first, so nothing more is posted to a window about to go;
    // the object is let go of before it is destroyed, and its native window
    // with it (detached first: no message of the dying window reaches it).
    m_slot.Publish(nullptr);
    OpenOf(m_kind).store(nullptr);
    base::CKernelHandle worker = m_pWnd ? m_pWnd->TakeWorker() : base::CKernelHandle();
    m_pWnd.reset();
    // Script code must not run on this thread while the worker still runs
    // script code, nor may the setup end under it. The slot stays held
    // meanwhile: one window's run at a time.
    for (;;) {
        try {
            WaitForWorkerThread(worker.Get());
            return;
        } catch (...) {
            // Thrown by some handler of a message seen on the way: wait on.
        }
    }
}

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

void CPluginWindow::NamePicture(const wchar_t* image, const wchar_t* name)
{
    std::vector<toolkit::CControl*> all;
    if (toolkit::CControl* root = GetPaintManager().GetRoot()) root->CollectControls(all);
    for (toolkit::CControl* p : all)
        if (p->GetKind() == toolkit::ControlKind::Label && p->GetBkImage() == image)
            GetPaintManager().SetAccessibleName(p, name);
}

void CPluginWindow::SetWindowButtons(std::initializer_list<const wchar_t*> controls)
{
    for (const wchar_t* name : controls) GetPaintManager().SetWindowButton(FindControl(name));
}

void CPluginWindow::SetProgressBar(toolkit::CProgress* pBar, int value)
{
    if (!pBar) return;
    pBar->SetValue(value);
    const toolkit::ImageInfo picture = GetPaintManager().GetImage(PROGRESS_PICTURE);
    const unsigned cx = static_cast<unsigned>(picture.cxSkin);
    unsigned w = static_cast<unsigned>(value) * cx / 100u;
    // A cut past the picture is the whole picture, never a stretched one.
    if (w > cx) w = cx;
    const std::wstring cut = base::DecimalText(w), cy = base::DecimalText(picture.cySkin);
    pBar->SetForeImage(std::wstring(L"file='") + PROGRESS_PICTURE + L"' source='0,0," + cut + L"," + cy +
                       L"' dest='0,0," + cut + L"," + cy + L"'");
}
