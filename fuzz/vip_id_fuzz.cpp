// The identifier is always a piece of the path that ends right before the
// last ".exe" and holds no "_".
#include <cstdint>
#include <cstdlib>
#include <string>
#include "base/vip_id.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring path;
    for (size_t i = 0; i + 1 < size; i += 2)
        path.push_back(wchar_t(data[i] | (data[i + 1] << 8)));
    auto id = base::VipIdFromModuleName(path);
    const size_t exe = path.rfind(L".exe");
    if (!id) return 0;
    if (exe == std::wstring::npos || id->size() + 1 > exe) abort();
    if (path.compare(exe - id->size(), id->size(), *id) != 0) abort();
    if (path[exe - id->size() - 1] != L'_') abort();
    if (id->find(L'_') != std::wstring::npos) abort();
    return 0;
}
