// The three skins of the plug-in, read from its skin archive resource, each
// built in a real window: every named control against the skin tables scaled
// to the display's DPI (the suite runs at 96, 120, 144 and 192), a change of
// DPI while the window is open, the 100 % frame against the one committed,
// and a screenshot of the initial state.
#include <gtest/gtest.h>
#include <climits>
#include <fstream>
#include <iostream>
#include <cstring>
#include <iterator>
#include "support/build_paths.h"
#include "support/skin_geometry.h"
#include "support/window_driver.h"
#include "toolkit/toolkit.h"

using namespace toolkit;
using namespace qxtest;

namespace {

class CSkinWindow : public WindowImplBase {
public:
    CSkinWindow(const wchar_t* cls, const wchar_t* file) : m_cls(cls), m_file(file) {}
    LPCWSTR GetWindowClassName() const override { return m_cls; }
    std::wstring GetSkinFolder() override { return L""; }
    std::wstring GetSkinFile() override { return m_file; }
    SkinResourceType GetResourceType() const override { return SkinResourceType::ZipResource; }
    UINT GetResourceID() const override { return 105; }

private:
    const wchar_t* m_cls;
    const wchar_t* m_file;
};

struct Row {
    std::wstring name;
    std::wstring kind;
    int left, top, cx, cy;
    std::wstring text;
    bool visible;
    bool selected;
};

struct Skin {
    std::wstring file;
    const wchar_t* cls;
    int cx, cy;
    int captionBottom;  // the drag band's lower edge
    std::vector<Row> rows;
};

// The skin's named controls from the shared table (unnamed ones cannot be
// looked up by name).
Skin FromTable(const char* file, const wchar_t* cls) {
    Skin s{FromUtf8(file), cls, 0, 0, 0, {}};
    for (const SkinWindowSize& size : SKIN_WINDOWS) {
        if (std::strcmp(size.skin, file) != 0) continue;
        s.cx = size.cx;
        s.cy = size.cy;
        s.captionBottom = size.captionBottom;
    }
    for (const SkinControl& c : SkinControls()) {
        if (std::strcmp(c.skin, file) != 0 || c.key[0] == '=' || std::strchr(c.key, '/')) continue;
        s.rows.push_back(Row{FromUtf8(c.key), FromUtf8(c.kind), c.left, c.top, c.cx, c.cy, FromUtf8(c.text),
                             c.visible, c.selected == 1});
    }
    return s;
}

const Skin& InstallerSkin() {
    static const Skin s = FromTable(INSTALLER_SKIN, L"QxSkinInst");
    return s;
}

const Skin& UninstallerSkin() {
    static const Skin s = FromTable(UNINSTALLER_SKIN, L"QxSkinUninst");
    return s;
}

const Skin& MessageBoxSkin() {
    static const Skin s = FromTable(MESSAGE_BOX_SKIN, L"QxSkinBox");
    return s;
}

class RealSkinTest : public ::testing::TestWithParam<const Skin*> {
protected:
    static void SetUpTestSuite() {
        s_hPlugin = LoadDistLibrary(L"QXWidgetPlugin.dll");
        SetResourceInstance(s_hPlugin);
    }
    static HMODULE s_hPlugin;
};
HMODULE RealSkinTest::s_hPlugin = nullptr;

std::wstring ShortName(const Skin& s) {
    std::wstring f = s.file;
    return f.substr(0, f.find(L'.'));
}

int ScreenDpi() {
    HDC hdc = GetDC(nullptr);
    int dpi = GetDeviceCaps(hdc, LOGPIXELSX);
    ReleaseDC(nullptr, hdc);
    return dpi;
}

// A table row at a scale: position and size each scaled, rounded half up.
RECT Scaled(const DpiScale& scale, const Row& r) {
    SkinRect s = scale.Rect(SkinRect{r.left, r.top, r.left + r.cx, r.top + r.cy});
    return RECT{s.left, s.top, s.right, s.bottom};
}

void ExpectRowsAt(HWND h, const Skin& skin, const DpiScale& scale) {
    for (const Row& r : skin.rows) {
        ControlState st = ReadControl(h, r.name);
        ASSERT_TRUE(st.found) << r.name;
        RECT want = Scaled(scale, r);
        EXPECT_TRUE(EqualRect(&st.pos, &want)) << r.name << " at " << scale.Dpi() << " DPI: " << st.pos.left << ","
                                               << st.pos.top << " " << st.pos.right - st.pos.left << "x"
                                               << st.pos.bottom - st.pos.top << ", want " << want.left << ","
                                               << want.top << " " << want.right - want.left << "x"
                                               << want.bottom - want.top;
    }
}

// The back buffer exactly as it is, premultiplied, one 0xAARRGGBB a pixel.
std::vector<uint32_t> BackBuffer(CPaintManager& pm) {
    CCanvas& c = pm.Canvas();
    return std::vector<uint32_t>(c.Bits(), c.Bits() + c.Width() * c.Height());
}

// A PNG read back byte for byte (no premultiplying on the way).
bool ReadPng(const std::wstring& path, std::vector<uint32_t>& argb, int& cx, int& cy) {
    std::ifstream f(path.c_str(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const gp::Api* api = gp::GetApi();
    gp::CSession session;
    if (bytes.empty() || !api || !session.Ok()) return false;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!mem) return false;
    memcpy(GlobalLock(mem), bytes.data(), bytes.size());
    GlobalUnlock(mem);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(mem, TRUE, &stream))) {
        GlobalFree(mem);
        return false;
    }
    bool ok = false;
    gp::GpBitmap* bmp = nullptr;
    if (api->GdipCreateBitmapFromStream(stream, &bmp) == 0 && bmp) {
        UINT w = 0, h = 0;
        api->GdipGetImageWidth(reinterpret_cast<gp::GpImage*>(bmp), &w);
        api->GdipGetImageHeight(reinterpret_cast<gp::GpImage*>(bmp), &h);
        cx = int(w);
        cy = int(h);
        argb.assign(size_t(w) * h, 0);
        gp::BitmapData data{};
        data.Width = w;
        data.Height = h;
        data.Stride = INT(w * 4);
        data.PixelFormat = gp::PixelFormat32bppARGB;
        data.Scan0 = argb.data();
        gp::Rect all{0, 0, INT(w), INT(h)};
        ok = api->GdipBitmapLockBits(bmp, &all, gp::ImageLockModeRead | gp::ImageLockModeUserInputBuf,
                                     gp::PixelFormat32bppARGB, &data) == 0;
        if (ok) api->GdipBitmapUnlockBits(bmp, &data);
        api->GdipDisposeImage(reinterpret_cast<gp::GpImage*>(bmp));
    }
    stream->Release();
    return ok;
}

}  // namespace

