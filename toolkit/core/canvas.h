#pragma once
// A window's back buffer: a top-down 32-bit premultiplied-alpha DIB that GDI+
// draws into. Layered windows hand it to UpdateLayeredWindow as it is; plain
// windows blit the changed part on WM_PAINT.
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>
#include "gdiplus_api.h"
#include "toolkit/skin/skin_values.h"

namespace toolkit {

class CPaintManager;
struct ImageInfo;

class CCanvas {
public:
    explicit CCanvas(CPaintManager* pManager) : m_pManager(pManager) {}
    ~CCanvas();
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    bool Create(int cx, int cy);
    void Destroy();
    bool IsReady() const { return m_pGraphics != nullptr; }
    HDC GetDC() const { return m_hDC; }
    int Width() const { return m_cx; }
    int Height() const { return m_cy; }
    // Premultiplied BGRA, top-down, Width() pixels a row.
    const uint32_t* Bits() const { return m_pBits; }

    // Clipping to the intersection of all pushed rectangles.
    void PushClip(const RECT& rc);
    void PopClip();
    RECT CurrentClip() const { return m_clips.empty() ? RECT{0, 0, m_cx, m_cy} : m_clips.back(); }

    // How light what is drawn under a frame of width w inside rc is, 0 to
    // 255 weighted by coverage; -1 where nothing is drawn.
    int MeanLuma(const RECT& rc, long w);

    void Clear(const RECT& rc);
    void FillColor(const RECT& rc, uint32_t argb);
    // An image descriptor drawn into the control's rectangle; disabled
    // controls without an image of their own are drawn faded.
    void DrawImage(const std::wstring& descriptor, const RECT& rcControl, bool bFaded = false);
    void DrawImage(const ImageDescriptor& image, const RECT& rcControl, bool bFaded = false);
    // One line, vertically centred; with bHtml the <u>/<b> markup is applied.
    void DrawString(const std::wstring& text, const RECT& rc, int iFont, uint32_t argb, TextAlign align, bool bHtml);
    // The box DrawString's text covers, as tall as the font; empty when it
    // would draw nothing.
    RECT MeasureString(const std::wstring& text, const RECT& rc, int iFont, TextAlign align, bool bHtml);

private:
    struct TextLayout;
    bool LayOut(const std::wstring& text, const RECT& rc, int iFont, TextAlign align, bool bHtml, TextLayout& out);
    void ApplyClip();
    void BlendCopy(const ImageInfo& info, long dx, long dy, long sx, long sy, long cx, long cy);
    CPaintManager* m_pManager;
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    uint32_t* m_pBits = nullptr;
    int m_cx = 0, m_cy = 0;
    gp::GpBitmap* m_pBitmap = nullptr;
    gp::GpGraphics* m_pGraphics = nullptr;
    gp::GpImageAttributes* m_pWrap = nullptr;
    gp::GpImageAttributes* m_pFade = nullptr;
    std::vector<RECT> m_clips;
};

}  // namespace toolkit
