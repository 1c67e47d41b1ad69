/*
 * An off-screen canvas whose pixels are reached in two ways: GDI+ draws fills, text and stretched
 * or faded pictures, while plain loops clear, sample and blend the same memory directly. Create
 * must succeed before anything is drawn; the drawing calls do nothing without a graphics object.
 * Code that touches the pixels itself first flushes GDI+, so the two kinds of drawing keep their
 * order. Clips form a stack that both paths follow, except for clearing and sampling. Text goes
 * through one layout step shared by measuring and drawing, so both agree on where it lies.
 */
#include "canvas.h"
#include <algorithm>
#include "paint_manager.h"

namespace toolkit {

namespace {
// Rectangles that do not overlap give all zeros, which callers can test with IsRectEmpty or loop
// over zero times.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r;
    if (!IntersectRect(&r, &a, &b)) r = RECT{0, 0, 0, 0};
    return r;
}
}  // namespace

CCanvas::~CCanvas() { Destroy(); }

// Also serves Create, both to start afresh and to undo a half-made canvas, so every handle may be
// null here and is reset afterwards. The GDI+ objects go first because the bitmap among them uses
// the memory of the DIB section freed below.
void CCanvas::Destroy() {
    const gp::Api* api = gp::GetApi();
    if (api) {
        if (m_pGraphics) api->GdipDeleteGraphics(m_pGraphics);
        if (m_pBitmap) api->GdipDisposeImage(reinterpret_cast<gp::GpImage*>(m_pBitmap));
        if (m_pWrap) api->GdipDisposeImageAttributes(m_pWrap);
        if (m_pFade) api->GdipDisposeImageAttributes(m_pFade);
    }
    m_pGraphics = nullptr;
    m_pBitmap = nullptr;
    m_pWrap = m_pFade = nullptr;
    if (m_hDC) {
        // GDI does not delete a bitmap that is still selected into a DC, so the original one goes
        // back before the DC and the bitmap are deleted.
        SelectObject(m_hDC, m_hOldBitmap);
        DeleteDC(m_hDC);
    }
    if (m_hBitmap) DeleteObject(m_hBitmap);
    m_hDC = nullptr;
    m_hBitmap = nullptr;
    m_pBits = nullptr;
    m_cx = m_cy = 0;
    m_clips.clear();
}

// Whatever the canvas held before is lost even when this returns false, since the old surface is
// released before the size is checked.
bool CCanvas::Create(int cx, int cy) {
    Destroy();
    const gp::Api* api = gp::GetApi();
    if (!api || cx <= 0 || cy <= 0 || cx > SKIN_COORD_LIMIT || cy > SKIN_COORD_LIMIT) return false;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = cx;
    // With the top row first in memory, pixel (x, y) is m_pBits[y * m_cx + x], which the direct
    // loops rely on.
    bmi.bmiHeader.biHeight = -cy;  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_hBitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_hBitmap) return false;
    m_hDC = CreateCompatibleDC(nullptr);
    m_hOldBitmap = SelectObject(m_hDC, m_hBitmap);
    m_pBits = static_cast<uint32_t*>(bits);
    m_cx = cx;
    m_cy = cy;
    // GDI+ does not copy the bits but draws into the DIB's own memory, so the DC, the graphics
    // object and m_pBits all show the same picture. At 32 bits a pixel a row needs no padding,
    // hence the stride of cx * 4.
    if (api->GdipCreateBitmapFromScan0(cx, cy, cx * 4, gp::PixelFormat32bppPARGB, static_cast<BYTE*>(bits), &m_pBitmap) != 0 ||
        api->GdipGetImageGraphicsContext(reinterpret_cast<gp::GpImage*>(m_pBitmap), &m_pGraphics) != 0) {
        Destroy();
        return false;
    }
    // Whole-number coordinates then fall on pixel borders, so an antialiased rectangle fills full
    // pixels instead of blurring at its edges.
    api->GdipSetPixelOffsetMode(m_pGraphics, gp::PixelOffsetModeHalf);
    api->GdipSetSmoothingMode(m_pGraphics, gp::SmoothingModeAntiAlias);
    api->GdipSetTextRenderingHint(m_pGraphics, gp::TextRenderingHintAntiAliasGridFit);
    // Stretched pictures repeat their edge pixels instead of fading into
    // transparent black at the borders.
    api->GdipCreateImageAttributes(&m_pWrap);
    if (m_pWrap) api->GdipSetImageAttributesWrapMode(m_pWrap, gp::WrapModeTileFlipXY, 0, FALSE);
    api->GdipCreateImageAttributes(&m_pFade);
    if (m_pFade) {
        api->GdipSetImageAttributesWrapMode(m_pFade, gp::WrapModeTileFlipXY, 0, FALSE);
        // Disabled look: grey and less than half opaque.
        gp::ColorMatrix m{};
        for (int r = 0; r < 3; ++r) {
            // Rows are input channels and columns are outputs, so red, green and blue all receive
            // the same weighted sum. Opaque pure red comes out as a grey of about 76, with alpha
            // about 115 from the 0.45 below.
            m.m[r][0] = m.m[r][1] = m.m[r][2] = (r == 0 ? 0.3f : r == 1 ? 0.59f : 0.11f);
        }
        m.m[3][3] = 0.45f;
        m.m[4][4] = 1.0f;
        api->GdipSetImageAttributesColorMatrix(m_pFade, gp::ColorAdjustTypeBitmap, TRUE, &m, nullptr, gp::ColorMatrixFlagsDefault);
    }
    Clear(RECT{0, 0, cx, cy});
    return true;
}

