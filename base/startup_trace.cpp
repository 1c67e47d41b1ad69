/*
 * Appends one timestamped line per mark to a trace file. A mark reads the performance counter,
 * takes the lock, opens the file if this is the first mark, and writes the time since the start
 * value. The file handle and time base are shared by all marks and touched only under that lock.
 */
#ifdef QX_TRACE
#include "startup_trace.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>

namespace base {

namespace {
// Opened once: a mark then costs one write, not an open and a close.
struct TraceFile {
    HANDLE h = INVALID_HANDLE_VALUE;
    double t0 = 0, perMs = 1;
    bool tried = false;
    void Open() {
        // Set before the checks, so a failed open is not tried again by later marks.
        tried = true;
        wchar_t file[MAX_PATH], t0Text[32];
        if (!GetEnvironmentVariableW(L"QX_TRACE_FILE", file, MAX_PATH) || !GetEnvironmentVariableW(L"QX_TRACE_T0", t0Text, 32))
            return;
        LARGE_INTEGER freq;
        QueryPerformanceFrequency(&freq);
        t0 = double(_wcstoi64(t0Text, nullptr, 10));
        perMs = freq.QuadPart / 1000.0;
        h = CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    }
};
TraceFile s_trace;
CRITICAL_SECTION* TraceLock() {
    static CRITICAL_SECTION cs = [] { CRITICAL_SECTION c; InitializeCriticalSection(&c); return c; }();
    return &cs;
}
}  // namespace

void TraceMark(const char* label, const wchar_t* detail) {
    LARGE_INTEGER now;
    // Read before the lock, so waiting for another thread does not shift the time.
    QueryPerformanceCounter(&now);
    EnterCriticalSection(TraceLock());
    if (!s_trace.tried) s_trace.Open();
    if (s_trace.h != INVALID_HANDLE_VALUE) {
        double ms = (now.QuadPart - s_trace.t0) / s_trace.perMs;
        char line[512];
        // A line too long for the buffer gives a negative count and is not written.
        int n = _snprintf(line, sizeof(line) - 1, "%.2f %s %ls\r\n", ms, label, detail ? detail : L"");
        DWORD written = 0;
        if (n > 0) WriteFile(s_trace.h, line, DWORD(n), &written, nullptr);
    }
    LeaveCriticalSection(TraceLock());
}

}  // namespace base
#endif
