#pragma once
// One per window: the control tree built from the skin, layout, hot, pushed
// and focused control, notifications, the message pre-filters, the back
// buffer and its images and fonts.
#include <windows.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "canvas.h"
#include "gdiplus_api.h"
#include "skin_preload.h"
#include "skin_resources.h"
#include "toolkit/controls/controls.h"
#include "toolkit/scale/dpi_scale.h"
#include "toolkit/skin/skin_document.h"

namespace toolkit {

class CAccessibleHost;

// What changed of a control, for the screen reader.
enum class ControlChange { Text, Value, State, Visibility, Destroyed, NativeWindowMade };

struct TNotify {
    std::wstring sType;          // "click", "dropdown"
    CControl* pSender = nullptr;
    POINT ptMouse{};             // window client coordinates
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual void Notify(TNotify& msg) = 0;
protected:
    ~INotifyUI() = default;
};

// Sees every queued message of its window and of the window's children
// before it is dispatched; bHandled stops it there.
class IMessageFilterUI {
public:
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
protected:
    ~IMessageFilterUI() = default;
};

// Makes controls for element names the toolkit does not know.
class IDialogBuilderCallback {
public:
    virtual CControl* CreateControl(const std::wstring& className) = 0;
protected:
    ~IDialogBuilderCallback() = default;
};

// A picture at the window's scale: the skin's 96-DPI picture at 100 %, else
// the nearest set at or above the scale reduced to it. Source rectangles,
// nine-grid borders and sizes in the skin, all 96-DPI numbers, meet it
// through the same scale.
struct ImageInfo {
    gp::GpBitmap* pBitmap = nullptr;   // drawn by GDI+ when stretched
    const uint32_t* pPixels = nullptr; // the same premultiplied pixels, for 1:1 copies
    int cx = 0, cy = 0;                // device pixels, at the window's scale
    int cxSkin = 0, cySkin = 0;        // 96-DPI: the unit of the skin's source rectangles
};

class CPaintManager {
public:
    CPaintManager();
    ~CPaintManager();
    CPaintManager(const CPaintManager&) = delete;
    CPaintManager& operator=(const CPaintManager&) = delete;

    void Init(HWND hWnd);
    HWND GetPaintWindow() const { return m_hWnd; }
    bool ResourcesOpen() const { return m_resources.IsOpen(); }
    // Stops any making ahead first: that reads the resources.
    CSkinResources& Resources() {
        m_preload.Finish();
        return m_resources;
    }

    // Before the window is made (the resources open): reads the skin file and
    // starts making its first frame's pictures and fonts for a window at dpi.
    void PreloadSkin(const std::wstring& file, int dpi);
    // Waits until everything PreloadSkin started is made.
    void WaitForPreload() { m_preload.WaitUntilMade(); }
    // Reads the skin file from the resources (or takes the one read ahead)
    // and builds the controls.
    bool LoadSkin(const std::wstring& file, IDialogBuilderCallback* pCallback);
    // Builds from a parsed skin (for skins made in memory).
    bool BuildSkin(const SkinDocument& doc, IDialogBuilderCallback* pCallback);

    CControl* GetRoot() const { return m_pRoot.get(); }
    CControl* FindControl(const std::wstring& name) const;
    CControl* FindControl(POINT pt) const;
    // The skin's size (96-DPI), and the window's at its scale.
    SIZE GetInitSize() const { return m_szInit; }
    SIZE GetScaledInitSize() const;
    // The window's scale; everything the skin says is multiplied by it.
    const DpiScale& Scale() const { return m_scale; }
    // A new DPI (the window was made or moved to another monitor): fonts and
    // pictures are made again at the new scale, the layout and every text
    // field follow, the whole window is redrawn.
    void SetDpi(int dpi);
    // A point of the window's client area in the 96-DPI layout.
    POINT ToLayout(POINT device) const;
    SkinRect GetCaptionRect() const { return m_rcCaption; }
    bool IsLayered() const { return m_bLayered; }
    bool InCaption(POINT pt) const;

    void AddNotifier(INotifyUI* p);
    void RemoveNotifier(INotifyUI* p);
    void AddPreMessageFilter(IMessageFilterUI* p);
    void RemovePreMessageFilter(IMessageFilterUI* p);
    void SendNotify(CControl* pSender, const wchar_t* type, POINT pt, WPARAM wParam = 0, LPARAM lParam = 0);

