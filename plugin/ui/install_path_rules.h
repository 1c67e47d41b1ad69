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
