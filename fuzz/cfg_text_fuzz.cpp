// The relay's version comparison and parent path on arbitrary UTF-16 texts:
// no fault, a result in {-1, 0, 1}, reflexive and antisymmetric on non-empty
// texts, and a parent that is a proper prefix.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include "cfgrelay/cfg_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two texts of 16-bit units, split at the first unit 0xFFFF.
    std::wstring a, b;
    bool second = false;
    for (size_t i = 0; i + 1 < size; i += 2) {
        wchar_t u = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (u == 0xFFFF && !second) { second = true; continue; }
        (second ? b : a).push_back(u);
    }
    int ab = CompareVersionText(a, b);
    if (ab < -1 || ab > 1) abort();
    if (!a.empty() && !b.empty()) {
        if (CompareVersionText(b, a) != -ab) abort();
        if (CompareVersionText(a, a) != 0) abort();
    }
    if (b.empty() && ab != 1) abort();

    std::wstring parent = GetParentPath(a);
    if (!parent.empty() && (parent.size() >= a.size() || a.compare(0, parent.size(), parent) != 0 ||
                            a[parent.size()] != L'\\'))
        abort();
    return 0;
}
