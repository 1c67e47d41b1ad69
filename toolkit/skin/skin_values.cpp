/*
 * Turns skin attribute texts into numbers, rectangles, colours, flags, image descriptors and
 * styled text runs, and converts between UTF-8 and wide strings. The numeric parsers share
 * ReadInts, which moves one index through the text by way of ReadInt and accepts only when the
 * whole text is used up. ParseImageDescriptor hands its quoted rectangles back to ParseRect.
 * Nothing is kept between calls, so the order of calls does not matter.
 */
#include "skin_values.h"

namespace toolkit {
namespace {

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

void SkipSpace(const std::wstring& s, size_t& i) {
    while (i < s.size() && IsSpace(s[i])) ++i;
}

// One integer at s[i], optional sign and surrounding blanks.
bool ReadInt(const std::wstring& s, size_t& i, long& out) {
    SkipSpace(s, i);
    bool neg = false;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) {
        neg = s[i] == L'-';
        ++i;
    }
    // A digit must follow the sign directly, so "-", "- 5" and an empty text are all refused.
    if (i >= s.size() || s[i] < L'0' || s[i] > L'9') return false;
    long v = 0;
    while (i < s.size() && s[i] >= L'0' && s[i] <= L'9') {
        v = v * 10 + (s[i] - L'0');
        // Checking after each digit also prevents overflow: v is at most 32767 before the next
        // step, so it never exceeds 327679, which fits a 32-bit long. The sign is applied later,
        // so the range is symmetric.
        if (v > SKIN_COORD_LIMIT) return false;
        ++i;
    }
    SkipSpace(s, i);
    out = neg ? -v : v;
    return true;
}

// Reads exactly count numbers with a comma between neighbours. ReadInt has already eaten the
// blanks around each number, so " 1 , 2 " passes for count 2.
bool ReadInts(const std::wstring& s, long* out, int count) {
    size_t i = 0;
    for (int n = 0; n < count; ++n) {
        if (!ReadInt(s, i, out[n])) return false;
        if (n + 1 < count) {
            if (i >= s.size() || s[i] != L',') return false;
            ++i;
        }
    }
    // Leftover text means failure: "1,2,3" read with count 2 stops at the second comma and is
    // refused.
    return i == s.size();
}

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

std::wstring Trim(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Appends one code point, as a surrogate pair above U+FFFF. For U+1F600 the remainder is 0xF600,
// whose upper bits give 0xD83D and lower ten bits 0xDE00.
void AppendUnit(std::wstring& out, uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(cp));
    }
}

}  // namespace

bool ParseInt(const std::wstring& s, long& out) { return ReadInts(s, &out, 1); }

bool ParseRect(const std::wstring& s, SkinRect& out) {
    // Reading into a local array leaves out untouched when a later number turns out bad.
    long v[4];
    if (!ReadInts(s, v, 4)) return false;
    out.left = v[0]; out.top = v[1]; out.right = v[2]; out.bottom = v[3];
    return true;
}

bool ParseSize(const std::wstring& s, SkinSize& out) {
    long v[2];
    if (!ReadInts(s, v, 2)) return false;
    out.cx = v[0]; out.cy = v[1];
    return true;
}

bool ParseColor(const std::wstring& in, uint32_t& argb) {
    std::wstring s = Trim(in);
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != L'#') return false;
    uint32_t v = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        int h = HexValue(s[i]);
        if (h < 0) return false;
        // Each digit shifts in four bits, so the eight digits of the long form exactly fill v.
        v = (v << 4) | static_cast<uint32_t>(h);
    }
    // The short form has no alpha digits and gets full alpha: "#FF8000" answers 0xFFFF8000.
    argb = s.size() == 7 ? (0xFF000000u | v) : v;
    return true;
}

bool ParseBool(const std::wstring& in, bool& out) {
    std::wstring s = Trim(in);
    if (s == L"true") { out = true; return true; }
    if (s == L"false") { out = false; return true; }
    return false;
}

bool ParseAlign(const std::wstring& in, TextAlign& out) {
    std::wstring s = Trim(in);
    if (s == L"left") { out = TextAlign::Left; return true; }
    if (s == L"center") { out = TextAlign::Center; return true; }
    if (s == L"right") { out = TextAlign::Right; return true; }
    return false;
}

