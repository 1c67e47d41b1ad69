#pragma once
// The uninstaller window: reasons survey, running page, finish page. It lives
// on the thread that called ShowUnInstall; the script's uninstall function
// runs on a worker thread and reaches it through the exports.
#include <windows.h>
#include <string>
#include "base/handle.h"
#include "plugin/frame/frame.h"
#include "plugin/frame/open_windows.h"
#include "plugin_window.h"
#include "toolkit/toolkit.h"

constexpr int UNINST_STATE_START = 0;
constexpr int UNINST_STATE_RUNNING = 1;
constexpr int UNINST_STATE_FINISHED = 2;
// The uninstall function ended without UninstallFinish: the finish page's
// layout with its own text, and the window can be left.
constexpr int UNINST_STATE_UNFINISHED = 3;

extern const wchar_t UNINSTALL_UNFINISHED_TEXT[];

// The reasons mask sent with the uninstall-begin report.
constexpr int REASON_HAS_TEXT = 1;
constexpr int REASON_WORD_DISAPPEAR = 2;
constexpr int REASON_CONFLICT = 4;
constexpr int REASON_SLOW = 8;
constexpr int REASON_NOT_FRIENDLY = 16;
constexpr int REASON_WORD_WRONG = 32;

class CInputSettingUnist : public CPluginWindow {
public:
    // slot: the uninstaller slot ShowUnInstall holds; the window publishes
    // its handle there.
    explicit CInputSettingUnist(const CWindowSlot& slot);

    static constexpr WindowKind KIND = WindowKind::Uninstaller;

    void ShowUninstPage(int iState);
    void UpdateUninstProgress(int value);
    void StartUninstall();
    void CollectReasons();
    void Finish();
    void ShowUnfinished();

    int GetUninstState() const { return m_iUninstState; }
    // Fixed when the uninstall starts, before the worker thread exists.
    int GetReasonMask() const { return m_iReasonMask; }
    const std::wstring& GetReasonText() const { return m_strReasonText; }
    bool IsDeletePersonalConfigSelected() const;

protected:
    LPCWSTR GetWindowClassName() const override { return L"VelkImeUninst"; }
    void InitWindow() override;
    void OnClick(toolkit::TNotify& msg) override;
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    void EndLoop() { PostQuitMessage(0); }
    // The feedback box's first focus from the keyboard removes the hint,
    // as the first mouse press does.
    void OnFocusChanged(toolkit::TNotify& msg);

    const CWindowSlot& m_slot;
    int m_iReasonMask = 0;
    bool m_bTipCleared = false;
    std::wstring m_strReasonText;
    int m_iUninstState = UNINST_STATE_START;
};

// The open uninstaller window is OpenWindow<CInputSettingUnist>() on its
// thread; other threads go through RunOnOpenWindow<CInputSettingUnist>, or
// read the handle and the session (open_windows.h).

// GetCheckValue 3000: 1 or 0 from ckDeletePersonalConfig of the open window;
// 0 when no uninstaller window is open (nobody chose to delete anything).
int UninstallerCheckValue();
