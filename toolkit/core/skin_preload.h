#pragma once
// What a window can make before it exists. Its skin is read and parsed at
// once; the pictures and fonts of its first frame are made on a thread of
// their own while the system makes the window (the first window of a process
// is the dearest there). The paint manager takes each over when it first
// asks for it: made already, or waited for while it is being made, or, not
// begun yet, struck off and made by the asker itself. Nothing else changes:
// the same functions make them either way.
#include <windows.h>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>
#include "base/handle.h"
#include "gdiplus_api.h"
#include "skin_resources.h"
#include "toolkit/scale/dpi_scale.h"
#include "toolkit/skin/skin_document.h"

namespace toolkit {

struct FontInfo {
    gp::GpFont* pFont = nullptr;
    gp::GpFont* pBold = nullptr;
    HFONT hFont = nullptr;  // for the native text fields
    int size = 12;          // device pixels
};

// The picture sets a skin may have: its own pictures and the "@2x" ones.
extern const std::vector<int> PICTURE_SETS;

// A picture of the skin as premultiplied pixels. GDI+ must be started.
bool DecodeSkinPicture(const CSkinResources& resources, const std::wstring& name, std::vector<uint32_t>& pixels,
                       int& cx, int& cy);
// A skin font at a scale; a font without a face is the system's message font.
// bGdiplus: GDI+ is started (else only the native font is made).
FontInfo MakeSkinFont(SkinFont font, const DpiScale& scale, bool bGdiplus);
void DeleteSkinFont(FontInfo& font);

class CSkinPreload {
public:
    CSkinPreload() = default;
    ~CSkinPreload() { Finish(); }
    CSkinPreload(const CSkinPreload&) = delete;
    CSkinPreload& operator=(const CSkinPreload&) = delete;

    // Starts reading the skin file and making what its first frame needs, for
    // a window at dpi. The resources must stay open and unchanged until Finish.
    // The thread starts GDI+ (loading it is the dearest part) and keeps it
    // started until Finish.
    void Start(const CSkinResources& resources, const std::wstring& file, int dpi);
    // The document Start read for this file (waited for); false when there is none.
    bool TakeDocument(const std::wstring& file, SkinDocument& doc);
    // True with the picture's result (ok false: it could not be read) when it
    // was made here; false when the caller must make it.
    bool TakePicture(const std::wstring& name, std::vector<uint32_t>& pixels, int& cx, int& cy, bool& ok);
    // The same for a skin font at dpi.
    bool TakeFont(int index, int dpi, FontInfo& out);
    // Waits until the thread has made everything it lists.
    void WaitUntilMade();
    // Waits for the thread and lets go of everything nobody took.
    void Finish();

private:
    enum class State { Queued, Busy, Made, Gone };
    struct Job {
        std::wstring picture;      // else a font
        std::wstring fallback;     // the skin's own picture, when a set's is missing
        int font = -1;
        SkinFont skinFont;
        State state = State::Queued;
        std::vector<uint32_t> pixels;
        int cx = 0, cy = 0;
        bool ok = false;
        FontInfo made;
    };
    static DWORD WINAPI ThreadProc(void* self);
    // Reads and parses the skin and lists what its first frame needs (with
    // GDI+ started, the pictures and fonts too).
    void ReadDocument(bool bGdiplus);
    void Run();
    // Under the lock: waits while the job is being made and takes it.
    bool TakeJob(Job& job);

    const CSkinResources* m_pResources = nullptr;
    std::wstring m_strFile;
    int m_nDpi = 0;
    // Made by the thread, let go of by Finish (by then the window's own
    // session holds GDI+: the thread's pictures and fonts stay valid).
    std::unique_ptr<gp::CSession> m_pGdiplus;
    // Under the lock from here on.
    enum class Document { None, Reading, Read };
    Document m_document = Document::None;
    SkinDocument m_read;
    // The system's own lock and condition: the runtime's thread library is
    // not linked into the DLLs.
    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_changed = CONDITION_VARIABLE_INIT;
    std::list<Job> m_jobs;  // stable addresses: the thread works on one outside the lock
    bool m_bStop = false;
    base::CKernelHandle m_thread;
};

}  // namespace toolkit
