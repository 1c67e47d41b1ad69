#pragma once
// Resizes premultiplied 32-bit pixels with an area filter: every output pixel
// is the average of the source area it covers, partly covered source pixels
// counting by the part covered. It is the filter the skin pictures are made
// with (4x drawn, reduced), so a 2x picture reduced here looks like one drawn
// for the scale. The weights are never negative: no ringing, no halo at
// transparent edges, and a colour never exceeds its alpha. Pure: no
// windows.h, so it builds natively and is fuzzed.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace toolkit {

// Each of the four bytes of a pixel is a channel; the byte order does not
// matter as long as alpha is the top byte (0xAARRGGBB, premultiplied).
// Rows are tightly packed. False (and out untouched) for empty or negative
// sizes, sizes beyond MAX_RESAMPLE_SIDE, or src smaller than sw * sh.
constexpr int MAX_RESAMPLE_SIDE = 16384;
bool ResamplePremultiplied(const uint32_t* src, size_t srcCount, int sw, int sh, int dw, int dh,
                           std::vector<uint32_t>& out);

}  // namespace toolkit