TEST_P(RealSkinTest, EveryNamedControlMatchesTheTable) {
    ASSERT_NE(s_hPlugin, nullptr) << "QXWidgetPlugin.dll from dist/";
    const Skin& skin = *GetParam();
    ASSERT_FALSE(skin.rows.empty());
    // A plain window behind, so that what shows through the transparent
    // corners is a desktop and not the bare X root. (Xvfb has no compositor:
    // Wine draws half-transparent pixels over black there.)
    HWND backdrop = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE | SS_BLACKRECT, 0, 0, 1280, 1024, nullptr, nullptr, nullptr, nullptr);
    Pump(50);
    CSkinWindow w(skin.cls, skin.file.c_str());
    HWND h = w.Create(nullptr, L"skin", UI_WNDSTYLE_DIALOG, 0);
    ASSERT_NE(h, nullptr);
    w.SetIcon(104);
    w.CenterWindow();
    w.ShowWindow(true, true);
    Pump(100);
    ASSERT_TRUE(w.IsSkinLoaded());
    const DpiScale scale(ScreenDpi());
    EXPECT_EQ(w.GetPaintManager().Scale(), scale);
    RECT rc;
    GetWindowRect(h, &rc);
    EXPECT_EQ(rc.right - rc.left, scale.Scale(skin.cx));
    EXPECT_EQ(rc.bottom - rc.top, scale.Scale(skin.cy));
    EXPECT_TRUE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_NE(SendMessageW(h, WM_GETICON, ICON_BIG, 0), 0) << "icon group 104";

    for (const Row& r : skin.rows) {
        ControlState st = ReadControl(h, r.name);
        ASSERT_TRUE(st.found) << r.name;
        EXPECT_EQ(st.kind, r.kind) << r.name;
        EXPECT_EQ(st.visible, r.visible) << r.name;
        EXPECT_EQ(st.text, r.text) << r.name;
        EXPECT_EQ(st.selected, r.selected) << r.name;
    }
    ExpectRowsAt(h, skin, scale);
    // The controls answer clicks at their scaled places: the centre of each
    // shown row's scaled rectangle finds that control (or one drawn over it).
    for (const Row& r : skin.rows) {
        RECT want = Scaled(scale, r);
        POINT mid{(want.left + want.right) / 2, (want.top + want.bottom) / 2};
        CControl* hit = w.GetPaintManager().FindControl(mid);
        CControl* self = w.FindControl(r.name);
        if (!self || !self->IsShown()) continue;
        ASSERT_NE(hit, nullptr) << r.name;
        bool inside = false;
        for (CControl* p = hit; p && !inside; p = p->GetParent()) inside = p == self;
        RECT hr = hit->GetPos();
        EXPECT_TRUE(inside || PtInRect(&hr, mid)) << r.name << " not hit at " << mid.x << "," << mid.y;
    }

    // Every picture the skin names decodes (a missing one would leave a hole).
    std::vector<CControl*> all;
    w.GetPaintManager().GetRoot()->CollectControls(all);
    for (CControl* p : all) {
        std::vector<std::wstring> images{p->GetBkImage()};
        if (auto* b = dynamic_cast<CButton*>(p)) {
            images.push_back(b->GetNormalImage());
            images.push_back(b->GetHotImage());
            images.push_back(b->GetPushedImage());
        }
        if (auto* o = dynamic_cast<COption*>(p)) images.push_back(o->GetSelectedImage());
        if (auto* g = dynamic_cast<CProgress*>(p)) images.push_back(g->GetForeImage());
        for (const std::wstring& text : images) {
            ImageDescriptor d;
            if (text.empty()) continue;
            ASSERT_TRUE(ParseImageDescriptor(text, d)) << text;
            EXPECT_NE(w.GetPaintManager().GetImage(d.file).pBitmap, nullptr) << d.file;
        }
    }

    // Premultiplied alpha: no colour channel above its alpha, or the edges
    // of the background would show light or dark fringes.
    CCanvas& c = w.GetPaintManager().Canvas();
    int bad = 0;
    for (int i = 0; i < c.Width() * c.Height(); ++i) {
        uint32_t p = c.Bits()[i], a = p >> 24;
        if (((p >> 16) & 0xFF) > a || ((p >> 8) & 0xFF) > a || (p & 0xFF) > a) ++bad;
    }
    EXPECT_EQ(bad, 0);
    // At 100 % the frame is the one drawn before windows could scale.
    if (scale.IsIdentity()) {
        std::wstring golden = EnvPathForWine("QX_SOURCE") + L"\\tests\\toolkit\\golden\\" + ShortName(skin) + L"_96dpi.png";
        std::vector<uint32_t> want;
        int gx = 0, gy = 0;
        std::vector<uint32_t> got = BackBuffer(w.GetPaintManager());
        if (ReadPng(golden, want, gx, gy)) {
            EXPECT_EQ(gx, c.Width());
            EXPECT_EQ(gy, c.Height());
            size_t differ = 0;
            for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) differ += want[i] != got[i];
            EXPECT_EQ(differ, 0u) << "pixels unlike " << std::string(golden.begin(), golden.end());
        } else {
            ADD_FAILURE() << "no committed frame; this one is in the screens folder";
        }
        WritePng(EnvPathForWine("QX_SCREENS") + L"\\" + ShortName(skin) + L"_96dpi.png", got, c.Width(), c.Height());
    }
    EXPECT_TRUE(SaveScreenshot(h, L"skin_" + ShortName(skin)));
    // The back buffer too: on screen, Xvfb without a compositor shows the
    // alpha edges over black.
    std::vector<uint32_t> argb(c.Bits(), c.Bits() + c.Width() * c.Height());
    for (uint32_t& p : argb) {
        uint32_t a = p >> 24;
        if (a == 0 || a == 255) continue;
        auto un = [&](int s) { return std::min<uint32_t>(255, ((p >> s) & 0xFF) * 255 / a); };
        p = (a << 24) | (un(16) << 16) | (un(8) << 8) | un(0);
    }
    std::wstring dir = EnvPathForWine("QX_SCREENS");
    EXPECT_TRUE(WritePng(dir + L"\\skin_" + ShortName(skin) + L"_alpha" + DpiSuffix() + L".png", argb, c.Width(), c.Height()));
    DestroyWindow(h);
    DestroyWindow(backdrop);
}

