#pragma once
// The native window and the skinned-window base the application windows
// derive from.
#include <windows.h>
#include <functional>
#include <map>
#include <string>
#include "base/handle.h"
#include "paint_manager.h"

namespace toolkit {

// The toolkit's dialog style: popup, visible, caption, system menu, clipping
// of siblings and children. The caption is never drawn by the system.
constexpr DWORD UI_WNDSTYLE_DIALOG = 0x96C80000;

// Asks for fn to run on the thread of the window hWnd, from any thread. The
// closure travels in a posted message; false (and fn dropped) when the window
// is gone. Closures still queued when the window is destroyed are dropped.
bool RunOnWindowThread(HWND hWnd, std::function<void()> fn);

class CWindowWnd {
public:
    CWindowWnd() = default;
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    HWND Create(HWND hwndParent, LPCWSTR pstrName, DWORD dwStyle, DWORD dwExStyle,
                int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT);
    // The big and small icon from an icon group of the resource module, at
    // the window's DPI; again at the new one after a DPI change.
    void SetIcon(UINT nRes);
    // Over the owner when there is a visible one, else over the screen's
    // work area.
    void CenterWindow();
    void ShowWindow(bool bShow = true, bool bTakeFocus = true);
    // Disables the owner while it runs; answers the close code. A quit
    // request ends it with 0 and is posted again for the loop outside.
    UINT ShowModal();
    // Posts a close message carrying nRet.
    void Close(UINT nRet = IDOK);
    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    virtual LPCWSTR GetWindowClassName() const = 0;
    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual void OnFinalMessage(HWND hWnd) {}
    // Just before the native window is made, with the thread's DPI awareness
    // as the window will have it; dpi is the one it will most likely get.
    virtual void BeforeCreate(int dpi) {}
    // Destroys the native window, if any, without calling back into this object.
    void DestroyOwnWindow();
    bool RegisterWindowClass();
    void SetIconAt(UINT nRes, int dpi);
    static LRESULT CALLBACK StaticWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    UINT m_nCloseCode = 0;
    bool m_bPlaceOnCreate = false;
    UINT m_nIcon = 0;
    // Not shared from the system's cache: that one keeps the first size
    // asked for, and the sizes here follow the window's DPI.
    using CIcon = base::CHandle<base::NullNoneTraits<HICON, &DestroyIcon>>;
    CIcon m_bigIcon, m_smallIcon;
};

// Routes notifications by type to handlers ("click" and whatever a window
// adds).
class CNotifyPump {
public:
    void AddNotifyHandler(const std::wstring& type, std::function<void(TNotify&)> handler);
protected:
    bool RouteNotify(TNotify& msg);
private:
    std::map<std::wstring, std::function<void(TNotify&)>> m_handlers;
};

class WindowImplBase : public CWindowWnd, public CNotifyPump, public INotifyUI,
                       public IMessageFilterUI, public IDialogBuilderCallback {
public:
    WindowImplBase();
    ~WindowImplBase() override;

    CPaintManager& GetPaintManager() { return m_pm; }
    CControl* FindControl(const std::wstring& name) const { return m_pm.FindControl(name); }
    template <typename T>
    T* FindControlAs(const std::wstring& name) const { return dynamic_cast<T*>(m_pm.FindControl(name)); }

    // The overridable slots, in this order.
    LPCWSTR GetWindowClassName() const override = 0;
    virtual void InitWindow() {}
    virtual void OnClick(TNotify& msg) {}
    virtual std::wstring GetSkinFolder() = 0;
    virtual std::wstring GetSkinFile() = 0;
    virtual SkinResourceType GetResourceType() const { return SkinResourceType::ZipResource; }
    virtual UINT GetResourceID() const { return 0; }
    // WM_CLOSE; leave bHandled false for the default: the window is destroyed.
    virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    // WM_DESTROY
    virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    // The pre-filter. The default closes the window with 1 on an Esc key-down.
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    void Notify(TNotify& msg) override;
    CControl* CreateControl(const std::wstring& className) override { return nullptr; }

    // Pixel size of the built skin (its "size"), or 0,0.
    SIZE GetSkinSize() const { return m_pm.GetInitSize(); }
    bool IsSkinLoaded() const { return m_pm.GetRoot() != nullptr; }

protected:
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void BeforeCreate(int dpi) override;
    virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    CPaintManager m_pm;
};

}  // namespace toolkit
