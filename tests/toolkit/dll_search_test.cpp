// GDI+ and the rich-edit library are not known DLLs: a copy of them beside
// the program must never be the one the toolkit loads.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>
#include <iostream>
#include <string>
#include <vector>
#include "support/window_driver.h"
#include "test_skin.h"

using namespace qxtest;

namespace {

const wchar_t* const FAKES[] = {L"gdiplus.dll", L"msftedit.dll", L"riched20.dll"};

std::wstring ProbeMode() {
    wchar_t buf[32] = L"";
    GetEnvironmentVariableW(L"QX_DLL_PROBE", buf, 32);
    return buf;
}

// Loaded modules that carry the fake's marker export.
std::vector<std::wstring> LoadedFakes() {
    std::vector<std::wstring> found;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    if (snap == INVALID_HANDLE_VALUE) return found;
    MODULEENTRY32W me{};
    me.dwSize = sizeof(me);
    for (BOOL ok = Module32FirstW(snap, &me); ok; ok = Module32NextW(snap, &me))
        if (GetProcAddress(me.hModule, "QxFakeSystemDll")) found.push_back(me.szExePath);
    CloseHandle(snap);
    return found;
}

std::wstring Dir(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\') + 1); }

std::wstring ModuleDir(HMODULE h) {
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(h, path, MAX_PATH);
    return Dir(path);
}

// Runs a copy of this program, with the fakes beside it, in the given mode.
DWORD RunProbe(const std::wstring& mode) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    std::wstring dir = std::wstring(tmp) + L"qx_dll_probe_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(dir.c_str(), nullptr);
    std::wstring exe = dir + L"probe.exe";
    if (!CopyFileW(self, exe.c_str(), FALSE)) return 1000;
    for (const wchar_t* fake : FAKES)
        if (!CopyFileW((Dir(self) + L"fake_system_dll.dll").c_str(), (dir + fake).c_str(), FALSE)) return 1001;
    SetEnvironmentVariableW(L"QX_DLL_PROBE", mode.c_str());
    // Wine prefers its own copies of system DLLs; let a DLL in the program's
    // folder win for the probe, as on Windows, so that the probe means
    // something. (Each test runs in a prefix of its own; elsewhere the key
    // is ignored.)
    for (const wchar_t* fake : FAKES) {
        std::wstring name(fake);
        name.resize(name.size() - 4);
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\probe.exe\\DllOverrides", name.c_str(), REG_SZ,
                        L"native,builtin", sizeof(L"native,builtin"));
    }
    std::wstring cmd = L"\"" + exe + L"\" --gtest_filter=DllSearch.Probe";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    DWORD code = 1002;
    if (CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) {
        if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
        else TerminateProcess(pi.hProcess, 1003);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    SetEnvironmentVariableW(L"QX_DLL_PROBE", nullptr);
    return code;
}

}  // namespace

// Runs only inside the copy started by the tests below.
TEST(DllSearch, Probe) {
    std::wstring mode = ProbeMode();
    if (mode.empty()) GTEST_SKIP() << "runs in the probe process only";
    if (mode == L"bare") {
        // The control: a bare-name load does find the fakes here.
        for (const wchar_t* fake : FAKES) {
            ASSERT_EQ(GetModuleHandleW(fake), nullptr) << fake << " is loaded already";
            HMODULE h = LoadLibraryW(fake);
            ASSERT_NE(h, nullptr) << fake;
            wchar_t path[MAX_PATH] = L"";
            GetModuleFileNameW(h, path, MAX_PATH);
            std::wstring p(path);
            std::cout << std::string(p.begin(), p.end()) << "\n";
            EXPECT_NE(GetProcAddress(h, "QxFakeSystemDll"), nullptr) << fake;
        }
        return;
    }
    CTestWindow w;
    HWND h = w.Open();
    ASSERT_NE(h, nullptr);
    Pump(100);
    EXPECT_NE(w.FindControl(L"rich"), nullptr);
    EXPECT_NE(ReadControl(h, L"rich").native, nullptr);
    EXPECT_TRUE(w.GetPaintManager().Canvas().IsReady()) << "GDI+ from the system folder draws";
    std::vector<std::wstring> fakes = LoadedFakes();
    for (const std::wstring& f : fakes) ADD_FAILURE() << "loaded " << std::string(f.begin(), f.end());
    wchar_t sys[MAX_PATH];
    GetSystemDirectoryW(sys, MAX_PATH);
    HMODULE gdiplus = GetModuleHandleW(L"gdiplus.dll");
    ASSERT_NE(gdiplus, nullptr);
    EXPECT_EQ(_wcsicmp(ModuleDir(gdiplus).c_str(), (std::wstring(sys) + L"\\").c_str()), 0);
    DestroyWindow(h);
}

TEST(DllSearch, FakesBesideTheProgramAreFoundByBareName) {
    if (!ProbeMode().empty()) GTEST_SKIP();
    EXPECT_EQ(RunProbe(L"bare"), 0u);
}

TEST(DllSearch, ToolkitLoadsOnlyFromTheSystemFolder) {
    if (!ProbeMode().empty()) GTEST_SKIP();
    EXPECT_EQ(RunProbe(L"toolkit"), 0u);
}
