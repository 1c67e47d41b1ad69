#include "skin_preload.h"
#include <objbase.h>
#include <algorithm>
#include "base/handle.h"
#include "dpi_awareness.h"
#include "toolkit/resource/png_reader.h"
#include "base/startup_trace.h"

namespace toolkit {

const std::vector<int> PICTURE_SETS = {1, 2};

namespace {

// GDI+ reads the pictures of other kinds; none may be larger than ours.
constexpr UINT MAX_IMAGE_SIDE = PNG_MAX_SIDE;
// A skin asking for more than this before its first frame gets the rest
// made as it is drawn.
constexpr size_t MAX_START_ITEMS = 64;

using CMemoryDC = base::CHandle<base::NullNoneTraits<HDC, &DeleteDC>>;

class CLockScope {
public:
    explicit CLockScope(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
    ~CLockScope() { ReleaseSRWLockExclusive(&m_lock); }
    CLockScope(const CLockScope&) = delete;
    CLockScope& operator=(const CLockScope&) = delete;
private:
    SRWLOCK& m_lock;
};

// A GDI+ font in the face GDI+ finds for lf, `pixels` high: set in pixels,
// so that no DC's DPI (the screen's is the system's, not the window's)
// enters its size. Where the face has no such style of its own, the font as
// GDI+ makes it from lf.
gp::GpFont* PixelFont(const gp::Api& api, HDC hdc, const LOGFONTW& lf, int pixels) {
    gp::GpFont* fromLogfont = nullptr;
    if (api.GdipCreateFontFromLogfontW(hdc, &lf, &fromLogfont) != 0 || !fromLogfont) return nullptr;
    gp::GpFontFamily* family = nullptr;
    gp::GpFont* font = nullptr;
    if (api.GdipGetFamily(fromLogfont, &family) == 0 && family) {
        const int style = (lf.lfWeight >= FW_BOLD ? gp::FontStyleBold : 0) | (lf.lfItalic ? gp::FontStyleItalic : 0) |
                          (lf.lfUnderline ? gp::FontStyleUnderline : 0) | (lf.lfStrikeOut ? gp::FontStyleStrikeout : 0);
        if (api.GdipCreateFont(family, static_cast<float>(pixels), style, gp::UnitPixel, &font) != 0) font = nullptr;
        api.GdipDeleteFontFamily(family);
    }
    if (!font) return fromLogfont;
    api.GdipDeleteFont(fromLogfont);
    return font;
}

}  // namespace

bool DecodeSkinPicture(const CSkinResources& resources, const std::wstring& name, std::vector<uint32_t>& pixels,
                       int& cx, int& cy) {
    const gp::Api* api = gp::GetApi();
    std::vector<uint8_t> bytes;
    if (!api || !resources.Load(name, bytes) || bytes.empty()) return false;
    // The skin's own PNGs are read here, without starting GDI+'s codecs (the
    // most of a first page's start-up); any other picture is GDI+'s.
    std::vector<uint32_t> straight;  // under `decoded` when read here
    uint32_t sw = 0, sh = 0;
    gp::GpBitmap* decoded = nullptr;
    if (ReadPng(bytes.data(), bytes.size(), sw, sh, straight)) {
        if (api->GdipCreateBitmapFromScan0(static_cast<INT>(sw), static_cast<INT>(sh), static_cast<INT>(sw * 4),
                                           gp::PixelFormat32bppARGB, reinterpret_cast<BYTE*>(straight.data()),
                                           &decoded) != 0)
            decoded = nullptr;
    } else if (uint32_t pw = 0, ph = 0; PngHeaderSides(bytes.data(), bytes.size(), pw, ph) &&
                                          (pw > PNG_MAX_SIDE || ph > PNG_MAX_SIDE)) {
        return false;  // not even GDI+ reserves what such a header claims
    } else {
        IStream* stream = nullptr;
        if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) && stream) {
            ULONG written = 0;
            LARGE_INTEGER zero{};
            if (!(SUCCEEDED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) &&
                  written == bytes.size() && SUCCEEDED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)) &&
                  api->GdipCreateBitmapFromStream(stream, &decoded) == 0))
                decoded = nullptr;
            stream->Release();
        }
    }
    if (!decoded) return false;
    bool ok = false;
    UINT w = 0, h = 0;
    api->GdipGetImageWidth(reinterpret_cast<gp::GpImage*>(decoded), &w);
    api->GdipGetImageHeight(reinterpret_cast<gp::GpImage*>(decoded), &h);
    // Into premultiplied pixels of our own, by GDI+ whichever read the file.
    if (w > 0 && h > 0 && w <= MAX_IMAGE_SIDE && h <= MAX_IMAGE_SIDE) {
        pixels.assign(static_cast<size_t>(w) * h, 0);
        gp::Rect all{0, 0, static_cast<INT>(w), static_cast<INT>(h)};
        gp::BitmapData data{};
        data.Width = w;
        data.Height = h;
        data.Stride = static_cast<INT>(w * 4);
        data.PixelFormat = gp::PixelFormat32bppPARGB;
        data.Scan0 = pixels.data();
        if (api->GdipBitmapLockBits(decoded, &all, gp::ImageLockModeRead | gp::ImageLockModeUserInputBuf,
                                    gp::PixelFormat32bppPARGB, &data) == 0) {
            api->GdipBitmapUnlockBits(decoded, &data);
            cx = static_cast<int>(w);
            cy = static_cast<int>(h);
            ok = true;
        }
    }
    api->GdipDisposeImage(reinterpret_cast<gp::GpImage*>(decoded));
    return ok;
}

