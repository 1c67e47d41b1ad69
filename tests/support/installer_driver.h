#pragma once
// Runs the installer window through its exports with the stand-in host: the
// host's thread sits in ShowInstall while a driver thread plays the user and
// the script's install functions run on the window's worker thread. Not part
// of qx_test_support: a test that uses it links the installer's exports.
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "plugin/frame/nsis_host.h"
#include "support/nsis_host_standin.h"
#include "support/window_driver.h"

extern "C" {
void __cdecl Init(NSIS_PARAMS);
void __cdecl OnSetup(NSIS_PARAMS);
void __cdecl OnSetupPost(NSIS_PARAMS);
void __cdecl ShowInstall(NSIS_PARAMS);
void __cdecl SetProgress(NSIS_PARAMS);
void __cdecl InstallFinish(NSIS_PARAMS);
void __cdecl GetInstallResult(NSIS_PARAMS);
void __cdecl GetInstDir(NSIS_PARAMS);
void __cdecl GetCheckValue(NSIS_PARAMS);
void __cdecl GetCallbackWnd(NSIS_PARAMS);
void __cdecl GetCurrRecSoft(NSIS_PARAMS);
void __cdecl GoToNextRecSoft(NSIS_PARAMS);
void __cdecl GetRecSoftUrl(NSIS_PARAMS);
void __cdecl GetRecSoftFileName(NSIS_PARAMS);
void __cdecl GetRecSoftMd5(NSIS_PARAMS);
void __cdecl GetNeedCalculateMd5(NSIS_PARAMS);
void __cdecl SetRecSoftUrl(NSIS_PARAMS);
void __cdecl SetSrcRecSoft(NSIS_PARAMS);
}

namespace qxtest {

extern const wchar_t INSTALLER_CLASS[];
extern const wchar_t MSGBOX_CLASS[];

// A fresh host, Init called, and the skins taken from this executable.
void PrepareHost(CNsisHostStandIn& host);

// Registers fn with OnSetup / OnSetupPost; an empty fn registers nothing
// (the export sees an empty stack and stores 0).
void RegisterSetup(CNsisHostStandIn& host, const std::function<void()>& fn);
void RegisterSetupPost(CNsisHostStandIn& host, const std::function<void()>& fn);

// Calls an export with the arguments pushed so that it pops them in the
// given order; answers the top of the stack afterwards ("<empty>" if none).
std::wstring CallExport(CNsisHostStandIn& host, NsisExportFn fn, std::initializer_list<std::wstring> args = {});

// ShowInstall with productDir on the stack on this thread; drive runs on a
// second thread with the window's handle once it is shown (null when it never
// showed up). Whatever drive leaves open is closed afterwards so a failing
// case cannot hang. Answers whether the window ever showed up.
bool RunInstaller(CNsisHostStandIn& host, const std::wstring& productDir, const std::function<void(HWND)>& drive);

// One install that walks the rec-soft cursor: the catalogue offered (message
// 2025) or not, each box left ticked or unticked by the user, then the
// script's install function calls steps in turn. Answers what each step
// pushed; with pSecondShown, tells whether the second option showed instead
// of requiring it.
struct RecSoftWalk {
    bool bOffer = true;
    bool bTick1 = true, bTick2 = true;
    const wchar_t* shot = nullptr;  // screenshot of the offered boxes
};
std::vector<std::wstring> InstallWalkingRecSoft(CNsisHostStandIn& host, const RecSoftWalk& walk,
                                                const std::vector<NsisExportFn>& steps,
                                                bool* pSecondShown = nullptr);

// Lets the window put everything it has changed on the screen, then saves
// the screenshot <QX_SCREENS>\<name>.png.
bool Snap(HWND hWnd, const std::wstring& name);

[[nodiscard]] bool WaitState(HWND hWnd, const std::wstring& control, const std::function<bool(const ControlState&)>& cond,
               DWORD timeoutMs = 5000);
[[nodiscard]] bool WaitShown(HWND hWnd, const std::wstring& control, bool bShown = true, DWORD timeoutMs = 5000);
// Waits until the window of the class has gone.
[[nodiscard]] bool WaitGone(const wchar_t* className, DWORD timeoutMs = 5000);

// An event for the driver and the script to meet at, bounded.
class CSignal {
public:
    CSignal() : m_h(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~CSignal() { CloseHandle(m_h); }
    CSignal(const CSignal&) = delete;
    CSignal& operator=(const CSignal&) = delete;
    void Set() { SetEvent(m_h); }
    void Reset() { ResetEvent(m_h); }
    [[nodiscard]] bool Wait(DWORD ms = 5000) { return WaitForSingleObject(m_h, ms) == WAIT_OBJECT_0; }
private:
    HANDLE m_h;
};

// Writes (or with an empty value removes) the "Ime File" value of one
// keyboard layout key; the key is deleted again by the holder.
class CImeLayoutKey {
public:
    CImeLayoutKey(DWORD layout, const std::wstring& imeFile);
    ~CImeLayoutKey();
    CImeLayoutKey(const CImeLayoutKey&) = delete;
    CImeLayoutKey& operator=(const CImeLayoutKey&) = delete;
private:
    std::wstring m_path;
};

}  // namespace qxtest