void CCanvas::ApplyClip() {
    if (!m_pGraphics) return;
    RECT rc = CurrentClip();
    // Replace is enough because each pushed rectangle was already cut to the one around it.
    // Intersecting here instead could never widen the clip again after a pop.
    gp::GetApi()->GdipSetClipRectI(m_pGraphics, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, gp::CombineModeReplace);
}

// Inside a clip of 0,0,100,100, pushing 50,50,200,200 stores 50,50,100,100. Each push needs its
// own PopClip to bring the outer clip back.
void CCanvas::PushClip(const RECT& rc) {
    m_clips.push_back(Intersect(CurrentClip(), rc));
    ApplyClip();
}

void CCanvas::PopClip() {
    if (!m_clips.empty()) m_clips.pop_back();
    ApplyClip();
}

// Sets the pixels to fully transparent rather than blending, and takes no notice of the clip
// stack; only the canvas bounds limit it.
void CCanvas::Clear(const RECT& rc) {
    if (!m_pGraphics) return;
    RECT r = Intersect(rc, RECT{0, 0, m_cx, m_cy});
    if (IsRectEmpty(&r)) return;
    // GDI+ may still hold back earlier drawing, which would otherwise land on top of the cleared
    // area.
    gp::GetApi()->GdipFlush(m_pGraphics, gp::FlushIntentionSync);
    for (long y = r.top; y < r.bottom; ++y)
        std::fill(m_pBits + static_cast<size_t>(y) * m_cx + r.left, m_pBits + static_cast<size_t>(y) * m_cx + r.right, 0u);
}

// Average brightness, 0 to 255, of a frame w pixels wide just inside the edges of rc, weighted by
// opacity. Gives -1 when there is no canvas or nothing in the frame has any coverage, which
// includes a w of 0.
int CCanvas::MeanLuma(const RECT& rc, long w) {
    if (!m_pGraphics || !m_pBits) return -1;
    gp::GetApi()->GdipFlush(m_pGraphics, gp::FlushIntentionSync);
    RECT r = Intersect(rc, RECT{0, 0, m_cx, m_cy});
    uint64_t sum = 0, cover = 0;
    for (long y = r.top; y < r.bottom; ++y) {
        // The frame is measured from rc itself, not from the part cut to the canvas, so an edge
        // lying outside the canvas does not move inwards.
        const bool bEdgeRow = y < rc.top + w || y >= rc.bottom - w;
        for (long x = r.left; x < r.right; ++x) {
            if (!bEdgeRow && x >= rc.left + w && x < rc.right - w) continue;
            const uint32_t p = m_pBits[static_cast<size_t>(y) * m_cx + x];
            // Premultiplied: the weighted sum of the channels is the
            // colour's luma times its coverage already.
            sum += ((p >> 16) & 0xFF) * 299u + ((p >> 8) & 0xFF) * 587u + (p & 0xFF) * 114u;
            // The weights above add up to 1000, so coverage is scaled alike. A half-covered white
            // pixel, 128 in all four channels, adds 128000 to both sums and still counts as 255.
            cover += (p >> 24) * 1000u;
        }
    }
    return cover ? static_cast<int>(sum * 255 / cover) : -1;
}

