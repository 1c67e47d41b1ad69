/*
 * Reads the accessibility tree of a window as a client such as a screen reader would, and records
 * the events its process raises. Describe and ChildrenOf ask single objects, Walk joins them into
 * a flat list, and the Find functions search that list. CEventRecorder receives events through a
 * static callback, so the thread that creates it must pump messages. A mutex guards its record,
 * and the callback fills in details after storing the event.
 */
#include "accessibility_client.h"
#include <algorithm>

namespace qxtest {

namespace {

VARIANT Self() {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

// Takes over the string and frees it. The stored length is used, so embedded zeros survive; null
// gives an empty text.
std::wstring TakeBstr(BSTR b) {
    std::wstring s = b ? std::wstring(b, SysStringLen(b)) : std::wstring();
    SysFreeString(b);
    return s;
}

// A hook callback gets no user pointer, so it finds its recorder here. Only one recorder can be
// active at a time.
CEventRecorder* s_recorder = nullptr;

}  // namespace

CAccRef AccessibleOf(HWND hWnd) {
    IAccessible* acc = nullptr;
    if (FAILED(AccessibleObjectFromWindow(hWnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&acc))))
        return CAccRef();
    return CAccRef(acc);
}

AccInfo Describe(IAccessible* acc) {
    AccInfo info;
    if (!acc) return info;
    BSTR b = nullptr;
    // Only this result is kept in hr. The other properties are optional: one that does not answer
    // S_OK leaves its field at the default.
    info.hr = acc->get_accName(Self(), &b);
    info.name = TakeBstr(b);
    b = nullptr;
    if (acc->get_accValue(Self(), &b) == S_OK) info.value = TakeBstr(b);
    b = nullptr;
    if (acc->get_accDefaultAction(Self(), &b) == S_OK) info.action = TakeBstr(b);
    VARIANT v;
    VariantInit(&v);
    if (acc->get_accRole(Self(), &v) == S_OK && v.vt == VT_I4) info.role = v.lVal;
    VariantClear(&v);
    if (acc->get_accState(Self(), &v) == S_OK && v.vt == VT_I4) info.state = v.lVal;
    VariantClear(&v);
    long x = 0, y = 0, cx = 0, cy = 0;
    // accLocation gives a width and a height, not a corner: x 10 and cx 30 make a right edge of
    // 40.
    if (acc->accLocation(&x, &y, &cx, &cy, Self()) == S_OK) info.screen = RECT{x, y, x + cx, y + cy};
    return info;
}

std::vector<CAccRef> ChildrenOf(IAccessible* acc) {
    std::vector<CAccRef> out;
    long count = 0;
    if (!acc || FAILED(acc->get_accChildCount(&count)) || count <= 0) return out;
    std::vector<VARIANT> kids(static_cast<size_t>(count));
    long got = 0;
    if (FAILED(AccessibleChildren(acc, 0, count, kids.data(), &got))) return out;
    for (long i = 0; i < got; ++i) {
        // Simple elements, which come as plain child numbers, are left out; only children that are
        // objects themselves are returned.
        if (kids[i].vt == VT_DISPATCH && kids[i].pdispVal) {
            IAccessible* child = nullptr;
            if (SUCCEEDED(kids[i].pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&child))))
                out.emplace_back(child);
        }
        // Releases the array's own reference; QueryInterface has already given the child a
        // separate one.
        VariantClear(&kids[i]);
    }
    return out;
}

namespace {
void WalkInto(IAccessible* acc, int depth, std::vector<AccEntry>& out) {
    for (CAccRef& child : ChildrenOf(acc)) {
        AccEntry e;
        e.acc = child;
        e.info = Describe(child.get());
        e.depth = depth;
        // Stored before its children, so the list is in tree order. The root itself is not in it,
        // and its direct children have depth 0.
        out.push_back(e);
        WalkInto(child.get(), depth + 1, out);
    }
}
}  // namespace

std::vector<AccEntry> Walk(IAccessible* root) {
    std::vector<AccEntry> out;
    WalkInto(root, 0, out);
    return out;
}

// Returns the first match in tree order; role 0 accepts any role.
CAccRef FindByName(IAccessible* root, const std::wstring& name, long role) {
    for (AccEntry& e : Walk(root))
        if (e.info.name == name && (role == 0 || e.info.role == role)) return e.acc;
    return CAccRef();
}

