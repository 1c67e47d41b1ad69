#pragma once
// A screen reader's side of the accessibility tree, for tests: objects from
// a window, what they say of themselves, their children, and the events the
// windows raise. Call from a thread that holds a CAccApartment.
#include <windows.h>
#include <oleacc.h>
#include <mutex>
#include <string>
#include <vector>

namespace qxtest {

class CAccApartment {
public:
    CAccApartment() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~CAccApartment() { if (SUCCEEDED(m_hr)) CoUninitialize(); }
    CAccApartment(const CAccApartment&) = delete;
    CAccApartment& operator=(const CAccApartment&) = delete;
private:
    HRESULT m_hr;
};

// One reference, released when it goes.
class CAccRef {
public:
    CAccRef() = default;
    explicit CAccRef(IAccessible* p) : m_p(p) {}  // takes the reference
    CAccRef(const CAccRef& o) : m_p(o.m_p) { if (m_p) m_p->AddRef(); }
    CAccRef& operator=(CAccRef o) { std::swap(m_p, o.m_p); return *this; }
    ~CAccRef() { if (m_p) m_p->Release(); }
    IAccessible* get() const { return m_p; }
    IAccessible* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
private:
    IAccessible* m_p = nullptr;
};

struct AccInfo {
    HRESULT hr = E_FAIL;  // of the name query: CO_E_OBJNOTCONNECTED once the window is gone
    std::wstring name, value, action;
    long role = 0, state = 0;
    RECT screen{};        // left, top, right, bottom on the screen
};

CAccRef AccessibleOf(HWND hWnd);
AccInfo Describe(IAccessible* acc);
std::vector<CAccRef> ChildrenOf(IAccessible* acc);

struct AccEntry {
    CAccRef acc;
    AccInfo info;
    int depth = 0;
};
// Every object under root (not root itself), depth first.
std::vector<AccEntry> Walk(IAccessible* root);
// The first object under root with that name and role (0: any role).
CAccRef FindByName(IAccessible* root, const std::wstring& name, long role = 0);
// The one object under root at that place on the screen, of that role, shown
// or not; null when there is none or more than one.
CAccRef FindAt(IAccessible* root, const RECT& rcScreen, long role, bool bShown = true);
// A control's rectangle (window client coordinates) on the screen.
RECT ScreenRect(HWND hWnd, RECT rcClient);

struct AccEvent {
    DWORD event = 0;
    HWND hwnd = nullptr;
    LONG idObject = 0, idChild = 0;
    std::wstring name, value;  // of the object the event names, asked when it arrived
    long role = 0;
    RECT screen{};             // where it was then
};

// Records the events of this process raised for OBJID_CLIENT objects, and
// the system events (EVENT_SYSTEM_*) of whole windows; they arrive while the
// recording thread pumps its messages.
class CEventRecorder {
public:
    CEventRecorder();
    ~CEventRecorder();
    CEventRecorder(const CEventRecorder&) = delete;
    CEventRecorder& operator=(const CEventRecorder&) = delete;
    std::vector<AccEvent> Events();
    void Clear();
    // Whether an event of that kind about an object of that role came, with
    // that name and value ("*": any).
    bool Has(DWORD event, long role, const std::wstring& name = L"*", const std::wstring& value = L"*");
private:
    static void CALLBACK Callback(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD);
    HWINEVENTHOOK m_hook = nullptr;
    std::mutex m_mutex;
    std::vector<AccEvent> m_events;
    unsigned m_generation = 0;  // counts the clears
};

}  // namespace qxtest
