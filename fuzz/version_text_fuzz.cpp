// The version order must be a consistent total order on any two texts, and
// agree with lower-casing A-Z and comparing code units.
#include <cstdint>
#include <cstdlib>
#include <string>
#include "plugin/sysops/version_text.h"

namespace {
int Sign(int v) { return (v > 0) - (v < 0); }

int Reference(std::wstring a, std::wstring b)
{
    for (auto* s : {&a, &b})
        for (auto& c : *s)
            if (c >= L'A' && c <= L'Z') c = wchar_t(c + (L'a' - L'A'));
    std::u16string ua(a.begin(), a.end()), ub(b.begin(), b.end());
    return Sign(ua.compare(ub));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two UTF-16 texts, split at the first zero code unit.
    std::wstring a, b;
    bool second = false;
    for (size_t i = 0; i + 1 < size; i += 2) {
        wchar_t c = wchar_t(data[i] | (data[i + 1] << 8));
        if (c == 0 && !second) { second = true; continue; }
        if (c == 0) break;
        (second ? b : a).push_back(c);
    }
    int ab = Sign(CompareVersionText(a.c_str(), b.c_str()));
    if (ab != -Sign(CompareVersionText(b.c_str(), a.c_str()))) abort();
    if (CompareVersionText(a.c_str(), a.c_str()) != 0) abort();
    if (ab != Reference(a, b)) abort();
    return 0;
}