FontInfo MakeSkinFont(SkinFont sf, const DpiScale& scale, bool bGdiplus) {
    NONCLIENTMETRICSW ncm;
    if (sf.name.empty() && NonClientMetricsAt(scale.Dpi(), ncm)) sf.name = ncm.lfMessageFont.lfFaceName;
    FontInfo info;
    info.size = static_cast<int>(scale.Scale(sf.size));
    LOGFONTW lf{};
    lf.lfHeight = -info.size;
    lf.lfWeight = sf.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = sf.italic;
    lf.lfUnderline = sf.underline;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;
    lstrcpynW(lf.lfFaceName, sf.name.c_str(), LF_FACESIZE);
    info.hFont = CreateFontIndirectW(&lf);
    const gp::Api* api = gp::GetApi();
    // The DC only finds the face; the sizes are the window's pixels.
    CMemoryDC dc(CreateCompatibleDC(nullptr));
    if (api && bGdiplus && dc) {
        info.pFont = PixelFont(*api, dc.Get(), lf, info.size);
        if (!info.pFont && NonClientMetricsAt(scale.Dpi(), ncm)) {
            // A face GDI+ cannot use: the system's message font instead.
            lstrcpynW(lf.lfFaceName, ncm.lfMessageFont.lfFaceName, LF_FACESIZE);
            info.pFont = PixelFont(*api, dc.Get(), lf, info.size);
        }
        LOGFONTW bold = lf;
        bold.lfWeight = FW_BOLD;
        info.pBold = PixelFont(*api, dc.Get(), bold, info.size);
    }
    return info;
}

void DeleteSkinFont(FontInfo& font) {
    const gp::Api* api = gp::GetApi();
    if (api && font.pFont) api->GdipDeleteFont(font.pFont);
    if (api && font.pBold) api->GdipDeleteFont(font.pBold);
    if (font.hFont) DeleteObject(font.hFont);
    font = FontInfo{};
}

// ---- CSkinPreload -----------------------------------------------------------

void CSkinPreload::Start(const CSkinResources& resources, const std::wstring& file, int dpi) {
    Finish();
    m_strFile = file;
    m_nDpi = DpiScale(dpi).Dpi();
    m_pResources = &resources;
    m_bStop = false;
    m_document = Document::Reading;
    m_thread.Reset(CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr));
    if (!m_thread) ReadDocument(false);  // no thread: the rest is made as it is asked for
}

DWORD WINAPI CSkinPreload::ThreadProc(void* self) {
    auto* p = static_cast<CSkinPreload*>(self);
    bool bGdiplus = false;
    try {
        p->m_pGdiplus = std::make_unique<gp::CSession>();
        bGdiplus = p->m_pGdiplus->Ok();
    } catch (...) {
    }
    p->ReadDocument(bGdiplus);
    p->Run();
    return 0;
}

void CSkinPreload::ReadDocument(bool bGdiplus) {
    SkinDocument doc;
    std::list<Job> jobs;
    bool ok = false;
    try {
        std::vector<uint8_t> bytes;
        ok = m_pResources->Load(m_strFile, bytes) && ParseSkinDocument(bytes.data(), bytes.size(), doc);
        QX_TRACE_MARK("preload skin parsed", m_strFile.c_str());
        const int factor = ChoosePictureSet(m_nDpi, PICTURE_SETS);
        for (const StartItem& item : ok && bGdiplus ? StartItemsOf(doc, MAX_START_ITEMS) : std::vector<StartItem>{}) {
            Job job;
            if (item.font >= 0) {
                job.font = item.font;
                job.skinFont = doc.fonts[static_cast<size_t>(item.font)];
            } else {
                job.picture = PictureSetName(item.picture, factor);
                if (factor != 1) job.fallback = item.picture;
            }
            jobs.push_back(std::move(job));
        }
    } catch (...) {
        // Out of memory, say: the window reads its skin itself.
        ok = false;
        jobs.clear();
    }
    CLockScope lock(m_lock);
    m_read = std::move(doc);
    m_document = ok ? Document::Read : Document::None;
    m_jobs = std::move(jobs);
    WakeAllConditionVariable(&m_changed);
}

