/*
 * Plays the debugger's side of the shared buffer: the constructor creates the objects and starts a
 * thread, which copies each message into a list that Lines, WaitFor and Clear reach under the same
 * mutex. The buffer-ready event hands the buffer to a writer, and the data-ready event hands it
 * back.
 */
#include "debug_output_listener.h"
#include <chrono>

CDebugOutputListener::CDebugOutputListener()
{
    m_hBufferReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
    m_hDataReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
    m_hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER");
    if (m_hMapping) m_pView = MapViewOfFile(m_hMapping, FILE_MAP_READ, 0, 0, 0);
    m_bOk = m_hBufferReady && m_hDataReady && m_pView;
    if (m_bOk) m_thread = std::thread([this] { Loop(); });
}

CDebugOutputListener::~CDebugOutputListener()
{
    // The thread reads the view and waits on the handles, so it must end before they are released;
    // its 50 ms wait bounds how long it takes to see the flag.
    m_bStop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_pView) UnmapViewOfFile(m_pView);
    if (m_hMapping) CloseHandle(m_hMapping);
    if (m_hDataReady) CloseHandle(m_hDataReady);
    if (m_hBufferReady) CloseHandle(m_hBufferReady);
}

void CDebugOutputListener::Loop()
{
    SetEvent(m_hBufferReady);
    while (!m_bStop) {
        if (WaitForSingleObject(m_hDataReady, 50) != WAIT_OBJECT_0) continue;
        // The writer's process id fills the first DWORD; at most 4092 bytes of text follow, and
        // the bound holds even without a terminator.
        const char* text = static_cast<const char*>(m_pView) + sizeof(DWORD);
        std::string line(text, strnlen(text, 4096 - sizeof(DWORD)));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
        }
        m_cv.notify_all();
        // Set only after the copy, since the next writer may then overwrite the buffer.
        SetEvent(m_hBufferReady);
    }
}

std::vector<std::string> CDebugOutputListener::Lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

bool CDebugOutputListener::WaitFor(const std::string& text, DWORD dwTimeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested before any waiting, so a line that arrived earlier and was not
    // cleared counts.
    return m_cv.wait_for(lock, std::chrono::milliseconds(dwTimeoutMs), [&] {
        for (const auto& l : m_lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    });
}

void CDebugOutputListener::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}
