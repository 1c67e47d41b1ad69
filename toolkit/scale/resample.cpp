#include "resample.h"
#include <algorithm>

namespace toolkit {

namespace {

constexpr uint32_t ONE = 1u << 16;  // weights of one output pixel add up to this

struct Tap {
    int first = 0;               // first source index
    std::vector<uint32_t> w;     // weights of first, first + 1, ...
};

// n source pixels onto m output pixels. In units of 1/m source pixel, output
// pixel i covers [i * n, (i + 1) * n) and source pixel j covers
// [j * m, (j + 1) * m); a weight is the overlap over n.
std::vector<Tap> Taps(int n, int m) {
    std::vector<Tap> taps(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        int64_t lo = static_cast<int64_t>(i) * n, hi = lo + n;  // in units of 1/m source pixel
        int j0 = static_cast<int>(lo / m), j1 = static_cast<int>((hi + m - 1) / m);
        Tap& t = taps[static_cast<size_t>(i)];
        t.first = j0;
        uint32_t sum = 0;
        size_t biggest = 0;
        for (int j = j0; j < j1; ++j) {
            int64_t a = std::max<int64_t>(lo, static_cast<int64_t>(j) * m);
            int64_t b = std::min<int64_t>(hi, static_cast<int64_t>(j + 1) * m);
            auto w = static_cast<uint32_t>(((b - a) * ONE + n / 2) / n);
            if (!t.w.empty() && w > t.w[biggest]) biggest = t.w.size();
            t.w.push_back(w);
            sum += w;
        }
        // Rounding leftovers go to the largest weight: a flat area stays flat.
        t.w[biggest] += ONE - sum;
    }
    return taps;
}

}  // namespace

bool ResamplePremultiplied(const uint32_t* src, size_t srcCount, int sw, int sh, int dw, int dh,
                           std::vector<uint32_t>& out) {
    if (!src || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || sw > MAX_RESAMPLE_SIDE || sh > MAX_RESAMPLE_SIDE ||
        dw > MAX_RESAMPLE_SIDE || dh > MAX_RESAMPLE_SIDE || srcCount < static_cast<size_t>(sw) * sh)
        return false;
    std::vector<Tap> cols = Taps(sw, dw), rows = Taps(sh, dh);
    // Across first, into 8 extra bits per channel: at most 255 << 8 fits 16 bits.
    std::vector<uint16_t> mid(static_cast<size_t>(dw) * sh * 4);
    for (int y = 0; y < sh; ++y) {
        const uint32_t* line = src + static_cast<size_t>(y) * sw;
        uint16_t* o = &mid[static_cast<size_t>(y) * dw * 4];
        for (int x = 0; x < dw; ++x, o += 4) {
            const Tap& t = cols[static_cast<size_t>(x)];
            uint32_t acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.w.size(); ++k) {
                uint32_t p = line[t.first + static_cast<int>(k)], w = t.w[k];
                for (int c = 0; c < 4; ++c) acc[c] += ((p >> (8 * c)) & 0xFF) * w;
            }
            for (int c = 0; c < 4; ++c) o[c] = static_cast<uint16_t>((acc[c] + (1u << 7)) >> 8);
        }
    }
    // Then down: 0xFF00 * ONE plus the rounding still fits 32 bits.
    std::vector<uint32_t> result(static_cast<size_t>(dw) * dh);
    for (int y = 0; y < dh; ++y) {
        const Tap& t = rows[static_cast<size_t>(y)];
        for (int x = 0; x < dw; ++x) {
            uint32_t acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.w.size(); ++k) {
                const uint16_t* p = &mid[(static_cast<size_t>(t.first + static_cast<int>(k)) * dw + x) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += p[c] * t.w[k];
            }
            uint32_t px = 0;
            for (int c = 0; c < 4; ++c) px |= ((acc[c] + (1u << 23)) >> 24) << (8 * c);
            result[static_cast<size_t>(y) * dw + x] = px;
        }
    }
    out.swap(result);
    return true;
}

}  // namespace toolkit
