// Child process for the sysops tests.
//   sysops_child.exe                 waits (the service stand-in), exits 7 after 30 s
//   sysops_child.exe deletedir <folder> <windows> <held file or -> <exit marker>
//       holds the file open without delete sharing, opens topmost stand-ins of
//       the windows (none, installer, uninstaller, both; "-hidden" after the
//       name: made but not shown), calls DeleteDirectory; exits 3 if it returns.
//   sysops_child.exe deletedir-installer <folder> <held file> <exit marker>
//       the same from the install function of the real installer window, started
//       by a click on its install button; exits 3 if ShowInstall returns.
//   sysops_child.exe deletedir-uninstaller <folder> <held file> <exit marker>
//       the same from the uninstall function of the real uninstaller window.
#include <windows.h>
#include <shellapi.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include "plugin/frame/frame.h"
#include "plugin/frame/open_windows.h"
#include "support/nsis_host_standin.h"
#include "support/standin_windows.h"
#include "support/window_driver.h"
#include "toolkit/toolkit.h"

extern "C" {
void __cdecl Init(NSIS_PARAMS);
void __cdecl DeleteDirectory(NSIS_PARAMS);
void __cdecl OnSetup(NSIS_PARAMS);
void __cdecl ShowInstall(NSIS_PARAMS);
void __cdecl OnUninstall(NSIS_PARAMS);
void __cdecl ShowUnInstall(NSIS_PARAMS);
}

namespace {
std::wstring g_strExitMarker;

void WriteExitMarker()
{
    HANDLE h = CreateFileW(g_strExitMarker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

int DeleteDirMode(int argc, wchar_t** argv)
{
    if (argc < 6) return 2;
    std::wstring folder = argv[2], window = argv[3], held = argv[4];
    g_strExitMarker = argv[5];
    atexit(WriteExitMarker);

    HANDLE hHeld = INVALID_HANDLE_VALUE;
    if (held != L"-") {
        hHeld = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (hHeld == INVALID_HANDLE_VALUE) return 4;
    }

    const size_t hidden = window.find(L"-hidden");
    qxtest::CStandInWindows windows;
    if (!windows.Open(window.substr(0, hidden), hidden == std::wstring::npos)) return 5;

    CNsisHostStandIn host;
    host.Call(Init);
    host.Push(folder);
    host.Call(DeleteDirectory);
    if (hHeld != INVALID_HANDLE_VALUE) CloseHandle(hHeld);
    return 3;
}

// DeleteDirectory on the worker thread while the window's thread runs its loop,
// from the install function of the installer window or the uninstall function
// of the uninstaller window.
int DeleteDirWindowMode(int argc, wchar_t** argv, bool installer)
{
    if (argc < 5) return 2;
    std::wstring folder = argv[2], held = argv[3];
    g_strExitMarker = argv[4];
    atexit(WriteExitMarker);
    HANDLE hHeld = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hHeld == INVALID_HANDLE_VALUE) return 4;

    toolkit::SetResourceInstance(GetModuleHandleW(nullptr));
    g_hModule = GetModuleHandleW(nullptr);
    CNsisHostStandIn host;
    host.Call(Init);
    host.Push(std::to_wstring(host.AddFunction([&] {
        host.Push(folder);
        host.Call(DeleteDirectory);
    })));
    host.Call(installer ? OnSetup : OnUninstall);
    if (installer) host.Push(L"VelkIme");
    const wchar_t* cls = installer ? L"VelkImeInst" : L"VelkImeUninst";
    const wchar_t* button = installer ? L"btnInstallNow" : L"btnUninstall";
    std::thread driver([cls, button] {
        HWND h = qxtest::FindToolkitWindow(cls, 8000);
        if (h && qxtest::WaitFor([&] { return qxtest::ReadControl(h, button).shown; }))
            qxtest::ClickControl(h, button);
    });
    host.Call(installer ? ShowInstall : ShowUnInstall);
    driver.join();
    CloseHandle(hHeld);
    return 3;
}
}

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv && argc >= 2 && std::wstring(argv[1]) == L"deletedir") return DeleteDirMode(argc, argv);
    if (argv && argc >= 2 && std::wstring(argv[1]) == L"deletedir-installer") return DeleteDirWindowMode(argc, argv, true);
    if (argv && argc >= 2 && std::wstring(argv[1]) == L"deletedir-uninstaller")
        return DeleteDirWindowMode(argc, argv, false);
    Sleep(30000);
    return 7;
}
