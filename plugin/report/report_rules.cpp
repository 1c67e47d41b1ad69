/*
 * Pure text rules for the reports: the date's format, and the full library path, which is built
 * only from an absolute folder and given up if too long.
 */
#include "report.h"
#include <cwchar>
#include "base/number_text.h"

std::wstring FormatReportDate(int year, int month, int day)
{
    return base::DecimalText(year, 4) + L"-" + base::DecimalText(month, 2, L'0') + L"-" + base::DecimalText(day, 2, L'0');
}

namespace {
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsAbsoluteFolder(std::wstring_view folder)
{
    // The separator is required because "C:setup" is relative to that drive's current folder.
    if (folder.size() >= 3 && folder[1] == L':' && IsSeparator(folder[2])) {
        wchar_t d = folder[0];
        return (d >= L'A' && d <= L'Z') || (d >= L'a' && d <= L'z');
    }
    // \\server\share\... and \\?\...
    return folder.size() >= 3 && IsSeparator(folder[0]) && IsSeparator(folder[1]) && !IsSeparator(folder[2]);
}
}  // namespace

std::optional<std::wstring> StatisticsLibraryPath(std::wstring_view folder, size_t nCapacity)
{
    if (!IsAbsoluteFolder(folder)) return std::nullopt;
    // The loader takes only backslashes with a full path.
    std::wstring path(folder);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    // back() needs a non-empty path, which the three-character minimum above guarantees.
    if (path.back() != L'\\') path += L'\\';
    path += STATISTICS_LIBRARY_NAME;
    // Counts the NUL: "C:\" gives 25 characters and needs a capacity of 26.
    if (path.size() + 1 > nCapacity) return std::nullopt;
    return path;
}
