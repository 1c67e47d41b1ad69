#pragma once
// The NSIS host's records as the plug-in sees them.
#include <windows.h>

struct _stack_t {
    _stack_t* next;
    wchar_t text[1];   // g_nStringSize characters in the real allocation
};

typedef UINT_PTR(__cdecl* NSISPLUGINCALLBACK)(int nCode);

struct extra_parameters {
    void* exec_flags;
    int(__stdcall* ExecuteCodeSegment)(int nPosition, HWND hwndProgress);
    void(__stdcall* validate_filename)(wchar_t* pszFile);
    int(__stdcall* RegisterPluginCallback)(HMODULE hModule, NSISPLUGINCALLBACK pfnCallback);
};

// 4-byte link and padding, then the text.
constexpr size_t STACK_RECORD_HEADER = 8;

#define NSIS_EXPORT extern "C" void __cdecl
#define NSIS_PARAMS HWND hwndParent, int string_size, wchar_t* variables, _stack_t** stacktop, extra_parameters* extra
