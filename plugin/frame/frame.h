#pragma once
// The plug-in frame: host hand-over, string stack, registered script functions.
#include <windows.h>
#include <cstddef>
#include <string>
#include "nsis_host.h"
#include "parse_number.h"
#include "setup_command_line.h"

extern HMODULE g_hModule;
extern int g_nStringSize;
extern _stack_t** g_ppStackTop;
extern extra_parameters* g_pExtra;

constexpr size_t NUMBER_ARG_SIZE = 128;  // a number argument: at most 127 characters
constexpr size_t PATH_ARG_SIZE = 1024;   // a path taken from the script
constexpr size_t JOINED_PATH_SIZE = 260; // a path built by the plug-in

// Pops the top entry into buf (at most n - 1 characters and a NUL). Answers false,
// leaving buf as it was, when nothing could be popped.
bool PopStringN(wchar_t* buf, size_t n);
void PushStringW(const wchar_t* s);
// Pop string into a buffer of n characters, as text; empty when nothing
// could be popped.
std::wstring PopText(size_t n);
int PopNumber();
void PushNumber(int v);

UINT_PTR __cdecl HostNotifyCallback(int nCode);

// Registered script functions: the host's code position plus one, 0 when unset.
extern int g_nOnSetupFunc;
extern int g_nOnSetupPostFunc;
extern int g_nOnUninstallFunc;
extern int g_nOnRepairFunc;
extern int g_nOnInstallRecSoftFunc;
extern int g_bRTL;

// Has the host run the registered function; false when the host answers that
// it aborted (Abort, or a file error answered with Abort). A slot of 0 runs
// nothing and answers true.
bool RunScriptFunction(int nSlot, HWND hwnd);

// The setups are built with SilentInstall silent (the skinned windows replace
// NSIS's pages), which leaves the host's silent flag set in an interactive
// run too. Cleared here, for the rest of the run, when the command line has
// no /S: MessageBox, File's Abort/Retry/Ignore and IfSilent then behave as in
// any interactive NSIS setup. Called only once the host has chosen its
// silent path (from a section, never from .onInit).
void ClearHostSilentFlagUnlessAsked();

// An install or uninstall that ended unfinished must not end the setup with
// exit code 0: sets the host's exit code to code when the script has set
// none (a SetErrorLevel after the call still decides).
void SetHostExitCodeUnlessSet(int code);

// $INSTDIR as the host holds it at this call (from /D=, InstallDirRegKey,
// InstallDir, or the script itself); empty when nothing set it.
std::wstring HostInstallDir(const wchar_t* variables, int nStringSize);

// Waits until the worker thread has ended, handling this thread's messages
// meanwhile, so that nothing the worker posts or sends here can deadlock. A
// quit request seen on the way is posted again after the wait. Closes nothing.
void WaitForWorkerThread(HANDLE hThread);

// Whether the host's services are in place: before Init nothing can run a
// script function.
inline bool HostReady() { return g_pExtra != nullptr && g_ppStackTop != nullptr; }

// The setup's own command line, read as NSIS reads it.
SetupCommandLine ReadSetupCommandLine();

// The one way diagnostics leave the plug-in.
void DebugOut(const wchar_t* text);

// One debugger line naming the export that swallowed an exception; it
// allocates nothing.
void NoteSwallowedExport(const char* name) noexcept;

// Runs f, swallowing anything thrown: nothing crosses an export. The name is
// the calling export's own.
template <class F>
inline void ExportGuard(F&& f, const char* name = __builtin_FUNCTION()) noexcept
{
    try { f(); } catch (...) { NoteSwallowedExport(name); }
}
