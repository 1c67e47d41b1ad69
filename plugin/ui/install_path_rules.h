#pragma once
// The install location rules that need no system: the default path's shape,
// the path form, the folder chain, the drive-letter flip and the drop-down
// button's hit area. Free of windows.h so they build and run anywhere.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr size_t DEFAULT_PATH_SIZE = 260;       // the default path's buffer
constexpr size_t INSTALL_PATH_TEXT_SIZE = 1024; // the field is read as at most 1023 characters
constexpr size_t DRIVE_STRINGS_SIZE = 100;      // room given for the logical drive strings

constexpr int CSIDL_PROGRAM_FILES_ID = 38;
constexpr int CSIDL_PROGRAM_FILESX86_ID = 42;

// The folder below which the product goes, from the two questions the system
// answers: whether this is a 32-bit process on 64-bit Windows (exactly 1 means
// yes) and a shell folder by its CSIDL number.
std::wstring DefaultInstallPathFrom(int nWow64, const std::function<std::wstring(int)>& folder);

// "<folder>\VelkIme\VelkImeWubi", cut to the default path's buffer.
std::wstring BuildDefaultInstallPath(const std::wstring& folder);

// Second character ":" and third "\" (the first is not looked at).
bool HasDrivePathForm(const std::wstring& text);

// Whether a path component names a device (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, CONIN$, CONOUT$; letter case ignored, also with an extension or
// trailing blanks and dots, as Windows reads them).
bool IsDeviceName(const std::wstring& component);
// Whether any component after the drive names a device: the system opens
// the device, not a folder, and nothing can be installed there.
bool NamesDevice(const std::wstring& path);

// The checks that need no system: not empty, at most 1023 characters (a
// longer path is refused, never cut to another one), the drive form, and no
// device in it.
bool PassesPathRules(const std::wstring& text);

// The folder the install starts with: a /D= with text (refused, answering
// false, when it does not fit in 1023 characters), else the host's $INSTDIR
// (InstallDir, InstallDirRegKey, or what the script set), else empty: the
// default. An empty /D= counts as not given, as NSIS counts it.
bool StartFolderFrom(bool bHasDir, const std::wstring& cmdDir, const std::wstring& hostDir, std::wstring& out);

// The folders CreatePathChain makes, shortest first: the text before every
// "\" of the path, after a final "\" was added where it lacks one.
std::vector<std::wstring> PathChainFolders(const std::wstring& path);

// The first character of each NUL-separated root string, in order, reading
// no further than n characters of buf.
std::wstring DriveLettersFromStrings(const wchar_t* buf, size_t n);

// c - 32 from "a" (97) up, c + 32 below.
wchar_t FlipLetterCase(wchar_t c);

// The drive check on the text: when its first character is not one of the
// letters, it is flipped in place. Answers whether the (possibly flipped)
// first character is one of them. An empty text answers false, unchanged.
bool CheckDriveLetterText(std::wstring& text, const std::wstring& letters);

// The drop-down box's button: from (right - 25, top + 5) to
// (right - 5, bottom - 5), left and top edges inside, right and bottom outside.
bool IsInDropDownHitArea(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x, int32_t y);
// The same button as offsets from the top-left corner of a box cx by cy
// (left, top, right, bottom): where the box draws it.
void DropDownButtonOffsets(int32_t cx, int32_t cy, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);