TEST_F(RealSkinTest, InstallerPathFieldSitsInItsFrame) {
    ASSERT_NE(s_hPlugin, nullptr);
    CSkinWindow w(L"QxSkinInst", L"InputSettingInst.xml");
    HWND h = w.Create(nullptr, L"skin", UI_WNDSTYLE_DIALOG, 0);
    ASSERT_NE(h, nullptr);
    w.ShowWindow(true, true);
    for (const wchar_t* name : {L"lbInstPath", L"comSelectPath", L"edtSetInstallPath", L"lbInstallNote", L"btnLicense"})
        w.FindControl(name)->SetVisible(true);
    w.FindControl(L"ckSetDefaultInput")->SetVisible(false);
    w.FindControl(L"edtSetInstallPath")->SetText(L"C:\\Program Files (x86)\\VelkIme\\VelkImeWubi");
    Pump(100);
    ControlState edit = ReadControl(h, L"edtSetInstallPath");
    ASSERT_NE(edit.native, nullptr);
    HWND host = GetAncestor(edit.native, GA_ROOT);
    EXPECT_TRUE(IsWindowVisible(host));
    RECT rcHost;
    GetWindowRect(host, &rcHost);
    POINT pt{edit.pos.left, edit.pos.top};
    ClientToScreen(h, &pt);
    const DpiScale scale(ScreenDpi());
    EXPECT_EQ(rcHost.left, pt.x);
    EXPECT_EQ(rcHost.top, pt.y);
    const SkinControl& field = SkinControlOf(INSTALLER_SKIN, "edtSetInstallPath");
    EXPECT_EQ(rcHost.right - rcHost.left, scale.Scale(field.cx));
    EXPECT_EQ(rcHost.bottom - rcHost.top, scale.Scale(field.cy));
    // The field's font is the skin's at the scale.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(edit.native, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    ASSERT_TRUE(font && GetObjectW(font, sizeof lf, &lf));
    EXPECT_EQ(lf.lfHeight, -scale.Scale(12));
    EXPECT_TRUE(SaveScreenshot(h, L"skin_InputSettingInst_custom"));
    DestroyWindow(h);
}

