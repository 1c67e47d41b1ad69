#pragma once
// A child process of a test: started from an executable and its arguments,
// ended (and waited for) if it is still running when the holder goes.
#include <windows.h>
#include <cwchar>
#include <string>

namespace qxtest {

struct CChild {
    PROCESS_INFORMATION pi{};

    CChild() = default;
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;

    bool Start(const std::wstring& exe, const std::wstring& args = L"", HANDLE token = nullptr)
    {
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        std::wstring line = L"\"" + exe + L"\" " + args;
        if (token)
            return CreateProcessAsUserW(token, exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &si, &pi) != FALSE;
        return CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != FALSE;
    }
    bool Running() const { return pi.hProcess && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; }
    [[nodiscard]] bool Wait(DWORD ms) const { return WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0; }
    DWORD ExitCode() const
    {
        DWORD code = DWORD(-1);
        GetExitCodeProcess(pi.hProcess, &code);
        return code;
    }
    ~CChild()
    {
        if (!pi.hProcess) return;
        if (Running()) {
            TerminateProcess(pi.hProcess, 99);
            WaitForSingleObject(pi.hProcess, 5000);
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
};

namespace detail {
struct CBoxSearch { DWORD pid; HWND found; };
inline BOOL CALLBACK MatchProcessMessageBox(HWND h, LPARAM lp)
{
    auto* s = reinterpret_cast<CBoxSearch*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    wchar_t cls[32] = L"";
    GetClassNameW(h, cls, 32);
    if (owner == s->pid && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(h)) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}
}  // namespace detail

// The visible system message box (dialog class "#32770") shown by a process.
inline HWND FindProcessMessageBox(DWORD pid)
{
    detail::CBoxSearch search{pid, nullptr};
    EnumWindows(detail::MatchProcessMessageBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace qxtest
