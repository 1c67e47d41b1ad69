/*
 * Loads GDI+ at run time and counts the sessions that use it. GetApi fills one function table at
 * its first call and hands out the same pointer from then on. CSession::Start needs that table,
 * starts GDI+ for the first session and counts itself; the destructor of the last counted session
 * shuts it down with the token from the start.
 */
#include "gdiplus_api.h"
#include "system_library.h"
#include "base/startup_trace.h"
#include <mutex>

namespace toolkit {
namespace gp {
namespace {

// Written during GetApi's one-time initialisation and just read afterwards, so calls through it
// need no lock.
Api s_api;
bool s_bLoaded = false;
// Guards the session count and the token, which must change together.
std::mutex s_sessionMutex;
int s_nSessions = 0;
ULONG_PTR s_token = 0;

template <typename T>
bool Resolve(HMODULE h, T& slot, const char* name) {
    slot = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(h, name)));
    return slot != nullptr;
}

void Load() {
    HMODULE h = LoadSystemLibrary(L"gdiplus.dll");
    if (!h) return;
    bool ok = true;
// Resolve stands before ok, so the lookups go on after a miss. The field's name is also the
// export's name, and a single missing export makes the whole table unavailable.
#define QX_GP(name) ok = Resolve(h, s_api.name, #name) && ok
    QX_GP(GdiplusStartup); QX_GP(GdiplusShutdown); QX_GP(GdipCreateBitmapFromStream);
    QX_GP(GdipCreateBitmapFromScan0); QX_GP(GdipCloneBitmapAreaI); QX_GP(GdipDisposeImage);
    QX_GP(GdipGetImageWidth); QX_GP(GdipGetImageHeight); QX_GP(GdipGetImageGraphicsContext);
    QX_GP(GdipDeleteGraphics); QX_GP(GdipSetInterpolationMode); QX_GP(GdipSetPixelOffsetMode);
    QX_GP(GdipSetSmoothingMode); QX_GP(GdipSetTextRenderingHint); QX_GP(GdipSetCompositingMode);
    QX_GP(GdipSetClipRectI); QX_GP(GdipResetClip); QX_GP(GdipDrawImageRectRectI);
    QX_GP(GdipCreateImageAttributes); QX_GP(GdipDisposeImageAttributes); QX_GP(GdipSetImageAttributesWrapMode);
    QX_GP(GdipSetImageAttributesColorMatrix); QX_GP(GdipCreateSolidFill); QX_GP(GdipDeleteBrush);
    QX_GP(GdipFillRectangleI); QX_GP(GdipCreateFontFromLogfontW); QX_GP(GdipDeleteFont);
    QX_GP(GdipGetFamily); QX_GP(GdipCreateFont); QX_GP(GdipDeleteFontFamily);
    QX_GP(GdipCreateStringFormat); QX_GP(GdipDeleteStringFormat); QX_GP(GdipSetStringFormatAlign);
    QX_GP(GdipSetStringFormatLineAlign); QX_GP(GdipSetStringFormatFlags); QX_GP(GdipSetStringFormatTrimming);
    QX_GP(GdipDrawString); QX_GP(GdipMeasureString); QX_GP(GdipCreatePen1); QX_GP(GdipDeletePen);
    QX_GP(GdipDrawLineI); QX_GP(GdipStringFormatGetGenericTypographic); QX_GP(GdipCloneStringFormat);
    QX_GP(GdipFlush); QX_GP(GdipBitmapLockBits); QX_GP(GdipBitmapUnlockBits);
#undef QX_GP
    s_bLoaded = ok;
}

}  // namespace

// A failed load is remembered as well: later calls return null without trying again.
const Api* GetApi() {
    // Loaded once, by the first thread that asks.
    static const bool loaded = [] {
        QX_TRACE_MARK("gdiplus-load begin");
        Load();
        QX_TRACE_MARK("gdiplus-load end");
        return s_bLoaded;
    }();
    return loaded ? &s_api : nullptr;
}

CSession::CSession(bool bStart) {
    if (bStart) Start();
}

bool CSession::Start() {
    if (m_bTried) return m_bOk;
    // Set before the attempt, so this session does not repeat a failed start.
    m_bTried = true;
    const Api* api = GetApi();
    if (!api) return false;
    // Held across the startup, so that a second thread cannot count itself before GDI+ is running.
    std::lock_guard<std::mutex> lock(s_sessionMutex);
    if (s_nSessions == 0) {
        StartupInput input;
        QX_TRACE_MARK("gdiplus-start begin");
        Status started = api->GdiplusStartup(&s_token, &input, nullptr);
        QX_TRACE_MARK("gdiplus-start end");
        // The count stays 0 here, so another session may try the startup again.
        if (started != 0) return false;
    }
    ++s_nSessions;
    m_bOk = true;
    return true;
}

CSession::~CSession() {
    // A session that failed or was never started was not counted and must not lower the count.
    if (!m_bOk) return;
    std::lock_guard<std::mutex> lock(s_sessionMutex);
    if (--s_nSessions == 0) GetApi()->GdiplusShutdown(s_token);
}

}  // namespace gp
}  // namespace toolkit
