/*
 * Drives the installer window from a second thread while the host's thread is inside ShowInstall.
 * RunInstaller pushes the product folder, starts the driver, and the driver finds the window, runs
 * the caller's steps and closes what they leave open. InstallWalkingRecSoft builds on it, with a
 * setup callback that calls the exports and a driver that clicks through the window. The Wait
 * functions poll until a control or window reaches the wanted state, and arguments and results of
 * exports pass over the host's stack.
 */
#include "support/installer_driver.h"
#include <atomic>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include "plugin/frame/frame.h"
#include "plugin/ui/input_setting.h"
#include "toolkit/toolkit.h"

namespace qxtest {

const wchar_t INSTALLER_CLASS[] = L"VelkImeInst";
const wchar_t MSGBOX_CLASS[] = L"VelkImeMessageBox";

void PrepareHost(CNsisHostStandIn& host)
{
    // The plugin's code is called directly here, so the executable serves as its module; both
    // handles are set before Init runs.
    toolkit::SetResourceInstance(GetModuleHandleW(nullptr));
    g_hModule = GetModuleHandleW(nullptr);
    host.Call(Init);
}

namespace {
void Register(CNsisHostStandIn& host, NsisExportFn reg, const std::function<void()>& fn)
{
    // An empty function pushes nothing, so the export is called without a function number.
    if (fn) host.Push(std::to_wstring(host.AddFunction(fn)));
    host.Call(reg);
}
}  // namespace

void RegisterSetup(CNsisHostStandIn& host, const std::function<void()>& fn) { Register(host, OnSetup, fn); }
void RegisterSetupPost(CNsisHostStandIn& host, const std::function<void()>& fn) { Register(host, OnSetupPost, fn); }

std::wstring CallExport(CNsisHostStandIn& host, NsisExportFn fn, std::initializer_list<std::wstring> args)
{
    // Pushed from last to first, so the first argument ends on top: for {a, b}, b goes in and then
    // a.
    for (auto it = args.end(); it != args.begin();) host.Push(*--it);
    host.Call(fn);
    return host.PopOr();
}

std::vector<std::wstring> InstallWalkingRecSoft(CNsisHostStandIn& host, const RecSoftWalk& walk,
                                                const std::vector<NsisExportFn>& steps, bool* pSecondShown)
{
    std::vector<std::wstring> pushed;
    // Gathers one result per step, in the order of steps, before InstallFinish is called.
    RegisterSetup(host, [&] {
        for (NsisExportFn fn : steps) pushed.push_back(CallExport(host, fn));
        host.Call(InstallFinish);
    });
    RunInstaller(host, L"VelkIme", [&](HWND h) {
        // RunInstaller passes null when no window appeared in time, and then there is nothing to
        // click.
        if (!h) return;
        if (walk.bOffer) {
            PostMessageW(h, WM_INST_RECSOFT, 0, 0);
            EXPECT_TRUE(WaitShown(h, L"ckRecSoft1"));
            // The offer shows both options in one go on the window's thread,
            // where ReadControl runs too.
            if (pSecondShown) {
                *pSecondShown = ReadControl(h, L"ckRecSoft2").shown;
            } else {
                EXPECT_TRUE(WaitShown(h, L"ckRecSoft2"));
            }
            // The boxes are taken to start ticked, so only one that should end clear is clicked;
            // the waits below check the outcome.
            if (!walk.bTick1) ClickControl(h, L"ckRecSoft1");
            if (!walk.bTick2) ClickControl(h, L"ckRecSoft2");
            EXPECT_TRUE(WaitState(h, L"ckRecSoft1", [&](const ControlState& s) { return s.selected == walk.bTick1; }));
            // When the caller asked whether the second option shows and it does not, its tick is
            // not checked.
            if (!pSecondShown || *pSecondShown) {
                EXPECT_TRUE(
                    WaitState(h, L"ckRecSoft2", [&](const ControlState& s) { return s.selected == walk.bTick2; }));
            }
            if (walk.shot) {
                // The pointer off the boxes, so they show their ticks and not the hover look.
                PostMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(5, 200));
                Snap(h, walk.shot);
            }
        }
        ClickControl(h, L"btnInstallNow");
        EXPECT_TRUE(WaitShown(h, L"btnInstallFinish"));
        ClickControl(h, L"btnInstallFinish");
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
    // The setup callback refers to this call's locals, so it must not stay registered after the
    // return.
    RegisterSetup(host, {});
    return pushed;
}

bool Snap(HWND hWnd, const std::wstring& name)
{
    // Pending painting is done on the window's own thread, and the pumping after it gives the
    // result time to reach the screen before the capture.
    OnWindowThread(hWnd, [&] {
        if (toolkit::CPaintManager* pm = toolkit::CPaintManager::FromWindow(hWnd)) pm->Update();
    });
    Pump(150);
    const char* arch = std::getenv("QX_ARCH");
    // The architecture keeps the shots of different runs apart: main under win64 is saved as
    // main_win64.
    return SaveScreenshot(hWnd, arch ? name + L"_" + std::wstring(arch, arch + strlen(arch)) : name);
}

bool WaitState(HWND hWnd, const std::wstring& control, const std::function<bool(const ControlState&)>& cond,
               DWORD timeoutMs)
{
    // IsWindow comes first, so a window that has closed fails the condition instead of being asked
    // for its controls.
    return WaitFor([&] { return IsWindow(hWnd) && cond(ReadControl(hWnd, control)); }, timeoutMs);
}

bool WaitShown(HWND hWnd, const std::wstring& control, bool bShown, DWORD timeoutMs)
{
    // The control must be found even when waiting for it to be hidden, so a missing control does
    // not pass as hidden.
    return WaitState(hWnd, control, [&](const ControlState& s) { return s.found && s.shown == bShown; }, timeoutMs);
}

bool WaitGone(const wchar_t* className, DWORD timeoutMs)
{
    return WaitFor([&] { return FindWindowW(className, nullptr) == nullptr; }, timeoutMs);
}

bool RunInstaller(CNsisHostStandIn& host, const std::wstring& productDir, const std::function<void(HWND)>& drive)
{
    // bShown can be a plain bool because it is read only after the join; bDriven is polled while
    // the driver still runs, so it is atomic.
    bool bShown = false;
    std::atomic<bool> bDriven{false};
    host.Push(productDir);
    std::thread driver([&] {
        // The window comes from ShowInstall on the other thread, so the driver may start first and
        // has to wait for it.
        HWND hWnd = FindToolkitWindow(INSTALLER_CLASS, 8000);
        bShown = hWnd != nullptr;
        drive(hWnd);

        // A window that is already closing gets three seconds before the clean-up steps in, since
        // ShowInstall must return for the test to go on.
        if (!WaitGone(INSTALLER_CLASS, 3000)) {
            // Left open by a failing case: finish it and close it.
            if (HWND hBox = FindWindowW(MSGBOX_CLASS, nullptr)) PostMessageW(hBox, WM_CLOSE, 0, 0);
            HWND h = FindWindowW(INSTALLER_CLASS, nullptr);
            PostMessageW(h, 2024, 100, 0);
            PostMessageW(h, WM_CLOSE, 0, 0);
        }
        bDriven = true;
    });
    host.Call(ShowInstall);

    // The host's own loop must not be ended by what the window leaves behind.
    MSG msg;
    // The message is also removed, so one failure does not end a later message loop on this
    // thread.
    if (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        ADD_FAILURE() << "ShowInstall left a quit request in the host's queue";
    // A driver playing a screen reader lets go of its objects as it ends,
    // which this thread answers.
    if (!WaitFor([&] { return bDriven.load(); }, 30000)) ADD_FAILURE() << "the driver thread has not ended";
    // A timeout above only records the failure; the join still waits, because the driver uses this
    // function's locals.
    driver.join();
    return bShown;
}

CImeLayoutKey::CImeLayoutKey(DWORD layout, const std::wstring& imeFile)
{
    wchar_t path[128];
    // Eight hexadecimal digits with leading zeros, the form Windows uses for these keys: 0x409
    // becomes 00000409.
    swprintf(path, 128, L"System\\CurrentControlSet\\Control\\Keyboard Layouts\\%08X", unsigned(layout));
    m_path = path;
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return;
    // An empty file name leaves the key without the value, for a layout that is not an IME. The
    // size is in bytes and includes the terminator: a.ime takes 12.
    if (!imeFile.empty())
        RegSetValueExW(h, L"Ime File", 0, REG_SZ, reinterpret_cast<const BYTE*>(imeFile.c_str()),
                       DWORD((imeFile.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
}

CImeLayoutKey::~CImeLayoutKey() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, m_path.c_str()); }

}  // namespace qxtest
