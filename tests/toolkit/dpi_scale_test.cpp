// The 96-DPI-to-pixels arithmetic, the picture-set choice and the area filter
// that reduces a picture set to the scale in between.
#include <gtest/gtest.h>
#include <cstdint>
#include <random>
#include <vector>
#include "toolkit/scale/dpi_scale.h"
#include "toolkit/scale/resample.h"

using namespace toolkit;

namespace {

const int kDpis[] = {96, 120, 144, 192};

// Halves go up towards plus infinity, also below zero: at 120 DPI 2 becomes 2.5 and then 3, while
// -2 becomes -2.5 and then -2. Rounding away from zero would give -3.
TEST(DpiScale, LengthsRoundHalfUp) {
    struct Case { int dpi; long v, want; };
    const Case cases[] = {
        {96, 391, 391},  {120, 1, 1},     {120, 2, 3},      {120, 391, 489}, {120, 520, 650},
        {144, 1, 2},     {144, 3, 5},     {144, 391, 587},  {192, 391, 782}, {120, -1, -1},
        {120, -2, -2},   {144, -1, -1},   {144, -3, -4},    {144, 0, 0},     {168, 9, 16},
    };
    for (const Case& c : cases) EXPECT_EQ(DpiScale(c.dpi).Scale(c.v), c.want) << c.dpi << " dpi, " << c.v;
}

TEST(DpiScale, RectKeepsScaledPositionAndScaledSize) {
    // The progress bar of the installer: 35,336, 440 x 8.
    SkinRect r = DpiScale(120).Rect(SkinRect{35, 336, 475, 344});
    // 35 * 1.25 is 43.75, so the left edge is 44; the right edge is that plus the scaled width of
    // 550, not the scaled 475.
    EXPECT_EQ(r, (SkinRect{44, 420, 44 + 550, 420 + 10}));
    // Wherever a rectangle lies, its size scales the same.
    for (int dpi : kDpis)
        for (long x = -40; x < 400; ++x) {
            SkinRect s = DpiScale(dpi).Rect(SkinRect{x, x / 2, x + 23, x / 2 + 15});
            // Scaling each edge alone would make sizes vary with position: at 120 DPI and x = 2
            // the edges 2 and 25 round to 3 and 31, a width of 28, where Scale(23) gives 29.
            ASSERT_EQ(s.right - s.left, DpiScale(dpi).Scale(23)) << dpi << " at " << x;
            ASSERT_EQ(s.bottom - s.top, DpiScale(dpi).Scale(15)) << dpi << " at " << x;
            ASSERT_EQ(s.left, DpiScale(dpi).Scale(x));
        }
}

TEST(DpiScale, UnscaleUndoesScale) {
    // Holds because at 96 DPI and above no two lengths share a pixel value. At 120 DPI 2 becomes
    // 3, and 3 / 1.25 = 2.4 goes back to 2.
    for (int dpi : {96, 100, 120, 125, 144, 168, 192, 240, 288})
        for (long v = -300; v <= 2000; ++v) ASSERT_EQ(DpiScale(dpi).Unscale(DpiScale(dpi).Scale(v)), v) << dpi << ": " << v;
}

TEST(DpiScale, OutOfRangeInputsAreBounded) {
    EXPECT_EQ(DpiScale(0).Dpi(), MIN_DPI);
    EXPECT_EQ(DpiScale(-96).Dpi(), MIN_DPI);
    EXPECT_EQ(DpiScale(100000).Dpi(), MAX_DPI);
    EXPECT_EQ(DpiScale(192).Scale(SKIN_COORD_LIMIT), SKIN_COORD_LIMIT);
    EXPECT_EQ(DpiScale(192).Scale(-SKIN_COORD_LIMIT), -SKIN_COORD_LIMIT);
    // Multiplied by the DPI this input no longer fits a 32-bit long, so the limit has to hold
    // without the product wrapping first.
    EXPECT_EQ(DpiScale(MAX_DPI).Scale(2147483647L), SKIN_COORD_LIMIT);
    SkinRect wide = DpiScale(192).Rect(SkinRect{-SKIN_COORD_LIMIT, 0, SKIN_COORD_LIMIT, 1});
    // right is the scaled position plus the scaled size, each held to the limit, hence twice the
    // limit as the bound.
    EXPECT_LE(wide.right, 2 * SKIN_COORD_LIMIT);
}

// The suggested rectangle of a DPI change is taken only at the wanted size
// (within a few pixels) and on a monitor; anything else leaves the window at
// its corner, at the wanted size.
TEST(DpiChangePlace, SuggestedRectangleOnlyAtTheWantedSize) {
    const SkinRect current{100, 50, 700, 450};  // 600 x 400
    const SkinSize wanted{750, 500};
    const SkinRect kept{100, 50, 850, 550};
    struct Case { const char* what; SkinRect suggested; bool onScreen; SkinRect want; };
    // The extremes are there for the subtraction: INT_MIN..INT_MAX is 4294967295 wide, more than a
    // signed 32-bit difference holds. A rectangle within the slack is taken as it stands, without
    // being trimmed to the wanted size.
    const Case cases[] = {
        {"the system's own", {40, 30, 790, 530}, true, {40, 30, 790, 530}},
        {"a few pixels off", {40, 30, 40 + 750 + DPI_RECT_SLACK, 30 + 500 - DPI_RECT_SLACK}, true,
         {40, 30, 40 + 750 + DPI_RECT_SLACK, 30 + 500 - DPI_RECT_SLACK}},
        {"one pixel more than a few", {40, 30, 40 + 750 + DPI_RECT_SLACK + 1, 530}, true, kept},
        {"on no monitor", {40, 30, 790, 530}, false, kept},
        {"0..INT_MAX", {0, 0, INT32_MAX, INT32_MAX}, true, kept},
        {"INT_MIN..INT_MAX", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, true, kept},
        {"INT_MAX..INT_MIN", {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, true, kept},
        {"empty", {0, 0, 0, 0}, true, kept},
        {"turned over", {790, 530, 40, 30}, true, kept},
        {"the old size", {40, 30, 640, 430}, true, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlaceAfterDpiChange(c.suggested, c.onScreen, current, wanted), c.want);
    }
    // Without a skin size the window keeps its own.
    EXPECT_EQ(PlaceAfterDpiChange(SkinRect{0, 0, INT32_MAX, INT32_MAX}, true, current, SkinSize{0, 0}), current);
    // This one is 600 x 400, the size of current, so it is taken although no skin size is given.
    EXPECT_EQ(PlaceAfterDpiChange(SkinRect{5, 5, 605, 405}, true, current, SkinSize{0, 0}), (SkinRect{5, 5, 605, 405}));
}

TEST(PictureSet, SmallestSetThatReachesTheScale) {
    struct Case { int dpi; std::vector<int> sets; int want; };
    // 97 DPI needs a little over 1x, so set 2 is taken. 193 needs more than 2x and nothing reaches
    // it, so the largest set serves. The order of the list does not matter, sets of zero or less
    // are passed over, and with none left the answer is 1.
    const Case cases[] = {
        {96, {1, 2}, 1},  {72, {1, 2}, 1},  {97, {1, 2}, 2},     {120, {1, 2}, 2},  {144, {1, 2}, 2},
        {192, {1, 2}, 2}, {193, {1, 2}, 2}, {288, {1, 2, 3}, 3}, {200, {3, 1, 2}, 3}, {96, {2}, 2},
        {120, {1}, 1},    {120, {}, 1},     {120, {0, -2}, 1},   {192, {2, 1}, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(ChoosePictureSet(c.dpi, c.sets), c.want) << c.dpi;
}

TEST(PictureSet, EntryNames) {
    EXPECT_EQ(PictureSetName(L"bk_inst_on.png", 1), L"bk_inst_on.png");
    EXPECT_EQ(PictureSetName(L"bk_inst_on.png", 2), L"bk_inst_on@2x.png");
    EXPECT_EQ(PictureSetName(L"a.b.png", 2), L"a.b@2x.png");
    EXPECT_EQ(PictureSetName(L"plain", 2), L"plain@2x");
    EXPECT_EQ(PictureSetName(L"a.png", 3), L"a@3x.png");
}

// ---- the area filter --------------------------------------------------------

uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
// Channel 0 is blue, 1 green, 2 red and 3 alpha, following the layout of Px.
uint32_t Ch(uint32_t p, int c) { return (p >> (8 * c)) & 0xFF; }

std::vector<uint32_t> RandomPremultiplied(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> v(static_cast<size_t>(w) * h);
    for (uint32_t& p : v) {
        uint32_t a = rng() % 256;
        // The modulus a + 1 keeps each colour at or below alpha, as premultiplied pixels require,
        // and is never zero: a = 0 gives colour 0.
        p = Px(a, rng() % (a + 1), rng() % (a + 1), rng() % (a + 1));
    }
    return v;
}

TEST(Resample, SameSizeIsACopy) {
    auto src = RandomPremultiplied(37, 11, 1);
    std::vector<uint32_t> out;
    ASSERT_TRUE(ResamplePremultiplied(src.data(), src.size(), 37, 11, 37, 11, out));
    EXPECT_EQ(out, src);
}

TEST(Resample, HalvingAveragesEachTwoByTwoBlock) {
    const int w = 24, h = 14;
    auto src = RandomPremultiplied(w, h, 2);
    std::vector<uint32_t> out;
    ASSERT_TRUE(ResamplePremultiplied(src.data(), src.size(), w, h, w / 2, h / 2, out));
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x)
            for (int c = 0; c < 4; ++c) {
                uint32_t sum = Ch(src[(2 * y) * w + 2 * x], c) + Ch(src[(2 * y) * w + 2 * x + 1], c) +
                               Ch(src[(2 * y + 1) * w + 2 * x], c) + Ch(src[(2 * y + 1) * w + 2 * x + 1], c);
                // Adding 2 before the division rounds to nearest with halves up: a sum of 5 gives
                // 1, a sum of 6 gives 2.
                ASSERT_EQ(Ch(out[y * (w / 2) + x], c), (sum + 2) / 4) << x << "," << y << " channel " << c;
            }
}

TEST(Resample, FlatAreasStayFlatAtEveryRatio) {
    // The ratios the windows meet: 2x pictures to 125 % and 150 %, and odd ones.
    struct Case { int sw, sh, dw, dh; };
    const Case cases[] = {{1040, 8, 650, 5}, {16, 782, 10, 489}, {7, 7, 3, 3}, {3, 5, 7, 11}, {46, 46, 29, 29}, {1, 1, 5, 3}};
    // Filter weights that did not add up to exactly one would show as a channel off by one, such
    // as 200 turning into 199.
    const uint32_t colour = Px(200, 10, 150, 199);
    for (const Case& c : cases) {
        std::vector<uint32_t> src(static_cast<size_t>(c.sw) * c.sh, colour), out;
        ASSERT_TRUE(ResamplePremultiplied(src.data(), src.size(), c.sw, c.sh, c.dw, c.dh, out));
        ASSERT_EQ(out.size(), static_cast<size_t>(c.dw) * c.dh);
        for (uint32_t p : out) ASSERT_EQ(p, colour) << c.sw << "->" << c.dw << ", " << c.sh << "->" << c.dh;
    }
}

TEST(Resample, ColourNeverExceedsAlpha) {
    for (unsigned seed = 0; seed < 6; ++seed) {
        auto src = RandomPremultiplied(53, 29, 10 + seed);
        std::vector<uint32_t> out;
        // Runs from 9 x 5 to 74 x 40, so the first four seeds reduce the 53 x 29 picture and the
        // last two enlarge it.
        int dw = 9 + static_cast<int>(seed) * 13, dh = 5 + static_cast<int>(seed) * 7;
        ASSERT_TRUE(ResamplePremultiplied(src.data(), src.size(), 53, 29, dw, dh, out));
        for (uint32_t p : out)
            for (int c = 0; c < 3; ++c) ASSERT_LE(Ch(p, c), Ch(p, 3)) << seed;
    }
}

TEST(Resample, EdgesOnTheOutputGridStaySharpOthersShareOnePixel) {
    // 16 -> 10 (a 2x picture at 125 %): source column 8 is output column 5.
    const int sw = 16, dw = 10;
    // One output column covers 1.6 source columns. An edge at 9 falls on 9 / 1.6 = 5.625, inside
    // column 5, the only one that may mix.
    for (int edge : {8, 9}) {
        // Two equal rows are reduced to one, so the vertical reduction cannot change the alpha
        // values.
        std::vector<uint32_t> src(sw * 2, 0), out;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < edge; ++x) src[y * sw + x] = Px(255, 255, 255, 255);
        ASSERT_TRUE(ResamplePremultiplied(src.data(), src.size(), sw, 2, dw, 1, out));
        int partial = 0;
        for (int x = 0; x < dw; ++x) {
            uint32_t a = Ch(out[x], 3);
            if (a != 0 && a != 255) ++partial;
            // Integer division gives 5 for both edges, so columns 0 to 4 must be opaque.
            if (x < edge * dw / sw) {
                EXPECT_EQ(a, 255u) << edge << " at " << x;
            }
        }
        EXPECT_EQ(partial, edge == 8 ? 0 : 1) << edge;
        // Coverage is kept: 9 of 16 columns is 5.625 of 10, so the partial pixel is 0.625 opaque.
        if (edge == 9) {
            // 0.625 * 255 is 159.4; the tolerance of 1 leaves room for rounding.
            EXPECT_NEAR(static_cast<int>(Ch(out[5], 3)), 159, 1);
        }
    }
}

TEST(Resample, RefusesWhatItCannotRead) {
    std::vector<uint32_t> src(12, 0xFFFFFFFFu), out{1, 2, 3};
    // out starts with contents so that the last check can show a refusal leaves it as it was.
    EXPECT_FALSE(ResamplePremultiplied(src.data(), src.size(), 0, 3, 2, 2, out));
    EXPECT_FALSE(ResamplePremultiplied(src.data(), src.size(), 4, 3, -1, 2, out));
    EXPECT_FALSE(ResamplePremultiplied(src.data(), src.size(), 4, 4, 2, 2, out));  // 16 pixels asked of 12
    EXPECT_FALSE(ResamplePremultiplied(nullptr, 12, 4, 3, 2, 2, out));
    EXPECT_FALSE(ResamplePremultiplied(src.data(), src.size(), 4, 3, MAX_RESAMPLE_SIDE + 1, 1, out));
    EXPECT_EQ(out, (std::vector<uint32_t>{1, 2, 3}));
}

}  // namespace
