// ParseNumber must read any text without faults, and agree with a 64-bit
// reference reduced to 32 bits on decimal input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include "plugin/frame/parse_number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    int32_t v = ParseNumberT(text.c_str());

    // Reference for the decimal path.
    const char16_t* p = text.c_str();
    bool hex = p[0] == u'0' && (p[1] == u'x' || p[1] == u'X');
    bool oct = p[0] == u'0' && p[1] >= u'0' && p[1] <= u'7';
    if (!hex && !oct) {
        bool neg = *p == u'-';
        if (neg) ++p;
        uint64_t ref = 0;
        for (; *p >= u'0' && *p <= u'9'; ++p) ref = ref * 10 + uint64_t(*p - u'0');
        uint32_t r = uint32_t(ref);
        if (neg) r = 0u - r;
        if (int32_t(r) != v) abort();
    }
    return 0;
}
