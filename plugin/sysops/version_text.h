#pragma once
// Plain text order of two version texts, as the old-version checks use it.
// Portable: no windows.h.
#include <type_traits>

// Negative, zero or positive as a sorts before, with or after b. Letters A-Z
// count as their lower-case forms; everything else compares as unsigned
// UTF-16 code units; a text that ends first is the smaller.
inline int CompareVersionText(const wchar_t* a, const wchar_t* b)
{
    auto fold = [](wchar_t c) -> unsigned long {
        auto u = static_cast<unsigned long>(static_cast<std::make_unsigned<wchar_t>::type>(c));
        return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
    };
    for (;; ++a, ++b) {
        unsigned long ca = fold(*a), cb = fold(*b);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}
