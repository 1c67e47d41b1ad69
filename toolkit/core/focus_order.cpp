/*
 * Computes the order in which Tab visits rectangles and the place and colours of the focus ring.
 * ReadingOrder sorts indexes by top edge, cuts them into rows and sorts each row by left edge; the
 * result holds each index once. The ring functions depend on their arguments alone, so the caller
 * keeps the results and does the drawing.
 */
#include "focus_order.h"
#include <algorithm>
#include <numeric>

namespace toolkit {

std::vector<size_t> ReadingOrder(const std::vector<SkinRect>& rects) {
    std::vector<size_t> byTop(rects.size());
    std::iota(byTop.begin(), byTop.end(), size_t{0});
    // Ties keep skin order (the index decides), without stable_sort's buffer.
    std::sort(byTop.begin(), byTop.end(), [&](size_t a, size_t b) {
        return rects[a].top != rects[b].top ? rects[a].top < rects[b].top : a < b;
    });
    std::vector<size_t> out;
    out.reserve(rects.size());
    size_t i = 0;
    while (i < byTop.size()) {
        const SkinRect& first = rects[byTop[i]];
        // The row's first member is taken without a test, so a rectangle of zero height still
        // forms a row and the loop moves on.
        size_t end = i + 1;
        while (end < byTop.size()) {
            const SkinRect& r = rects[byTop[end]];
            // Twice the centre against twice the band: no rounding.
            long centre2 = r.top + r.bottom;
            // With a first rectangle from 10 to 40, one from 18 to 30 has the doubled centre 48,
            // which lies in 20 to 79, and joins. The first that fails closes the row and starts
            // the next.
            if (centre2 < 2 * first.top || centre2 >= 2 * first.bottom) break;
            ++end;
        }
        std::sort(byTop.begin() + static_cast<std::ptrdiff_t>(i), byTop.begin() + static_cast<std::ptrdiff_t>(end),
                  [&](size_t a, size_t b) { return rects[a].left != rects[b].left ? rects[a].left < rects[b].left : a < b; });
        out.insert(out.end(), byTop.begin() + static_cast<std::ptrdiff_t>(i), byTop.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    return out;
}

SkinRect FocusRingBounds(const SkinRect& rc, const DpiScale& scale) {
    const long o = scale.Scale(FOCUS_RING_OUTER);
    return SkinRect{rc.left - o, rc.top - o, rc.right + o, rc.bottom + o};
}

namespace {
// Relative luminance in thousandths, close enough to rank colours.
int Luma(uint32_t c) {
    // The weights add up to 1000, so black gives 0 and white 1000.
    return static_cast<int>(((c >> 16) & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + (c & 0xFF) * 114) / 255;
}
constexpr int MIN_RING_CONTRAST = 400;
}  // namespace

void FocusRingColours(const std::vector<uint32_t>& textColours, uint32_t& dark, uint32_t& light) {
    dark = 0xFF000000u;
    light = 0xFFFFFFFFu;
    if (textColours.empty()) return;
    auto byLuma = [](uint32_t a, uint32_t b) { return Luma(a) < Luma(b); };
    uint32_t lo = *std::min_element(textColours.begin(), textColours.end(), byLuma);
    uint32_t hi = *std::max_element(textColours.begin(), textColours.end(), byLuma);
    // Greys 0x333333 and 0x808080 rank 200 and 501: a difference of 301 is too little, and the
    // black and white set above stay.
    if (Luma(hi) - Luma(lo) < MIN_RING_CONTRAST) return;
    dark = lo | 0xFF000000u;
    light = hi | 0xFF000000u;
}

}  // namespace toolkit
