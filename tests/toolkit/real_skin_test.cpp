// The three skins of the plug-in, read from its skin archive resource, each
// built in a real window: every named control against the skin tables scaled
// to the display's DPI (the suite runs at 96, 120, 144 and 192), a change of
// DPI while the window is open, the 100 % frame against the one committed,
// and a screenshot of the initial state.
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include "support/nsis_host_standin.h"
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
    const wchar_t* name;
    const wchar_t* kind;
    int left, top, cx, cy;
    const wchar_t* text;
    bool visible;
    bool selected;
};

struct Skin {
    const wchar_t* file;
    const wchar_t* cls;
    int cx, cy;
    int captionBottom;  // the drag band's lower edge
    std::vector<Row> rows;
};

const Skin& InstallerSkin() {
    static const Skin s{L"InputSettingInst.xml", L"QxSkinInst", 520, 391, 300, {
        {L"pageStart", L"Container", 0, 0, 520, 391, L"", true, false},
        {L"btnMinPageStart", L"Button", 469, 4, 23, 23, L"", true, false},
        {L"btnClosePageStart", L"Button", 492, 4, 23, 23, L"", true, false},
        {L"lbBk", L"Label", 196, 40, 115, 115, L"", true, false},
        {L"lbImage", L"Label", 96, 166, 326, 58, L"", true, false},
        {L"lbInstPath", L"Label", 44, 319, 70, 14, L"安装路径：", false, false},
        {L"btnInstallNow", L"Button", 185, 243, 150, 42, L"一键安装", true, false},
        {L"btnCustom", L"Button", 440, 260, 21, 21, L"", true, false},
        {L"btnCustomShow", L"Button", 400, 260, 40, 21, L"自定义", true, false},
        {L"comSelectPath", L"Combo", 114, 310, 366, 34, L"", false, false},
        {L"edtSetInstallPath", L"Edit", 119, 314, 332, 26, L"", false, false},
        {L"lbInstallNote", L"Label", 119, 355, 200, 14, L"继续安装视同您已了解并接受", false, false},
        {L"btnLicense", L"Button", 250, 355, 150, 14, L"<u>最终用户许可协议</u>", false, false},
        {L"ckSetDefaultInput", L"Option", 116, 320, 120, 15, L"设置为默认输入法", true, true},
        {L"lbFinishBk", L"Label", 85, 178, 348, 33, L"", false, false},
        {L"btnInstallFinish", L"Button", 211, 322, 100, 34, L"安装完成", false, false},
        {L"ckRecSoft1", L"Option", 116, 354, 160, 15, L"", false, true},
        {L"ckRecSoft2", L"Option", 280, 354, 160, 15, L"", false, true},
        {L"pageInstallOn", L"Container", 0, 0, 520, 391, L"", false, false},
        {L"lbProgInstallStep", L"Label", 460, 316, 40, 14, L"", true, false},
        {L"btnMinPageOn", L"Button", 469, 4, 23, 23, L"", true, false},
        {L"btnClosePageOn", L"Button", 492, 4, 23, 23, L"", true, false},
        {L"prgInstall", L"Progress", 35, 336, 440, 8, L"", true, false},
    }};
    return s;
}

