#pragma once
// Number syntax of the script's arguments. Portable: no windows.h.
#include <cstdint>

// Hex ("0x"/"0X"), octal (leading 0 then 0-7) or decimal with one optional '-'.
// 32-bit wrap-around, no blank skipping, no error report.
template <class Ch>
int32_t ParseNumberT(const Ch* s)
{
    if (!s) return 0;
    uint32_t v = 0;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        for (const Ch* p = s + 2;; ++p) {
            uint32_t d;
            if (*p >= '0' && *p <= '9') d = uint32_t(*p - '0');
            else if (*p >= 'a' && *p <= 'f') d = uint32_t(*p - 'a' + 10);
            else if (*p >= 'A' && *p <= 'F') d = uint32_t(*p - 'A' + 10);
            else break;
            v = v * 16u + d;
        }
        return int32_t(v);
    }
    if (s[0] == '0' && s[1] >= '0' && s[1] <= '7') {
        for (const Ch* p = s + 1; *p >= '0' && *p <= '7'; ++p) v = v * 8u + uint32_t(*p - '0');
        return int32_t(v);
    }
    const Ch* p = s;
    bool neg = false;
    if (*p == '-') { neg = true; ++p; }
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10u + uint32_t(*p - '0');
    return int32_t(neg ? 0u - v : v);
}

inline int32_t ParseNumber(const wchar_t* s) { return ParseNumberT(s); }