// Fills a local descriptor and copies it to out only on success, so a bad item halfway through
// changes nothing for the caller. An equals sign anywhere selects the key and value form; a
// repeated key overwrites the earlier value.
bool ParseImageDescriptor(const std::wstring& in, ImageDescriptor& out) {
    std::wstring s = Trim(in);
    ImageDescriptor d;
    if (s.find(L'=') == std::wstring::npos) {
        // A bare entry name; quotes around it are not part of the name.
        if (s.find(L'\'') != std::wstring::npos || s.find(L'"') != std::wstring::npos) return false;
        d.file = s;
        out = d;
        return true;
    }
    size_t i = 0;
    while (true) {
        SkipSpace(s, i);
        if (i >= s.size()) break;
        size_t keyStart = i;
        while (i < s.size() && s[i] != L'=' && !IsSpace(s[i])) ++i;
        std::wstring key = s.substr(keyStart, i - keyStart);
        SkipSpace(s, i);
        if (key.empty() || i >= s.size() || s[i] != L'=') return false;
        ++i;
        SkipSpace(s, i);
        if (i >= s.size() || (s[i] != L'\'' && s[i] != L'"')) return false;
        wchar_t quote = s[i++];
        size_t valStart = i;
        while (i < s.size() && s[i] != quote) ++i;
        // The end was reached before the closing quote.
        if (i >= s.size()) return false;
        std::wstring value = s.substr(valStart, i - valStart);
        ++i;
        // Items need a blank between them: file='a'dest='0,0,1,1' is refused.
        if (i < s.size() && !IsSpace(s[i])) return false;
        if (key == L"file") {
            d.file = value;
        } else if (key == L"dest") {
            if (!ParseRect(value, d.dest)) return false;
            d.hasDest = true;
        } else if (key == L"source") {
            if (!ParseRect(value, d.source)) return false;
            d.hasSource = true;
        } else if (key == L"corner") {
            if (!ParseRect(value, d.corner)) return false;
            if (d.corner.left < 0 || d.corner.top < 0 || d.corner.right < 0 || d.corner.bottom < 0) return false;
        }
        // Other keys of the format (fade, mask, ...) are not drawn by us.
    }
    // Only the bare form may name no image; a list of items must give a non-empty file.
    if (d.file.empty()) return false;
    out = d;
    return true;
}

// Collects characters in cur and closes a run at each recognised tag. The styles are plain flags,
// not counters, so in "<b><b>x</b>y" the y is no longer bold.
std::vector<TextRun> ParseMarkup(const std::wstring& s) {
    std::vector<TextRun> runs;
    bool underline = false, bold = false;
    std::wstring cur;
    auto flush = [&] {
        if (!cur.empty()) runs.push_back(TextRun{cur, underline, bold});
        cur.clear();
    };
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == L'<') {
            size_t close = s.find(L'>', i);
            if (close != std::wstring::npos) {
                std::wstring tag = s.substr(i + 1, close - i - 1);
                bool* flag = nullptr;
                bool value = true;
                if (tag == L"u") flag = &underline;
                else if (tag == L"/u") { flag = &underline; value = false; }
                else if (tag == L"b") flag = &bold;
                else if (tag == L"/b") { flag = &bold; value = false; }
                if (flag) {
                    // Must come before the flag changes, since the text collected so far belongs
                    // to the old styles.
                    flush();
                    *flag = value;
                    i = close + 1;
                    continue;
                }
            }
        }
        // Only this one character is taken as literal, so a tag right behind a stray bracket still
        // works: "<<b>x" gives "<" and then a bold "x".
        cur.push_back(s[i++]);
    }
    flush();
    return runs;
}

std::wstring Utf8ToWide(const char* data, size_t size) {
    std::wstring out;
    out.reserve(size);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < size) {
        unsigned char c = p[i];
        if (c < 0x80) { out.push_back(c); ++i; continue; }
        int len = 0;
        uint32_t cp = 0, minCp = 0;
        // The lead byte fixes the length, its payload bits and the smallest code point allowed for
        // that length; minCp later rejects overlong forms such as C0 80.
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; minCp = 0x80; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; minCp = 0x800; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; minCp = 0x10000; }
        // The length test comes first so that the loop never reads past the end of a cut-off
        // sequence.
        bool ok = len > 0 && i + len <= size;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (ok && (cp < minCp || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        // Only one byte is skipped, so a good character after a broken lead survives: C3 41
        // becomes U+FFFD and "A".
        if (!ok) { out.push_back(static_cast<wchar_t>(0xFFFD)); ++i; continue; }
        AppendUnit(out, cp);
        i += len;
    }
    return out;
}

std::wstring Utf8ToWide(const std::string& s) { return Utf8ToWide(s.data(), s.size()); }

std::string WideToUtf8(const std::wstring& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = static_cast<uint32_t>(s[i]) & 0xFFFFFFFFu;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size()) {
            uint32_t lo = static_cast<uint32_t>(s[i + 1]);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Joins a surrogate pair: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The extra increment consumes the low half.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        // Joined pairs are 0x10000 or more, so only unpaired halves are replaced here.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        // Reachable only where wchar_t is wider than 16 bits.
        if (cp > 0x10FFFF) cp = 0xFFFD;
        if (cp < 0x80) out.push_back(static_cast<char>(cp));
        else if (cp < 0x800) { out.push_back(static_cast<char>(0xC0 | (cp >> 6))); out.push_back(static_cast<char>(0x80 | (cp & 0x3F))); }
        else if (cp < 0x10000) { out.push_back(static_cast<char>(0xE0 | (cp >> 12))); out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F))); out.push_back(static_cast<char>(0x80 | (cp & 0x3F))); }
        else { out.push_back(static_cast<char>(0xF0 | (cp >> 18))); out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F))); out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F))); out.push_back(static_cast<char>(0x80 | (cp & 0x3F))); }
    }
    return out;
}

}  // namespace toolkit
