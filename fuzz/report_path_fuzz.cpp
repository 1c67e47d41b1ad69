// The statistics library's path: always a full path that ends in the
// library's name, fits its buffer and starts with the given folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include "plugin/report/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const size_t cap = data[0] + 1;
    std::wstring folder;
    for (size_t i = 1; i + 1 < size; i += 2)
        folder.push_back(wchar_t(data[i] | (data[i + 1] << 8)));
    auto path = StatisticsLibraryPath(folder, cap);
    (void)FormatReportDate(int(size) - 500, int(cap) % 40 - 5, int(size % 50));
    if (!path) return 0;
    const std::wstring name = STATISTICS_LIBRARY_NAME;
    if (path->size() + 1 > cap) abort();
    if (path->size() < name.size() + 3 || path->compare(path->size() - name.size(), name.size(), name) != 0) abort();
    if (path->find(L'/') != std::wstring::npos) abort();
    if (path->size() < folder.size()) abort();
    if ((*path)[0] != (folder[0] == L'/' ? L'\\' : folder[0])) abort();
    return 0;
}
