// Sizes, a DPI and pixels from the input: the scaling round trip and the
// filter's promises (flat stays flat, colour within alpha) must hold.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "toolkit/scale/dpi_scale.h"
#include "toolkit/scale/resample.h"

using namespace toolkit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    int dpi = BASE_DPI + data[0] * 4;  // 96 .. 1116: at and above 100 %
    long v = static_cast<long>(static_cast<int16_t>(data[1] | data[2] << 8));
    DpiScale scale(dpi);
    if (v > -SKIN_COORD_LIMIT / 10 && v < SKIN_COORD_LIMIT / 10 && scale.Unscale(scale.Scale(v)) != v) __builtin_trap();
    SkinRect r = scale.Rect(SkinRect{v, 0, v + data[3], data[4]});
    if (v > -SKIN_COORD_LIMIT / 10 && v < SKIN_COORD_LIMIT / 10 && r.right - r.left != scale.Scale(data[3])) __builtin_trap();

    if (size >= 24) {
        // A DPI change's rectangle: any four numbers. The answer is the
        // suggestion itself or the current corner at the wanted size.
        int32_t q[4];
        std::memcpy(q, data + 8, sizeof q);
        const SkinRect suggested{q[0], q[1], q[2], q[3]}, current{10, 20, 310, 220};
        const SkinSize wanted{data[3] + 1L, data[4] + 1L};
        SkinRect to = PlaceAfterDpiChange(suggested, (data[5] & 1) != 0, current, wanted);
        if (!(to == suggested) && !(to == SkinRect{10, 20, 10 + wanted.cx, 20 + wanted.cy})) __builtin_trap();
        if (to.right - to.left > wanted.cx + DPI_RECT_SLACK || to.right - to.left < wanted.cx - DPI_RECT_SLACK) __builtin_trap();
    }

    int sw = data[5] % 40 + 1, sh = data[6] % 40 + 1, dw = data[7] % 40 + 1, dh = (data[5] ^ data[7]) % 40 + 1;
    data += 8;
    size -= 8;
    std::vector<uint32_t> src(static_cast<size_t>(sw) * sh);
    for (size_t i = 0; i < src.size(); ++i) {
        uint32_t p = 0;
        if (size >= 4) std::memcpy(&p, data + (i * 4) % (size - size % 4), 4);
        uint32_t a = p >> 24;
        // Made premultiplied: every colour byte at most alpha.
        for (int c = 0; c < 3; ++c) {
            uint32_t ch = (p >> (8 * c)) & 0xFF;
            if (ch > a) p = (p & ~(0xFFu << (8 * c))) | (a << (8 * c));
        }
        src[i] = p;
    }
    std::vector<uint32_t> out;
    if (!ResamplePremultiplied(src.data(), src.size(), sw, sh, dw, dh, out)) __builtin_trap();
    bool flat = true;
    for (uint32_t p : src) flat = flat && p == src[0];
    for (uint32_t p : out) {
        for (int c = 0; c < 3; ++c)
            if (((p >> (8 * c)) & 0xFF) > (p >> 24)) __builtin_trap();
        if (flat && p != src[0]) __builtin_trap();
    }
    return 0;
}
