#pragma once
// A stand-in for the NSIS host: a string stack of GlobalAlloc records, an
// extra_parameters whose code runner calls test functions by position, and a
// callback registrar that records what it got.
#include <windows.h>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "plugin/frame/nsis_host.h"
#include "support/build_paths.h"

typedef void(__cdecl* NsisExportFn)(HWND, int, wchar_t*, _stack_t**, extra_parameters*);

class CNsisHostStandIn {
public:
    struct Run { int nPosition; HWND hwnd; DWORD dwThreadId; };
    struct Registration { HMODULE hModule; NSISPLUGINCALLBACK pfn; };

    explicit CNsisHostStandIn(int nStringSize = 1024);
    ~CNsisHostStandIn();
    CNsisHostStandIn(const CNsisHostStandIn&) = delete;
    CNsisHostStandIn& operator=(const CNsisHostStandIn&) = delete;

    int StringSize() const { return m_nStringSize; }
    // The flags the host hands every plug-in: the current interface version,
    // the silent flag as SilentInstall silent leaves it.
    exec_flags_t& Flags() { return m_execFlags; }
    // A built-in or user variable by the host's index (NSIS_VAR_INSTDIR, ...).
    void SetVariable(int index, const std::wstring& value);
    // Called from inside a script function: the host answers that the code
    // aborted, as the real one does after Abort.
    static void AbortCurrentFunction();
    _stack_t** StackTop() { return &m_pTop; }
    extra_parameters* Extra() { return &m_extra; }

    void Push(const std::wstring& s);
    bool Pop(std::wstring& out);      // false on an empty stack
    std::wstring PopOr(const std::wstring& fallback = L"<empty>");
    size_t Depth() const;
    void Clear();

    // Calls an export with the host's five parameters.
    void Call(NsisExportFn fn, HWND hwndParent = nullptr);

    // Adds a script function; answers what the script's address instruction
    // would give for it (its position plus one).
    int AddFunction(std::function<void()> fn);
    std::vector<Run> Runs() const;
    std::vector<Registration> Registrations() const { return m_registrations; }

private:
    static int __stdcall ExecuteCodeSegment(int nPosition, HWND hwnd);
    static void __stdcall ValidateFilename(wchar_t*);
    static int __stdcall RegisterPluginCallback(HMODULE hModule, NSISPLUGINCALLBACK pfn);

    static CNsisHostStandIn* s_pCurrent;
    int m_nStringSize;
    _stack_t* m_pTop = nullptr;
    extra_parameters m_extra{};
    exec_flags_t m_execFlags{};
    std::vector<wchar_t> m_variables;
    std::vector<std::function<void()>> m_functions;
    mutable std::mutex m_mutex;
    std::vector<Run> m_runs;
    std::vector<Registration> m_registrations;
};
