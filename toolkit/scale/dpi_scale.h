#pragma once
// From the skins' 96-DPI layout to a window's device pixels. Pure: no
// windows.h, so it builds natively and is fuzzed. Every number in a skin file
// stays a 96-DPI number; the toolkit turns it into pixels here and nowhere else.
//
// Rounding: a length (a width, a height, an inset, a font size) and a position
// (an edge's distance from the window's client origin) are each multiplied by
// dpi / 96 and rounded half up. A rectangle keeps its scaled position and its
// scaled size, so a control as large as its picture stays exactly as large as
// the scaled picture at every scale and draws it 1:1.
#include <cstdint>
#include <string>
#include <vector>
#include "toolkit/skin/skin_values.h"

namespace toolkit {

constexpr int BASE_DPI = 96;
// Asked-for DPIs outside this range are taken as its nearest end.
constexpr int MIN_DPI = 48;
constexpr int MAX_DPI = 960;

class DpiScale {
public:
    DpiScale() = default;
    explicit DpiScale(int dpi);

    int Dpi() const { return m_dpi; }
    bool IsIdentity() const { return m_dpi == BASE_DPI; }
    bool operator==(const DpiScale& o) const { return m_dpi == o.m_dpi; }
    bool operator!=(const DpiScale& o) const { return m_dpi != o.m_dpi; }

    // A 96-DPI length or position in device pixels, within +-SKIN_COORD_LIMIT.
    long Scale(long v) const;
    // Device pixels back to the 96-DPI layout, rounded half up: the inverse
    // of Scale for every value Scale gives.
    long Unscale(long device) const;
    // Position scaled, size scaled: right = Scale(left) + Scale(right - left).
    SkinRect Rect(const SkinRect& logical) const;
    // Four independent lengths (insets, paddings, nine-grid borders).
    SkinRect Edges(const SkinRect& edges) const;
    SkinSize Size(const SkinSize& s) const;

private:
    int m_dpi = BASE_DPI;
};

// A DPI change's suggested rectangle is taken only when its size is the
// window's size at the new DPI within this many pixels either way (the
// system scales a per-monitor v1 window's rectangle with its own rounding).
constexpr long DPI_RECT_SLACK = 4;

// Where a window goes on a DPI change: the suggested rectangle when it lies
// on a monitor and its size is `wanted` within DPI_RECT_SLACK; else the
// window's current top-left corner at the wanted size. A wanted size that is
// not positive is the current one. Any four numbers are safe.
SkinRect PlaceAfterDpiChange(const SkinRect& suggested, bool bSuggestedOnScreen, const SkinRect& current,
                             const SkinSize& wanted);

// Picture sets: factor 1 is the skin's own pictures, factor 2 their "@2x"
// partners. The set drawn at a DPI is the smallest whose factor reaches the
// scale (dpi / 96), or the largest there is when none does; factors that are
// not positive are ignored, and with none left the answer is 1.
int ChoosePictureSet(int dpi, const std::vector<int>& factors);

// The entry name of a picture in a set: "a.png" in set 2 is "a@2x.png" (the
// suffix goes before the last extension, or at the end without one). Set 1
// is the name itself.
std::wstring PictureSetName(const std::wstring& name, int factor);

}  // namespace toolkit
