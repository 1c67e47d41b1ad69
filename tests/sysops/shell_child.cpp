// Child process for the shortcut-side tests; run under a name of the test's choosing.
//   shell_child.exe savevip              calls SaveVipNum, exits 0
//   shell_child.exe isadmin <marker>     calls IsAdminEx; exits 3 if it returns
//   shell_child.exe warn <marker> [windows]  shows the not-administrator message and
//                                        ends; windows: topmost stand-ins of the
//                                        installer, uninstaller or both, open meanwhile
//   shell_child.exe admins               exits 10 when its token lists Administrators
//                                        for deny only, 11 when otherwise, 12 when not
// <marker> is a file written by an exit handler, so the test sees that the
// process ended through the normal exit.
#include <windows.h>
#include <shellapi.h>
#include <cstdlib>
#include <string>
#include "plugin/frame/frame.h"
#include "plugin/sysops/shell_ops.h"
#include "support/nsis_host_standin.h"
#include "support/standin_windows.h"

extern "C" {
void __cdecl Init(NSIS_PARAMS);
void __cdecl SaveVipNum(NSIS_PARAMS);
void __cdecl IsAdminEx(NSIS_PARAMS);
}

namespace {
std::wstring g_strExitMarker;

void WriteExitMarker()
{
    HANDLE h = CreateFileW(g_strExitMarker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

int AdminsEntry()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return 2;
    BYTE buf[4096];
    DWORD size = 0;
    BOOL ok = GetTokenInformation(token, TokenGroups, buf, sizeof(buf), &size);
    CloseHandle(token);
    if (!ok) return 2;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &admins))
        return 2;
    int result = 12;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buf);
    for (DWORD i = 0; i < groups->GroupCount; ++i)
        if (EqualSid(groups->Groups[i].Sid, admins))
            result = (groups->Groups[i].Attributes & SE_GROUP_USE_FOR_DENY_ONLY) ? 10 : 11;
    FreeSid(admins);
    return result;
}
}

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) return 2;
    const std::wstring mode = argv[1];
    if (argc >= 3) {
        g_strExitMarker = argv[2];
        atexit(WriteExitMarker);
    }
    if (mode == L"admins") return AdminsEntry();
    CNsisHostStandIn host;
    host.Call(Init);
    if (mode == L"savevip") {
        host.Call(SaveVipNum);
        return 0;
    }
    if (mode == L"isadmin") {
        host.Call(IsAdminEx);
        return 3;
    }
    if (mode == L"warn") {
        qxtest::CStandInWindows windows;
        if (!windows.Open(argc >= 4 ? argv[3] : L"none", true)) return 5;
        WarnNotAdminAndExit();
    }
    return 2;
}