bool CSkinPreload::TakeDocument(const std::wstring& file, SkinDocument& doc) {
    CLockScope lock(m_lock);
    if (file != m_strFile) return false;
    while (m_document == Document::Reading) SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
    if (m_document != Document::Read) return false;
    doc = std::move(m_read);
    m_read = SkinDocument{};
    m_document = Document::None;
    return true;
}

void CSkinPreload::Run() {
    for (;;) {
        std::list<Job>::iterator job;
        {
            CLockScope lock(m_lock);
            if (m_bStop) return;
            job = std::find_if(m_jobs.begin(), m_jobs.end(), [](const Job& j) { return j.state == State::Queued; });
            if (job == m_jobs.end()) return;
            job->state = State::Busy;
        }
        // Nobody else touches a busy job: its results are written here and
        // published with its state, under the lock.
        bool bMade = false;
        try {
            QX_TRACE_MARK("preload begin", job->picture.c_str());
            if (job->picture.empty()) job->made = MakeSkinFont(job->skinFont, DpiScale(m_nDpi), true);
            else job->ok = DecodeSkinPicture(*m_pResources, job->picture, job->pixels, job->cx, job->cy);
            QX_TRACE_MARK("preload end", job->picture.c_str());
            bMade = true;
        } catch (...) {
            // Out of memory, say: the window's own thread tries again.
        }
        CLockScope lock(m_lock);
        job->state = bMade ? State::Made : State::Gone;
        // Where the set has no such picture the skin's own is drawn.
        const std::wstring& fallback = job->fallback;
        if (bMade && !job->picture.empty() && !job->ok && !fallback.empty() &&
            std::none_of(m_jobs.begin(), m_jobs.end(), [&](const Job& j) { return j.picture == fallback; })) {
            try {
                Job next;
                next.picture = fallback;
                m_jobs.insert(std::next(job), std::move(next));
            } catch (...) {
            }
        }
        WakeAllConditionVariable(&m_changed);
    }
}

bool CSkinPreload::TakeJob(Job& job) {
    if (job.state == State::Queued) {
        job.state = State::Gone;  // the asker makes it now
        return false;
    }
    while (job.state == State::Busy) SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
    if (job.state != State::Made) return false;
    job.state = State::Gone;
    return true;
}

bool CSkinPreload::TakePicture(const std::wstring& name, std::vector<uint32_t>& pixels, int& cx, int& cy, bool& ok) {
    CLockScope lock(m_lock);
    for (Job& job : m_jobs) {
        if (job.picture != name || job.state == State::Gone) continue;
        if (!TakeJob(job)) return false;
        pixels = std::move(job.pixels);
        cx = job.cx;
        cy = job.cy;
        ok = job.ok;
        return true;
    }
    return false;
}

bool CSkinPreload::TakeFont(int index, int dpi, FontInfo& out) {
    CLockScope lock(m_lock);
    if (DpiScale(dpi).Dpi() != m_nDpi) return false;
    for (Job& job : m_jobs) {
        if (!job.picture.empty() || job.font != index || job.state == State::Gone) continue;
        if (!TakeJob(job)) return false;
        out = job.made;
        job.made = FontInfo{};
        return true;
    }
    return false;
}

void CSkinPreload::WaitUntilMade() {
    // The thread ends once nothing is left queued.
    if (m_thread) WaitForSingleObject(m_thread.Get(), INFINITE);
}

void CSkinPreload::Finish() {
    {
        CLockScope lock(m_lock);
        m_bStop = true;
    }
    if (m_thread) WaitForSingleObject(m_thread.Get(), INFINITE);
    m_thread.Reset();
    m_pGdiplus.reset();
    for (Job& job : m_jobs) DeleteSkinFont(job.made);
    m_jobs.clear();
    m_read = SkinDocument{};
    m_document = Document::None;
    m_strFile.clear();
    m_pResources = nullptr;
}

}  // namespace toolkit
