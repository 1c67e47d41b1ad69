#pragma once
// Fixture files: written whole, as bytes or as UTF-8.
#include <string>

namespace qxtest {

// Creates or replaces the file with exactly these bytes (the folder must exist).
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
std::string ToUtf8(const std::wstring& text);
bool WriteUtf8File(const std::wstring& path, const std::wstring& text);

}  // namespace qxtest
