/*
 * Decodes PNGs with 8-bit RGBA, RGB or palette pixels, not interlaced, into 0xAARRGGBB values with
 * alpha not multiplied in, and answers false for the rest. ReadPng walks the chunks once, checks
 * each one's CRC and inflates the IDAT data into a single buffer of rows, each behind its filter
 * byte. Only when IEND is reached and the byte count is exact does Unfilter restore the rows in
 * place, and the last loop packs them. The results are set at the very end, so a failure leaves
 * the pixels empty and the sides 0.
 */
#include "png_reader.h"
#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace toolkit {

namespace {

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool Is(const uint8_t* type, const char* name) { return memcmp(type, name, 4) == 0; }

// Picks whichever of left, above and upper left is nearest to a + b - c, ties going to a, then b.
// For 10, 20, 15 the estimate is 15 and the distances 5, 5, 0, so c is taken.
int Paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes the row filters in place; bpp bytes a pixel, stride bytes a row
// after its filter byte. The row above the first is all zero.
bool Unfilter(std::vector<uint8_t>& raw, uint32_t height, size_t stride, int bpp) {
    std::vector<uint8_t> zero(stride, 0);
    const uint8_t* prev = zero.data();
    const size_t n = size_t(bpp);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = raw.data() + y * (stride + 1);
        uint8_t* cur = row + 1;
        switch (row[0]) {
        case 0:
            break;
        case 1:
            // Left to right from the second pixel: the first has no left neighbour, and cur[i - n]
            // must be restored already.
            for (size_t i = n; i < stride; ++i) cur[i] = uint8_t(cur[i] + cur[i - n]);
            break;
        case 2:
            for (size_t i = 0; i < stride; ++i) cur[i] = uint8_t(cur[i] + prev[i]);
            break;
        case 3:
            for (size_t i = 0; i < n; ++i) cur[i] = uint8_t(cur[i] + (prev[i] >> 1));
            // The sum is an int, so it does not wrap before it is halved: 200 and 100 give 150.
            for (size_t i = n; i < stride; ++i) cur[i] = uint8_t(cur[i] + ((cur[i - n] + prev[i]) >> 1));
            break;
        case 4:
            // Without a left neighbour a and c are 0, and Paeth(0, b, 0) is b.
            for (size_t i = 0; i < n; ++i) cur[i] = uint8_t(cur[i] + prev[i]);
            for (size_t i = n; i < stride; ++i) cur[i] = uint8_t(cur[i] + Paeth(cur[i - n], prev[i], prev[i - n]));
            break;
        default:
            return false;
        }
        // The next row's filters refer to the restored bytes of this one, hence top to bottom.
        prev = cur;
    }
    return true;
}

// The first piece of the rows' buffer; it doubles as more data arrives.
constexpr size_t FIRST_ROWS_BUFFER = 64 * 1024;

const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

// Neither the CRC nor the limits are checked here: the sides may be 0 or above PNG_MAX_SIDE, and
// ReadPng may still refuse the picture.
bool PngHeaderSides(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    width = height = 0;
    if (!data || size < 8 + 8 + 13 || memcmp(data, SIGNATURE, 8) != 0 || !Is(data + 12, "IHDR")) return false;
    width = Be32(data + 16);
    height = Be32(data + 20);
    return true;
}

