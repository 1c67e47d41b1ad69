/*
 * Moves text and numbers between the host's linked stack and the plug-in. A pop copies the top
 * record's text, unlinks the record and frees it; a push allocates a record and links it on top.
 * Numbers travel as text through the same two calls. The stack pointer and string size must be set
 * first: without the pointer a pop fails and a push does nothing.
 */
#include "frame.h"
#include <cwchar>
#include "base/fixed_line.h"
#include "base/number_text.h"

HMODULE g_hModule = nullptr;
int g_nStringSize = 0;
_stack_t** g_ppStackTop = nullptr;
extra_parameters* g_pExtra = nullptr;

bool PopStringN(wchar_t* buf, size_t n)
{
    if (!g_ppStackTop || !*g_ppStackTop || !buf || n == 0) return false;
    _stack_t* rec = *g_ppStackTop;
    // A record holds g_nStringSize characters; never read past them.
    size_t limit = n - 1;
    // Text longer than the limit is cut, and the rest is lost because the record is freed below.
    if (g_nStringSize > 0 && size_t(g_nStringSize) < limit) limit = size_t(g_nStringSize);
    size_t len = wcsnlen(rec->text, limit);
    wmemcpy(buf, rec->text, len);
    buf[len] = L'\0';
    *g_ppStackTop = rec->next;
    GlobalFree(rec);
    return true;
}

std::wstring PopText(size_t n)
{
    std::wstring buf(n, L'\0');
    if (n == 0 || !PopStringN(&buf[0], n)) return std::wstring();
    buf.resize(wcslen(buf.c_str()));
    return buf;
}

void PushStringW(const wchar_t* s)
{
    if (!g_ppStackTop || g_nStringSize <= 0) return;
    auto* rec = static_cast<_stack_t*>(
        GlobalAlloc(GPTR, STACK_RECORD_HEADER + 2 * size_t(g_nStringSize)));
    if (!rec) return;
    // GPTR zeroes the record, so a null s pushes an empty string.
    if (s) {
        size_t len = wcsnlen(s, size_t(g_nStringSize) - 1);
        wmemcpy(rec->text, s, len);
        rec->text[len] = L'\0';
    }
    rec->next = *g_ppStackTop;
    *g_ppStackTop = rec;
}

int PopNumber()
{
    wchar_t buf[NUMBER_ARG_SIZE];
    // A failed pop gives 0, which the caller cannot tell from a popped "0".
    if (!PopStringN(buf, NUMBER_ARG_SIZE)) return 0;
    return ParseNumber(buf);
}

void PushNumber(int v)
{
    PushStringW(base::DecimalText(v).c_str());
}

UINT_PTR __cdecl HostNotifyCallback(int) { return 0; }

void DebugOut(const wchar_t* text) { OutputDebugStringW(text ? text : L""); }

void NoteSwallowedExport(const char* name) noexcept
{
    base::CFixedLine line;
    DebugOut(line.Add(L"QXWidgetPlugin: ").Add(name).Add(L" swallowed an exception").Text());
}
