/*
 * Converts between 96-DPI layout numbers and device pixels, picks a picture set for a DPI and
 * places a window after a DPI change. The conversions share one half-up division and differ only
 * in which DPI multiplies and which divides. The free functions hold no state and use the DPI or
 * rectangles as passed, without the clamping a DpiScale applies.
 */
#include "dpi_scale.h"
#include <algorithm>
#include "base/number_text.h"

namespace toolkit {

namespace {

// floor((v * num + den / 2) / den) for any sign of v: half up everywhere, so
// that moving a rectangle by a whole number of 96-DPI pixels never changes
// its scaled size.
long MulDivHalfUp(long v, long num, long den) {
    int64_t n = static_cast<int64_t>(v) * num + den / 2;
    int64_t q = n / den;
    // Division truncates toward zero, so negative inexact quotients step down to the floor. At 120
    // DPI, -1 gives n = -120 + 48 = -72 and q = 0, corrected to -1.
    if (n % den != 0 && n < 0) --q;
    return static_cast<long>(std::clamp<int64_t>(q, -SKIN_COORD_LIMIT, SKIN_COORD_LIMIT));
}

}  // namespace

// The clamp also keeps m_dpi above zero, which matters because Unscale divides by it.
DpiScale::DpiScale(int dpi) : m_dpi(std::clamp(dpi, MIN_DPI, MAX_DPI)) {}

long DpiScale::Scale(long v) const { return MulDivHalfUp(v, m_dpi, BASE_DPI); }

long DpiScale::Unscale(long device) const { return MulDivHalfUp(device, BASE_DPI, m_dpi); }

SkinRect DpiScale::Rect(const SkinRect& r) const {
    SkinRect out;
    out.left = Scale(r.left);
    out.top = Scale(r.top);
    // The width is scaled, not the right edge. At 120 DPI, left 2 and right 4 become 3 and 3 + 3 =
    // 6; scaling 4 directly would give 5 and lose a pixel.
    out.right = out.left + Scale(static_cast<long>(static_cast<int64_t>(r.right) - r.left));
    out.bottom = out.top + Scale(static_cast<long>(static_cast<int64_t>(r.bottom) - r.top));
    return out;
}

SkinRect DpiScale::Edges(const SkinRect& e) const {
    return SkinRect{Scale(e.left), Scale(e.top), Scale(e.right), Scale(e.bottom)};
}

SkinSize DpiScale::Size(const SkinSize& s) const { return SkinSize{Scale(s.cx), Scale(s.cy)}; }

int ChoosePictureSet(int dpi, const std::vector<int>& factors) {
    int best = 0, largest = 0;
    for (int f : factors) {
        if (f <= 0) continue;
        largest = std::max(largest, f);
        // f covers the scale when f * 96 >= dpi.
        if (static_cast<int64_t>(f) * BASE_DPI >= dpi && (best == 0 || f < best)) best = f;
    }
    if (best) return best;
    return largest ? largest : 1;
}

SkinRect PlaceAfterDpiChange(const SkinRect& suggested, bool bSuggestedOnScreen, const SkinRect& current,
                             const SkinSize& wanted) {
    // In 64 bits: INT_MIN..INT_MAX is a width, too.
    auto span = [](long a, long b) { return static_cast<long long>(b) - a; };
    long long cx = wanted.cx > 0 ? wanted.cx : span(current.left, current.right);
    long long cy = wanted.cy > 0 ? wanted.cy : span(current.top, current.bottom);
    auto near = [](long long got, long long want) { return got >= want - DPI_RECT_SLACK && got <= want + DPI_RECT_SLACK; };
    if (bSuggestedOnScreen && near(span(suggested.left, suggested.right), cx) &&
        near(span(suggested.top, suggested.bottom), cy))
        return suggested;
    return SkinRect{current.left, current.top, static_cast<long>(current.left + cx), static_cast<long>(current.top + cy)};
}

std::wstring PictureSetName(const std::wstring& name, int factor) {
    if (factor <= 1) return name;
    std::wstring suffix = L"@" + base::DecimalText(factor) + L"x";
    size_t dot = name.find_last_of(L'.');
    // A leading dot does not start an extension: ".png" in set 2 is ".png@2x".
    if (dot == std::wstring::npos || dot == 0) return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

}  // namespace toolkit