// The caption band, 96-DPI in the skin, drags the window at the scale: a
// press just above its scaled lower edge moves the window, one just below
// does not.
TEST_P(RealSkinTest, CaptionBandDragsAtTheScale) {
    ASSERT_NE(s_hPlugin, nullptr);
    const Skin& skin = *GetParam();
    CSkinWindow w(skin.cls, skin.file.c_str());
    HWND h = w.Create(nullptr, L"skin", UI_WNDSTYLE_DIALOG, 0);
    ASSERT_NE(h, nullptr);
    w.ShowWindow(true, true);
    Pump(100);
    const DpiScale scale(ScreenDpi());
    const long edge = scale.Scale(skin.captionBottom);
    struct Case { long y; bool moves; };
    for (const Case& c : {Case{edge - 2, true}, Case{edge + 1, false}}) {
        SCOPED_TRACE(c.y);
        RECT before, after;
        GetWindowRect(h, &before);
        POINT from{scale.Scale(8), c.y};
        Drag(h, from, POINT{from.x + 30, from.y + 20});
        Pump(100);
        GetWindowRect(h, &after);
        EXPECT_EQ(after.left - before.left, c.moves ? 30 : 0);
        EXPECT_EQ(after.top - before.top, c.moves ? 20 : 0);
    }
    DestroyWindow(h);
}

