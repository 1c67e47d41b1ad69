#pragma once
// The probe DLL's late destructors write one line each to the file named by
// QX_RUNTIME_MARKS (when set), so a host's test can read what ran after the
// DLL or the process was gone.
#include <windows.h>
#include <cstring>

inline void WriteRuntimeMark(const char* line)
{
    wchar_t path[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"QX_RUNTIME_MARKS", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    HANDLE h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, line, DWORD(strlen(line)), &written, nullptr);
    WriteFile(h, "\n", 1, &written, nullptr);
    CloseHandle(h);
}
