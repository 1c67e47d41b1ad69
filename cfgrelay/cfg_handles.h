#pragma once
// Holders that release their handle when the call that acquired it ends.
#include <windows.h>

class CCfgRegKey {
public:
    CCfgRegKey() = default;
    ~CCfgRegKey() { Reset(); }
    CCfgRegKey(const CCfgRegKey&) = delete;
    CCfgRegKey& operator=(const CCfgRegKey&) = delete;
    HKEY* Receive() { Reset(); return &m_h; }
    HKEY Get() const { return m_h; }
    void Reset()
    {
        if (m_h) RegCloseKey(m_h);
        m_h = nullptr;
    }
private:
    HKEY m_h = nullptr;
};

// The current user's hive with full access; HKEY_CURRENT_USER when it cannot
// be opened (the predefined handle is not closed).
class CCfgUserRoot {
public:
    CCfgUserRoot()
    {
        if (RegOpenCurrentUser(KEY_ALL_ACCESS, &m_h) != ERROR_SUCCESS) {
            m_h = HKEY_CURRENT_USER;
            m_bOwned = false;
        }
    }
    ~CCfgUserRoot() { if (m_bOwned) RegCloseKey(m_h); }
    CCfgUserRoot(const CCfgUserRoot&) = delete;
    CCfgUserRoot& operator=(const CCfgUserRoot&) = delete;
    HKEY Get() const { return m_h; }
private:
    HKEY m_h = nullptr;
    bool m_bOwned = true;
};

class CCfgFile {
public:
    explicit CCfgFile(HANDLE h) : m_h(h) {}
    ~CCfgFile() { Reset(INVALID_HANDLE_VALUE); }
    CCfgFile(const CCfgFile&) = delete;
    CCfgFile& operator=(const CCfgFile&) = delete;
    bool Ok() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
    void Reset(HANDLE h)
    {
        if (Ok()) CloseHandle(m_h);
        m_h = h;
    }
    HANDLE Get() const { return m_h; }
private:
    HANDLE m_h;
};

class CCfgFind {
public:
    CCfgFind(const wchar_t* pattern, WIN32_FIND_DATAW* data) : m_h(FindFirstFileW(pattern, data)) {}
    ~CCfgFind() { if (Ok()) FindClose(m_h); }
    CCfgFind(const CCfgFind&) = delete;
    CCfgFind& operator=(const CCfgFind&) = delete;
    bool Ok() const { return m_h != INVALID_HANDLE_VALUE; }
    bool Next(WIN32_FIND_DATAW* data) { return FindNextFileW(m_h, data) != FALSE; }
private:
    HANDLE m_h;
};
