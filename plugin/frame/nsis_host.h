#pragma once
// The NSIS host's records as the plug-in sees them.
#include <windows.h>

struct _stack_t {
    _stack_t* next;
    wchar_t text[1];   // g_nStringSize characters in the real allocation
};

typedef UINT_PTR(__cdecl* NSISPLUGINCALLBACK)(int nCode);

// The host's run-time flags, in the order its plug-in interface gives them.
struct exec_flags_t {
    int autoclose;
    int all_user_var;
    int exec_error;
    int abort;
    int exec_reboot;
    int reboot_called;
    int cur_insttype;        // no longer used by the host
    int plugin_api_version;  // 0x00010000 from the first versioned interface on
    int silent;
    int instdir_error;
    int rtl;
    int errlvl;
    int alter_reg_view;
    int status_update;
};

// The interface version from which the flags above are in this order.
constexpr int NSIS_PLUGIN_API_1_0 = 0x00010000;

// What the code runner answers when the code it ran aborted (Abort, or a
// file error answered with Abort).
constexpr int NSIS_EXEC_ERROR = 0x7FFFFFFF;

// The user variables come first ($0-$9, $R0-$R9), then the built-in ones.
constexpr int NSIS_VAR_INSTDIR = 21;

struct extra_parameters {
    exec_flags_t* exec_flags;
    int(__stdcall* ExecuteCodeSegment)(int nPosition, HWND hwndProgress);
    void(__stdcall* validate_filename)(wchar_t* pszFile);
    int(__stdcall* RegisterPluginCallback)(HMODULE hModule, NSISPLUGINCALLBACK pfnCallback);
};

// 4-byte link and padding, then the text.
constexpr size_t STACK_RECORD_HEADER = 8;

#define NSIS_EXPORT extern "C" void __cdecl
#define NSIS_PARAMS HWND hwndParent, int string_size, wchar_t* variables, _stack_t** stacktop, extra_parameters* extra