// The window's icons and its GDI+ fonts at the DPI it is drawn at, not the
// system's: icon sizes from the per-DPI metrics, font sizes in pixels.
void ExpectIconsAndFontsAt(HWND h, CPaintManager& pm, int dpi) {
    auto forDpi = reinterpret_cast<int(WINAPI*)(int, UINT)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
    ASSERT_NE(forDpi, nullptr);
    for (auto [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
        auto icon = reinterpret_cast<HICON>(SendMessageW(h, WM_GETICON, which, 0));
        ICONINFO ii{};
        ASSERT_TRUE(icon && GetIconInfo(icon, &ii)) << which;
        BITMAP bm{};
        GetObjectW(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof bm, &bm);
        if (ii.hbmColor) DeleteObject(ii.hbmColor);
        if (ii.hbmMask) DeleteObject(ii.hbmMask);
        EXPECT_EQ(bm.bmWidth, forDpi(metric, dpi)) << "icon " << which;
    }
    // GDI+'s own answers, from the library the toolkit loaded.
    HMODULE gdiplus = GetModuleHandleW(L"gdiplus.dll");
    ASSERT_NE(gdiplus, nullptr);
    auto fontUnit = reinterpret_cast<int(WINAPI*)(gp::GpFont*, int*)>(
        reinterpret_cast<void*>(GetProcAddress(gdiplus, "GdipGetFontUnit")));
    auto fontSize = reinterpret_cast<int(WINAPI*)(gp::GpFont*, float*)>(
        reinterpret_cast<void*>(GetProcAddress(gdiplus, "GdipGetFontSize")));
    ASSERT_TRUE(fontUnit && fontSize);
    for (int index = 0; index < 3; ++index) {
        const FontInfo* f = pm.GetFont(index);
        ASSERT_TRUE(f && f->pFont && f->hFont);
        LOGFONTW lf{};
        GetObjectW(f->hFont, sizeof lf, &lf);
        EXPECT_EQ(lf.lfHeight, -f->size);
        for (gp::GpFont* font : {f->pFont, f->pBold}) {
            int unit = -1;
            float size = 0;
            ASSERT_EQ(fontUnit(font, &unit), 0);
            ASSERT_EQ(fontSize(font, &size), 0);
            EXPECT_EQ(unit, gp::UnitPixel) << "font " << index;
            EXPECT_EQ(size, static_cast<float>(f->size)) << "font " << index;
        }
    }
}

// Wine keeps one DPI for every monitor and never moves a window between
// scales, so the change is the message the system would send: the new DPI
// and its suggested rectangle.
TEST_F(RealSkinTest, DpiChangeTakesTheSuggestedRectangleAndRescales) {
    ASSERT_NE(s_hPlugin, nullptr);
    const Skin& skin = InstallerSkin();
    CSkinWindow w(skin.cls, skin.file.c_str());
    HWND h = w.Create(nullptr, L"skin", UI_WNDSTYLE_DIALOG, 0);
    ASSERT_NE(h, nullptr);
    w.ShowWindow(true, true);
    for (const wchar_t* name : {L"lbInstPath", L"comSelectPath", L"edtSetInstallPath", L"lbInstallNote", L"btnLicense"})
        w.FindControl(name)->SetVisible(true);
    w.FindControl(L"ckSetDefaultInput")->SetVisible(false);
    w.FindControl(L"edtSetInstallPath")->SetText(L"C:\\Program Files (x86)\\VelkIme\\VelkImeWubi");
    w.SetIcon(104);
    Pump(100);
    const int from = ScreenDpi();
    ExpectIconsAndFontsAt(h, w.GetPaintManager(), from);
    for (int dpi : {from == 192 ? 120 : 192, 144, from}) {
        SCOPED_TRACE(dpi);
        const DpiScale next(dpi);
        // A per-monitor v2 window is asked for its size first.
        SIZE asked{0, 0};
        EXPECT_TRUE(SendMessageW(h, 0x02E4 /* WM_GETDPISCALEDSIZE */, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&asked)));
        EXPECT_EQ(asked.cx, next.Scale(skin.cx));
        EXPECT_EQ(asked.cy, next.Scale(skin.cy));
        RECT suggested{40, 30, 40 + asked.cx, 30 + asked.cy};
        SendMessageW(h, WM_DPICHANGED_MSG, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        Pump(100);
        RECT rc;
        GetWindowRect(h, &rc);
        EXPECT_TRUE(EqualRect(&rc, &suggested));
        EXPECT_EQ(w.GetPaintManager().Scale(), next);
        EXPECT_EQ(w.GetPaintManager().Canvas().Width(), asked.cx);
        ExpectRowsAt(h, skin, next);
        // The field's popup follows with the font at the new scale.
        ControlState edit = ReadControl(h, L"edtSetInstallPath");
        RECT host;
        GetWindowRect(GetAncestor(edit.native, GA_ROOT), &host);
        POINT pt{edit.pos.left, edit.pos.top};
        ClientToScreen(h, &pt);
        EXPECT_EQ(host.left, pt.x);
        EXPECT_EQ(host.top, pt.y);
        EXPECT_EQ(host.right - host.left, next.Scale(332));
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(edit.native, WM_GETFONT, 0, 0));
        LOGFONTW lf{};
        ASSERT_TRUE(font && GetObjectW(font, sizeof lf, &lf));
        EXPECT_EQ(lf.lfHeight, -next.Scale(12));
        EXPECT_EQ(edit.text, L"C:\\Program Files (x86)\\VelkIme\\VelkImeWubi");
        ExpectIconsAndFontsAt(h, w.GetPaintManager(), dpi);
        EXPECT_TRUE(SaveScreenshot(h, L"skin_dpi_changed_to_" + std::to_wstring(dpi)));
    }
    DestroyWindow(h);
}

