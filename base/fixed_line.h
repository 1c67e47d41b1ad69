#pragma once
// A diagnostic line built in a fixed buffer. It is written where an exception
// was just swallowed, perhaps because memory ran out, so it allocates nothing;
// what does not fit is cut. Portable: no windows.h.
#include <cstddef>

#include "base/number_text.h"

namespace base {

class CFixedLine {
public:
    static constexpr size_t SIZE = 160;  // characters, the terminator included

    CFixedLine& Add(const wchar_t* text) noexcept
    {
        for (; text && *text; ++text) Put(*text);
        return *this;
    }
    // Names from the compiler (__func__ and the like): each byte a character.
    CFixedLine& Add(const char* text) noexcept
    {
        for (; text && *text; ++text) Put(static_cast<wchar_t>(static_cast<unsigned char>(*text)));
        return *this;
    }
    // "0x" and v in upper-case hexadecimal, at least `width` digits.
    CFixedLine& AddHex(unsigned long long v, size_t width = 1) noexcept
    {
        wchar_t digits[16];
        size_t n = HexDigitsReversed(v, digits);
        Add(L"0x");
        for (size_t i = n; i < width; ++i) Put(L'0');
        while (n) Put(digits[--n]);
        return *this;
    }
    const wchar_t* Text() const noexcept { return m_text; }

private:
    void Put(wchar_t c) noexcept
    {
        if (m_n + 1 < SIZE) {
            m_text[m_n++] = c;
            m_text[m_n] = L'\0';
        }
    }
    wchar_t m_text[SIZE] = {};
    size_t m_n = 0;
};

}  // namespace base
