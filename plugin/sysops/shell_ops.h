#pragma once
// Start-menu shortcuts, well-known folders and the administrator check.
#include <windows.h>
#include <cstddef>
#include <string>
#include "plugin/frame/frame.h"

constexpr size_t INSTALL_FIELD_MAX = 1022;           // characters taken from the installer's path field
constexpr size_t LINK_TARGET_SIZE = PATH_ARG_SIZE;   // a shortcut's target, terminator included
constexpr size_t LINK_PATH_SIZE = JOINED_PATH_SIZE;  // a shortcut file's path, terminator included
constexpr size_t DELETE_PATH_MAX = 259;              // the one entry of the shell's delete list
constexpr DWORD TOKEN_GROUPS_BYTES = 1024;           // the token's group list must fit in this
constexpr size_t DATA_FOLDER_SIZE = 1024;            // GetUserTempPath, GetProgramDataDir
constexpr size_t SYSTEM_FOLDER_SIZE = 260;           // GetSytemDir, GetSytemX86Dir
constexpr size_t MODULE_PATH_SIZE = 1024;            // the setup program's path
constexpr size_t OUTPUT_ARG_SIZE = 260;              // OutPutMyString's two strings
constexpr size_t OUTPUT_LINE_SIZE = 260;             // its line, terminator included

extern const wchar_t LINK_GROUP_FOLDER[];    // "Velk软件"
extern const wchar_t LINK_PRODUCT_FOLDER[];  // "Velk极速五笔输入法"
extern const wchar_t UNINSTALL_LINK_NAME[];  // "卸载Velk极速五笔输入法.lnk"
extern const wchar_t SETTINGS_LINK_NAME[];   // "设置中心.lnk"
extern const wchar_t UNINSTALL_EXE_NAME[];   // "Uninstall.exe"
extern const wchar_t LINK_LOG_RULE[];        // 44 asterisks around the logged paths
extern const wchar_t NOT_ADMIN_TEXT[];
extern const wchar_t NOT_ADMIN_CAPTION[];

// Appends part with one backslash between (leading backslashes of part are
// dropped), keeping at most size - 1 characters (a size of 0 keeps all).
void AppendPath(std::wstring& path, const std::wstring& part, size_t size);

// A shell folder by CSIDL, created when missing; empty when the lookup fails.
std::wstring ShellFolder(int csidl);

// The target up to, not including, its last backslash; empty without one.
std::wstring LinkWorkingFolder(const std::wstring& target);

// Writes a shortcut: target, its folder as working folder, the target's own icon.
void CreateShellLink(const std::wstring& link, const std::wstring& target);

// Both shortcuts of the product; one whose path does not fit in
// LINK_PATH_SIZE is not made. The installer window's form logs the link
// path only; the silent form logs the uninstall target before it.
enum class LinkLog { LINK_ONLY, TARGET_AND_LINK };
void CreateStartMenuLinks(const std::wstring& uninstallTarget, const std::wstring& productDir, LinkLog log);

// The product's folder in the all-users Programs folder; empty when that is
// unknown or the path does not fit in LINK_PATH_SIZE (it is never cut).
std::wstring StartMenuProductFolder();

// Removes a folder tree without asking and without the recycle bin.
bool DeleteFolderSilently(const std::wstring& path);

// Whether the built-in Administrators group is among the groups, whatever
// their attributes (a deny-only entry counts).
bool GroupsHaveAdministrators(const TOKEN_GROUPS& groups);
bool IsTokenInAdminGroup(HANDLE token);
bool IsUserInAdminGroup();

// Tells the user that administrator rights are missing, then ends the process.
[[noreturn]] void WarnNotAdminAndExit();