// Anyone can send the message: a suggested rectangle that is not the skin's
// size at the new DPI leaves the window at its corner at that size (a window
// of 32767 x 32767 would stall the next change for seconds), and the next
// ordinary change is taken as the system suggests it.
TEST_P(RealSkinTest, HostileDpiChangeRectanglesLeaveTheWindowInPlace) {
    ASSERT_NE(s_hPlugin, nullptr);
    const Skin& skin = *GetParam();
    CSkinWindow w(skin.cls, skin.file.c_str());
    HWND h = w.Create(nullptr, L"skin", UI_WNDSTYLE_DIALOG, 0);
    ASSERT_NE(h, nullptr);
    SetWindowPos(h, nullptr, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    w.ShowWindow(true, true);
    Pump(50);
    const int from = ScreenDpi(), other = from == 192 ? 120 : 192;
    struct Case { const char* what; RECT rc; };
    const Case cases[] = {
        {"0..INT_MAX", {0, 0, INT_MAX, INT_MAX}},
        {"INT_MIN..INT_MAX", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
        {"turned over", {INT_MAX, INT_MAX, INT_MIN, INT_MIN}},
        {"empty", {300, 300, 300, 300}},
        {"the old size", {10, 10, 10 + DpiScale(from).Scale(skin.cx), 10 + DpiScale(from).Scale(skin.cy)}},
        {"far off every monitor", {-200000, -200000, -200000 + DpiScale(other).Scale(skin.cx),
                                   -200000 + DpiScale(other).Scale(skin.cy)}},
    };
    int dpi = from;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dpi = dpi == from ? other : from;
        const DpiScale next(dpi);
        RECT before, after;
        GetWindowRect(h, &before);
        RECT suggested = c.rc;
        SendMessageW(h, WM_DPICHANGED_MSG, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        GetWindowRect(h, &after);
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(after.right - after.left, next.Scale(skin.cx));
        EXPECT_EQ(after.bottom - after.top, next.Scale(skin.cy));
        EXPECT_EQ(w.GetPaintManager().Scale(), next);
        EXPECT_EQ(w.GetPaintManager().Canvas().Width(), next.Scale(skin.cx));
        EXPECT_EQ(w.GetPaintManager().Canvas().Height(), next.Scale(skin.cy));
    }
    // Then the system's own change: taken at once, where it says.
    dpi = dpi == from ? other : from;
    const DpiScale next(dpi);
    RECT suggested{30, 20, 30 + next.Scale(skin.cx), 20 + next.Scale(skin.cy)};
    const DWORD t0 = GetTickCount();
    SendMessageW(h, WM_DPICHANGED_MSG, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    const DWORD took = GetTickCount() - t0;
    RECT rc;
    GetWindowRect(h, &rc);
    EXPECT_TRUE(EqualRect(&rc, &suggested));
    ExpectRowsAt(h, skin, next);
    std::cout << "ordinary DPI change after the hostile ones: " << took << " ms" << std::endl;
    Pump(50);
    EXPECT_TRUE(SaveScreenshot(h, L"skin_dpi_after_hostile_" + ShortName(skin)));
    DestroyWindow(h);
}

INSTANTIATE_TEST_SUITE_P(Skins, RealSkinTest,
                         ::testing::Values(&InstallerSkin(), &UninstallerSkin(), &MessageBoxSkin()),
                         [](const ::testing::TestParamInfo<const Skin*>& param) {
                             std::wstring n = ShortName(*param.param);
                             return std::string(n.begin(), n.end());
                         });
