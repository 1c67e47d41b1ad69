#pragma once
// Numbers as wide text. The C runtime's wide printf would bring its whole
// formatting engine, floating point included, into each DLL for a few
// integers. Portable: no windows.h.
#include <cstddef>
#include <string>

namespace base {

// v in decimal, at least `width` characters. A ' ' pad goes before the sign,
// a '0' pad after it, as printf's "%*d" and "%0*d" do.
inline std::wstring DecimalText(long long v, size_t width = 0, wchar_t pad = L' ')
{
    wchar_t digits[20];
    size_t n = 0;
    unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
        digits[n++] = static_cast<wchar_t>(L'0' + u % 10);
        u /= 10;
    } while (u);
    const size_t len = n + (v < 0 ? 1 : 0);
    const size_t fill = width > len ? width - len : 0;
    std::wstring out;
    out.reserve(len + fill);
    if (pad != L'0') out.append(fill, pad);
    if (v < 0) out += L'-';
    if (pad == L'0') out.append(fill, L'0');
    while (n) out += digits[--n];
    return out;
}

// v's upper-case hexadecimal digits, lowest first; returns their count.
// Allocates nothing, so CFixedLine can use it too.
inline size_t HexDigitsReversed(unsigned long long v, wchar_t (&digits)[16]) noexcept
{
    size_t n = 0;
    do {
        digits[n++] = L"0123456789ABCDEF"[v & 15];
        v >>= 4;
    } while (v);
    return n;
}

// v in upper-case hexadecimal, at least `width` digits, zero-filled ("%0*X").
inline std::wstring HexText(unsigned long long v, size_t width = 0)
{
    wchar_t digits[16];
    size_t n = HexDigitsReversed(v, digits);
    std::wstring out(width > n ? width - n : 0, L'0');
    while (n) out += digits[--n];
    return out;
}

}  // namespace base
