// The toolkit's PNG reader: the same pixels as GDI+ for every picture of the
// built skin, every row filter, and a refusal (left to GDI+) for any file of
// another kind or damaged.
#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>
#include <gdiplus.h>

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "support/alloc_probe.h"
#include "support/build_paths.h"
#include "toolkit/resource/png_reader.h"
#include "toolkit/resource/zip_archive.h"

using Bytes = std::vector<uint8_t>;

namespace {

void Append32(Bytes& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

void Chunk(Bytes& png, const char* type, const Bytes& body)
{
    Append32(png, uint32_t(body.size()));
    size_t at = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    Append32(png, uint32_t(crc32(0, png.data() + at, uInt(body.size() + 4))));
}

struct PngShape {
    uint32_t w = 5, h = 4;
    uint8_t depth = 8, colour = 6, interlace = 0;
    int filter = 0;                // row filter of every row; -1: row y uses y % 5
    std::vector<std::string> extra;  // chunks written before IDAT, empty bodies
    int idatParts = 1;
    int streamExtra = 0;           // bytes of picture data beyond (+) or short of (-) the size
    // Palette pictures (colour 3): PLTE and tRNS from these, pixel (x, y) is
    // entry (x + y * w) % indices.
    std::vector<uint32_t> palette;
    uint32_t indices = 0;  // 0: the palette's size
    size_t trnsLength = 0;  // 0: one alpha for each entry
};

// Entries of the test palette, 0xAARRGGBB, some see-through.
const std::vector<uint32_t> PALETTE = {0xFF102030u, 0x80FF0000u, 0x0000FF00u, 0xFF0000FFu, 0x40C0C0C0u};

uint32_t IndexOf(const PngShape& s, uint32_t x, uint32_t y)
{
    uint32_t n = s.indices ? s.indices : uint32_t(s.palette.size());
    return (x + y * s.w) % n;
}

// Pixel (x, y) of the test pictures, 0xAARRGGBB.
uint32_t Pixel(uint32_t x, uint32_t y, bool alpha)
{
    uint32_t a = alpha ? (x * 61 + y * 17) % 256 : 255;
    return a << 24 | ((x * 40 + 7) % 256) << 16 | ((y * 70 + 3) % 256) << 8 | ((x * y * 13) % 256);
}

int PaethOf(int a, int b, int c)
{
    int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

Bytes MakePng(const PngShape& s)
{
    int bpp = s.colour == 6 ? 4 : s.colour == 3 && !s.palette.empty() ? 1 : 3;
    size_t stride = size_t(s.w) * bpp;
    std::vector<Bytes> rows(s.h, Bytes(stride));
    for (uint32_t y = 0; y < s.h; ++y)
        for (uint32_t x = 0; x < s.w; ++x) {
            uint32_t p = Pixel(x, y, s.colour == 6);
            uint8_t* o = rows[y].data() + x * bpp;
            if (bpp == 1) {
                o[0] = uint8_t(IndexOf(s, x, y));
                continue;
            }
            o[0] = uint8_t(p >> 16); o[1] = uint8_t(p >> 8); o[2] = uint8_t(p);
            if (bpp == 4) o[3] = uint8_t(p >> 24);
        }
    Bytes raw;
    Bytes zero(stride, 0);
    for (uint32_t y = 0; y < s.h; ++y) {
        int f = s.filter < 0 ? int(y % 5) : s.filter;
        const Bytes& cur = rows[y];
        const Bytes& up = y ? rows[y - 1] : zero;
        raw.push_back(uint8_t(f));
        for (size_t i = 0; i < stride; ++i) {
            int a = i >= size_t(bpp) ? cur[i - bpp] : 0, b = up[i], c = i >= size_t(bpp) ? up[i - bpp] : 0;
            int pred = f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : f == 4 ? PaethOf(a, b, c) : 0;
            raw.push_back(uint8_t(cur[i] - pred));
        }
    }
    if (s.streamExtra > 0) raw.insert(raw.end(), size_t(s.streamExtra), 0);
    if (s.streamExtra < 0) raw.resize(raw.size() - size_t(-s.streamExtra));
    Bytes packed(compressBound(uLong(raw.size())));
    uLongf n = uLongf(packed.size());
    EXPECT_EQ(compress(packed.data(), &n, raw.data(), uLong(raw.size())), Z_OK);
    packed.resize(n);

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Append32(ihdr, s.w);
    Append32(ihdr, s.h);
    ihdr.insert(ihdr.end(), {s.depth, s.colour, 0, 0, s.interlace});
    Chunk(png, "IHDR", ihdr);
    if (!s.palette.empty()) {
        Bytes plte, trns;
        for (uint32_t c : s.palette) {
            plte.insert(plte.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
            trns.push_back(uint8_t(c >> 24));
        }
        if (s.trnsLength) trns.resize(s.trnsLength, 0xFF);
        Chunk(png, "PLTE", plte);
        Chunk(png, "tRNS", trns);
    }
    for (const std::string& c : s.extra) Chunk(png, c.c_str(), Bytes(c == "tRNS" ? 6 : 1, 0));
    size_t part = (packed.size() + s.idatParts - 1) / s.idatParts;
    for (size_t at = 0; at < packed.size(); at += part)
        Chunk(png, "IDAT", Bytes(packed.begin() + at, packed.begin() + std::min(packed.size(), at + part)));
    Chunk(png, "IEND", {});
    return png;
}

// Reads the picture MakePng made from s and finds every pixel as drawn.
void ExpectReadsAsDrawn(const PngShape& s)
{
    Bytes png = MakePng(s);
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(toolkit::ReadPng(png.data(), png.size(), w, h, px));
    ASSERT_EQ(w, s.w);
    ASSERT_EQ(h, s.h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(px[y * w + x], Pixel(x, y, s.colour == 6)) << x << "," << y;
}

TEST(PngReader, ReadsEveryRowFilterInRgbaAndRgb)
{
    for (uint8_t colour : {uint8_t(6), uint8_t(2)})
        for (int filter : {0, 1, 2, 3, 4, -1})
            for (int parts : {1, 3}) {
                SCOPED_TRACE("colour " + std::to_string(colour) + " filter " + std::to_string(filter) +
                             " IDAT parts " + std::to_string(parts));
                PngShape s;
                s.colour = colour;
                s.filter = filter;
                s.idatParts = parts;
                s.extra = {"tEXt", "sRGB"};  // ancillary chunks that change nothing
                ASSERT_NO_FATAL_FAILURE(ExpectReadsAsDrawn(s));
            }
}

// The 2x skin pictures may be palettes whose entries carry alpha.
TEST(PngReader, ReadsPalettesWithAlpha)
{
    for (int filter : {0, 1, 2, 3, 4, -1})
        for (size_t trns : {size_t(0), size_t(2)}) {
            SCOPED_TRACE("filter " + std::to_string(filter) + " tRNS " + std::to_string(trns));
            PngShape s;
            s.colour = 3;
            s.w = 7;
            s.filter = filter;
            s.palette = PALETTE;
            s.trnsLength = trns;  // 2: the entries after the second are opaque
            Bytes png = MakePng(s);
            uint32_t w = 0, h = 0;
            std::vector<uint32_t> px;
            ASSERT_TRUE(toolkit::ReadPng(png.data(), png.size(), w, h, px));
            ASSERT_EQ(w, s.w);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    uint32_t i = IndexOf(s, x, y), want = PALETTE[i];
                    if (trns && i >= trns) want |= 0xFF000000u;
                    ASSERT_EQ(px[y * w + x], want) << x << "," << y;
                }
        }
}

TEST(PngReader, LeavesOtherKindsAndDamageAlone)
{
    struct Case { const char* what; PngShape shape; };
    auto with = [](auto change) { PngShape s; change(s); return s; };
    const Case cases[] = {
        {"16 bits a channel", with([](PngShape& s) { s.depth = 16; })},
        {"grey with alpha", with([](PngShape& s) { s.colour = 4; })},
        {"palette without PLTE", with([](PngShape& s) { s.colour = 3; })},
        {"palette of 4 bits", with([](PngShape& s) { s.colour = 3; s.depth = 4; s.palette = PALETTE; })},
        {"entry beyond the palette", with([](PngShape& s) { s.colour = 3; s.palette = PALETTE; s.indices = 6; })},
        {"tRNS longer than the palette", with([](PngShape& s) { s.colour = 3; s.palette = PALETTE; s.trnsLength = 6; })},
        {"interlaced", with([](PngShape& s) { s.interlace = 1; })},
        {"transparency key", with([](PngShape& s) { s.colour = 2; s.extra = {"tRNS"}; })},
        {"gamma", with([](PngShape& s) { s.extra = {"gAMA"}; })},
        {"colour profile", with([](PngShape& s) { s.extra = {"iCCP"}; })},
        {"unknown critical chunk", with([](PngShape& s) { s.extra = {"QXZZ"}; })},
        {"unknown filter", with([](PngShape& s) { s.filter = 5; })},
        {"picture data longer", with([](PngShape& s) { s.streamExtra = 1; })},
        {"picture data shorter", with([](PngShape& s) { s.streamExtra = -1; })},
        {"no width", with([](PngShape& s) { s.w = 0; })},
        {"wider than the limit", with([](PngShape& s) { s.w = toolkit::PNG_MAX_SIDE + 1; s.h = 1; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes png = MakePng(c.shape);
        uint32_t w = 1, h = 1;
        std::vector<uint32_t> px(3);
        EXPECT_FALSE(toolkit::ReadPng(png.data(), png.size(), w, h, px));
        EXPECT_TRUE(px.empty());
        EXPECT_EQ(w, 0u);
    }
    // Damage to a good file: a flipped bit in the picture data, the end cut.
    Bytes good = MakePng(PngShape{});
    uint32_t w, h;
    std::vector<uint32_t> px;
    ASSERT_TRUE(toolkit::ReadPng(good.data(), good.size(), w, h, px));
    for (size_t at : {size_t(8 + 12 + 13 + 8 + 2), good.size() - 13}) {
        Bytes bad = good;
        bad[at] ^= 0x10;
        EXPECT_FALSE(toolkit::ReadPng(bad.data(), bad.size(), w, h, px)) << "flipped byte " << at;
    }
    for (size_t keep : {size_t(0), size_t(8), size_t(30), good.size() - 12, good.size() - 1})
        EXPECT_FALSE(toolkit::ReadPng(good.data(), keep, w, h, px)) << "cut to " << keep;
}

// The rows' buffer grows as the data arrives: pictures larger than its first
// piece, in one data chunk or many, and the longest side read.
TEST(PngReader, ReadsPicturesLargerThanTheFirstBuffer)
{
    struct Case { uint32_t w, h; int parts; };
    for (const Case& c : {Case{300, 300, 1}, Case{300, 300, 17}, Case{toolkit::PNG_MAX_SIDE, 3, 2},
                          Case{2, toolkit::PNG_MAX_SIDE, 5}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " in " + std::to_string(c.parts));
        PngShape s;
        s.w = c.w;
        s.h = c.h;
        s.filter = -1;
        s.idatParts = c.parts;
        ASSERT_NO_FATAL_FAILURE(ExpectReadsAsDrawn(s));
    }
}

// What the header claims costs nothing until the data is there: a header of
// the old limit's size with no data at all, and one at the limit whose data
// holds a few rows, are refused without a large allocation.
TEST(PngReader, AHugeHeaderWithoutItsDataAllocatesLittle)
{
    auto header = [](uint32_t w, uint32_t h) {
        Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        Bytes ihdr;
        Append32(ihdr, w);
        Append32(ihdr, h);
        ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
        Chunk(png, "IHDR", ihdr);
        return png;
    };
    // A few rows of a picture at the limit, then the end.
    const uint32_t side = toolkit::PNG_MAX_SIDE;
    Bytes rows(size_t(side * 4 + 1) * 8, 0);
    Bytes packed(compressBound(uLong(rows.size())));
    uLongf n = uLongf(packed.size());
    ASSERT_EQ(compress(packed.data(), &n, rows.data(), uLong(rows.size())), Z_OK);
    packed.resize(n);
    Bytes fewRows = header(side, side);
    Chunk(fewRows, "IDAT", packed);
    Chunk(fewRows, "IEND", {});
    Bytes headerOnly = header(8192, 8192);
    Chunk(headerOnly, "IEND", {});
    Bytes headerOnlyAtLimit = header(side, side);
    Chunk(headerOnlyAtLimit, "IEND", {});

    struct Case { const char* what; const Bytes& png; };
    for (const Case& c : {Case{"8192 x 8192, header only", headerOnly}, Case{"at the limit, header only", headerOnlyAtLimit},
                          Case{"at the limit, 8 rows of data", fewRows}}) {
        SCOPED_TRACE(c.what);
        uint32_t w = 1, h = 1;
        std::vector<uint32_t> px;
        size_t largest = 0;
        bool read;
        {
            qxtest::CAllocationWatch watch;
            read = toolkit::ReadPng(c.png.data(), c.png.size(), w, h, px);
            largest = watch.Largest();
        }
        EXPECT_FALSE(read);
        EXPECT_TRUE(px.empty());
        // The whole picture at the limit would be 16 MiB of rows.
        EXPECT_LE(largest, size_t(256 * 1024)) << largest << " bytes at once";
    }
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(toolkit::PngHeaderSides(headerOnly.data(), headerOnly.size(), w, h));
    EXPECT_EQ(w, 8192u);
    EXPECT_EQ(h, 8192u);
    EXPECT_FALSE(toolkit::PngHeaderSides(headerOnly.data(), 20, w, h));
}

// Every picture of the shipped skin, both sets, reads to the pixels GDI+
// decodes from the same file.
TEST(PngReader, SkinPicturesMatchGdiplus)
{
    HMODULE dll = LoadDistLibrary(L"QXWidgetPlugin.dll");
    ASSERT_NE(dll, nullptr);
    HRSRC res = FindResourceW(dll, MAKEINTRESOURCEW(105), L"ZIPRES");
    ASSERT_NE(res, nullptr);
    const auto* zipData = static_cast<const uint8_t*>(LockResource(LoadResource(dll, res)));
    toolkit::CZipArchive zip;
    ASSERT_TRUE(zip.Open(zipData, SizeofResource(dll, res)));
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    int pictures = 0;
    for (const std::string& name : zip.Names()) {
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
        SCOPED_TRACE(name);
        ++pictures;
        Bytes png;
        ASSERT_TRUE(zip.Extract(name, png));
        uint32_t w = 0, h = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(toolkit::ReadPng(png.data(), png.size(), w, h, px));
        IStream* stream = SHCreateMemStream(png.data(), UINT(png.size()));
        ASSERT_NE(stream, nullptr);
        {
            Gdiplus::Bitmap bmp(stream);
            ASSERT_EQ(bmp.GetLastStatus(), Gdiplus::Ok);
            ASSERT_EQ(bmp.GetWidth(), w);
            ASSERT_EQ(bmp.GetHeight(), h);
            Gdiplus::Rect all(0, 0, INT(w), INT(h));
            Gdiplus::BitmapData data;
            ASSERT_EQ(bmp.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data), Gdiplus::Ok);
            int differ = 0;
            for (uint32_t y = 0; y < h; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) + y * data.Stride);
                for (uint32_t x = 0; x < w; ++x) differ += row[x] != px[y * w + x];
            }
            bmp.UnlockBits(&data);
            EXPECT_EQ(differ, 0);
        }
        stream->Release();
    }
    EXPECT_GE(pictures, 70);  // both sets
    Gdiplus::GdiplusShutdown(token);
    FreeLibrary(dll);
}

}  // namespace