bool ReadPng(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height, std::vector<uint32_t>& pixels) {
    pixels.clear();
    width = height = 0;
    if (!data || size < 8 || memcmp(data, SIGNATURE, 8) != 0) return false;
    uint32_t w = 0, h = 0;
    int bpp = 0;
    uint8_t colour = 0;
    // A palette picture's colours, 0xAARRGGBB; alpha from tRNS, else opaque.
    std::vector<uint32_t> palette;
    std::vector<uint8_t> raw;
    size_t expected = 0;
    z_stream zs{};
    bool inflating = false, ended = false, done = false, ok = true;
    size_t pos = 8;
    while (ok && !done) {
        // Length, type and CRC take 12 bytes even with an empty body. pos never passes size, so
        // the subtraction cannot wrap.
        if (size - pos < 12) { ok = false; break; }
        uint32_t len = Be32(data + pos);
        const uint8_t* type = data + pos + 4;
        if (len > size - pos - 12) { ok = false; break; }
        const uint8_t* body = type + 4;
        // The CRC covers the type and the body but not the length, hence len + 4.
        if (Be32(body + len) != uint32_t(crc32(crc32(0L, Z_NULL, 0), type, len + 4))) { ok = false; break; }
        pos += 12 + size_t(len);
        if (Is(type, "IHDR")) {
            // A nonzero w means IHDR was seen; refusing a second one also keeps inflateInit to a
            // single call.
            if (w || len != 13) { ok = false; break; }
            w = Be32(body);
            h = Be32(body + 4);
            uint8_t depth = body[8];
            colour = body[9];
            // 8-bit RGBA, RGB or palette, deflate, standard filters, not interlaced.
            bpp = colour == 6 ? 4 : colour == 2 ? 3 : colour == 3 ? 1 : 0;
            if (!w || !h || w > PNG_MAX_SIDE || h > PNG_MAX_SIDE || depth != 8 || !bpp || body[10] || body[11] || body[12]) {
                ok = false;
                break;
            }
            // One filter byte a row: 3 x 2 in RGB is 2 * (3 * 3 + 1) = 20 bytes.
            expected = size_t(h) * (size_t(w) * bpp + 1);
            // One byte of room beyond the picture shows a stream that is longer.
            raw.resize(std::min(expected + 1, FIRST_ROWS_BUFFER));
            if (inflateInit(&zs) != Z_OK) { ok = false; break; }
            inflating = true;
            zs.next_out = raw.data();
            zs.avail_out = uInt(raw.size());
        } else if (!w) {
            ok = false;  // IHDR comes first
        } else if (Is(type, "IDAT")) {
            // Once the stream has ended, only empty IDAT chunks are accepted.
            if (ended) { ok = len == 0; continue; }
            zs.next_in = const_cast<Bytef*>(body);
            zs.avail_in = len;
            int rc = Z_OK;
            while (zs.avail_in && rc == Z_OK) {
                if (!zs.avail_out && raw.size() < expected + 1) {
                    // Full: twice the room, up to the picture's size and the one byte.
                    const size_t have = raw.size();
                    // Growing may move the buffer, so next_out is worked out anew. For 100 x 300
                    // RGBA, 120300 bytes are expected: 65536 at first, then 120301.
                    raw.resize(std::min(expected + 1, have * 2));
                    zs.next_out = raw.data() + have;
                    zs.avail_out = uInt(raw.size() - have);
                }
                rc = inflate(&zs, Z_NO_FLUSH);
            }
            if (rc == Z_STREAM_END) ended = true;
            else if (rc != Z_OK) ok = false;
        } else if (Is(type, "IEND")) {
            done = true;
        } else if (colour == 3 && Is(type, "PLTE")) {
            if (!palette.empty() || len == 0 || len % 3 || len / 3 > 256) { ok = false; break; }
            for (uint32_t i = 0; i < len; i += 3)
                palette.push_back(0xFF000000u | uint32_t(body[i]) << 16 | uint32_t(body[i + 1]) << 8 | body[i + 2]);
        } else if (colour == 3 && Is(type, "tRNS")) {
            // Alpha of the first entries; it follows PLTE and is no longer.
            if (palette.empty() || len > palette.size()) { ok = false; break; }
            for (uint32_t i = 0; i < len; ++i) palette[i] = (palette[i] & 0x00FFFFFFu) | uint32_t(body[i]) << 24;
        } else if (Is(type, "tRNS") || Is(type, "gAMA") || Is(type, "iCCP") || Is(type, "cHRM") || Is(type, "PLTE")) {
            // Transparency keys and colour corrections change the pixels: GDI+'s part.
            ok = false;
        } else if (!(type[0] & 0x20)) {
            // A lower-case first letter (bit 0x20) marks a chunk that may be skipped; those pass
            // by without effect.
            ok = false;  // an unknown critical chunk
        }
    }
    if (inflating) inflateEnd(&zs);
    // total_out stays readable after inflateEnd. Its exact match also guarantees that raw holds
    // every row Unfilter will index.
    if (!ok || !done || !ended || zs.total_out != expected || (colour == 3 && palette.empty())) return false;
    size_t stride = size_t(w) * bpp;
    if (!Unfilter(raw, h, stride, bpp)) return false;
    std::vector<uint32_t> out(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* p = raw.data() + y * (stride + 1) + 1;
        uint32_t* row = out.data() + size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x, p += bpp) {
            if (bpp == 1) {
                if (p[0] >= palette.size()) return false;  // an entry the palette lacks
                row[x] = palette[p[0]];
            } else {
                row[x] = uint32_t(bpp == 4 ? p[3] : 0xFF) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            }
        }
    }
    pixels.swap(out);
    width = w;
    height = h;
    return true;
}

}  // namespace toolkit
