/*
 * Plays the NSIS host for plug-in exports: Call hands an export the variable block, the address of
 * the stack's top and the callback table filled by the constructor. Those callbacks are static and
 * get no object argument, so they work on the instance in s_pCurrent, the one constructed last. A
 * test pushes arguments, calls the export and pops its answers; the script functions it added run
 * when the plug-in calls ExecuteCodeSegment.
 */
#include "nsis_host_standin.h"
#include <atomic>
#include <cwchar>

CNsisHostStandIn* CNsisHostStandIn::s_pCurrent = nullptr;

namespace {
// One script function runs at a time, as in the real host.
std::atomic<bool> t_bAbort{false};
}

void CNsisHostStandIn::AbortCurrentFunction() { t_bAbort = true; }

// The variables are fixed slots in one flat array: with a string size of 1024, index 2 starts at
// element 2048. The index must be 0 to 24; a longer value is cut to 1023 characters plus the
// terminator.
void CNsisHostStandIn::SetVariable(int index, const std::wstring& value)
{
    wchar_t* slot = m_variables.data() + size_t(index) * size_t(m_nStringSize);
    size_t n = value.size() < size_t(m_nStringSize) ? value.size() : size_t(m_nStringSize) - 1;
    wmemcpy(slot, value.data(), n);
    slot[n] = 0;
}

CNsisHostStandIn::CNsisHostStandIn(int nStringSize)
    : m_nStringSize(nStringSize), m_variables(size_t(nStringSize) * 25 + 1)
{
    m_execFlags.plugin_api_version = NSIS_PLUGIN_API_1_0;
    m_execFlags.silent = 1;
    m_execFlags.errlvl = -1;  // no SetErrorLevel yet
    m_extra.exec_flags = &m_execFlags;
    m_extra.ExecuteCodeSegment = &ExecuteCodeSegment;
    m_extra.validate_filename = &ValidateFilename;
    m_extra.RegisterPluginCallback = &RegisterPluginCallback;
    s_pCurrent = this;
}

CNsisHostStandIn::~CNsisHostStandIn()
{
    Clear();
    if (s_pCurrent == this) s_pCurrent = nullptr;
}

void CNsisHostStandIn::Push(const std::wstring& s)
{
    // The full text area is allocated however short s is, and with GlobalAlloc because plug-ins
    // release popped records with GlobalFree.
    auto* rec = static_cast<_stack_t*>(GlobalAlloc(GPTR, STACK_RECORD_HEADER + 2 * size_t(m_nStringSize)));
    size_t n = s.size() < size_t(m_nStringSize) ? s.size() : size_t(m_nStringSize) - 1;
    wmemcpy(rec->text, s.data(), n);
    rec->text[n] = 0;
    rec->next = m_pTop;
    m_pTop = rec;
}

bool CNsisHostStandIn::Pop(std::wstring& out)
{
    if (!m_pTop) return false;
    _stack_t* rec = m_pTop;
    // Bounded, in case an export filled its record without a terminator.
    out.assign(rec->text, wcsnlen(rec->text, size_t(m_nStringSize)));
    m_pTop = rec->next;
    GlobalFree(rec);
    return true;
}

std::wstring CNsisHostStandIn::PopOr(const std::wstring& fallback)
{
    std::wstring s;
    return Pop(s) ? s : fallback;
}

size_t CNsisHostStandIn::Depth() const
{
    size_t n = 0;
    for (_stack_t* p = m_pTop; p; p = p->next) ++n;
    return n;
}

void CNsisHostStandIn::Clear()
{
    std::wstring s;
    while (Pop(s)) {}
}

void CNsisHostStandIn::Call(NsisExportFn fn, HWND hwndParent)
{
    fn(hwndParent, m_nStringSize, m_variables.data(), &m_pTop, &m_extra);
}

int CNsisHostStandIn::AddFunction(std::function<void()> fn)
{
    m_functions.push_back(std::move(fn));
    return int(m_functions.size());  // position (size - 1) plus one
}

std::vector<CNsisHostStandIn::Run> CNsisHostStandIn::Runs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runs;
}

int __stdcall CNsisHostStandIn::ExecuteCodeSegment(int nPosition, HWND hwnd)
{
    CNsisHostStandIn* self = s_pCurrent;
    if (!self) return 0;
    {
        // Recorded before the range check, so Runs() also shows positions that ran nothing. The
        // lock ends with this block: a script function may call Runs() itself, and the mutex is
        // not recursive.
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_runs.push_back({nPosition, hwnd, GetCurrentThreadId()});
    }
    // Like the real host: a negative position runs nothing.
    if (nPosition < 0 || size_t(nPosition) >= self->m_functions.size()) return 0;
    t_bAbort = false;
    self->m_functions[size_t(nPosition)]();
    const bool bAbort = t_bAbort;
    t_bAbort = false;
    return bAbort ? NSIS_EXEC_ERROR : 0;
}

void __stdcall CNsisHostStandIn::ValidateFilename(wchar_t*) {}

int __stdcall CNsisHostStandIn::RegisterPluginCallback(HMODULE hModule, NSISPLUGINCALLBACK pfn)
{
    if (s_pCurrent) s_pCurrent->m_registrations.push_back({hModule, pfn});
    return 0;
}
