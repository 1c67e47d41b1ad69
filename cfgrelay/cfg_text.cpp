/*
 * Orders dotted version texts and splits or joins backslash paths. The version comparison walks
 * both texts in step, one segment at a time, and the first unequal pair decides. Nothing is kept
 * between calls.
 */
#include "cfgrelay/cfg_text.h"
#include <type_traits>

namespace {
int CompareSegment(std::wstring_view a, std::wstring_view b)
{
    // Code units compare unsigned, as UTF-16 units do on the target.
    using Unit = std::make_unsigned_t<wchar_t>;
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        Unit ca = static_cast<Unit>(a[i]), cb = static_cast<Unit>(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // With an equal start the shorter segment is smaller: "89" comes before "890".
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}
}

int CompareVersionText(std::wstring_view a, std::wstring_view b)
{
    // An empty b ranks lowest, even against an empty a.
    if (b.empty()) return 1;
    size_t posA = 0, posB = 0;
    for (;;) {
        bool last = false;
        size_t dotA = a.find(L'.', posA);
        if (dotA == std::wstring_view::npos) { dotA = a.size(); last = true; }
        size_t dotB = b.find(L'.', posB);
        if (dotB == std::wstring_view::npos) { dotB = b.size(); last = true; }
        int r = CompareSegment(a.substr(posA, dotA - posA), b.substr(posB, dotB - posB));
        // Either text running out ends the walk, so "1.0" equals "1.0.5".
        if (r != 0 || last) return r;
        posA = dotA + 1;
        posB = dotB + 1;
    }
}

std::wstring GetParentPath(std::wstring_view path)
{
    size_t cut = path.rfind(L'\\');
    if (cut == std::wstring_view::npos) return std::wstring();
    return std::wstring(path.substr(0, cut));
}

std::wstring JoinPath(std::initializer_list<std::wstring_view> parts)
{
    std::wstring out;
    bool first = true;
    for (auto p : parts) {
        // An empty part still gets its separator: "" and "x" give "\x".
        if (!first) out += L'\\';
        out += p;
        first = false;
    }
    return out;
}
