// Whatever the line, the folder is a tail of it that follows "/D=", and the
// reading never runs past the line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include "plugin/frame/setup_command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring line;
    for (size_t i = 0; i + 1 < size; i += 2)
        line.push_back(wchar_t(data[i] | (data[i + 1] << 8)));
    SetupCommandLine r = ParseSetupCommandLine(line);
    if (!r.bHasInstallDir) {
        if (!r.strInstallDir.empty()) abort();
        return 0;
    }
    const std::wstring tail = L"/D=" + r.strInstallDir;
    if (line.size() < tail.size() + 1) abort();
    if (line.compare(line.size() - tail.size(), tail.size(), tail) != 0) abort();
    if (line[line.size() - tail.size() - 1] != L' ') abort();
    return 0;
}
