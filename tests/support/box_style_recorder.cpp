// Linked into a child program: each MessageBoxW call of the program's own code
// comes here first and writes the style it asks for to the file named by
// QX_BOX_STYLE_FILE, then shows the box. Wine draws an MB_TOPMOST box outside
// the topmost band, so a test reads the request instead of the band.
#include <windows.h>
#include <cstdio>

namespace {
int WINAPI RecordingMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style)
{
    wchar_t path[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"QX_BOX_STYLE_FILE", path, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            char line[32];
            int len = snprintf(line, sizeof(line), "%#x", style);
            DWORD written = 0;
            WriteFile(h, line, DWORD(len), &written, nullptr);
            CloseHandle(h);
        }
    }
    auto real = reinterpret_cast<int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "MessageBoxW")));
    return real ? real(owner, text, caption, style) : 0;
}
}  // namespace

// The program's import slot for MessageBoxW.
extern "C" {
extern int(WINAPI* const g_pfnRecordedMessageBox)(HWND, LPCWSTR, LPCWSTR, UINT) __asm__("__imp__MessageBoxW@16");
int(WINAPI* const g_pfnRecordedMessageBox)(HWND, LPCWSTR, LPCWSTR, UINT) = RecordingMessageBox;
}
