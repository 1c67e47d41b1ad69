/*
 * Test-side driver for toolkit windows: state is read and focus is set inside closures run on the
 * window's own thread, while clicks and keys go in either as posted messages or as system input.
 * Reads go through OnWindowThread, which copies results into the caller's variables before it
 * returns. Waits go through WaitFor, which keeps pumping the caller's messages, so a test running
 * on the window's own thread does not stall it. System input shares one process-wide watch under a
 * mutex and returns after the last event was handled, whereas posted input returns at once.
 * Captures read the screen itself and end as PNG files.
 */
#include "window_driver.h"
#include <gtest/gtest.h>
#include <zlib.h>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include "base/handle.h"
#include "support/build_paths.h"
#include "toolkit/toolkit.h"

namespace qxtest {

using namespace toolkit;

HWND FindToolkitWindow(const wchar_t* className, DWORD timeoutMs) {
    HWND found = nullptr;
    // The lambda stores each lookup in found, so a window that exists but is still hidden at the
    // deadline is in found and yet must not be returned.
    const bool bShown = WaitFor([&] {
        found = FindWindowW(className, nullptr);
        return found && IsWindowVisible(found);
    }, timeoutMs);
    return bShown ? found : nullptr;
}

bool OnWindowThread(HWND hWnd, const std::function<void()>& fn, DWORD timeoutMs) {
    if (!IsWindow(hWnd)) return false;
    // The wait below does not pump messages, so a closure posted to the caller's own thread could
    // never start; here fn runs directly instead.
    if (GetWindowThreadProcessId(hWnd, nullptr) == GetCurrentThreadId()) {
        fn();
        return true;
    }
    // Shared with the closure, which may outlive this call. Once fn has
    // started it may write into the caller's frame, so from then on the
    // caller waits for it however long it takes; only a call that has not
    // started is given up, and then it never runs.
    enum : int { kQueued, kRunning, kDone, kAbandoned };
    // Both sides hold this through a shared_ptr, so whichever finishes last frees it. The event is
    // manual-reset: once set it satisfies any of the later waits.
    struct Call {
        base::CKernelHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<int> state{kQueued};
        std::function<void()> fn;
    };
    auto call = std::make_shared<Call>();
    if (!call->done) return false;
    // A copy, since the caller's function object may be gone by the time an abandoned closure is
    // taken from the queue.
    call->fn = fn;
    if (!RunOnWindowThread(hWnd, [call] {
            // Leaving kQueued is decided by one atomic exchange on each side: either the closure
            // gets to kRunning or the caller gets to kAbandoned, never both.
            int queued = kQueued;
            if (!call->state.compare_exchange_strong(queued, kRunning)) return;
            // Marked done even when fn throws, or the caller would wait forever.
            struct Finish {
                Call& c;
                ~Finish() { c.state = kDone; SetEvent(c.done.Get()); }
            } finish{*call};
            call->fn();
        }))
        return false;
    // With timeoutMs 5000, a call not started after 5 s is given up. One that has started gets
    // another 5 s, then the message reports 10000 ms and the wait goes on without limit.
    if (WaitForSingleObject(call->done.Get(), timeoutMs) == WAIT_OBJECT_0) return true;
    int queued = kQueued;
    // A failed exchange means the closure started, or even finished, between the timeout and this
    // line, so its result still counts.
    if (call->state.compare_exchange_strong(queued, kAbandoned)) return false;
    if (WaitForSingleObject(call->done.Get(), timeoutMs) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "OnWindowThread: still running on the window's thread after %lu ms\n",
                     static_cast<unsigned long>(2 * timeoutMs));
        WaitForSingleObject(call->done.Get(), INFINITE);
    }
    return true;
}

