#pragma once
// Text rules of the relay that need no system: version comparison and path
// pieces. Kept free of windows.h so that they build and fuzz natively.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// A joined path lives in a text of 260 characters: at most 259 and the NUL.
constexpr size_t CFG_JOINED_PATH_SIZE = 260;
// A registry key path built by the relay: at most 255 characters and the NUL.
constexpr size_t CFG_KEY_PATH_SIZE = 256;

// Compares dot-separated segments as text (not as numbers); -1, 0 or 1.
// Segments past the last one of the shorter text are not looked at.
int CompareVersionText(std::wstring_view a, std::wstring_view b);

// The text before the last backslash; empty when there is none.
std::wstring GetParentPath(std::wstring_view path);

// The parts with one backslash between each two.
std::wstring JoinPath(std::initializer_list<std::wstring_view> parts);

// Whether a text fits a buffer of the given size with its terminator. A path
// that does not fit is never cut and used; the step that built it is skipped.
inline bool FitsBuffer(const std::wstring& text, size_t bufferSize)
{
    return text.size() < bufferSize;
}
