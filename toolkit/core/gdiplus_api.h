/*
 * Declares by hand the part of the GDI+ binary interface that the toolkit calls, without the SDK's
 * own GDI+ headers. A caller first gets a started CSession, then takes the table from GetApi and
 * calls through it, checking for a null table and for nonzero statuses. Objects made through the
 * table must be released before the last session ends, because shutdown takes GDI+ away from under
 * them. Structure layouts, constants and signatures must match the system's DLL exactly; the
 * compiler cannot check them against it.
 */
#pragma once
// The GDI+ flat API, looked up in the system folder's gdiplus.dll. A session
// (RAII) keeps GDI+ started while any window or image needs it.
#include <windows.h>
#include <objidl.h>
#include <cstdint>

namespace toolkit {
namespace gp {

typedef int Status;  // 0 = Ok
// Opaque handles, used through pointers. The kinship of bitmap and image, or of solid fill and
// brush, is not declared, so passing one as the other takes a reinterpret_cast.
struct GpGraphics; struct GpImage; struct GpBitmap; struct GpBrush; struct GpSolidFill;
struct GpFont; struct GpStringFormat; struct GpImageAttributes; struct GpPen; struct GpFontFamily;
struct RectF { float X, Y, Width, Height; };
// Holds a size rather than far edges: the RECT 10, 20, 110, 50 becomes 10, 20, 100, 30 here.
struct Rect { INT X, Y, Width, Height; };
// Stride counts bytes from one row to the next and is negative for a bottom-up image.
struct BitmapData {
    UINT Width, Height;
    INT Stride;
    INT PixelFormat;
    void* Scan0;
    UINT_PTR Reserved;
};
constexpr UINT ImageLockModeRead = 1;
// Combined with the read flag (1 | 4 = 5), it makes the lock copy pixels into a buffer whose
// Scan0, Stride and PixelFormat the caller filled in beforehand.
constexpr UINT ImageLockModeUserInputBuf = 4;
// Waits until pending drawing is finished, which is needed before the processor reads or writes
// the same pixels directly.
constexpr int FlushIntentionSync = 1;

// GDI+ requires version 1 or higher here. With the background thread not suppressed, the startup's
// output argument may be null, as CSession::Start passes it.
struct StartupInput {
    UINT32 GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};

// Colour channels are already multiplied by alpha: white at alpha 0x80 is 0x80808080 here but
// 0x80FFFFFF in the plain ARGB format below. Mixing the two up gives wrong brightness at soft
// edges.
constexpr int PixelFormat32bppPARGB = 0x000E200B;
constexpr int PixelFormat32bppARGB = 0x0026200A;
constexpr int UnitPixel = 2;
// Bit flags that can be combined: bold and underlined is 1 | 4 = 5.
constexpr int FontStyleBold = 1, FontStyleItalic = 2, FontStyleUnderline = 4, FontStyleStrikeout = 8;
// Sampling past the image's edge reads mirrored pixels instead of transparent ones, so scaled
// edges do not fade.
constexpr int WrapModeTileFlipXY = 3;
constexpr int InterpolationModeNearestNeighbor = 5;
constexpr int InterpolationModeHighQualityBicubic = 7;
constexpr int PixelOffsetModeHalf = 4;
constexpr int SmoothingModeAntiAlias = 4;
constexpr int TextRenderingHintAntiAliasGridFit = 3;
// Source copy replaces the target's alpha too, so it can make pixels transparent again; source
// over blends and cannot.
constexpr int CompositingModeSourceCopy = 1;
constexpr int CompositingModeSourceOver = 0;
constexpr int CombineModeReplace = 0;
constexpr int CombineModeIntersect = 1;
constexpr int StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2;
constexpr int StringFormatFlagsNoWrap = 0x1000;
// Without this flag, spaces at the end of a string are left out of the measured width.
constexpr int StringFormatFlagsMeasureTrailingSpaces = 0x800;
constexpr int StringTrimmingNone = 0;
constexpr int ColorAdjustTypeBitmap = 1;
constexpr int ColorMatrixFlagsDefault = 0;
// A colour is taken as the row R, G, B, A, 1 and multiplied by the matrix. An identity matrix with
// m[3][3] at 0.5 halves the opacity.
struct ColorMatrix { float m[5][5]; };

// Load looks up exports by these field names, so a new function needs its exact export name here
// and an entry there. WINAPI must stay on the pointers: in 32-bit builds another calling
// convention would upset the stack.
struct Api {
    Status(WINAPI* GdiplusStartup)(ULONG_PTR*, const StartupInput*, void*);
    void(WINAPI* GdiplusShutdown)(ULONG_PTR);
    Status(WINAPI* GdipCreateBitmapFromStream)(IStream*, GpBitmap**);
    // The arguments are width, height, stride in bytes, format and pixels. The bitmap uses the
    // caller's memory without copying it, so that memory must outlive the bitmap;
    // CPaintManager::DropImages disposes of its bitmaps before it frees their pixels.
    Status(WINAPI* GdipCreateBitmapFromScan0)(INT, INT, INT, INT, BYTE*, GpBitmap**);
    Status(WINAPI* GdipCloneBitmapAreaI)(INT, INT, INT, INT, INT, GpBitmap*, GpBitmap**);
    Status(WINAPI* GdipDisposeImage)(GpImage*);
    Status(WINAPI* GdipGetImageWidth)(GpImage*, UINT*);
    Status(WINAPI* GdipGetImageHeight)(GpImage*, UINT*);
    Status(WINAPI* GdipGetImageGraphicsContext)(GpImage*, GpGraphics**);
    Status(WINAPI* GdipDeleteGraphics)(GpGraphics*);
    Status(WINAPI* GdipSetInterpolationMode)(GpGraphics*, int);
    Status(WINAPI* GdipSetPixelOffsetMode)(GpGraphics*, int);
    Status(WINAPI* GdipSetSmoothingMode)(GpGraphics*, int);
    Status(WINAPI* GdipSetTextRenderingHint)(GpGraphics*, int);
    Status(WINAPI* GdipSetCompositingMode)(GpGraphics*, int);
    Status(WINAPI* GdipSetClipRectI)(GpGraphics*, INT, INT, INT, INT, int);
    Status(WINAPI* GdipResetClip)(GpGraphics*);
    // The target's x, y, width and height come first, then the source's four numbers and their
    // unit.
    Status(WINAPI* GdipDrawImageRectRectI)(GpGraphics*, GpImage*, INT, INT, INT, INT, INT, INT, INT, INT, int,
                                           GpImageAttributes*, void*, void*);
    Status(WINAPI* GdipCreateImageAttributes)(GpImageAttributes**);
    Status(WINAPI* GdipDisposeImageAttributes)(GpImageAttributes*);
    Status(WINAPI* GdipSetImageAttributesWrapMode)(GpImageAttributes*, int, DWORD, BOOL);
    Status(WINAPI* GdipSetImageAttributesColorMatrix)(GpImageAttributes*, int, BOOL, const ColorMatrix*,
                                                      const ColorMatrix*, int);
    Status(WINAPI* GdipCreateSolidFill)(DWORD, GpSolidFill**);
    Status(WINAPI* GdipDeleteBrush)(GpBrush*);
    Status(WINAPI* GdipFillRectangleI)(GpGraphics*, GpBrush*, INT, INT, INT, INT);
    Status(WINAPI* GdipCreateFontFromLogfontW)(HDC, const LOGFONTW*, GpFont**);
    Status(WINAPI* GdipDeleteFont)(GpFont*);
    Status(WINAPI* GdipGetFamily)(GpFont*, GpFontFamily**);
    Status(WINAPI* GdipCreateFont)(const GpFontFamily*, float, INT, INT, GpFont**);
    Status(WINAPI* GdipDeleteFontFamily)(GpFontFamily*);
    Status(WINAPI* GdipCreateStringFormat)(INT, LANGID, GpStringFormat**);
    Status(WINAPI* GdipDeleteStringFormat)(GpStringFormat*);
    Status(WINAPI* GdipSetStringFormatAlign)(GpStringFormat*, int);
    Status(WINAPI* GdipSetStringFormatLineAlign)(GpStringFormat*, int);
    Status(WINAPI* GdipSetStringFormatFlags)(GpStringFormat*, INT);
    Status(WINAPI* GdipSetStringFormatTrimming)(GpStringFormat*, int);
    Status(WINAPI* GdipDrawString)(GpGraphics*, const WCHAR*, INT, const GpFont*, const RectF*,
                                   const GpStringFormat*, const GpBrush*);
    Status(WINAPI* GdipMeasureString)(GpGraphics*, const WCHAR*, INT, const GpFont*, const RectF*,
                                      const GpStringFormat*, RectF*, INT*, INT*);
    Status(WINAPI* GdipCreatePen1)(DWORD, float, int, GpPen**);
    Status(WINAPI* GdipDeletePen)(GpPen*);
    Status(WINAPI* GdipDrawLineI)(GpGraphics*, GpPen*, INT, INT, INT, INT);
    // Returns a format shared by the whole process; clone it before changing flags or alignment.
    Status(WINAPI* GdipStringFormatGetGenericTypographic)(GpStringFormat**);
    Status(WINAPI* GdipCloneStringFormat)(const GpStringFormat*, GpStringFormat**);
    Status(WINAPI* GdipFlush)(GpGraphics*, int);
    // A successful lock must be followed by an unlock with the same BitmapData.
    Status(WINAPI* GdipBitmapLockBits)(GpBitmap*, const Rect*, UINT, INT, BitmapData*);
    Status(WINAPI* GdipBitmapUnlockBits)(GpBitmap*, BitmapData*);
};

// The API of the system folder's gdiplus.dll, or null when it cannot be had.
const Api* GetApi();

// Keeps GDI+ started; the first session starts it, the last one shuts it down.
class CSession {
public:
    // Started at once, or (bStart false) at the first Start.
    explicit CSession(bool bStart = true);
    ~CSession();
    // A copy would be counted once but released twice, shutting GDI+ down under other sessions.
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;
    // Starts it if it was not; whether GDI+ is started.
    bool Start();
    // Does not start anything: false until a Start has succeeded.
    bool Ok() const { return m_bOk; }
private:
    bool m_bOk = false;
    // Tells a session not yet started from one whose start failed.
    bool m_bTried = false;
};

}  // namespace gp
}  // namespace toolkit