const Skin& UninstallerSkin() {
    static const Skin s{L"InputSettingUninst.xml", L"QxSkinUninst", 498, 342, 180, {
        {L"pageStart", L"Container", 0, 0, 498, 342, L"", true, false},
        {L"lbImage", L"Label", 213, 90, 72, 72, L"", true, false},
        {L"lbImageText", L"Label", 45, 60, 400, 36, L"请选择卸载原因帮助我们改进产品（多选）:", true, false},
        {L"WordDisappear", L"Option", 45, 90, 200, 16, L"输入法打不出字", true, false},
        {L"Conflict", L"Option", 230, 90, 200, 16, L"与其他软件或游戏冲突", true, false},
        {L"Slow", L"Option", 45, 120, 200, 16, L"打字卡、反应慢", true, false},
        {L"NotFriendly", L"Option", 230, 120, 200, 16, L"界面太挫", true, false},
        {L"WordWrong", L"Option", 45, 150, 200, 16, L"经常打错字", true, false},
        {L"otherReason", L"Option", 230, 150, 200, 16, L"其他原因", true, false},
        {L"btnMin", L"Button", 447, 6, 23, 23, L"", true, false},
        {L"btnClose", L"Button", 470, 6, 23, 23, L"", true, false},
        {L"btnUninstall", L"Button", 265, 287, 100, 34, L"开始卸载", true, false},
        {L"btnUseContinue", L"Button", 378, 287, 100, 34, L"取消", true, false},
        {L"btnUnnstallFinish", L"Button", 199, 287, 100, 34, L"完成", false, false},
        {L"lbInstallOn", L"Label", 22, 282, 120, 14, L"正在卸载......", false, false},
        {L"prgInstall", L"Progress", 22, 301, 440, 8, L"", false, false},
        {L"ckDeletePersonalConfig", L"Option", 20, 296, 215, 15, L"删除个人配置和个人词库（不建议）", true, true},
        {L"reasonEdit", L"RichEdit", 40, 185, 400, 60, L"请输入您的宝贵意见，留下联系方式就有机会获得我们赠送神秘礼品哦!", true, false},
    }};
    return s;
}

const Skin& MessageBoxSkin() {
    static const Skin s{L"ComboxInputSettingInst.xml", L"QxSkinBox", 353, 180, 31, {
        {L"lbTipLogo", L"Label", 30, 65, 35, 35, L"", true, false},
        {L"lbTipInfo", L"Label", 80, 75, 240, 14, L"", true, false},
        {L"btnClose", L"Button", 325, 5, 23, 23, L"", true, false},
        {L"btnOk", L"Button", 158, 126, 84, 36, L"确认", true, false},
        {L"btnCancel", L"Button", 254, 126, 84, 36, L"取消", true, false},
        {L"btnOnlyOk", L"Button", 254, 126, 84, 36, L"确认", true, false},
    }};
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
    // A plain window behind, so that what shows through the transparent
    // corners is a desktop and not the bare X root. (Xvfb has no compositor:
    // Wine draws half-transparent pixels over black there.)
    HWND backdrop = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE | SS_BLACKRECT, 0, 0, 1280, 1024, nullptr, nullptr, nullptr, nullptr);
    Pump(50);
    CSkinWindow w(skin.cls, skin.file);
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
    EXPECT_EQ(rcHost.right - rcHost.left, scale.Scale(332));
    EXPECT_EQ(rcHost.bottom - rcHost.top, scale.Scale(26));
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
    CSkinWindow w(skin.cls, skin.file);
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

// Wine keeps one DPI for every monitor and never moves a window between
// scales, so the change is the message the system would send: the new DPI
// and its suggested rectangle.
TEST_F(RealSkinTest, DpiChangeTakesTheSuggestedRectangleAndRescales) {
    ASSERT_NE(s_hPlugin, nullptr);
    const Skin& skin = InstallerSkin();
    CSkinWindow w(skin.cls, skin.file);
    HWND h = w.Create(nullptr, L"skin", UI_WNDSTYLE_DIALOG, 0);
    ASSERT_NE(h, nullptr);
    w.ShowWindow(true, true);
    for (const wchar_t* name : {L"lbInstPath", L"comSelectPath", L"edtSetInstallPath", L"lbInstallNote", L"btnLicense"})
        w.FindControl(name)->SetVisible(true);
    w.FindControl(L"ckSetDefaultInput")->SetVisible(false);
    w.FindControl(L"edtSetInstallPath")->SetText(L"C:\\Program Files (x86)\\VelkIme\\VelkImeWubi");
    Pump(100);
    const int from = ScreenDpi();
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
        EXPECT_TRUE(SaveScreenshot(h, L"skin_dpi_changed_to_" + std::to_wstring(dpi)));
    }
    DestroyWindow(h);
}

INSTANTIATE_TEST_SUITE_P(Skins, RealSkinTest,
                         ::testing::Values(&InstallerSkin(), &UninstallerSkin(), &MessageBoxSkin()),
                         [](const ::testing::TestParamInfo<const Skin*>& param) {
                             std::wstring n = ShortName(*param.param);
                             return std::string(n.begin(), n.end());
                         });
