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

// The checks of ValidateInstallPath on a text: non-empty, drive form, then
// the folders are made and the path must exist as a file or folder.
bool ValidateInstallPathText(const std::wstring& text);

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

// The field's text as the checks read it: at most 1023 characters.
std::wstring ReadInstallPathField(const toolkit::CControl* pEdit);
void SetDefaultInstallPath(toolkit::CControl* pEdit);
// Opens the folder browser when the notification comes from the path box
// and its point lies on the box's button.
void OnComboDropDown(const toolkit::TNotify& msg, toolkit::CControl* pCombo, toolkit::CControl* pEdit,
                     HWND hwndOwner);
void BrowseInstallPath(HWND hwndOwner, toolkit::CControl* pEdit);
bool ValidateInstallPath(const toolkit::CControl* pEdit);
bool CheckDriveLetter(toolkit::CControl* pEdit);