    void SetFocus(CControl* pControl);
    CControl* GetFocus() const { return m_pFocus; }
    // The next (or previous) shown, enabled, focusable control in focus
    // order, as Tab does; keyboard mode begins.
    void FocusNext(bool bBackwards = false);
    // Keyboard mode: from a Tab or Shift+Tab to the next mouse press in the
    // window (or in a box it owns). The focus ring shows only then, and a
    // window may let Space and Enter act on the focused control only then.
    // A box starts in its owner's mode.
    bool IsKeyboardMode() const { return m_bFocusCues; }
    bool FocusCuesShown() const { return m_bFocusCues; }
    // In keyboard mode, the control Space and Enter act on: the focused
    // clickable control while the window itself holds the keyboard focus
    // (not one of its text fields); else null.
    CControl* KeyboardTarget() const;
    // Focus order is reading order, with the buttons that act on the window
    // itself (minimise, close) after the page's content.
    void SetWindowButton(CControl* pControl);
    // part does what stop does and takes no focus of its own: the ring
    // around stop takes it in.
    void SetFocusPart(CControl* stop, CControl* part);
    // The control the focus ring is drawn around, or null.
    CControl* FocusRingControl() const;
    // Where the ring is drawn now (device pixels), or empty.
    RECT FocusRingRect() const { return m_rcFocusRing; }
    // What the control draws (device pixels, client coordinates): its text
    // and small picture, a whole picture, a drop-down box's button. The
    // ring goes round it and a reader is told it as the control's place.
    RECT DrawnRect(const CControl* pControl);
    // The text field of this window whose native window is hWnd, or null.
    CTextField* TextFieldOf(HWND hWnd) const;

    // A screen reader's view of the window (core/accessible.h).
    CAccessibleHost* Accessibility() const { return m_pAccessible.get(); }
    // A name for a control the skin gives no text (or, for GetRoot(), the window).
    void SetAccessibleName(CControl* pControl, const std::wstring& name);
    // Controls report their changes here.
    void ControlChanged(CControl* pControl, ControlChange change);
    CControl* GetHot() const { return m_pHot; }
    CControl* GetPushed() const { return m_pPushed; }
    // Forgets a control that is hidden or disabled as hot, pushed or focus.
    void ReleaseControl(CControl* pControl);

    void Invalidate(const RECT& rc);
    void NeedLayout();
    // Lays out, redraws what is dirty and puts it on screen now.
    void Update();
    // Redraws everything (first frame, size change).
    void Redraw();
    // Layered windows (re)show their frame; text fields follow the window.
    void OnWindowShown();
    void OnWindowMoved();
    // Whether the window's first frame is on the screen. A rich-edit field's
    // control, dearer than the whole frame, is made after it: a field that
    // asks sooner gets it in the message round that follows the frame.
    bool FirstFrameShown() const { return m_bFirstFrame; }
    void MakeFieldAfterFirstFrame() { m_bFieldsWaiting = true; }

    ImageInfo GetImage(const std::wstring& name);
    const FontInfo* GetFont(int index);
    CCanvas& Canvas() { return m_canvas; }
    int RepaintCount() const { return m_nRepaints; }
    // How many pictures and fonts were taken over from those made ahead.
    int MadeAheadCount() const { return m_nMadeAhead; }
    RECT LastRepaint() const { return m_rcLastRepaint; }

    // The window messages of the painted window; true when handled.
    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

