#pragma once
// File, process, registry and folder operations for the install scripts.
#include <windows.h>
#include <cstddef>
#include <string>
#include "version_text.h"

constexpr size_t TARGET_ARG_SIZE = 1204;   // the target of CopyFileTo and CopyFolderTo
constexpr size_t SYSOPS_ARG_SIZE = 260;    // the arguments of the process and cleaning exports
constexpr size_t REG_NAME_SIZE = 255;      // a subkey name, terminator included
constexpr int DELETE_ATTEMPTS = 5;
constexpr DWORD DELETE_RETRY_WAIT_MS = 100;

extern const wchar_t IME_FILE_NAME[];       // "VelkimeWubi.ime"
extern const wchar_t CURL_FILE_NAME[];      // "libcurl.dll"
extern const wchar_t SERVICE_PROCESS_NAME[];
extern const wchar_t PRODUCT_KEY[];         // under HKEY_LOCAL_MACHINE
extern const wchar_t VERSIONS_KEY[];        // under HKEY_CURRENT_USER
extern const wchar_t DATA_FOLDER[];         // ends with a backslash

// WOW64 file-system redirection; one saved state shared by both.
void DisableRedirection();
void RevertRedirection();

// Redirection off for one scope, back on however the scope is left: a thread
// that went on with it off would reach the wrong system folder.
class CRedirectionOff {
public:
    CRedirectionOff() { DisableRedirection(); }
    ~CRedirectionOff() { RevertRedirection(); }
    CRedirectionOff(const CRedirectionOff&) = delete;
    CRedirectionOff& operator=(const CRedirectionOff&) = delete;
};

// The system folder as the shell names it; empty when it cannot. The text is
// the same with redirection on or off; what it reaches is not.
std::wstring SystemFolder();
using SystemFolderLookup = std::wstring (*)();

// The input method's files in the native system folder. The folder is looked
// up while redirection is still on: with it off, DLL loads fail (the shell's
// delay-loads among them). Without a folder nothing is touched and the answer
// is false; a bare file name would reach the root of the current drive.
bool DeleteImeFromSystemFolder(SystemFolderLookup lookup = SystemFolder);
bool CopyImeToSystemFolder(const std::wstring& sourceFolder, SystemFolderLookup lookup = SystemFolder);

// Fills out (outSize characters, zero-filled by the caller) with the first free
// "<path before its last dot><n>.tmp"; leaves it empty when the path has no dot
// or the name would not fit.
void MakeTempName(wchar_t* out, size_t outSize, const wchar_t* path);

// Renames an existing file to its temporary name and has that deleted at restart.
void SetAsideFile(const wchar_t* path);

// Copies the files below source whose size differs at the target; folder links
// (base/folder_link.h) in the source are passed by, and nothing is copied
// through a folder link inside the target (a debugger line names it). Sizes
// come from one listing of each source and each target folder; only a file
// whose path may open something other than its listed entry (a link, an
// encrypted file, a name the path rules change) is opened to read its size.
// A file held open elsewhere counts with its listed size, not as empty.
void CopyTree(const std::wstring& source, const std::wstring& target);
// The single-file rule: sizes read by opening both without sharing, a file
// that cannot be opened counting as empty.
void CopyIfSizeDiffers(const std::wstring& source, const std::wstring& target);

// Deletes every file below folder, leaving the folders and folder links;
// answers false when a file could not be deleted, with its name (no folder) in
// occupied.
bool DeleteTreeFiles(std::wstring& occupied, const std::wstring& folder);

// Up to DELETE_ATTEMPTS rounds of DeleteTreeFiles, each after a short wait.
// Answers the number of rounds made; success tells whether the last one emptied
// the tree.
int DeleteTreeFilesWithRetries(const std::wstring& folder, std::wstring& occupied, bool& success);

// Whether any folder below folder, at any depth, is a folder link.
bool HoldsFolderLink(const std::wstring& folder);

// Removes folder with everything in it, read-only files too; a folder link in
// it is removed as a link, and what lies behind it is left.
void RemoveTreeSparingLinkTargets(const std::wstring& folder);

// The shell's delete goes through a folder link inside the folder (Wine's
// does) and empties what lies behind it. A folder that is a link, or holds one,
// is removed here sparing the targets, and the answer is true; else false, and
// the caller's own delete may run.
bool RemoveLinkedFolder(const std::wstring& folder);

std::wstring GetParentPath(const std::wstring& path);
void CreateDirectoryChain(const std::wstring& path);

// The path as the file system calls need it: unchanged while it fits the
// classic limit, else in the long-path form.
std::wstring FsPath(const std::wstring& path, size_t limit = MAX_PATH);

// The warnings that end the setup (a held file, no administrator rights) are
// plain system boxes without an owner. Our windows sit in the topmost band,
// and a box without an owner would open behind them, with the worker waiting
// in it: both windows leave the band first, and the box itself comes to the
// front over whatever else is open.
constexpr UINT WARNING_BOX_STYLE = MB_OK | MB_TOPMOST | MB_SETFOREGROUND;
void LowerOpenWindows();
void ShowSetupEndingWarning(const wchar_t* text, const wchar_t* caption);

// Ends the first running process whose file name equals name exactly.
bool KillFirstProcessByName(const wchar_t* name);