// The colour is not premultiplied, and a translucent one blends over what is there, unlike Clear.
void CCanvas::FillColor(const RECT& rc, uint32_t argb) {
    if (!m_pGraphics) return;
    const gp::Api* api = gp::GetApi();
    gp::GpSolidFill* brush = nullptr;
    api->GdipCreateSolidFill(argb, &brush);
    if (!brush) return;
    api->GdipFillRectangleI(m_pGraphics, reinterpret_cast<gp::GpBrush*>(brush), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    api->GdipDeleteBrush(reinterpret_cast<gp::GpBrush*>(brush));
}

// A descriptor that is empty or does not parse draws nothing.
void CCanvas::DrawImage(const std::wstring& descriptor, const RECT& rcControl, bool bFaded) {
    ImageDescriptor image;
    if (descriptor.empty() || !ParseImageDescriptor(descriptor, image)) return;
    DrawImage(image, rcControl, bFaded);
}

void CCanvas::DrawImage(const ImageDescriptor& image, const RECT& rcControl, bool bFaded) {
    if (!m_pGraphics || !m_pManager || image.file.empty()) return;
    ImageInfo info = m_pManager->GetImage(image.file);
    if (!info.pBitmap) return;
    // source, dest and corner are 96-DPI numbers; the picture and the
    // control are already at the window's scale.
    const DpiScale& scale = m_pManager->Scale();
    RECT src{0, 0, info.cx, info.cy};
    if (image.hasSource) {
        SkinRect s = scale.Rect(image.source);
        // Cutting the source to the picture keeps the direct copy from reading past its pixels.
        // The target is not cut with it, so what remains of the source is stretched over the full
        // target.
        src = Intersect(RECT{s.left, s.top, s.right, s.bottom}, src);
    }
    RECT dst = rcControl;
    if (image.hasDest) {
        SkinRect d = scale.Rect(image.dest);
        // The dest rectangle counts from the control's top left corner, not from the canvas.
        dst = RECT{rcControl.left + d.left, rcControl.top + d.top, rcControl.left + d.right, rcControl.top + d.bottom};
    }
    if (IsRectEmpty(&src) || IsRectEmpty(&dst)) return;
    const gp::Api* api = gp::GetApi();
    auto* img = reinterpret_cast<gp::GpImage*>(info.pBitmap);
    gp::GpImageAttributes* attrs = bFaded ? m_pFade : m_pWrap;
    // Draws one piece and skips those without area, so callers need not check for missing borders
    // or middles. Unstretched pieces take the direct copy; faded ones need the colour matrix and
    // so go through GDI+ even at equal size.
    auto part = [&](long dx, long dy, long dw, long dh, long sx, long sy, long sw, long sh) {
        if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
        bool exact = dw == sw && dh == sh;
        if (exact && !bFaded && info.pPixels) {
            BlendCopy(info, dx, dy, sx, sy, sw, sh);
            return;
        }
        // The mode stays on the graphics object, so it is set for each piece. Nearest neighbour
        // keeps equal-sized pictures sharp.
        api->GdipSetInterpolationMode(m_pGraphics, exact ? gp::InterpolationModeNearestNeighbor
                                                         : gp::InterpolationModeHighQualityBicubic);
        api->GdipDrawImageRectRectI(m_pGraphics, img, dx, dy, dw, dh, sx, sy, sw, sh, gp::UnitPixel, attrs, nullptr, nullptr);
    };
    long sw = src.right - src.left, sh = src.bottom - src.top;
    long dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    SkinRect c = scale.Edges(image.corner);
    if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
        part(dst.left, dst.top, dw, dh, src.left, src.top, sw, sh);
        return;
    }
    // Nine-grid: corners unscaled, edges stretched one way, the middle both.
    // Borders that do not fit are shrunk to what the picture and the target
    // both have.
    long l = std::min({c.left, sw / 2, dw / 2}), r = std::min({c.right, sw - l, dw - l});
    long t = std::min({c.top, sh / 2, dh / 2}), b = std::min({c.bottom, sh - t, dh - t});
    long sxm = sw - l - r, sym = sh - t - b, dxm = dw - l - r, dym = dh - t - b;
    long sx[3] = {src.left, src.left + l, src.right - r}, swp[3] = {l, sxm, r};
    long sy[3] = {src.top, src.top + t, src.bottom - b}, shp[3] = {t, sym, b};
    long dx[3] = {dst.left, dst.left + l, dst.right - r}, dwp[3] = {l, dxm, r};
    long dy[3] = {dst.top, dst.top + t, dst.bottom - b}, dhp[3] = {t, dym, b};
    // i walks the rows and j the columns. Corners have the same size in source and target, so they
    // can take the direct copy.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) part(dx[j], dy[i], dwp[j], dhp[i], sx[j], sy[i], swp[j], shp[i]);
}

