#pragma once
// The installer window: start page (quick or custom view), installing page and
// finish page, the worker thread that runs the script's install functions, and
// the rec-soft offer on the start page.
#include <windows.h>
#include <string>
#include "plugin/frame/frame.h"
#include "toolkit/toolkit.h"

// Posted by outside code to the window (class "VelkImeInst").
constexpr UINT WM_INST_PROGRESS = 2024;        // wParam: percent
constexpr UINT WM_INST_RECSOFT = 2025;         // the rec-soft catalogue is in place
constexpr UINT WM_INST_PROGRESS_RATIO = 2026;  // wParam: done, lParam: total

constexpr int INST_STATE_START = 0;
constexpr int INST_STATE_INSTALLING = 1;
constexpr int INST_STATE_FINISHED = 2;

constexpr int CHECK_SET_DEFAULT_IME = 2003;
constexpr int CHECK_DELETE_PERSONAL_CONFIG = 3000;

constexpr int REC_SOFT_NUMS = 2;

// The percentage label holds at most 7 characters; longer texts are cut.
constexpr size_t PROGRESS_LABEL_SIZE = 8;

extern const wchar_t INSTALLER_WINDOW_TEXT[];
extern const wchar_t LICENSE_URL[];

// What the worker thread of one install reads and moves. Filled on the
// window's thread when the install starts (the start page is hidden from then
// on, so nothing in it changes) and never freed: the script's post-install
// function may still call in after the user has left the window and the
// window object is gone. It is also what the worker thread is started with, so
// the thread takes the handle from here and never from the window object.
struct CInstallSession : IWorkerWindow {
    HWND GetWorkerHwnd() const override { return m_hWnd; }
    HWND m_hWnd = nullptr;
    std::wstring m_strProductDir;  // the window's, for code on the worker thread
    std::wstring m_strInstDir;
    bool m_bSetDefaultIme = false;
    bool m_bRecSlotPresent[REC_SOFT_NUMS] = {};
    bool m_bRecSlotTicked[REC_SOFT_NUMS] = {};
    int m_iCurrRecIndex = 0;  // the rec-soft cursor, 0 with every install
};

class CInputSetting : public toolkit::WindowImplBase, public IWorkerWindow {
public:
    explicit CInputSetting(const std::wstring& strProductDir);
    ~CInputSetting() override;

    HWND GetWorkerHwnd() const override { return m_hWnd; }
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
    void FillRecSoftOptions();
    void SetInstState(int iState) { m_iInstState = iState; }
    // Whether the message loop of ShowInstall still runs (a destroy after it
    // ended must not leave a quit request for the host's own loop).
    void SetLoopRunning(bool b) { m_bLoopRunning = b; }

    static bool IsImeLayoutRegistered();

protected:
    LPCWSTR GetWindowClassName() const override { return L"VelkImeInst"; }
    void InitWindow() override;
    void OnClick(toolkit::TNotify& msg) override;
    std::wstring GetSkinFolder() override { return std::wstring(); }
    std::wstring GetSkinFile() override { return L"InputSettingInst.xml"; }
    toolkit::SkinResourceType GetResourceType() const override { return toolkit::SkinResourceType::ZipResource; }
    UINT GetResourceID() const override { return 105; }
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    void SetShown(const wchar_t* name, bool bShown);
    // Whether the message the pre-filter sees is for the path field's native field.
    bool IsForPathField() const;
    void EndLoop();
    CInstallSession* SnapshotSession();

    int m_iInstState = INST_STATE_START;
    HANDLE m_hInstThread = nullptr;
    std::wstring m_strProductDir;
    int m_bQuickMode = 1;
    bool m_bLoopRunning = false;
};

// The open installer window, or null. Window thread (or the thread that runs
// ShowInstall) only: other threads go through RunOnInstallerWindow, or read
// CurrentInstallSession().
CInputSetting* OpenInstallerWindow();
// Runs fn with the open installer window on its own thread; false when no
// window is open. Safe from any thread: only the handle is read here.
bool RunOnInstallerWindow(void (*fn)(CInputSetting&, int), int arg);
// The latest started install, or null before the first in this process.
// Any thread.
CInstallSession* CurrentInstallSession();

// What GetCheckValue answers for an identifier.
int InstallCheckValue(int nId);

// Builds, runs and destroys the window (the body of ShowInstall).
void RunInstallerWindow(const std::wstring& strProductDir);

// The rec-soft cursor over the session: CheckCurrRecSoft and the product it
// points at.
struct RecSoftInfo;
bool CheckCurrRecSoft(CInstallSession& session);
bool GetCurrentRecSoft(RecSoftInfo& info);
