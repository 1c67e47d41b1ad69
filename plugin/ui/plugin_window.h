#pragma once
// What the plug-in's windows share: the skin read from the archive in the
// module's resources, the window icon, the progress bar's picture, which
// messages are keyboard ones, the worker thread a window starts, and the one
// life cycle of an open window (COpenWindow).
#include <windows.h>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include "base/handle.h"
#include "plugin/frame/open_windows.h"
#include "toolkit/toolkit.h"

constexpr UINT SKIN_ARCHIVE_RESOURCE = 105;  // "ZIPRES" 105
constexpr UINT WINDOW_ICON_RESOURCE = 104;   // the icon group

class CPluginWindow : public toolkit::WindowImplBase {
public:
    // How the installer and the uninstaller open once created: the module's
    // icon, centred, shown with the focus.
    void ShowWithIcon();
    // The worker thread's handle, handed over once (none when none started).
    base::CKernelHandle TakeWorker() { return std::move(m_worker); }

protected:
    // pszSkinFile: the skin's file name in the archive; a literal.
    explicit CPluginWindow(const wchar_t* pszSkinFile) : m_pszSkinFile(pszSkinFile) {}

    std::wstring GetSkinFolder() override { return std::wstring(); }
    std::wstring GetSkinFile() override { return m_pszSkinFile; }
    toolkit::SkinResourceType GetResourceType() const override { return toolkit::SkinResourceType::ZipResource; }
    UINT GetResourceID() const override { return SKIN_ARCHIVE_RESOURCE; }

    // What a screen reader calls the controls the skin shows as pictures
    // only (skin name, spoken name); once the skin is built.
    struct SpokenName {
        const wchar_t* control;
        const wchar_t* name;
    };
    void NameControls(std::initializer_list<SpokenName> names);
    // A picture without a skin name that carries a sentence: the sentence
    // is its name.
    void NamePicture(const wchar_t* image, const wchar_t* name);
    // The buttons that act on the window itself (minimise, close): Tab
    // reaches them after the page's content.
    void SetWindowButtons(std::initializer_list<const wchar_t*> controls);

    // Sets the bar to value percent, its fore image "prg_full.png" cut to that
    // share of the picture's width (in skin units, as the picture says).
    // Nothing without a bar.
    void SetProgressBar(toolkit::CProgress* pBar, int value);

    // Runs proc(arg) on the window's one worker thread; false when the
    // thread cannot be made, and nothing goes on.
    bool StartWorker(LPTHREAD_START_ROUTINE proc, void* arg)
    {
        m_worker.Reset(CreateThread(nullptr, 0, proc, arg, 0, nullptr));
        return bool(m_worker);
    }

    // A key-down or key-up, plain or system.
    static bool IsKeyMessage(UINT uMsg)
    {
        return uMsg == WM_KEYDOWN || uMsg == WM_KEYUP || uMsg == WM_SYSKEYDOWN || uMsg == WM_SYSKEYUP;
    }

private:
    const wchar_t* m_pszSkinFile;
    base::CKernelHandle m_worker;
};

// Where COpenWindow::Run stands when it calls the test hook.
enum class WindowLifeStep { Shown, LoopEnded };

// "A skinned window is open", for the installer and the uninstaller alike:
// claims the kind's slot; Run makes the window the kind's open window, creates
// it (the window publishes its handle as it is built) and runs the loop. On
// every way out, an exception included, the destructor withdraws the handle,
// lets go of the window, destroys it, waits for the worker the window started
// (handling this thread's messages meanwhile) and frees the slot: the export
// never returns while script code still runs on the worker, and nothing is
// left pointing at a window that is gone.
class COpenWindow {
public:
    explicit COpenWindow(WindowKind kind) : m_kind(kind), m_slot(kind) {}
    ~COpenWindow();
    COpenWindow(const COpenWindow&) = delete;
    COpenWindow& operator=(const COpenWindow&) = delete;

    // False when another call holds the kind's slot: then nothing is opened.
    bool Held() const { return m_slot.Held(); }
    // Where the window publishes its handle.
    const CWindowSlot& Slot() const { return m_slot; }
    // Returns when the loop has ended, or at once when the window cannot be
    // made. Once per owner, and only when Held.
    void Run(std::unique_ptr<CPluginWindow> pWnd, const wchar_t* title);

    // The kind's open window, or null. Valid on the window's thread; the
    // worker must read the session instead (the user may close the window).
    static CPluginWindow* Current(WindowKind kind);

    // Test seam: hook runs on the window's thread at each step of Run, which
    // lets a test throw where a fault could.
    using TestHook = void (*)(WindowKind kind, WindowLifeStep step);
    static void SetTestHook(TestHook hook);

private:
    void Step(WindowLifeStep step) const;

    WindowKind m_kind;
    CWindowSlot m_slot;
    std::unique_ptr<CPluginWindow> m_pWnd;
};

// The open window of W's kind (W::KIND), or null; see COpenWindow::Current.
template <class W>
W* OpenWindow()
{
    return static_cast<W*>(COpenWindow::Current(W::KIND));
}

// The one way to change the open window of W's kind from any thread: fn(W&)
// runs on the window's thread, where the object lives exactly as long as the
// native window does. False when no window of the kind is open, or, with
// hOnly, when the open one is not hOnly (a worker of an earlier window must
// not change a later one).
template <class W, class F>
bool RunOnOpenWindow(F fn, HWND hOnly = nullptr)
{
    HWND h = OpenWindowHandle(W::KIND);
    if (!h || (hOnly && h != hOnly)) return false;
    return toolkit::RunOnWindowThread(h, [fn] {
        if (W* w = OpenWindow<W>()) fn(*w);
    });
}
