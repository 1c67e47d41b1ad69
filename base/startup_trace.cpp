#ifdef QX_TRACE
#include "startup_trace.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>

namespace base {

void TraceMark(const char* label, const wchar_t* detail) {
    wchar_t file[MAX_PATH], t0[32];
    if (!GetEnvironmentVariableW(L"QX_TRACE_FILE", file, MAX_PATH) || !GetEnvironmentVariableW(L"QX_TRACE_T0", t0, 32))
        return;
    LARGE_INTEGER now, freq;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&freq);
    double ms = (now.QuadPart - _wcstoi64(t0, nullptr, 10)) * 1000.0 / freq.QuadPart;
    char line[512];
    int n = _snprintf(line, sizeof(line) - 1, "%.2f %s %ls\r\n", ms, label, detail ? detail : L"");
    if (n <= 0) return;
    HANDLE h = CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, line, DWORD(n), &written, nullptr);
    CloseHandle(h);
}

}  // namespace base
#endif