// The source rectangle must lie inside the picture, as DrawImage sees to; the target may stick
// out, since it is cut to the clip here. GDI+ knows nothing of these writes, so its own clip would
// not hold them back.
void CCanvas::BlendCopy(const ImageInfo& info, long dx, long dy, long sx, long sy, long cx, long cy) {
    // An unscaled picture is composited here, source over, in premultiplied
    // form: the same result as GDI+ at a fraction of the time.
    RECT clip = CurrentClip();
    RECT dst{dx, dy, dx + cx, dy + cy};
    RECT r;
    if (!IntersectRect(&r, &dst, &clip)) return;
    gp::GetApi()->GdipFlush(m_pGraphics, gp::FlushIntentionSync);
    for (long y = r.top; y < r.bottom; ++y) {
        // What the clip cuts off the top or left is skipped in the picture too: with dx 10, sx 0
        // and a clip starting at 15, reading begins at picture column 5.
        const uint32_t* src = info.pPixels + static_cast<size_t>(sy + y - dy) * info.cx + (sx + r.left - dx);
        uint32_t* out = m_pBits + static_cast<size_t>(y) * m_cx + r.left;
        for (long x = r.left; x < r.right; ++x, ++src, ++out) {
            uint32_t s = *src, a = s >> 24;
            if (a == 255) { *out = s; continue; }
            if (a == 0) continue;
            uint32_t d = *out, k = 255 - a;
            // Two channels are scaled at once, each in its own 16 bits: 255 * 255 + 128 still
            // fits, so nothing carries over. Adding 128 and then the high byte makes the shift by
            // 8 a rounded division by 255.
            uint32_t rb = ((d & 0x00FF00FFu) * k + 0x00800080u);
            rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
            uint32_t ag = (((d >> 8) & 0x00FF00FFu) * k + 0x00800080u);
            // Alpha and green were shifted down for the multiplication, so their results already
            // sit in the right bytes and need only the mask. Half-covered red 0x80800000 over
            // opaque white gives 0xFFFF7F7F; a premultiplied source keeps each sum within 255.
            ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
            *out = s + (rb | ag);
        }
    }
}

// The runs of a line, measured and placed as DrawString draws them. The
// format belongs to the layout.
struct CCanvas::TextLayout {
    std::vector<TextRun> runs;
    // One width for each run, in the same order.
    std::vector<float> widths;
    float x = 0, total = 0;
    gp::GpStringFormat* format = nullptr;
    // Borrowed from the paint manager, not freed here.
    const FontInfo* font = nullptr;
    ~TextLayout() {
        if (format) gp::GetApi()->GdipDeleteStringFormat(format);
    }
    // Bold text falls back to the regular font when no bold one was made.
    gp::GpFont* FontOf(const TextRun& run) const { return run.bold && font->pBold ? font->pBold : font->pFont; }
};

