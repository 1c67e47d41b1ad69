#pragma once
// Choosing the install location: the default path, the folder browser behind
// the path box's button, and the checks made before installing. The path lives
// only in the text of the installer window's path field; these routines take
// that field (or its text) so the window only has to call them.
#include <windows.h>
#include <string>
#include "install_path_rules.h"

// 1 when this is a 32-bit process on 64-bit Windows; 0 also when the system
// has no IsWow64Process.
int QueryWow64();
// A shell folder by CSIDL number, created when missing; empty on failure.
std::wstring QueryShellFolder(int csidl);
std::wstring DefaultInstallPath();

// Makes every folder along path, shortest first; failures are ignored.
void CreatePathChain(const std::wstring& path);

// The checks of ValidateInstallPath on a text: the rules above, then the
// folders are made and the path must be a folder now (a file, or a device
// the system opens, is no place to install into).
bool ValidateInstallPathText(const std::wstring& text);

// The folder ShowInstall starts with, from this setup's command line and the
// host's $INSTDIR (StartFolderFrom); false: a /D= too long to use.
bool ScriptInstallFolder(const std::wstring& hostInstDir, std::wstring& dir);

// The first letter of each logical drive root, in the system's order.
std::wstring GetDriveLetters();

// Shows the shell's folder browser over hwndOwner. Answers true with the
// chosen folder's path; false when cancelled or the path is empty.
bool BrowseForInstallFolder(HWND hwndOwner, std::wstring& chosen);

// The routines the installer window calls, on its own thread, with its path
// field (edtSetInstallPath), its path box (comSelectPath) and its handle.
// A missing control is tolerated: nothing is set, and the checks fail.
namespace toolkit {
class CControl;
struct TNotify;
}

// The field's whole text: the checks refuse one that is too long.
std::wstring ReadInstallPathField(const toolkit::CControl* pEdit);
void SetDefaultInstallPath(toolkit::CControl* pEdit);
// Opens the folder browser when the notification comes from the path box
// and its point lies on the box's button.
void OnComboDropDown(const toolkit::TNotify& msg, toolkit::CControl* pCombo, toolkit::CControl* pEdit,
                     HWND hwndOwner);
void BrowseInstallPath(HWND hwndOwner, toolkit::CControl* pEdit);
bool ValidateInstallPath(const toolkit::CControl* pEdit);
bool CheckDriveLetter(toolkit::CControl* pEdit);
