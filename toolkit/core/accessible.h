#pragma once
// What a screen reader sees of a skinned window: the window answers
// WM_GETOBJECT (OBJID_CLIENT) with an IAccessible tree of its controls, and
// tells of focus, state, name, value and visibility changes through
// NotifyWinEvent. The native text fields answer for themselves in the same
// tree, at their place.
//
// The objects handed out hold the tree's shared state, never a control: a
// client may keep them after the window is gone, and they then answer
// CO_E_OBJNOTCONNECTED. Calls from another thread are carried to the
// window's thread.
#include <windows.h>
#include <map>
#include <string>
#include "base/handle.h"

namespace toolkit {

class CPaintManager;
class CControl;
class CAccTree;
enum class ControlChange;

class CAccessibleHost {
public:
    explicit CAccessibleHost(CPaintManager& pm);
    ~CAccessibleHost();
    CAccessibleHost(const CAccessibleHost&) = delete;
    CAccessibleHost& operator=(const CAccessibleHost&) = delete;

    // The window is made: its thread enters an apartment of its own (when
    // the host gave it none) for as long as this host lives, since readers'
    // calls arrive on that thread.
    void OnWindowMade();

    // WM_GETOBJECT and the calls carried over from other threads.
    bool HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

    // A name for a control whose skin gives it no text (a picture button),
    // or for the window itself (the root control).
    void SetName(CControl* pControl, const std::wstring& name);
    std::wstring GivenName(CControl* pControl) const;

    // The window is a message box: a dialog to a reader, which tells of its
    // opening as an alert.
    void SetAlertDialog() { m_bAlertDialog = true; }
    bool IsAlertDialog() const { return m_bAlertDialog; }

    void OnChanged(CControl* pControl, ControlChange change);
    void OnFocus(CControl* pControl);
    // A control going away: no object may reach it any more.
    void Forget(CControl* pControl);

    // WM_GETOBJECT (OBJID_CLIENT) asked of the window, of one of its native
    // text fields or of a field's popup.
    bool Answer(HWND asker, WPARAM wParam, LRESULT& lRes);

private:
    bool EnsureTree();
    void TellDialogShown(bool bShown);
    CPaintManager& m_pm;
    CAccTree* m_pTree = nullptr;  // shared with every object handed out
    std::map<CControl*, std::wstring> m_names;
    base::CComApartment m_apartment;
    bool m_bAlertDialog = false;
    bool m_bDialogTold = false;

    DWORD m_dwComThread = 0;
};

}  // namespace toolkit