// Expects a fresh layout, since widths and total are added to. On false there is nothing to draw,
// and the layout's destructor frees any format already made.
bool CCanvas::LayOut(const std::wstring& text, const RECT& rc, int iFont, TextAlign align, bool bHtml, TextLayout& out) {
    if (!m_pGraphics || !m_pManager || text.empty() || IsRectEmpty(&rc)) return false;
    out.font = m_pManager->GetFont(iFont);
    if (!out.font || !out.font->pFont) return false;
    const gp::Api* api = gp::GetApi();
    out.runs = bHtml ? ParseMarkup(text) : std::vector<TextRun>{TextRun{text, false, false}};
    if (out.runs.empty()) return false;

    gp::GpStringFormat* generic = nullptr;
    // The generic format is shared by GDI+, so the changes below are made to a copy.
    if (api->GdipStringFormatGetGenericTypographic(&generic) != 0 || api->GdipCloneStringFormat(generic, &out.format) != 0) {
        out.format = nullptr;
        return false;
    }
    // Without the trailing spaces, a run ending in a space would measure too short and the next
    // one would move up against it.
    api->GdipSetStringFormatFlags(out.format, gp::StringFormatFlagsNoWrap | gp::StringFormatFlagsMeasureTrailingSpaces);
    api->GdipSetStringFormatTrimming(out.format, gp::StringTrimmingNone);
    api->GdipSetStringFormatAlign(out.format, gp::StringAlignmentNear);
    api->GdipSetStringFormatLineAlign(out.format, gp::StringAlignmentCenter);

    // Runs are laid out one after the other; alignment applies to the whole.
    const float big = 100000.0f;
    for (const TextRun& run : out.runs) {
        gp::RectF layout{0, 0, big, static_cast<float>(rc.bottom - rc.top)};
        gp::RectF box{};
        api->GdipMeasureString(m_pGraphics, run.text.c_str(), static_cast<INT>(run.text.size()), out.FontOf(run), &layout,
                               out.format, &box, nullptr, nullptr);
        out.widths.push_back(box.Width);
        out.total += box.Width;
    }
    float avail = static_cast<float>(rc.right - rc.left);
    out.x = static_cast<float>(rc.left);
    // For a rectangle from 100 to 300 and text 80 wide, centred text starts at 160 and
    // right-aligned text at 220. Text wider than the rectangle starts left of it in both cases.
    if (align == TextAlign::Center) out.x += (avail - out.total) / 2;
    else if (align == TextAlign::Right) out.x += avail - out.total;
    return true;
}

// The box the text covers within rc, or all zeros when there is nothing to show.
RECT CCanvas::MeasureString(const std::wstring& text, const RECT& rc, int iFont, TextAlign align, bool bHtml) {
    TextLayout l;
    if (!LayOut(text, rc, iFont, align, bHtml, l) || l.total <= 0) return RECT{0, 0, 0, 0};
    // As tall as the font, centred on the line as DrawString centres it.
    const long cy = std::min<long>(rc.bottom - rc.top, l.font->size + 2);
    const long top = rc.top + (rc.bottom - rc.top - cy) / 2;
    const long left = static_cast<long>(l.x);
    // The left edge is rounded down and the right one up, so the box holds partly covered pixels:
    // a start of 10.4 and a width of 20.2 give 10 to 31.
    return RECT{left, top, static_cast<long>(l.x + l.total + 0.999f), top + cy};
}

void CCanvas::DrawString(const std::wstring& text, const RECT& rc, int iFont, uint32_t argb, TextAlign align, bool bHtml) {
    TextLayout l;
    if (!LayOut(text, rc, iFont, align, bHtml, l)) return;
    const gp::Api* api = gp::GetApi();
    float x = l.x;
    gp::GpSolidFill* brush = nullptr;
    api->GdipCreateSolidFill(argb, &brush);
    if (!brush) return;
    for (size_t i = 0; i < l.runs.size(); ++i) {
        // The extra pixel is slack for rounding at the run's end; x moves on by the measured width
        // alone, so it opens no gap between runs.
        gp::RectF layout{x, static_cast<float>(rc.top), l.widths[i] + 1, static_cast<float>(rc.bottom - rc.top)};
        api->GdipDrawString(m_pGraphics, l.runs[i].text.c_str(), static_cast<INT>(l.runs[i].text.size()),
                            l.FontOf(l.runs[i]), &layout, l.format, reinterpret_cast<gp::GpBrush*>(brush));
        if (l.runs[i].underline) {
            // Drawn by us: not every GDI+ takes the underline from the
            // font's description.
            gp::GpPen* pen = nullptr;
            float width = static_cast<float>(m_pManager->Scale().Scale(1));
            if (api->GdipCreatePen1(argb, width, gp::UnitPixel, &pen) == 0 && pen) {
                // Half the font size below the line's middle, plus one scaled pixel: a rectangle
                // from 0 to 30 with a font of 16 at 96 DPI puts it at 24.
                int y = (rc.top + rc.bottom + l.font->size) / 2 + static_cast<int>(m_pManager->Scale().Scale(1));
                api->GdipDrawLineI(m_pGraphics, pen, static_cast<INT>(x), y, static_cast<INT>(x + l.widths[i]), y);
                api->GdipDeletePen(pen);
            }
        }
        x += l.widths[i];
    }
    api->GdipDeleteBrush(reinterpret_cast<gp::GpBrush*>(brush));
}

}  // namespace toolkit
