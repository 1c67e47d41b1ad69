#pragma once
// Parsers for the attribute values of skin files. Pure: no windows.h, so they
// build natively and are fuzzed. Every parser answers false on anything it
// cannot read completely; the caller then keeps the attribute's default.
#include <cstdint>
#include <string>
#include <vector>

namespace toolkit {

// Coordinates beyond this are refused: they would overflow GDI's 16-bit
// ranges and our own sums of position and size.
constexpr long SKIN_COORD_LIMIT = 32767;

struct SkinRect {
    long left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const SkinRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

struct SkinSize {
    long cx = 0, cy = 0;
    bool operator==(const SkinSize& o) const { return cx == o.cx && cy == o.cy; }
};

enum class TextAlign { Left, Center, Right };

// One image of a control: a bare entry name, or file/dest/source/corner.
struct ImageDescriptor {
    std::wstring file;          // empty: no image
    bool hasDest = false;       // dest: target rectangle inside the control
    SkinRect dest;
    bool hasSource = false;     // source: the part of the picture taken
    SkinRect source;
    SkinRect corner;            // borders kept unstretched (nine-grid)
    bool operator==(const ImageDescriptor& o) const {
        return file == o.file && hasDest == o.hasDest && (!hasDest || dest == o.dest) &&
               hasSource == o.hasSource && (!hasSource || source == o.source) && corner == o.corner;
    }
};

// Text with markup: the runs between tags, with the styles in force.
struct TextRun {
    std::wstring text;
    bool underline = false;
    bool bold = false;
};

bool ParseInt(const std::wstring& s, long& out);
// "l,t,r,b": four integers; used for pos, inset, padding, textpadding, corner.
bool ParseRect(const std::wstring& s, SkinRect& out);
// "w,h"
bool ParseSize(const std::wstring& s, SkinSize& out);
// "#AARRGGBB" or "#RRGGBB" (opaque); answered as 0xAARRGGBB.
bool ParseColor(const std::wstring& s, uint32_t& argb);
// "true" / "false"
bool ParseBool(const std::wstring& s, bool& out);
// "left" / "center" / "right"
bool ParseAlign(const std::wstring& s, TextAlign& out);
// A bare entry name, or key='value' items (file, dest, source, corner; other
// keys are skipped). An empty text is a valid "no image".
bool ParseImageDescriptor(const std::wstring& s, ImageDescriptor& out);
// <u>..</u> and <b>..</b>; anything else, including stray or unknown tags, is
// kept as literal text. Never fails.
std::vector<TextRun> ParseMarkup(const std::wstring& s);

// UTF-8 to UTF-16 code units (surrogate pairs on every platform); invalid
// sequences become U+FFFD.
std::wstring Utf8ToWide(const char* data, size_t size);
std::wstring Utf8ToWide(const std::string& s);
std::string WideToUtf8(const std::wstring& s);

}  // namespace toolkit
