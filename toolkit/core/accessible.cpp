/*
 * Makes the windowless controls of a toolkit window readable through MSAA. CAccessibleHost answers
 * WM_GETOBJECT with a CAccObject from the window's CAccTree, which maps control pointers to stable
 * ids and keeps one object per id. An object method packs its work in a lambda, and Run resolves
 * the id and executes it on the window's thread, carried there by a registered message when the
 * caller is on another one. Changes flow the other way, from OnChanged and OnFocus into
 * NotifyWinEvent with the same ids. Disconnect must run before the paint manager goes, since
 * objects held by readers can outlive it.
 */
#include "accessible.h"
#include <ole2.h>
#include <oleacc.h>
#include <algorithm>
#include <mutex>
#include <set>
#include <vector>
#include "diagnostics.h"
#include "paint_manager.h"
#include "system_library.h"
#include "toolkit/controls/controls.h"
#include "base/number_text.h"

namespace toolkit {

namespace {

// oleacc is not a known DLL, and only readers need it: loaded from the
// system folder on the first question, like GDI+.
struct AccApi {
    // Each pointer stays null when its library or export is absent, so users test the one they
    // need: Answer refuses to serve without the last two, and StdClient goes without the first.
    HRESULT(WINAPI* createStd)(HWND, LONG, REFIID, void**) = nullptr;
    LRESULT(WINAPI* lresultFromObject)(REFIID, WPARAM, LPUNKNOWN) = nullptr;
    BSTR(WINAPI* sysAllocStringLen)(const OLECHAR*, UINT) = nullptr;
};

const AccApi& Api() {
    // Made once, by the first thread that asks.
    static const AccApi loaded = [] {
        AccApi api;
        if (HMODULE acc = LoadSystemLibrary(L"oleacc.dll")) {
            api.createStd = reinterpret_cast<decltype(api.createStd)>(GetProcAddress(acc, "CreateStdAccessibleObject"));
            api.lresultFromObject = reinterpret_cast<decltype(api.lresultFromObject)>(GetProcAddress(acc, "LresultFromObject"));
        }
        // The allocator comes from the system's oleaut32 because the reader frees the string with
        // SysFreeString, which accepts only BSTRs made by that library.
        if (HMODULE aut = LoadSystemLibrary(L"oleaut32.dll"))
            api.sysAllocStringLen = reinterpret_cast<decltype(api.sysAllocStringLen)>(GetProcAddress(aut, "SysAllocStringLen"));
        return api;
    }();
    return loaded;
}

// Turns a string into a BSTR the caller owns. An empty string gives S_FALSE with a null pointer,
// which is how MSAA says that a property has no value, so callers can pass any text straight
// through.
HRESULT MakeBstr(const std::wstring& s, BSTR* out) {
    *out = nullptr;
    if (s.empty()) return S_FALSE;
    const AccApi& api = Api();
    if (!api.sysAllocStringLen) return E_OUTOFMEMORY;
    *out = api.sysAllocStringLen(s.c_str(), static_cast<UINT>(s.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Calls carried to the window's thread: only closures handed out here are
// ever run, so a stray message with this number does nothing.
UINT CallMessage() {
    static const UINT msg = RegisterWindowMessageW(L"QxAccessibleCall");
    return msg;
}
// Guards s_calls, which is shared by every window and touched from the calling threads as well as
// the window threads. It is held only for the insert, the lookup and the erase, never while a call
// runs.
std::mutex s_callMutex;
std::set<void*> s_calls;

// Window property that holds a native field's previous window procedure. Its presence also marks
// the field as already hooked.
const wchar_t* const FIELD_PROC_PROP = L"QxAccessibleFieldProc";

bool IsContainerKind(ControlKind k) { return k == ControlKind::Container || k == ControlKind::VerticalLayout; }

// Drops everything between '<' and the next '>', so "<u>Go</u> on" becomes "Go on". A '>' outside
// a tag is kept, while a '<' that is never closed swallows the rest of the text. Entities are not
// decoded.
std::wstring StripMarkup(const std::wstring& s) {
    std::wstring out;
    bool inTag = false;
    for (wchar_t ch : s) {
        if (ch == L'<') inTag = true;
        else if (ch == L'>' && inTag) inTag = false;
        else if (!inTag) out += ch;
    }
    return out;
}

// Default actions, in the language of the windows.
const wchar_t ACTION_PRESS[] = L"按下";
// An option's action names what the next press would do, not its present state, so a selected
// option offers ACTION_UNCHECK.
const wchar_t ACTION_CHECK[] = L"选中";
const wchar_t ACTION_UNCHECK[] = L"取消选中";
const wchar_t ACTION_JUMP[] = L"跳转";

}  // namespace

class CAccObject;

// The state every object of one window shares. The host disconnects it when
// the paint manager goes; from then on nothing reaches a control.
class CAccTree {
public:
    // Takes the constructing thread as the window's thread. RunRef compares callers against it to
    // decide whether a call must be carried over, so the tree has to be made on the thread that
    // owns the window.
    CAccTree(CPaintManager* pm, CAccessibleHost* host) : m_pm(pm), m_host(host), m_hWnd(pm->GetPaintWindow()),
        m_dwThread(GetCurrentThreadId()) {}
    void AddRef() { InterlockedIncrement(&m_refs); }
    // The destructor is private, so this is the only way a tree dies. The host holds one reference
    // and each object another; the last may be dropped long after the window is gone.
    void Release() { if (InterlockedDecrement(&m_refs) == 0) delete this; }

    CPaintManager* Manager() const { return m_pm; }
    CAccessibleHost* Host() const { return m_host; }
    // The window and thread are set once and survive Disconnect, so RunRef can read them from any
    // thread. The manager and host pointers are cleared and belong to the window's thread.
    HWND Window() const { return m_hWnd; }
    DWORD Thread() const { return m_dwThread; }

    // Gives a control its id on first request and the same one until Forget. Ids start at 1
    // because 0 stands for the window, and they are not handed out twice: a new control at a freed
    // one's address gets a fresh id, so an old object cannot come to mean the new control.
    LONG Id(CControl* c) {
        auto it = m_ids.find(c);
        if (it != m_ids.end()) return it->second;
        LONG id = m_nextId++;
        m_ids[c] = id;
        m_controls[id] = c;
        return id;
    }
    // Null for an id never given or already forgotten; RunPending turns that into E_INVALIDARG.
    CControl* Control(LONG id) const {
        auto it = m_controls.find(id);
        return it == m_controls.end() ? nullptr : it->second;
    }
    // The object for an id (0: the window), made once; borrowed.
    CAccObject* Object(LONG id);
    IAccessible* StdClient();
    void Forget(CControl* c);
    void Disconnect();

private:
    ~CAccTree() = default;
    LONG m_refs = 1;
    CPaintManager* m_pm;
    CAccessibleHost* m_host;
    HWND m_hWnd;
    DWORD m_dwThread;
    LONG m_nextId = 1;
    std::map<CControl*, LONG> m_ids;
    std::map<LONG, CControl*> m_controls;
    std::map<LONG, CAccObject*> m_objects;  // one reference each
    // Holds one reference from the system's creation call, released in Disconnect.
    IAccessible* m_pStdClient = nullptr;
};

namespace {

// What one call is about: the window (control null) or one control.
struct Target {
    CAccTree& tree;
    // The references are good only while the call runs: RunPending has checked that the manager
    // still exists, and nothing may keep a Target beyond that.
    CPaintManager& pm;
    CControl* c;
    LONG id;
};

bool Exposed(CPaintManager& pm, CControl* c);

// Finds a name in order of preference. The window takes the name given to its root, then its
// window text, then a caption label. A control that shows text uses that text without markup and
// falls back to its given name; other kinds have only the given name, so a text field's content is
// never offered as its name.
std::wstring NameOf(CPaintManager& pm, CAccessibleHost& host, CControl* c) {
    if (!c) {
        std::wstring given = host.GivenName(pm.GetRoot());
        if (!given.empty()) return given;
        HWND h = pm.GetPaintWindow();
        wchar_t text[256] = {};
        if (h && GetWindowTextW(h, text, 256) > 0) return text;
        // No window text: the title the skin shows in its caption band.
        std::vector<CControl*> all;
        if (pm.GetRoot()) pm.GetRoot()->CollectControls(all);
        for (CControl* p : all) {
            RECT rc = p->GetPos();
            // A label counts as the title when its centre lies in the caption: one spanning 10 to
            // 110 across and 4 to 24 down is tested at (60, 14). The first match in collection
            // order wins.
            if (p->GetKind() == ControlKind::Label && !p->GetText().empty() &&
                pm.InCaption(POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}))
                return p->GetText();
        }
        return std::wstring();
    }
    switch (c->GetKind()) {
    case ControlKind::Label:
    case ControlKind::Button:
    case ControlKind::Option:
    case ControlKind::Combo: {
        std::wstring text = c->IsShowHtml() ? StripMarkup(c->GetText()) : c->GetText();
        if (!text.empty()) return text;
        break;
    }
    default:
        break;
    }
    return host.GivenName(c);
}

// There is no separate link kind; a button is taken for a link when its markup is on and holds a
// literal, lower-case "<u>". Role, state and default action all rely on this one test, so they
// stay in agreement.
bool IsLink(CControl* c) {
    return c->GetKind() == ControlKind::Button && c->IsShowHtml() && c->GetText().find(L"<u>") != std::wstring::npos;
}

LONG RoleOf(CControl* c) {
    if (!c) return ROLE_SYSTEM_CLIENT;
    switch (c->GetKind()) {
    case ControlKind::Label: return ROLE_SYSTEM_STATICTEXT;
    case ControlKind::Button: return IsLink(c) ? ROLE_SYSTEM_LINK : ROLE_SYSTEM_PUSHBUTTON;
    case ControlKind::Option:
        // An option that belongs to a group is told as a radio button, one without a group as a
        // check box.
        return static_cast<COption*>(c)->GetGroup().empty() ? ROLE_SYSTEM_CHECKBUTTON : ROLE_SYSTEM_RADIOBUTTON;
    case ControlKind::Combo: return ROLE_SYSTEM_BUTTONDROPDOWN;
    case ControlKind::Edit:
    case ControlKind::RichEdit: return ROLE_SYSTEM_TEXT;
    case ControlKind::Progress: return ROLE_SYSTEM_PROGRESSBAR;
    case ControlKind::Container:
    case ControlKind::VerticalLayout: return ROLE_SYSTEM_PANE;
    case ControlKind::Control: break;
    }
    return ROLE_SYSTEM_CLIENT;
}

// Decides which controls a reader meets at all. CollectExposed, ParentOf and accHitTest all use
// it, and they must keep agreeing, or a control could have a parent that does not list it as a
// child. Hidden controls still count; StateOf marks them invisible instead.
bool Exposed(CPaintManager& pm, CControl* c) {
    if (!c || c == pm.GetRoot()) return false;
    switch (c->GetKind()) {
    case ControlKind::Container:
    case ControlKind::VerticalLayout: return !c->GetName().empty();  // a page; plain layouts are left out
    case ControlKind::Label: return pm.Accessibility() && !NameOf(pm, *pm.Accessibility(), c).empty();  // pictures are left out
    case ControlKind::Control: return false;
    default: return true;
    }
}

// Gathers the exposed controls nearest below a container, in item order. A container that is left
// out is replaced by its own exposed content: with a plain layout holding button A and a named
// page P holding button B, the window gets A and P, and B appears only under P.
void CollectExposed(CPaintManager& pm, CControl* container, std::vector<CControl*>& out) {
    auto* box = dynamic_cast<CContainer*>(container);
    if (!box) return;
    for (size_t i = 0; i < box->GetCount(); ++i) {
        CControl* k = box->GetItemAt(i);
        if (Exposed(pm, k)) out.push_back(k);
        else if (k && IsContainerKind(k->GetKind())) CollectExposed(pm, k, out);
    }
}

std::vector<CControl*> ChildrenOf(CPaintManager& pm, CControl* c) {
    std::vector<CControl*> out;
    if (!c) CollectExposed(pm, pm.GetRoot(), out);
    else if (IsContainerKind(c->GetKind())) CollectExposed(pm, c, out);
    return out;
}

// The nearest page around a control, or null for the window.
CControl* ParentOf(CPaintManager& pm, CControl* c) {
    for (CControl* p = c ? c->GetParent() : nullptr; p; p = p->GetParent())
        if (Exposed(pm, p)) return p;
    return nullptr;
}

// A control counts as its own descendant, which get_accFocus relies on when the focused control is
// the one being asked.
bool IsDescendant(CControl* c, CControl* ancestor) {
    for (CControl* p = c; p; p = p->GetParent())
        if (p == ancestor) return true;
    return false;
}

// The text field whose native field has the keyboard focus, if it is ours.
CTextField* FocusedField(CPaintManager& pm) {
    // GetFocus knows only the calling thread's focus, one reason these helpers must run on the
    // window's thread.
    HWND f = GetFocus();
    return f == pm.GetPaintWindow() ? nullptr : pm.TextFieldOf(f);
}

bool IsFocusedNow(CPaintManager& pm, CControl* c) {
    if (auto* field = dynamic_cast<CTextField*>(c)) return field->IsFocused();
    // The manager's focused control alone is not enough: the keyboard focus must also be on the
    // paint window, otherwise a control would be told as focused while the user types elsewhere.
    return pm.GetFocus() == c && GetFocus() == pm.GetPaintWindow();
}

// For controls only; c must not be null, and get_accState builds the window's own state itself.
// accSelect reads the focusable bit from here, so the conditions for it also decide whether a
// reader may move the focus to a control.
LONG StateOf(CPaintManager& pm, CControl* c) {
    HWND h = pm.GetPaintWindow();
    LONG s = 0;
    if (!IsWindowVisible(h) || !c->IsShown()) s |= STATE_SYSTEM_INVISIBLE;
    if (!c->IsEnabled()) s |= STATE_SYSTEM_UNAVAILABLE;
    if (c->IsFocusable() && c->IsEnabled() && c->IsShown()) s |= STATE_SYSTEM_FOCUSABLE;
    if (IsFocusedNow(pm, c)) s |= STATE_SYSTEM_FOCUSED;
    switch (c->GetKind()) {
    case ControlKind::Option:
        if (static_cast<COption*>(c)->IsSelected()) s |= STATE_SYSTEM_CHECKED;
        break;
    case ControlKind::Button:
        if (IsLink(c)) s |= STATE_SYSTEM_LINKED;
        break;
    case ControlKind::Combo: s |= STATE_SYSTEM_HASPOPUP; break;
    case ControlKind::Label:
    case ControlKind::Progress: s |= STATE_SYSTEM_READONLY; break;
    case ControlKind::Edit:
    case ControlKind::RichEdit: {
        auto* f = static_cast<CTextField*>(c);
        if (f->IsReadOnly()) s |= STATE_SYSTEM_READONLY;
        if (f->IsPassword()) s |= STATE_SYSTEM_PROTECTED;
        break;
    }
    default: break;
    }
    return s;
}

// Hands the caller's reference on d over to the VARIANT without adding one; whoever clears the
// VARIANT releases it.
void SetDispatch(VARIANT* v, IDispatch* d) {
    v->vt = VT_DISPATCH;
    v->pdispVal = d;
}
void SetI4(VARIANT* v, LONG n) {
    v->vt = VT_I4;
    v->lVal = n;
}

}  // namespace

// One object of the tree: the window (id 0) or one control. Enumerates its
// children (AccessibleChildren asks for that), and the window and the text
// fields tell their native window.
// COM interfaces have no virtual destructor by design: the object is only
// ever deleted by its own Release, as the concrete type.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class CAccObject final : public IAccessible, public IEnumVARIANT, public IOleWindow {
public:
    // Starts with one reference, which belongs to the tree's map or, for a clone, to the caller.
    // The object also keeps the tree alive. That makes a cycle with the map, and Disconnect breaks
    // it by releasing the map's references.
    CAccObject(CAccTree* tree, LONG id, bool bWindowed) : m_tree(tree), m_id(id), m_bWindowed(bWindowed) {
        m_tree->AddRef();
    }
    CAccObject(const CAccObject&) = delete;
    CAccObject& operator=(const CAccObject&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // The class has three interface bases, so IUnknown and IDispatch must always come from the
        // same one: COM compares IUnknown pointers to tell whether two interfaces are one object.
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) *ppv = static_cast<IAccessible*>(this);
        else if (riid == __uuidof(IEnumVARIANT)) *ppv = static_cast<IEnumVARIANT*>(this);
        else if (riid == __uuidof(IOleWindow) && m_bWindowed) *ppv = static_cast<IOleWindow*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is taken from the decrement's result, because after the delete no member may
        // be read.
        LONG n = InterlockedDecrement(&m_refs);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }

