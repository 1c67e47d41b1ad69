/*
 * Writes fixture files in a single call each; text is converted to UTF-8 and then takes the same
 * path as bytes.
 */
#include "support/files.h"
#include <windows.h>
#include "base/handle.h"

namespace qxtest {

bool WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    base::CFileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD done = 0;
    // An empty file is complete once created: nothing is written, and done stays 0, equal to the
    // size.
    BOOL ok = bytes.empty() || WriteFile(file.Get(), bytes.data(), DWORD(bytes.size()), &done, nullptr);
    return ok && done == bytes.size();
}

std::string ToUtf8(const std::wstring& text)
{
    // With the length given, embedded nulls are kept and no terminator is counted; empty text
    // yields 0 and an empty result.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

bool WriteUtf8File(const std::wstring& path, const std::wstring& text) { return WriteFileBytes(path, ToUtf8(text)); }

}  // namespace qxtest
