#pragma once
// Collects what processes write to the debugger output (the DBWIN protocol:
// a shared buffer and the two events), so tests can assert diagnostic lines.
#include <windows.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CDebugOutputListener {
public:
    CDebugOutputListener();   // starts listening; Ok() tells whether it could
    ~CDebugOutputListener();
    bool Ok() const { return m_bOk; }
    std::vector<std::string> Lines() const;   // in arrival order, ANSI as sent
    // Waits until a line containing the text arrives.
    [[nodiscard]] bool WaitFor(const std::string& text, DWORD dwTimeoutMs = 5000) const;
    void Clear();

private:
    void Loop();
    HANDLE m_hBufferReady = nullptr, m_hDataReady = nullptr, m_hMapping = nullptr;
    void* m_pView = nullptr;
    bool m_bOk = false;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    std::vector<std::string> m_lines;
};
