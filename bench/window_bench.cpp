// Window start-up benchmark. Two modes:
//   window_bench --show <QXWidgetPlugin.dll>   shows the installer skin and
//       runs until closed (what is measured);
//   window_bench --drive <exe> [args]          starts a program and measures,
//       from outside and the same way for any program: the time from its
//       first top-level window existing to that window showing a drawn
//       frame on the screen, and the process's peak working set.
// Prints "create_to_frame_ms=<n> peak_ws_kib=<n>".
#include <windows.h>
#include <psapi.h>
#include <cstdio>
#include <set>
#include <string>
#include <vector>
#include "toolkit/toolkit.h"

using namespace toolkit;

namespace {

class CBenchWindow : public WindowImplBase {
public:
    LPCWSTR GetWindowClassName() const override { return L"QxBenchInst"; }
    std::wstring GetSkinFolder() override { return L""; }
    std::wstring GetSkinFile() override { return L"InputSettingInst.xml"; }
    SkinResourceType GetResourceType() const override { return SkinResourceType::ZipResource; }
    UINT GetResourceID() const override { return 105; }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) override {
        PostQuitMessage(0);
        bHandled = FALSE;
        return 0;
    }
};

int Show(const wchar_t* dll) {
    HMODULE h = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!h) return 2;
    SetResourceInstance(h);
    CBenchWindow w;
    if (!w.Create(nullptr, L"bench", UI_WNDSTYLE_DIALOG, 0)) return 3;
    w.SetIcon(104);
    w.CenterWindow();
    w.ShowWindow(true, true);
    CPaintManager::MessageLoop();
    return 0;
}

struct Found {
    DWORD pid;
    HWND any = nullptr;      // any window of the program
    HWND largest = nullptr;  // its largest visible one
    long area = 0;
};

BOOL CALLBACK FindTopLevel(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != f->pid) return TRUE;
    // The program's own windows, not the IME's or COM's hidden helpers.
    wchar_t cls[64] = L"";
    GetClassNameW(h, cls, 64);
    if (wcscmp(cls, L"IME") == 0 || wcsncmp(cls, L"OleMainThread", 13) == 0) return TRUE;
    f->any = h;
    RECT rc;
    if (IsWindowVisible(h) && GetWindowRect(h, &rc)) {
        long area = (rc.right - rc.left) * (rc.bottom - rc.top);
        if (area > f->area) { f->area = area; f->largest = h; }
    }
    return TRUE;
}

// A frame is on screen when the window's rectangle, read back from the
// screen, shows more than a handful of colours.
bool FrameOnScreen(HWND h) {
    RECT rc;
    if (!IsWindowVisible(h) || !GetWindowRect(h, &rc)) return false;
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    if (cx < 50 || cy < 50) return false;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = cx;
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::set<uint32_t> colours;
    if (bmp) {
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(mem, 0, 0, cx, cy, screen, rc.left, rc.top, SRCCOPY);
        GdiFlush();
        const uint32_t* p = static_cast<const uint32_t*>(bits);
        for (int i = 0; i < cx * cy && colours.size() < 64; i += 7) colours.insert(p[i] & 0xFFFFFF);
        SelectObject(mem, old);
        DeleteObject(bmp);
    }
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return colours.size() >= 16;
}

int Drive(int argc, wchar_t** argv) {
    std::wstring cmd;
    for (int i = 2; i < argc; ++i) cmd += (i > 2 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 4;
    LARGE_INTEGER freq, tCreate{}, tFrame{}, now;
    QueryPerformanceFrequency(&freq);
    bool created = false;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 30000) {
        QueryPerformanceCounter(&now);
        Found f{pi.dwProcessId};
        EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&f));
        if (!created && f.any) {
            created = true;
            tCreate = now;
        }
        if (created && f.largest && FrameOnScreen(f.largest)) {
            tFrame = now;
            break;
        }
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
        Sleep(created ? 0 : 1);
    }
    // Let it settle so the peak covers the first page fully shown.
    Sleep(500);
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof(pmc));
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (!tFrame.QuadPart) return 5;
    double ms = (tFrame.QuadPart - tCreate.QuadPart) * 1000.0 / freq.QuadPart;
    printf("create_to_frame_ms=%.1f peak_ws_kib=%lu\n", ms, static_cast<unsigned long>(pmc.PeakWorkingSetSize / 1024));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && wcscmp(argv[1], L"--show") == 0) return Show(argv[2]);
    if (argc >= 3 && wcscmp(argv[1], L"--drive") == 0) return Drive(argc, argv);
    fprintf(stderr, "usage: window_bench --show <dll> | --drive <exe> [args]\n");
    return 1;
}