// Takes a snapshot by value, so nothing of the control is touched after the closure ends. When the
// window is gone, the closure did not run in time or the name is unknown, the defaults come back
// with found false; callers cannot tell these apart.
ControlState ReadControl(HWND hWnd, const std::wstring& name) {
    ControlState st;
    OnWindowThread(hWnd, [&] {
        CPaintManager* pm = CPaintManager::FromWindow(hWnd);
        CControl* p = pm ? pm->FindControl(name) : nullptr;
        if (!p) return;
        st.found = true;
        st.kind = ControlKindName(p->GetKind());
        st.visible = p->IsVisible();
        st.shown = p->IsShown();
        st.enabled = p->IsEnabled();
        st.focused = p->IsFocused();
        st.pos = p->GetPos();
        st.target = p->GetTargetRect();
        st.text = p->GetText();
        st.bkImage = p->GetBkImage();
        st.font = p->GetFont();
        st.textColor = p->GetTextColor();
        // Fields that belong to one kind keep their defaults for the others: selected stays false
        // for a label, native stays null for a button.
        if (auto* o = dynamic_cast<COption*>(p)) st.selected = o->IsSelected();
        if (auto* g = dynamic_cast<CProgress*>(p)) { st.value = g->GetValue(); st.foreImage = g->GetForeImage(); }
        if (auto* f = dynamic_cast<CTextField*>(p)) st.native = f->GetNativeHandle();
    });
    return st;
}

namespace {
// The pointers are the window's own controls, not copies. Call this on the window's thread and
// drop the result before leaving the closure, as both callers do.
std::vector<CControl*> AllControls(HWND hWnd) {
    std::vector<CControl*> all;
    CPaintManager* pm = CPaintManager::FromWindow(hWnd);
    if (pm && pm->GetRoot()) pm->GetRoot()->CollectControls(all);
    return all;
}
}  // namespace

std::vector<std::wstring> FocusableControls(HWND hWnd) {
    std::vector<std::wstring> names;
    OnWindowThread(hWnd, [&] {
        for (CControl* p : AllControls(hWnd))
            if (p->IsFocusable() && p->IsShown() && p->IsEnabled() && !p->GetName().empty())
                names.push_back(p->GetName());
    });
    return names;
}

bool GiveFocus(HWND hWnd, const std::wstring& name) {
    OnWindowThread(hWnd, [&] {
        CPaintManager* pm = CPaintManager::FromWindow(hWnd);
        if (CControl* p = pm ? pm->FindControl(name) : nullptr) p->SetFocus();
    });
    // The answer comes from a second read rather than from SetFocus, so a control that is unknown
    // or did not keep the focus gives false.
    return ReadControl(hWnd, name).focused;
}

std::vector<std::wstring> DescribeControls(HWND hWnd) {
    std::vector<std::wstring> lines;
    OnWindowThread(hWnd, [&] {
        for (CControl* p : AllControls(hWnd)) {
            if (p->GetName().empty()) continue;
            // A line reads like "name shown=1 enabled=0 text=abc selected=1". Tests can compare
            // two whole lists, so a changed format matters only if both sides do not come from
            // here.
            std::wstring line = p->GetName() + L" shown=" + std::to_wstring(p->IsShown()) +
                                L" enabled=" + std::to_wstring(p->IsEnabled()) + L" text=" + p->GetText();
            if (auto* o = dynamic_cast<COption*>(p)) line += L" selected=" + std::to_wstring(o->IsSelected());
            if (auto* g = dynamic_cast<CProgress*>(p)) line += L" value=" + std::to_wstring(g->GetValue());
            lines.push_back(line);
        }
    });
    return lines;
}

// The point is in client coordinates. The messages are only queued: on return the window may not
// have seen any of them, so follow this with a wait on the effect.
void ClickAt(HWND hWnd, POINT pt) {
    LPARAM lp = MAKELPARAM(pt.x, pt.y);
    PostMessageW(hWnd, WM_MOUSEMOVE, 0, lp);
    PostMessageW(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, lp);
    PostMessageW(hWnd, WM_LBUTTONUP, 0, lp);
}

