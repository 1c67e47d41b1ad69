#pragma once
// Keyboard focus without a mouse: the order Tab walks, and the ring that
// shows which control has the focus once the keyboard is in use. Pure
// geometry and colour choice, free of the system's headers.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "toolkit/scale/dpi_scale.h"
#include "toolkit/skin/skin_values.h"

namespace toolkit {

// Indexes of the rectangles in reading order: rows from top to bottom, left
// to right within a row. A rectangle joins the row of the first one above it
// when its vertical centre lies within that one's height, so a check box
// beside a taller button reads with the button's row.
std::vector<size_t> ReadingOrder(const std::vector<SkinRect>& rects);

// How far the ring lies outside the control: an inner line and an outer
// one in the two ring colours. The outer line takes the colour that stands
// out from the background under it (light where that is darker than
// FOCUS_RING_DARK_BELOW, of 255), the inner one the other colour, so that the
// ring shows on light and on dark backgrounds alike. 96-DPI numbers: a window
// scales both as it scales any skin length, and the outer line takes what
// lies between them, so the ring looks the same at every scale.
constexpr long FOCUS_RING_INNER = 1;  // one pixel wide, just outside
constexpr long FOCUS_RING_OUTER = 3;  // two pixels wide, outside that
constexpr int FOCUS_RING_DARK_BELOW = 128;

// The area the ring covers for a control's rectangle (device pixels).
SkinRect FocusRingBounds(const SkinRect& rcControl, const DpiScale& scale);

// The ring's two colours taken from the skin's text colours (0xAARRGGBB,
// alpha ignored): the darkest and the lightest. A skin whose colours lie too
// close together gets black and white.
void FocusRingColours(const std::vector<uint32_t>& textColours, uint32_t& dark, uint32_t& light);

}  // namespace toolkit
