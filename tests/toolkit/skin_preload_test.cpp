// The pictures and fonts of a window's first frame, made ahead on a thread of
// their own: handed over as the window would have made them, each once, and
// nothing else.
#include <gtest/gtest.h>
#include "support/window_driver.h"
#include "test_skin.h"
#include "toolkit/core/skin_preload.h"

using namespace toolkit;
using namespace qxtest;

namespace {

class SkinPreloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.Ok());
        ASSERT_TRUE(resources.Open(SkinResourceType::File, TestSkinFolder(), 0, nullptr));
    }
    // What the window's own thread would make of the picture.
    void ExpectSameAsDecoded(const std::wstring& name, const std::vector<uint32_t>& pixels, int cx, int cy) {
        std::vector<uint32_t> own;
        int ocx = 0, ocy = 0;
        ASSERT_TRUE(DecodeSkinPicture(resources, name, own, ocx, ocy)) << name.c_str();
        EXPECT_EQ(cx, ocx);
        EXPECT_EQ(cy, ocy);
        EXPECT_TRUE(pixels == own) << name.c_str();
    }
    gp::CSession session;
    CSkinResources resources;
};

// A window of the test skin that makes everything itself.
class CNothingAheadWindow : public CTestWindow {
protected:
    void BeforeCreate(int) override {}
};

// One whose first frame finds everything made ahead already.
class CAllAheadWindow : public CTestWindow {
protected:
    void BeforeCreate(int dpi) override {
        CTestWindow::BeforeCreate(dpi);
        GetPaintManager().WaitForPreload();
    }
};

std::vector<uint32_t> CanvasPixels(WindowImplBase& w) {
    CCanvas& c = w.GetPaintManager().Canvas();
    if (!c.IsReady()) return {};
    return std::vector<uint32_t>(c.Bits(), c.Bits() + static_cast<size_t>(c.Width()) * c.Height());
}

}  // namespace

TEST_F(SkinPreloadTest, HandsOverTheFirstFramesPicturesAndFontsOnce) {
    CSkinPreload preload;
    preload.Start(resources, L"test.xml", 96);
    SkinDocument doc;
    ASSERT_TRUE(preload.TakeDocument(L"test.xml", doc));
    ASSERT_EQ(doc.fonts.size(), 2u);
    EXPECT_FALSE(preload.TakeDocument(L"test.xml", doc)) << "taken already";
    preload.WaitUntilMade();

    // Shown at the start: background, plain states, the selected option's
    // picture, nine-grid.
    for (const wchar_t* name : {L"bk.png", L"btn_n.png", L"ck_s.png", L"nine.png"}) {
        std::vector<uint32_t> pixels;
        int cx = 0, cy = 0;
        bool ok = false;
        ASSERT_TRUE(preload.TakePicture(name, pixels, cx, cy, ok)) << name;
        EXPECT_TRUE(ok) << name;
        ExpectSameAsDecoded(name, pixels, cx, cy);
        EXPECT_FALSE(preload.TakePicture(name, pixels, cx, cy, ok)) << name << ": handed over once";
    }
    std::vector<uint32_t> pixels;
    int cx = 0, cy = 0;
    bool ok = false;
    for (const wchar_t* name : {L"btn_h.png", L"ck_n.png", L"bar.png"})
        EXPECT_FALSE(preload.TakePicture(name, pixels, cx, cy, ok)) << name << ": not drawn in the first frame";

    FontInfo font;
    EXPECT_FALSE(preload.TakeFont(1, 144, font)) << "made for another DPI";
    ASSERT_TRUE(preload.TakeFont(1, 96, font));
    const FontInfo own = MakeSkinFont(doc.fonts[1], DpiScale(96), true);
    EXPECT_EQ(font.size, own.size);
    EXPECT_NE(font.pFont, nullptr);
    EXPECT_NE(font.hFont, nullptr);
    LOGFONTW made{}, mine{};
    GetObjectW(font.hFont, sizeof(made), &made);
    GetObjectW(own.hFont, sizeof(mine), &mine);
    EXPECT_EQ(made.lfHeight, mine.lfHeight);
    EXPECT_EQ(made.lfWeight, mine.lfWeight);
    EXPECT_STREQ(made.lfFaceName, mine.lfFaceName);
    FontInfo again;
    EXPECT_FALSE(preload.TakeFont(1, 96, again)) << "handed over once";
    DeleteSkinFont(font);
    FontInfo ownCopy = own;
    DeleteSkinFont(ownCopy);
    preload.Finish();  // font 0, not taken, goes here
}