CAccRef FindAt(IAccessible* root, const RECT& rcScreen, long role, bool bShown) {
    CAccRef found;
    int n = 0;
    for (AccEntry& e : Walk(root)) {
        bool shown = !(e.info.state & STATE_SYSTEM_INVISIBLE);
        if (e.info.role == role && shown == bShown && EqualRect(&e.info.screen, &rcScreen)) {
            found = e.acc;
            ++n;
        }
    }
    // Two matches are as useless as none, since the caller could not tell which object it got.
    return n == 1 ? found : CAccRef();
}

RECT ScreenRect(HWND hWnd, RECT rc) {
    POINT o{0, 0};
    ClientToScreen(hWnd, &o);
    OffsetRect(&rc, o.x, o.y);
    return rc;
}

CEventRecorder::CEventRecorder() {
    s_recorder = this;
    // Thread 0 covers all threads of this process. Out-of-context events are queued and delivered
    // while the hooking thread handles its messages.
    m_hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, &CEventRecorder::Callback, GetCurrentProcessId(), 0,
                             WINEVENT_OUTOFCONTEXT);
}

CEventRecorder::~CEventRecorder() {
    if (m_hook) UnhookWinEvent(m_hook);
    s_recorder = nullptr;
}

void CALLBACK CEventRecorder::Callback(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG idObject, LONG idChild, DWORD,
                                       DWORD) {
    // The clients' events, and the system events of whole windows (a
    // dialog's start and end, the foreground).
    const bool bWindowEvent = idObject == OBJID_WINDOW && event < EVENT_OBJECT_CREATE;
    if (!s_recorder || (idObject != OBJID_CLIENT && !bWindowEvent)) return;
    AccEvent e;
    e.event = event;
    e.hwnd = hwnd;
    e.idObject = idObject;
    e.idChild = idChild;
    // Its place in the record is taken now: asking the object below lets
    // later events in (the call waits for the window's thread), and they
    // must not come first.
    size_t slot = 0;
    unsigned generation = 0;
    {
        // The lock is held only for the append. If it were kept during the calls below, an event
        // let in by them would wait for a mutex its own thread holds.
        std::lock_guard<std::mutex> lock(s_recorder->m_mutex);
        slot = s_recorder->m_events.size();
        generation = s_recorder->m_generation;
        s_recorder->m_events.push_back(e);
    }
    IAccessible* acc = nullptr;
    VARIANT child;
    VariantInit(&child);
    // A destroyed object can no longer be asked, so its event keeps only the raw data.
    if (event != EVENT_OBJECT_DESTROY &&
        SUCCEEDED(AccessibleObjectFromEvent(hwnd, idObject, idChild, &acc, &child)) && acc) {
        BSTR b = nullptr;
        if (acc->get_accName(child, &b) == S_OK) e.name = TakeBstr(b);
        b = nullptr;
        if (acc->get_accValue(child, &b) == S_OK) e.value = TakeBstr(b);
        VARIANT role;
        VariantInit(&role);
        if (acc->get_accRole(child, &role) == S_OK && role.vt == VT_I4) e.role = role.lVal;
        VariantClear(&role);
        long x = 0, y = 0, cx = 0, cy = 0;
        if (acc->accLocation(&x, &y, &cx, &cy, child) == S_OK) e.screen = RECT{x, y, x + cx, y + cy};
        acc->Release();
    }
    VariantClear(&child);
    // The recorder may have gone while the calls above let other work in.
    if (!s_recorder) return;
    std::lock_guard<std::mutex> lock(s_recorder->m_mutex);
    // Clear can run during the calls too. If this event had slot 3 and five new ones followed the
    // clearing, slot 3 would exist again but belong to another event; the changed generation
    // prevents overwriting it.
    if (generation == s_recorder->m_generation && slot < s_recorder->m_events.size()) s_recorder->m_events[slot] = e;
}

std::vector<AccEvent> CEventRecorder::Events() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

void CEventRecorder::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
    ++m_generation;
}

// "*" accepts any name or value. The role is always compared, so 0 is no wildcard here as it is in
// FindByName.
bool CEventRecorder::Has(DWORD event, long role, const std::wstring& name, const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_events.begin(), m_events.end(), [&](const AccEvent& e) {
        return e.event == event && e.role == role && (name == L"*" || e.name == name) &&
               (value == L"*" || e.value == value);
    });
}

}  // namespace qxtest