bool ClickControl(HWND hWnd, const std::wstring& name) {
    ControlState st = ReadControl(hWnd, name);
    if (!st.found) return false;
    // For a control from 10 to 110 across and 20 to 51 down this is (60, 35); the integer division
    // drops the half.
    ClickAt(hWnd, POINT{(st.pos.left + st.pos.right) / 2, (st.pos.top + st.pos.bottom) / 2});
    return true;
}

namespace {

// One real input at a time: the watch below is the process's.
std::mutex s_inputMutex;
// What the window's thread must take from its queue for the input to be
// through: the last event's messages, tagged with this input's extra info
// (so neither a posted look-alike nor a leftover of an earlier input counts).
std::atomic<ULONG_PTR> s_watchTag{0};
// Atomic because the test's thread sets these while the hook reads them on the window's thread.
std::atomic<UINT> s_watchMsg1{0}, s_watchMsg2{0};
std::atomic<WPARAM> s_watchVk{0};  // 0: any
std::atomic<bool> s_bWatchTaken{false};

// Runs on the window's thread as it takes a message from its queue.
LRESULT CALLBACK WatchTakenInput(int code, WPARAM wParam, LPARAM lParam) {
    // The hook also runs for peeks that leave the message in the queue; counting those would
    // report the input as taken too early.
    if (code == HC_ACTION && (wParam & PM_REMOVE)) {
        const MSG* m = reinterpret_cast<const MSG*>(lParam);
        if ((m->message == s_watchMsg1 || m->message == s_watchMsg2) &&
            (s_watchVk == 0 || m->wParam == s_watchVk) &&
            static_cast<ULONG_PTR>(GetMessageExtraInfo()) == s_watchTag)
            s_bWatchTaken = true;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

using CHook = base::CHandle<base::NullNoneTraits<HHOOK, &UnhookWindowsHookEx>>;

// Sends the events through the system's input queue and returns once hWnd's
// thread has taken the last of them (lastMsg1/lastMsg2 with wParam lastVk)
// and its handler has returned. Nothing in the queue is no proof: it holds
// both before the input arrives and after it is gone. A window the input
// closed is not waited for.
void SendAndWaitHandled(HWND hWnd, INPUT* in, UINT n, UINT lastMsg1, UINT lastMsg2, WPARAM lastVk,
                        const char* what) {
    std::lock_guard<std::mutex> one(s_inputMutex);
    // Guarded by the mutex above. Each call gets a new tag, so late messages of the previous input
    // do not match.
    static ULONG_PTR s_nextTag = 0x51580000;
    const ULONG_PTR tag = ++s_nextTag;
    for (UINT i = 0; i < n; ++i) {
        if (in[i].type == INPUT_KEYBOARD) in[i].ki.dwExtraInfo = tag;
        else if (in[i].type == INPUT_MOUSE) in[i].mi.dwExtraInfo = tag;
    }
    // The whole watch is set before the hook exists and before anything is sent; otherwise a
    // quickly taken event could be missed or judged by old values.
    s_watchTag = tag;
    s_watchMsg1 = lastMsg1;
    s_watchMsg2 = lastMsg2;
    s_watchVk = lastVk;
    s_bWatchTaken = false;
    // With a null module the system accepts only a thread of this process. A window already gone
    // gives thread id 0, which asks for a global hook and is refused, ending in the failure below.
    // The hook is removed when this function returns.
    CHook hook(SetWindowsHookExW(WH_GETMESSAGE, WatchTakenInput, nullptr, GetWindowThreadProcessId(hWnd, nullptr)));
    if (!hook) {
        ADD_FAILURE() << "could not watch the window's thread for the " << what;
        return;
    }
    if (SendInput(n, in, sizeof(INPUT)) != n) ADD_FAILURE() << "the system refused the " << what;
    // WaitFor pumps, so this also works when hWnd belongs to the calling thread: the hook then
    // runs inside this very wait.
    const bool bTaken = WaitFor([&] { return s_bWatchTaken.load() || !IsWindow(hWnd); }, 10000);
    if (!bTaken) ADD_FAILURE() << "the window's thread did not take the " << what << " from its queue";
    // Taken is not yet handled: a closure posted now runs after the handler
    // of the last event has returned (and after anything it posted).
    if (!OnWindowThread(hWnd, [] {}, 10000) && IsWindow(hWnd))
        ADD_FAILURE() << "the window's thread did not come back from the " << what;
}

}  // namespace

void RealClickAt(HWND hWnd, POINT pt) {
    POINT scr = pt;
    ClientToScreen(hWnd, &scr);
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3] = {};
    for (INPUT& i : in) {
        i.type = INPUT_MOUSE;
        // Absolute mouse input spans 0 to 65535 over the primary screen, whatever its size. On a
        // 1920-pixel width the last column, 1919, becomes 65535 and 960 becomes 32785, rounded by
        // MulDiv.
        i.mi.dx = MulDiv(scr.x, 65535, cx - 1);
        i.mi.dy = MulDiv(scr.y, 65535, cy - 1);
    }
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    // Press and release repeat the position, so they land on the point even if the pointer was
    // moved after the first event.
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    // Over a caption-like part the release comes as its non-client form.
    SendAndWaitHandled(hWnd, in, 3, WM_LBUTTONUP, WM_NCLBUTTONUP, 0, "click");
}

// True says the control was found and the click was sent; input that was refused or not taken
// shows up as a test failure instead.
bool RealClickControl(HWND hWnd, const std::wstring& name) {
    ControlState st = ReadControl(hWnd, name);
    if (!st.found) return false;
    RealClickAt(hWnd, POINT{(st.pos.left + st.pos.right) / 2, (st.pos.top + st.pos.bottom) / 2});
    return true;
}

// Suppose a drag from (100, 20) to (150, 60) moves the window by (50, 40): the same screen point
// is then (100, 20) in client coordinates again.
void Drag(HWND hWnd, POINT from, POINT to) {
    PostMessageW(hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(from.x, from.y));
    PostMessageW(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    PostMessageW(hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    // After the move the window sits under the pointer again at from.
    PostMessageW(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(from.x, from.y));
}

void PressKey(HWND target, UINT vk, bool alt) {
    UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN, up = alt ? WM_SYSKEYUP : WM_KEYUP;
    LPARAM flags = alt ? (1 << 29) : 0;
    PostMessageW(target, down, vk, 1 | flags);
    // The low bits are the repeat count of 1, bit 29 marks Alt, bits 30 and 31 mark a key that was
    // down and is now released. A plain release is thus 0xC0000001, one with alt 0xE0000001. The
    // scan code stays 0.
    PostMessageW(target, up, vk, 1 | flags | (1u << 30) | (1u << 31));
}

void RealPressKey(HWND hWnd, UINT vk, bool bShift) {
    INPUT in[4] = {};
    UINT n = 0;
    // Appends one event at in[n]; the four slots are just enough for a key with Shift around it.
    auto key = [&](UINT code, bool bUp) {
        in[n].type = INPUT_KEYBOARD;
        in[n].ki.wVk = static_cast<WORD>(code);
        in[n].ki.wScan = static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
        in[n].ki.dwFlags = bUp ? KEYEVENTF_KEYUP : 0;
        ++n;
    };
    if (bShift) key(VK_SHIFT, false);
    key(vk, false);
    key(vk, true);
    // Shift is let go last, so its release is the one waited for. Waiting for vk's release could
    // return with Shift still down and spoil the next key.
    if (bShift) key(VK_SHIFT, true);
    // A window without the focus gets its keys as the system's kind.
    SendAndWaitHandled(hWnd, in, n, WM_KEYUP, WM_SYSKEYUP, bShift ? VK_SHIFT : vk, "key");
}

// Only characters are posted, with no key-down or key-up, so code that reacts to WM_KEYDOWN sees
// nothing of this text.
void TypeText(HWND target, const std::wstring& text) {
    for (wchar_t c : text) PostMessageW(target, WM_CHAR, c, 1);
}

// The body runs at least once, so Pump(0) still drains the queue. The unsigned subtraction stays
// right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
void Pump(DWORD ms) {
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Not ours to eat: the loop under test should see it.
                PostQuitMessage(static_cast<int>(msg.wParam));
                // Leaving at once matters: the next peek would fetch the reposted quit again, and
                // the loop would never end.
                return;
            }
            // The toolkit gets each message first; those it takes must not be dispatched a second
            // time.
            if (!CPaintManager::TranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

// cond is tested before any waiting and once more at the deadline, so a timeout of 0 still checks
// it. It runs many times and between pumped messages, so it should be harmless to repeat.
bool WaitFor(const std::function<bool()>& cond, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (true) {
        if (cond()) return true;
        if (GetTickCount() - start >= timeoutMs) return cond();
        Pump(10);
    }
}

// GetFocus would answer only for the calling thread; this query works for another thread too. If
// it fails, the zeroed structure yields null.
HWND FocusedNative(HWND hWnd) {
    GUITHREADINFO gti{};
    gti.cbSize = sizeof(gti);
    GetGUIThreadInfo(GetWindowThreadProcessId(hWnd, nullptr), &gti);
    return gti.hwndFocus;
}

// Clicks before the first check, so one click is sent even when cond already holds. With 2000 ms
// and a retry of 500 ms that makes about four clicks.
bool ClickUntil(HWND hWnd, POINT pt, const std::function<bool()>& cond, DWORD timeoutMs, DWORD retryMs) {
    DWORD start = GetTickCount();
    do {
        // A click may close the window; cond is then still waited for, without further clicks.
        if (IsWindow(hWnd)) ClickAt(hWnd, pt);
        if (WaitFor(cond, retryMs)) return true;
    } while (GetTickCount() - start < timeoutMs);
    return cond();
}

bool CaptureScreen(const RECT& rc, std::vector<uint32_t>& pixels) {
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    if (cx <= 0 || cy <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = cx;
    // A negative height makes the rows run top-down, so pixel (x, y) lies at y * cx + x, the order
    // WritePng expects.
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bmp) {
        HGDIOBJ old = SelectObject(mem, bmp);
        // CAPTUREBLT brings in layered windows as well, which a plain copy may leave out.
        ok = BitBlt(mem, 0, 0, cx, cy, screen, rc.left, rc.top, SRCCOPY | CAPTUREBLT) != FALSE;
        // GDI may batch its calls; the copy has to be finished before the bits are read directly.
        GdiFlush();
        const uint32_t* p = static_cast<const uint32_t*>(bits);
        pixels.assign(p, p + static_cast<size_t>(cx) * cy);
        // The screen copy gives no usable alpha, and the PNG would come out transparent with 0
        // there: 0x00336699 becomes 0xFF336699.
        for (uint32_t& px : pixels) px |= 0xFF000000u;
        // A bitmap still selected into a DC cannot be deleted. The pixels were copied out above
        // because the bits go with the bitmap.
        SelectObject(mem, old);
        DeleteObject(bmp);
    }
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

// Takes the whole window rectangle, frame included, from the screen, so another window lying over
// it is captured too.
bool CaptureWindow(HWND hWnd, std::vector<uint32_t>& pixels, int& cx, int& cy) {
    RECT rc;
    if (!GetWindowRect(hWnd, &rc)) return false;
    cx = rc.right - rc.left;
    cy = rc.bottom - rc.top;
    return CaptureScreen(rc, pixels);
}

bool CaptureControl(HWND hWnd, const std::wstring& name, std::vector<uint32_t>& pixels) {
    ControlState st = ReadControl(hWnd, name);
    if (!st.found) return false;
    POINT tl{st.pos.left, st.pos.top}, br{st.pos.right, st.pos.bottom};
    ClientToScreen(hWnd, &tl);
    ClientToScreen(hWnd, &br);
    return CaptureScreen(RECT{tl.x, tl.y, br.x, br.y}, pixels);
}

namespace {
// PNG numbers are big-endian: 300 is written as 00 00 01 2C.
void Be32(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}
// The length counts the data alone, while the checksum covers the four type letters and the data.
// An empty chunk such as IEND therefore has length 0 but still a checksum.
void Chunk(std::string& out, const char* type, const std::string& data) {
    Be32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    Be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}
}  // namespace

bool WritePng(const std::wstring& path, const std::vector<uint32_t>& argb, int cx, int cy) {
    if (cx <= 0 || cy <= 0 || argb.size() < static_cast<size_t>(cx) * cy) return false;
    std::string raw;
    // Each row is one filter byte plus four bytes a pixel: a 3 by 2 image takes 2 * 13 = 26 bytes.
    raw.reserve(static_cast<size_t>(cy) * (cx * 4 + 1));
    for (int y = 0; y < cy; ++y) {
        // Filter type 0: the row's bytes follow unchanged.
        raw.push_back(0);
        for (int x = 0; x < cx; ++x) {
            uint32_t p = argb[static_cast<size_t>(y) * cx + x];
            // Reorders ARGB into the file's R, G, B, A: 0xFF336699 goes out as 33 66 99 FF.
            raw.push_back(static_cast<char>(p >> 16));
            raw.push_back(static_cast<char>(p >> 8));
            raw.push_back(static_cast<char>(p));
            raw.push_back(static_cast<char>(p >> 24));
        }
    }
    // Goes in as the buffer's worst-case size and comes back from compress2 as the size really
    // used, hence the resize afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    Be32(ihdr, static_cast<uint32_t>(cx));
    Be32(ihdr, static_cast<uint32_t>(cy));
    // The explicit length keeps the zero bytes; without it the string would stop after two. They
    // say 8 bits a channel, RGBA, and no interlacing.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as failure, though the incomplete file stays on disk.
    bool ok = WriteFile(h, png.data(), static_cast<DWORD>(png.size()), &written, nullptr) && written == png.size();
    CloseHandle(h);
    return ok;
}

bool SaveScreenshot(HWND hWnd, const std::wstring& name) {
    std::vector<uint32_t> pixels;
    int cx = 0, cy = 0;
    if (!CaptureWindow(hWnd, pixels, cx, cy)) return false;
    std::wstring dir = EnvPathForWine("QX_SCREENS");
    if (dir.empty()) return false;
    // The result is ignored since the folder usually exists already; if it could not be made,
    // opening the file in WritePng fails. Only the last level of the path is created.
    CreateDirectoryW(dir.c_str(), nullptr);
    return WritePng(dir + L"\\" + name + DpiSuffix() + L".png", pixels, cx, cy);
}

int DisplayDpi() {
    HDC hdc = GetDC(nullptr);
    int dpi = hdc ? GetDeviceCaps(hdc, LOGPIXELSX) : 96;
    if (hdc) ReleaseDC(nullptr, hdc);
    return dpi;
}

long Scaled(long v) { return toolkit::DpiScale(DisplayDpi()).Scale(v); }

RECT ScaledRect(const RECT& rc) {
    // The toolkit scales the rectangle as a whole, because separate edges can disagree with it:
    // rounded half up at 120 DPI, edges 10 and 20 become 13 and 25, 12 apart, while a length of 10
    // becomes 13.
    toolkit::SkinRect s = toolkit::DpiScale(DisplayDpi()).Rect(toolkit::SkinRect{rc.left, rc.top, rc.right, rc.bottom});
    return RECT{s.left, s.top, s.right, s.bottom};
}

std::wstring DpiSuffix() {
    int dpi = DisplayDpi();
    return dpi == 96 ? std::wstring() : L"_" + std::to_wstring(dpi) + L"dpi";
}

}  // namespace qxtest