    // IDispatch: readers call the interface directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* p) override {
        if (!p) return E_POINTER;
        *p = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** pp) override {
        if (pp) *pp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** pp) override {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        return Run(SelfVariant(), [&](Target& t) -> HRESULT {
            if (!t.c) {
                // Above the window the tree has no knowledge, so the system's standard object for
                // the client area supplies the parent.
                IAccessible* std = t.tree.StdClient();
                return std ? std->get_accParent(pp) : S_FALSE;
            }
            *pp = Hand(t.tree, ParentOf(t.pm, t.c));
            return *pp ? S_OK : E_OUTOFMEMORY;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* p) override {
        if (!p) return E_POINTER;
        *p = 0;
        return Run(SelfVariant(), [&](Target& t) -> HRESULT {
            *p = static_cast<long>(ChildrenOf(t.pm, t.c).size());
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT v, IDispatch** pp) override {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        if (v.vt != VT_I4) return E_INVALIDARG;
        // The window answers for every control by the id its events carry.
        if (v.lVal == CHILDID_SELF || m_id != 0) return E_INVALIDARG;
        return Run(v, [&](Target& t) -> HRESULT {
            *pp = Hand(t.tree, t.c);
            return *pp ? S_OK : E_OUTOFMEMORY;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT v, BSTR* p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        return Run(v, [&](Target& t) { return MakeBstr(NameOf(t.pm, *t.tree.Host(), t.c), p); });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT v, BSTR* p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        return Run(v, [&](Target& t) -> HRESULT {
            if (!t.c) return S_FALSE;
            switch (t.c->GetKind()) {
            case ControlKind::Progress: {
                auto* bar = static_cast<CProgress*>(t.c);
                // The value is told as a share of the range, cut to a whole percent: from 10 to 60
                // at 35 it is 25 * 100 / 50, so "50%". An empty or reversed range has no value,
                // which also keeps the division from meeting zero.
                long range = static_cast<long>(bar->GetMaxValue()) - bar->GetMinValue();
                if (range <= 0) return S_FALSE;
                long percent = (static_cast<long>(bar->GetValue()) - bar->GetMinValue()) * 100 / range;
                return MakeBstr(base::DecimalText(percent) + L"%", p);
            }
            case ControlKind::Edit:
            case ControlKind::RichEdit: {
                auto* field = static_cast<CTextField*>(t.c);
                // The password test comes before anything reads the text, so the typed characters
                // do not leave through this interface; StateOf marks the same field as protected.
                if (field->IsPassword()) return E_ACCESSDENIED;
                // A hint shown in the field is not what the user typed.
                if (field->IsPlaceholderShown()) return S_FALSE;
                return MakeBstr(t.c->GetText(), p);
            }
            case ControlKind::Label:
                // A static text's value is its text: the percentage label
                // tells its changes as value changes.
                return MakeBstr(NameOf(t.pm, *t.tree.Host(), t.c), p);
            default:
                return S_FALSE;
            }
        });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT v, BSTR* p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        return Run(v, [&](Target& t) -> HRESULT {
            // The cast gives null for the window's null control too, so everything but a field
            // showing its hint has no description.
            auto* field = dynamic_cast<CTextField*>(t.c);
            return field && field->IsPlaceholderShown() ? MakeBstr(field->GetPlaceholder(), p) : S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT v, VARIANT* p) override {
        if (!p) return E_POINTER;
        // An out parameter: whatever it holds on entry is overwritten, not freed. It stays
        // VT_EMPTY if the call fails before an answer is made.
        p->vt = VT_EMPTY;
        return Run(v, [&](Target& t) -> HRESULT {
            SetI4(p, !t.c && t.tree.Host()->IsAlertDialog() ? ROLE_SYSTEM_DIALOG : RoleOf(t.c));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT v, VARIANT* p) override {
        if (!p) return E_POINTER;
        p->vt = VT_EMPTY;
        return Run(v, [&](Target& t) -> HRESULT {
            if (!t.c) {
                HWND h = t.pm.GetPaintWindow();
                LONG s = STATE_SYSTEM_FOCUSABLE;
                if (!IsWindowVisible(h)) s |= STATE_SYSTEM_INVISIBLE;
                if (!IsWindowEnabled(h)) s |= STATE_SYSTEM_UNAVAILABLE;
                if (GetFocus() == h) s |= STATE_SYSTEM_FOCUSED;
                SetI4(p, s);
                return S_OK;
            }
            SetI4(p, StateOf(t.pm, t.c));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT v, BSTR* p) override { return NoText(v, p); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* p, VARIANT v, long* topic) override {
        if (p) *p = nullptr;
        if (topic) *topic = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT v, BSTR* p) override { return NoText(v, p); }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* p) override {
        if (!p) return E_POINTER;
        p->vt = VT_EMPTY;
        return Run(SelfVariant(), [&](Target& t) -> HRESULT {
            // A native field is looked for first, since the paint window does not have the
            // keyboard focus while one of them does. If neither has it, the answer is S_FALSE.
            CControl* focus = FocusedField(t.pm);
            if (!focus && GetFocus() == t.pm.GetPaintWindow()) {
                focus = t.pm.GetFocus();
                if (!focus && !t.c) {
                    SetI4(p, CHILDID_SELF);
                    return S_OK;
                }
            }
            // A page or control answers only for focus inside itself; the window, with a null
            // control, accepts any of its controls.
            if (!focus || (t.c && !IsDescendant(focus, t.c))) return S_FALSE;
            if (focus == t.c) {
                SetI4(p, CHILDID_SELF);
                return S_OK;
            }
            return HandOut(t.tree, focus, p);
        });
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* p) override {
        if (!p) return E_POINTER;
        p->vt = VT_EMPTY;
        // Nothing is ever selected, but the call still passes through Run, so an object whose
        // window is gone reports that it is disconnected.
        return Run(SelfVariant(), [](Target&) { return S_FALSE; });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT v, BSTR* p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        return Run(v, [&](Target& t) -> HRESULT {
            if (!t.c || !t.c->IsClickable()) return S_FALSE;
            if (t.c->GetKind() == ControlKind::Option)
                return MakeBstr(static_cast<COption*>(t.c)->IsSelected() ? ACTION_UNCHECK : ACTION_CHECK, p);
            return MakeBstr(IsLink(t.c) ? ACTION_JUMP : ACTION_PRESS, p);
        });
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT v) override {
        return Run(v, [&](Target& t) -> HRESULT {
            // Only a plain request for focus is served; any combination with selection flags is
            // refused.
            if (flags != SELFLAG_TAKEFOCUS) return DISP_E_MEMBERNOTFOUND;
            HWND h = t.pm.GetPaintWindow();
            if (!t.c) {
                SetFocus(h);
                return S_OK;
            }
            if (!(StateOf(t.pm, t.c) & STATE_SYSTEM_FOCUSABLE) || !IsWindowEnabled(h)) return S_FALSE;
            // The keyboard focus is brought to the paint window before the manager focuses a drawn
            // control, as IsFocusedNow needs both. A text field is left out because its focus
            // belongs on its native window.
            if (GetFocus() != h && !dynamic_cast<CTextField*>(t.c)) SetFocus(h);
            t.pm.SetFocus(t.c);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* cx, long* cy, VARIANT v) override {
        if (!x || !y || !cx || !cy) return E_POINTER;
        *x = *y = *cx = *cy = 0;
        return Run(v, [&](Target& t) -> HRESULT {
            HWND h = t.pm.GetPaintWindow();
            RECT rc{};
            // What the control draws, not its skin box: a link's or check
            // box's box reaches well past its text, over its neighbours.
            if (t.c) rc = t.pm.DrawnRect(t.c);
            else GetClientRect(h, &rc);
            // MSAA wants screen coordinates and a size, not a right and bottom edge. A control
            // drawn at 10,20 to 110,50 in a client area whose corner is at 300,200 gives x 310, y
            // 220, width 100, height 30.
            POINT origin{0, 0};
            ClientToScreen(h, &origin);
            *x = rc.left + origin.x;
            *y = rc.top + origin.y;
            *cx = rc.right - rc.left;
            *cy = rc.bottom - rc.top;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long dir, VARIANT v, VARIANT* p) override {
        if (!p) return E_POINTER;
        p->vt = VT_EMPTY;
        return Run(v, [&](Target& t) -> HRESULT {
            CControl* to = nullptr;
            if (dir == NAVDIR_FIRSTCHILD || dir == NAVDIR_LASTCHILD) {
                std::vector<CControl*> kids = ChildrenOf(t.pm, t.c);
                if (kids.empty()) return S_FALSE;
                to = dir == NAVDIR_FIRSTCHILD ? kids.front() : kids.back();
            } else if (dir == NAVDIR_NEXT || dir == NAVDIR_PREVIOUS) {
                if (!t.c) {
                    IAccessible* std = t.tree.StdClient();
                    return std ? std->accNavigate(dir, v, p) : S_FALSE;
                }
                // Siblings are the exposed children of the nearest exposed parent, so moving next
                // or previous passes over plain layouts. There is no wrap: beyond the first or
                // last the answer is S_FALSE.
                std::vector<CControl*> sibs = ChildrenOf(t.pm, ParentOf(t.pm, t.c));
                auto it = std::find(sibs.begin(), sibs.end(), t.c);
                if (it == sibs.end()) return S_FALSE;
                if (dir == NAVDIR_NEXT) {
                    if (++it == sibs.end()) return S_FALSE;
                } else {
                    if (it == sibs.begin()) return S_FALSE;
                    --it;
                }
                to = *it;
            } else {
                return S_FALSE;  // no spatial navigation
            }
            return HandOut(t.tree, to, p);
        });
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* p) override {
        if (!p) return E_POINTER;
        p->vt = VT_EMPTY;
        return Run(SelfVariant(), [&](Target& t) -> HRESULT {
            HWND h = t.pm.GetPaintWindow();
            POINT pt{x, y};
            ScreenToClient(h, &pt);
            RECT rcSelf{};
            if (t.c) rcSelf = t.c->GetPos();
            else GetClientRect(h, &rcSelf);
            if (!PtInRect(&rcSelf, pt)) return S_FALSE;
            // The control under the point may be one that readers never see, such as a picture or
            // a plain layout; the loop climbs to the nearest exposed ancestor. If that is this
            // object, lies outside it, or does not exist, the object answers with itself.
            CControl* hit = t.pm.FindControl(pt);
            while (hit && !Exposed(t.pm, hit)) hit = hit->GetParent();
            if (!hit || hit == t.c || (t.c && !IsDescendant(hit, t.c))) {
                SetI4(p, CHILDID_SELF);
                return S_OK;
            }
            return HandOut(t.tree, hit, p);
        });
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT v) override {
        return Run(v, [&](Target& t) -> HRESULT {
            HWND h = t.pm.GetPaintWindow();
            CControl* c = t.c;
            if (!c || !c->IsClickable() || !c->IsShown() || !c->IsEnabled() || !IsWindowEnabled(h))
                return DISP_E_MEMBERNOTFOUND;
            // The press and release a mouse would make, posted: the window
            // and its pre-filter see exactly a click, and a click that opens
            // a modal box does not hold the reader's call.
            POINT pt = c->ActionPoint();
            // The click goes to whatever lies at the point, so if another control covers it there
            // the action is refused rather than pressing the wrong one. S_OK later means that the
            // click is queued, not that it has been handled.
            if (t.pm.FindControl(pt) != c) return DISP_E_MEMBERNOTFOUND;
            LPARAM at = MAKELPARAM(pt.x, pt.y);
            if (!PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at) || !PostMessageW(h, WM_LBUTTONUP, 0, at)) return E_FAIL;
            // Then the mouse where it really is, so no control stays hot.
            POINT cursor{};
            GetCursorPos(&cursor);
            ScreenToClient(h, &cursor);
            PostMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

    // IEnumVARIANT over the children
    HRESULT STDMETHODCALLTYPE Next(ULONG n, VARIANT* out, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        if (!out) return E_POINTER;
        // All entries are emptied first, so the caller can clear the whole array even when fewer
        // than n are filled.
        for (ULONG i = 0; i < n; ++i) out[i].vt = VT_EMPTY;
        return Run(SelfVariant(), [&](Target& t) -> HRESULT {
            // The children are gathered anew on each call and the cursor is an index into that
            // list, so controls added or removed between calls shift what comes next.
            std::vector<CControl*> kids = ChildrenOf(t.pm, t.c);
            ULONG got = 0;
            while (got < n && m_cursor < kids.size()) {
                IDispatch* d = Hand(t.tree, kids[m_cursor]);
                if (!d) break;
                SetDispatch(&out[got++], d);
                ++m_cursor;
            }
            if (fetched) *fetched = got;
            return got == n ? S_OK : S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG n) override {
        return Run(SelfVariant(), [&](Target& t) -> HRESULT {
            const size_t count = ChildrenOf(t.pm, t.c).size();
            // The minimum guards against a list that has shrunk below the cursor, where the
            // subtraction would wrap. With 5 children and the cursor at 3, two are left: skipping
            // 2 succeeds, skipping 4 stops at 5 and returns S_FALSE.
            const size_t left = count - std::min(m_cursor, count);
            // Past the end: the cursor stays there (no wrap of cursor + n).
            if (n > left) {
                m_cursor = count;
                return S_FALSE;
            }
            m_cursor += n;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        m_cursor = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** pp) override {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        // The copy has its own cursor and belongs to the caller alone. It is not in the tree's
        // map, so Disconnect does not release it; it merely finds no manager from then on.
        auto* copy = new (std::nothrow) CAccObject(m_tree, m_id, m_bWindowed);
        if (!copy) return E_OUTOFMEMORY;
        copy->m_cursor = m_cursor;
        *pp = static_cast<IEnumVARIANT*>(copy);
        return S_OK;
    }

    // IOleWindow: the window, or a text field's native field.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        return Run(SelfVariant(), [&](Target& t) -> HRESULT {
            auto* field = dynamic_cast<CTextField*>(t.c);
            *p = field ? field->GetNativeHandle() : t.pm.GetPaintWindow();
            return *p ? S_OK : E_FAIL;
        });
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // An object for c (null: the window), with a reference for the caller.
    static IDispatch* Hand(CAccTree& tree, CControl* c) {
        // The tree's pointer is borrowed, hence the AddRef for the caller. Only for use on the
        // window's thread, as the tree's maps have no lock.
        CAccObject* o = tree.Object(c ? tree.Id(c) : 0);
        if (!o) return nullptr;
        o->AddRef();
        return static_cast<IAccessible*>(o);
    }
    // The object of c, as a method's VARIANT answer.
    static HRESULT HandOut(CAccTree& tree, CControl* c, VARIANT* p) {
        IDispatch* d = Hand(tree, c);
        if (!d) return E_OUTOFMEMORY;
        SetDispatch(p, d);
        return S_OK;
    }

private:
    ~CAccObject() { m_tree->Release(); }

    static VARIANT SelfVariant() {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = CHILDID_SELF;
        return v;
    }

    HRESULT NoText(VARIANT v, BSTR* p) {
        if (!p) return E_POINTER;
        *p = nullptr;
        return Run(v, [](Target&) { return S_FALSE; });
    }

    // A call on one target, without a std::function per method.
    struct CallRef {
        // Keeps the address of the lambda and a plain function that knows its type. Nothing is
        // copied or allocated, so the lambda must outlive the call; it does, because Run returns
        // only after the work is done.
        template <class F>
        static CallRef Of(F& f) {
            return CallRef{&f, [](void* o, Target& t) -> HRESULT { return (*static_cast<F*>(o))(t); }};
        }
        void* obj;
        HRESULT (*call)(void*, Target&);
    };
    // One call in flight, living on the caller's stack. SendMessageW blocks until the window has
    // dealt with it, so its address stays valid for as long as it is listed in s_calls.
    struct Pending {
        CAccObject* self;
        LONG id;
        CallRef fn;
        HRESULT hr;
    };

    static void RunPending(Pending& p) {
        try {
            CPaintManager* pm = p.self->m_tree->Manager();
            // Leaves the result at the CO_E_OBJNOTCONNECTED that RunRef put there; this is what
            // every method of an object returns once its window's manager is gone.
            if (!pm) return;
            CControl* c = p.id ? p.self->m_tree->Control(p.id) : nullptr;
            // The id was valid once, but its control has been destroyed and forgotten while a
            // reader still holds the object or the id.
            if (p.id && !c) {
                p.hr = E_INVALIDARG;
                return;
            }
            Target t{*p.self->m_tree, *pm, c, p.id};
            p.hr = p.fn.call(p.fn.obj, t);
        } catch (...) {
            p.hr = E_FAIL;
        }
    }

    // Resolves the child the call is about and runs fn on the window's
    // thread with it; nothing thrown leaves.
    template <class F>
    HRESULT Run(const VARIANT& v, F&& fn) {
        return RunRef(v, CallRef::Of(fn));
    }
    HRESULT RunRef(const VARIANT& v, CallRef fn) {
        if (v.vt != VT_I4) return E_INVALIDARG;
        if (v.lVal != CHILDID_SELF && m_id != 0) return E_INVALIDARG;  // controls have no children by id
        // CHILDID_SELF means the object itself, other ids only work on the window. On control 7,
        // self resolves to 7 and child 3 has been refused above; on the window, child 7 resolves
        // to 7 and self to 0.
        Pending p{this, v.lVal == CHILDID_SELF ? m_id : v.lVal, fn, CO_E_OBJNOTCONNECTED};
        if (GetCurrentThreadId() == m_tree->Thread()) {
            RunPending(p);
            return p.hr;
        }
        HWND h = m_tree->Window();
        if (!h || !IsWindow(h)) return CO_E_OBJNOTCONNECTED;
        {
            // The closure must be listed before the message goes out, or HandleMessage would
            // ignore it. The lock is dropped before sending: the window's thread takes the same
            // mutex, and holding it here would block both threads.
            std::lock_guard<std::mutex> lock(s_callMutex);
            s_calls.insert(&p);
        }
        SendMessageW(h, CallMessage(), 0, reinterpret_cast<LPARAM>(&p));
        std::lock_guard<std::mutex> lock(s_callMutex);
        s_calls.erase(&p);
        return p.hr;
    }

public:
    static void RunCarried(void* pending) { RunPending(*static_cast<Pending*>(pending)); }

private:
    LONG m_refs = 1;
    CAccTree* m_tree;
    LONG m_id;
    bool m_bWindowed;
    size_t m_cursor = 0;
};
#pragma GCC diagnostic pop

// ---- CAccTree ---------------------------------------------------------------

CAccObject* CAccTree::Object(LONG id) {
    // After Disconnect no object may enter the map again, since nobody would release it.
    if (!m_pm) return nullptr;
    auto it = m_objects.find(id);
    if (it != m_objects.end()) return it->second;
    // Settled when the object is made: only the window and text fields offer IOleWindow, and a COM
    // object's set of interfaces must not change during its life.
    bool bWindowed = id == 0 || dynamic_cast<CTextField*>(Control(id)) != nullptr;
    auto* o = new (std::nothrow) CAccObject(this, id, bWindowed);
    if (o) m_objects[id] = o;
    return o;
}

IAccessible* CAccTree::StdClient() {
    // Made on first need and then kept; the pointer is borrowed by callers. After a failure it
    // stays null and the next request tries again.
    if (!m_pStdClient && m_pm && Api().createStd)
        Api().createStd(m_hWnd, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&m_pStdClient));
    return m_pStdClient;
}

void CAccTree::Forget(CControl* c) {
    auto it = m_ids.find(c);
    if (it == m_ids.end()) return;
    // The object made for this id stays in the map until Disconnect, but its id no longer leads to
    // a control, so its calls fail instead of reaching freed memory.
    m_controls.erase(it->second);
    m_ids.erase(it);
}

void CAccTree::Disconnect() {
    // The manager is cleared first, so a call that arrives while objects are being let go already
    // finds the tree disconnected.
    m_pm = nullptr;
    m_host = nullptr;
    m_ids.clear();
    m_controls.clear();
    std::map<LONG, CAccObject*> objects;
    // The map is emptied before the loop, so nothing that runs during a release can disturb the
    // iteration. The tree itself survives objects that die here, because the host still holds its
    // reference.
    objects.swap(m_objects);
    for (auto& [id, o] : objects) {
        // Clients elsewhere let go of their proxies; one nearby keeps a
        // disconnected object.
        CoDisconnectObject(static_cast<IAccessible*>(o), 0);
        o->Release();
    }
    if (m_pStdClient) {
        m_pStdClient->Release();
        m_pStdClient = nullptr;
    }
}

// ---- the native text fields -------------------------------------------------

namespace {

LRESULT CALLBACK FieldProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Read before anything else, because the WM_NCDESTROY branch removes the property and the
    // message must still reach the previous procedure.
    auto old = reinterpret_cast<WNDPROC>(GetPropW(hWnd, FIELD_PROC_PROP));
    // Nothing may be thrown back through the system's dispatch: a request
    // that fails goes on to the field's own procedure.
    if (uMsg == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) try {
        CPaintManager* pm = CPaintManager::FromWindow(hWnd);
        LRESULT lRes = 0;
        if (pm && pm->Accessibility() && pm->Accessibility()->Answer(hWnd, wParam, lRes)) return lRes;
    } catch (...) {
        NoteSwallowed("FieldProc", uMsg);
    }
    // The last message a window gets: the property is taken off and the previous procedure put
    // back before the message is passed on.
    if (uMsg == WM_NCDESTROY) {
        RemovePropW(hWnd, FIELD_PROC_PROP);
        if (old) SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    }
    return old ? CallWindowProcW(old, hWnd, uMsg, wParam, lParam) : DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// The native fields answer WM_GETOBJECT with their object in our tree, so a
// reader that follows the system's focus into a field finds it at its place.
void HookFields(CPaintManager& pm) {
    if (!pm.GetRoot()) return;
    std::vector<CControl*> all;
    pm.GetRoot()->CollectControls(all);
    for (CControl* p : all) {
        auto* field = dynamic_cast<CTextField*>(p);
        HWND h = field ? field->GetNativeHandle() : nullptr;
        // Fields without a native window yet and those already hooked are passed over, so this can
        // run on every question. Hooking a field twice would store FieldProc as its own
        // predecessor and make it call itself without end.
        if (!h || GetPropW(h, FIELD_PROC_PROP)) continue;
        LONG_PTR old = GetWindowLongPtrW(h, GWLP_WNDPROC);
        // The property is stored before the procedure is exchanged, so FieldProc finds its
        // predecessor from its first message. If it cannot be stored, the field is left unhooked.
        if (old && SetPropW(h, FIELD_PROC_PROP, reinterpret_cast<HANDLE>(old)))
            SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FieldProc));
    }
}

}  // namespace

// ---- CAccessibleHost --------------------------------------------------------

CAccessibleHost::CAccessibleHost(CPaintManager& pm) : m_pm(pm) {}

CAccessibleHost::~CAccessibleHost() {
    if (m_pTree) {
        // Disconnect needs the host's reference still in place; after the Release the tree lives
        // only as long as readers hold its objects.
        m_pTree->Disconnect();
        m_pTree->Release();
        m_pTree = nullptr;
    }
    // Only the thread that entered the apartment may leave it.
    if (m_dwComThread != GetCurrentThreadId()) m_apartment.Release();
}

void CAccessibleHost::OnWindowMade() {
    // Only the first call counts. The thread id kept here is what the destructor compares before
    // the apartment is left.
    if (m_dwComThread) return;
    m_dwComThread = GetCurrentThreadId();
    m_apartment.Reset(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

bool CAccessibleHost::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    if (m_bAlertDialog) {
        // Shown: by WM_SHOWWINDOW, or made visible (a window made with
        // WS_VISIBLE is shown by its position change alone).
        const auto* wp = uMsg == WM_WINDOWPOSCHANGED ? reinterpret_cast<const WINDOWPOS*>(lParam) : nullptr;
        // One showing can bring both messages, and TellDialogShown's flag makes them a single
        // event. The messages are only watched here and go on to the checks below.
        if ((uMsg == WM_SHOWWINDOW && wParam) || (wp && (wp->flags & SWP_SHOWWINDOW))) TellDialogShown(true);
        else if ((uMsg == WM_SHOWWINDOW && !wParam) || uMsg == WM_DESTROY) TellDialogShown(false);
    }
    if (uMsg == CallMessage()) {
        auto* call = reinterpret_cast<void*>(lParam);
        bool bOurs;
        {
            std::lock_guard<std::mutex> lock(s_callMutex);
            // The address is looked up without being read, so an lParam from elsewhere is never
            // followed. The call then runs outside the lock, since it may itself cause messages
            // that come back here.
            bOurs = s_calls.count(call) != 0;
        }
        if (bOurs) CAccObject::RunCarried(call);
        lRes = 0;
        return true;
    }
    if (uMsg != WM_GETOBJECT || static_cast<LONG>(lParam) != OBJID_CLIENT) return false;
    return Answer(m_pm.GetPaintWindow(), wParam, lRes);
}

// The tree is made on the first question or the first event, whichever comes sooner. It needs the
// paint window, whose handle it keeps for good.
bool CAccessibleHost::EnsureTree() {
    if (m_pTree) return true;
    if (!m_pm.GetPaintWindow()) return false;
    m_pTree = new (std::nothrow) CAccTree(&m_pm, this);
    return m_pTree != nullptr;
}

void CAccessibleHost::TellDialogShown(bool bShown) {
    // As the system's own message boxes: told before the focus moves in.
    HWND h = m_pm.GetPaintWindow();
    // The flag pairs the events: a start is told once per showing, and an end only after a start,
    // so a dialog destroyed without ever being shown tells nothing.
    if (bShown && !m_bDialogTold) {
        m_bDialogTold = true;
        NotifyWinEvent(EVENT_SYSTEM_DIALOGSTART, h, OBJID_WINDOW, CHILDID_SELF);
        NotifyWinEvent(EVENT_SYSTEM_ALERT, h, OBJID_CLIENT, CHILDID_SELF);
    } else if (!bShown && m_bDialogTold) {
        m_bDialogTold = false;
        NotifyWinEvent(EVENT_SYSTEM_DIALOGEND, h, OBJID_WINDOW, CHILDID_SELF);
    }
}

bool CAccessibleHost::Answer(HWND asker, WPARAM wParam, LRESULT& lRes) {
    const AccApi& api = Api();
    // Checked before a tree is made: without these two functions neither the object nor its texts
    // could be handed over, so the question is left to the default handling.
    if (!asker || !api.lresultFromObject || !api.sysAllocStringLen) return false;
    if (!EnsureTree()) return false;
    HookFields(m_pm);
    // A native field (or the popup holding it) asks for its own object, the
    // window for the root.
    LONG id = 0;
    if (asker != m_pm.GetPaintWindow()) {
        std::vector<CControl*> all;
        if (m_pm.GetRoot()) m_pm.GetRoot()->CollectControls(all);
        for (CControl* p : all) {
            auto* field = dynamic_cast<CTextField*>(p);
            if (field && (field->GetNativeHandle() == asker || field->GetHostWindow() == asker)) id = m_pTree->Id(p);
        }
        // The asker is neither the window nor one of its fields, so there is no object to give;
        // false lets its own procedure answer.
        if (!id) return false;
    }
    CAccObject* o = m_pTree->Object(id);
    if (!o) return false;
    // Wraps the object in a value the system can carry to the reader's process and takes its own
    // references, so the tree's stays untouched. Only a positive result is a usable answer;
    // otherwise callers go on to their default.
    lRes = api.lresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(o));
    return lRes > 0;
}

void CAccessibleHost::SetName(CControl* pControl, const std::wstring& name) {
    if (!pControl) return;
    // The lookup creates an empty entry for a new control, so setting an empty name on it counts
    // as no change and tells no event.
    std::wstring& slot = m_names[pControl];
    if (slot == name) return;
    slot = name;
    OnChanged(pControl, ControlChange::Text);
}

std::wstring CAccessibleHost::GivenName(CControl* pControl) const {
    auto it = m_names.find(pControl);
    return it == m_names.end() ? std::wstring() : it->second;
}

void CAccessibleHost::OnChanged(CControl* pControl, ControlChange change) {
    // Handled before the visibility test, because names and ids are keyed by address and must go
    // even when the window is hidden; a later control at the same address would otherwise inherit
    // them.
    if (change == ControlChange::Destroyed) {
        Forget(pControl);
        return;
    }
    if (change == ControlChange::NativeWindowMade) {
        // A reader that asked before may never ask the window again.
        if (m_pTree) HookFields(m_pm);
        return;
    }
    HWND h = m_pm.GetPaintWindow();
    // Nothing to tell while the window is not on the screen (building,
    // hidden): a reader meets the window as it is when it shows.
    if (!pControl || !h || !IsWindowVisible(h)) return;
    if (!EnsureTree()) return;
    if (pControl == m_pm.GetRoot()) {
        // The root stands for the window itself, so its change is told with CHILDID_SELF instead
        // of an id, and only a change of name matters.
        if (change == ControlChange::Text) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, h, OBJID_CLIENT, CHILDID_SELF);
        return;
    }
    // This call may give the control its id. A reader that receives the event passes the id back
    // to the window's object, which finds the control through the same table.
    const LONG id = m_pTree->Id(pControl);
    switch (change) {
    case ControlChange::Text:
        // A field's text is its value and not its name, as in NameOf and get_accValue; a label's
        // text is both, so it tells two events.
        if (dynamic_cast<CTextField*>(pControl)) {
            NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, h, OBJID_CLIENT, id);
        } else {
            NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, h, OBJID_CLIENT, id);
            if (pControl->GetKind() == ControlKind::Label) NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, h, OBJID_CLIENT, id);
        }
        break;
    case ControlChange::Value:
        NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, h, OBJID_CLIENT, id);
        break;
    case ControlChange::State:
        NotifyWinEvent(EVENT_OBJECT_STATECHANGE, h, OBJID_CLIENT, id);
        break;
    case ControlChange::Destroyed:
    case ControlChange::NativeWindowMade:
        break;
    case ControlChange::Visibility: {
        // Told for the control that changed; what lies inside a hidden page
        // goes with it.
        CControl* parent = pControl->GetParent();
        // Inside a hidden parent a changed flag alters nothing on the screen, and a control left
        // out of the tree has no object worth telling about.
        if ((parent && !parent->IsShown()) || !Exposed(m_pm, pControl)) break;
        NotifyWinEvent(pControl->IsVisible() ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, h, OBJID_CLIENT, id);
        break;
    }
    }
}

void CAccessibleHost::OnFocus(CControl* pControl) {
    HWND h = m_pm.GetPaintWindow();
    // A native field's focus is told by the system, for the field itself.
    if (!pControl || !h || dynamic_cast<CTextField*>(pControl) || GetFocus() != h || !IsWindowVisible(h)) return;
    if (!EnsureTree()) return;
    NotifyWinEvent(EVENT_OBJECT_FOCUS, h, OBJID_CLIENT, m_pTree->Id(pControl));
}

void CAccessibleHost::Forget(CControl* pControl) {
    // Both tables are cleared together, whether or not a tree was ever made.
    m_names.erase(pControl);
    if (m_pTree) m_pTree->Forget(pControl);
}

}  // namespace toolkit
