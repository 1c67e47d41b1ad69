#pragma once
// Choosing the install location: the default path, the folder browser behind
// the path box's button, and the checks made before installing. The path lives
// only in the text of the installer window's path field; these routines take
// that field (or its text) so the window only has to call them.
#include <windows.h>
#include <string>
#include "InstallPathRules.h"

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
