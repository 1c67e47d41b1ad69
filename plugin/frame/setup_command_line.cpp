/*
 * Walks the line once with a single index: past the program name, then word by word, noting the
 * silent switch and going on, and stopping for good at the folder switch or the uninstaller's.
 */
#include "setup_command_line.h"

namespace {
bool StartsWith(std::wstring_view s, size_t at, std::wstring_view prefix)
{
    // at may equal s.size(), as after a lone quote ending the line; anything larger would wrap the
    // subtraction.
    return s.size() - at >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}
}  // namespace

SetupCommandLine ParseSetupCommandLine(std::wstring_view line)
{
    SetupCommandLine result;
    size_t i = 0;
    const size_t n = line.size();
    // The program name: up to its closing quote, or up to the first blank.
    if (i < n && line[i] == L'"') {
        size_t close = line.find(L'"', 1);
        i = close == std::wstring_view::npos ? n : close + 1;
    } else {
        size_t blank = line.find(L' ');
        i = blank == std::wstring_view::npos ? n : blank + 1;
    }
    while (i < n) {
        while (i < n && line[i] == L' ') ++i;
        if (i >= n) break;
        wchar_t end = L' ';
        if (line[i] == L'"') {
            end = L'"';
            ++i;
        }
        // False for a quoted word, since the index now stands behind its quote: "/D=C:\App" in
        // quotes is passed over as an ordinary word.
        const bool bAfterBlank = i > 0 && line[i - 1] == L' ';
        if (StartsWith(line, i, L"/S") && (i + 2 == n || line[i + 2] == L' ')) result.bSilent = true;
        if (bAfterBlank && StartsWith(line, i, L"/D=")) {
            result.bHasInstallDir = true;
            result.strInstallDir = std::wstring(line.substr(i + 3));
            break;
        }
        if (bAfterBlank && StartsWith(line, i, L"_?=")) break;
        size_t next = line.find(end, i);
        if (next == std::wstring_view::npos) break;
        i = next + 1;
    }
    return result;
}
