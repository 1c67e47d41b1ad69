// Start-up benchmark driver: window_bench <exe> [args] starts a program and
// measures from outside, the same way for any program, the time from just
// before its process is created to its largest visible window showing a drawn
// frame on the screen, and the process's peak working set. The program is
// killed afterwards.
// Prints "start_to_frame_ms=<n> window_to_frame_ms=<n> peak_ws_kib=<n>".
#include <windows.h>
#include <psapi.h>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

namespace {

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

double Ms(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& freq) {
    return (to.QuadPart - from.QuadPart) * 1000.0 / freq.QuadPart;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: window_bench <exe> [args]\n");
        return 1;
    }
    std::wstring cmd;
    // Quoted only where needed: an NSIS uninstaller reads "_?=<folder>" up
    // to the end of the line, a closing quote included.
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        if (i > 1) cmd += L' ';
        cmd += (i == 1 || a.find_first_of(L" \t\"") != std::wstring::npos) ? L"\"" + a + L"\"" : a;
    }
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    LARGE_INTEGER freq, tStart, tCreate{}, tFrame{}, now;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&tStart);
    // The trace build's marks count from here (toolkit/trace).
    SetEnvironmentVariableW(L"QX_TRACE_T0", std::to_wstring(tStart.QuadPart).c_str());
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 4;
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
    printf("start_to_frame_ms=%.1f window_to_frame_ms=%.1f peak_ws_kib=%lu\n", Ms(tStart, tFrame, freq),
           Ms(tCreate, tFrame, freq), static_cast<unsigned long>(pmc.PeakWorkingSetSize / 1024));
    return 0;
}