    // The pre-filters of the window that msg belongs to; true when handled.
    static bool TranslateMessage(const MSG* pMsg);
    // The queued message the pre-filters of this thread are looking at, or
    // null outside them: a filter that cares which native window a message
    // is for (a text field's, say) reads its hwnd here.
    static const MSG* FilteredMessage();
    // While the pre-filters look at a mouse-button press: the native window
    // that had the keyboard focus before the press. A click on an inactive
    // window (a text field's popup, or the window while a field's popup is
    // active) activates it and moves the focus before the press leaves the
    // queue.
    static HWND FocusBeforePress();
    // A press is about to activate hTop (WM_MOUSEACTIVATE): the focus as it
    // still is now is the focus before that press.
    static void NotePressActivation(HWND hTop, UINT uButtonMsg);
    // Runs until a quit request; every message goes through the pre-filters.
    static void MessageLoop();
    // The paint manager of a toolkit window, of one of its children, or of
    // one of its text-field popups.
    static CPaintManager* FromWindow(HWND hWnd);

private:
    void DoLayout();
    void Present(const RECT& rc);
    void PaintDirty();
    void ApplyWindowAttribute(const std::wstring& name, const std::wstring& value);
    bool DecodePicture(const std::wstring& name, std::vector<uint32_t>& pixels, int& cx, int& cy);
    void DropImages();
    static void DeleteFonts(std::map<int, FontInfo>& fonts);
    void NoteFirstFrame();
    bool OnDpiChanged(WPARAM wParam, LPARAM lParam);
    // The handlers MessageHandler hands each window message to; true when
    // handled (lRes then holds the answer).
    static bool Answer(LRESULT& lRes, LRESULT value);
    bool OnFocusChange(bool bGained);
    bool OnGetDpiScaledSize(WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    bool OnPaint(LRESULT& lRes);
    bool OnNcActivate(LRESULT& lRes);
    bool OnSize(WPARAM wParam);
    bool OnShowWindow();
    bool OnWindowPosChanged(LPARAM lParam);
    bool OnEnable(WPARAM wParam);
    bool OnMouseMove(POINT pt, LRESULT& lRes);
    bool OnMouseLeave(LRESULT& lRes);
    bool OnLButtonDown(POINT pt, LRESULT& lRes);
    bool OnLButtonUp(POINT pt, LRESULT& lRes);
    bool OnCaptureChanged(LPARAM lParam);
    bool OnKeyDown(WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    bool BuildFrom(const SkinDocument& doc, IDialogBuilderCallback* pCallback);
    CControl* BuildNode(const SkinNode& node, IDialogBuilderCallback* pCallback, int depth);
    void SetHotControl(CControl* pControl);
    void TrackLeave();
    void UpdateFocusRing();
    void KeepRingOffText(CControl* pRinged, const RECT& ink, RECT& ring);
    // The control that SetFocusPart joined to this stop, if any.
    CControl* FocusPartOf(CControl* stop) const;
    void FocusAfterPageSwitch();
    std::vector<CControl*> InFocusOrder(const std::vector<CControl*>& controls) const;
    void SetKeyboardMode(bool bOn);
    // The reader is told of the focused control once the messages now queued
    // are handled: after what the system tells of the window itself.
    void TellFocusLater();
    // One update message on its way at a time.
    void PostUpdate();
    // Mouse and key input for a window that is disabled: never acted on.
    bool IgnoresInput(UINT uMsg) const;

    HWND m_hWnd = nullptr;
    // Started by Init, when the window is made: until then the thread that
    // makes the first frame ahead loads and starts GDI+, off the window's
    // thread.
    gp::CSession m_gdiplus{false};
    CSkinResources m_resources;
    CSkinPreload m_preload;  // uses m_resources and GDI+: goes before them
    std::unique_ptr<CControl> m_pRoot;
    SIZE m_szInit{0, 0};
    DpiScale m_scale;
    SkinRect m_rcCaption;
    bool m_bLayered = false;
    std::vector<INotifyUI*> m_notifiers;
    std::vector<IMessageFilterUI*> m_filters;
    CControl* m_pFocus = nullptr;
    CControl* m_pHot = nullptr;
    CControl* m_pPushed = nullptr;
    bool m_bMouseTracking = false;
    bool m_bDragging = false;
    POINT m_ptDragStart{};
    RECT m_rcDragWindow{};
    bool m_bNeedLayout = true;
    bool m_bUpdatePosted = false;
    bool m_bFirstFrame = false;
    bool m_bPresentedEarly = false;
    bool m_bFieldsWaiting = false;
    RECT m_rcDirty{};
    CCanvas m_canvas;
    std::map<std::wstring, ImageInfo> m_images;
    std::vector<std::unique_ptr<std::vector<uint32_t>>> m_imagePixels;  // behind the bitmaps
    std::vector<SkinFont> m_skinFonts;
    std::map<int, FontInfo> m_fonts;
    int m_nRepaints = 0;
    int m_nMadeAhead = 0;
    int m_nBuilt = 0;
    RECT m_rcLastRepaint{};
    std::unique_ptr<CAccessibleHost> m_pAccessible;
    bool m_bFocusCues = false;
    // The focused control went with its page: the focus moves on to what
    // shows (m_shown, since the last update) once the switch is done.
    bool m_bRefocus = false;
    std::vector<CControl*> m_shown;
    RECT m_rcFocusRing{};           // where the ring is drawn now, or empty
    uint32_t m_dwRingDark = 0xFF000000u, m_dwRingLight = 0xFFFFFFFFu;
    // The ring's outer line takes the colour that stands out from what lies
    // under it, chosen when the ring moves.
    bool m_bRingLightOutside = false;
    bool m_bRingPlaced = false;
    // The window took the keyboard focus: the reader hears of the focused
    // control after the system's event for the window.
    bool m_bTellFocus = false;
    std::set<CControl*> m_windowButtons;
    std::map<CControl*, CControl*> m_focusParts;  // stop -> part
};

}  // namespace toolkit