TEST_F(SkinPreloadTest, TheSkinsOwnPictureWhereTheSetHasNone) {
    CSkinPreload preload;
    preload.Start(resources, L"test.xml", 192);
    preload.WaitUntilMade();
    std::vector<uint32_t> pixels;
    int cx = 0, cy = 0;
    bool ok = true;
    ASSERT_TRUE(preload.TakePicture(L"bk@2x.png", pixels, cx, cy, ok));
    EXPECT_FALSE(ok) << "the skin has no @2x pictures";
    ok = false;
    ASSERT_TRUE(preload.TakePicture(L"bk.png", pixels, cx, cy, ok));
    EXPECT_TRUE(ok);
    ExpectSameAsDecoded(L"bk.png", pixels, cx, cy);
}

TEST_F(SkinPreloadTest, NothingForAnotherFileOrAnUnreadableSkin) {
    SkinDocument doc;
    std::vector<uint32_t> pixels;
    int cx = 0, cy = 0;
    bool ok = false;
    {
        CSkinPreload preload;
        preload.Start(resources, L"test.xml", 96);
        EXPECT_FALSE(preload.TakeDocument(L"plain.xml", doc));
    }
    for (const wchar_t* file : {L"broken.xml", L"missing.xml"}) {
        CSkinPreload preload;
        preload.Start(resources, file, 96);
        EXPECT_FALSE(preload.TakeDocument(file, doc)) << file;
        preload.WaitUntilMade();
        EXPECT_FALSE(preload.TakePicture(L"bk.png", pixels, cx, cy, ok)) << file;
    }
}

TEST_F(SkinPreloadTest, StoppedAtAnyPoint) {
    // Finished, restarted and destroyed while the thread works: nothing
    // taken, nothing left running, no crash.
    for (int i = 0; i < 20; ++i) {
        CSkinPreload preload;
        preload.Start(resources, L"test.xml", 96 + 48 * (i % 3));
        if (i % 2) preload.Start(resources, L"plain.xml", 96);
        if (i % 4 == 0) preload.Finish();
    }
    CSkinPreload preload;
    preload.Start(resources, L"test.xml", 96);
    preload.Finish();
    SkinDocument doc;
    EXPECT_FALSE(preload.TakeDocument(L"test.xml", doc)) << "let go of by Finish";
}

TEST(SkinPreloadWindow, DrawsTheSameAsAWindowMakingEverythingItself) {
    CAllAheadWindow ahead;
    CNothingAheadWindow itself;
    ASSERT_NE(ahead.Open(), nullptr);
    ASSERT_NE(itself.Open(), nullptr);
    Pump(50);
    ahead.GetPaintManager().Redraw();
    itself.GetPaintManager().Redraw();
    // The test skin's first frame: four pictures (at 2x each also its @2x
    // name, which the skin lacks) and two fonts.
    const int dpi = WindowDpi(ahead.GetHWND());
    const int pictures = ChoosePictureSet(dpi, PICTURE_SETS) == 1 ? 4 : 8;
    EXPECT_EQ(ahead.GetPaintManager().MadeAheadCount(), pictures + 2) << "at " << dpi << " DPI";
    EXPECT_EQ(itself.GetPaintManager().MadeAheadCount(), 0);
    const std::vector<uint32_t> a = CanvasPixels(ahead), b = CanvasPixels(itself);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
    DestroyWindow(ahead.GetHWND());
    DestroyWindow(itself.GetHWND());
    Pump(10);
}
