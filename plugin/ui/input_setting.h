#pragma once
// The installer window: start page (quick or custom view), installing page and
// finish page, the worker thread that runs the script's install functions, and
// the rec-soft offer on the start page.
#include <windows.h>
#include <string>
#include "base/handle.h"
#include "plugin/frame/frame.h"
#include "plugin/frame/open_windows.h"
#include "plugin_window.h"
#include "toolkit/toolkit.h"

constexpr int INST_STATE_START = 0;
constexpr int INST_STATE_INSTALLING = 1;
constexpr int INST_STATE_FINISHED = 2;
// The install function ended without InstallFinish: the finish page's layout
// with a notice in place of its banner, and the button closes.
constexpr int INST_STATE_UNFINISHED = 3;

constexpr int CHECK_SET_DEFAULT_IME = 2003;
constexpr int CHECK_DELETE_PERSONAL_CONFIG = 3000;

// The percentage label holds at most 7 characters; longer texts are cut.
constexpr size_t PROGRESS_LABEL_SIZE = 8;

extern const wchar_t INSTALLER_WINDOW_TEXT[];
extern const wchar_t LICENSE_URL[];

class CInputSetting : public CPluginWindow {
public:
    static constexpr WindowKind KIND = WindowKind::Installer;

    // slot: the installer slot ShowInstall holds; the window publishes its
    // handle there.
    // strStartDir: what the path field starts with (the default when empty).
    CInputSetting(const std::wstring& strProductDir, const std::wstring& strStartDir, const CWindowSlot& slot);

    const std::wstring& GetProductDir() const { return m_strProductDir; }
    int GetInstState() const { return m_iInstState; }
    bool IsQuickMode() const { return m_bQuickMode != 0; }

    // Window thread only.
    void UpdateInstProgress(int value);
    void ShowInstPage();
    void UpdateModeView();
    void ToggleMode();
    void StartInstall();
    void LeaveSetup();
    // The install function ended without InstallFinish.
    void ShowUnfinished();
    void FillRecSoftOptions();
    void SetInstState(int iState) { m_iInstState = iState; }

    static bool IsImeLayoutRegistered();

protected:
    LPCWSTR GetWindowClassName() const override { return L"VelkImeInst"; }
    void InitWindow() override;
    void OnClick(toolkit::TNotify& msg) override;
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    void SetShown(const wchar_t* name, bool bShown);
    // Whether the message the pre-filter sees is for the path field's native field.
    bool IsForPathField() const;
    void EndLoop();
    CInstallSession* SnapshotSession();

    const CWindowSlot& m_slot;
    int m_iInstState = INST_STATE_START;
    std::wstring m_strProductDir;
    std::wstring m_strStartDir;
    int m_bQuickMode = 1;
    bool m_bUnfinishedShown = false;  // the finish banner holds the notice
};

// The open installer window is OpenWindow<CInputSetting>() on its thread;
// other threads go through RunOnOpenWindow<CInputSetting>, or read the handle
// and the session (open_windows.h).
// What GetCheckValue answers for an identifier.
int InstallCheckValue(int nId);

// Builds, runs and destroys the window (the body of ShowInstall).
// strStartDir: what the path field starts with (the default when empty).
// False when another install holds the slot: then nothing was touched.
bool RunInstallerWindow(const std::wstring& strProductDir, const std::wstring& strStartDir = std::wstring());

extern const wchar_t INSTALL_UNFINISHED_TEXT[];
extern const wchar_t UNFINISHED_BUTTON_TEXT[];
