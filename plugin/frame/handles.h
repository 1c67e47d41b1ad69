#pragma once
// Owners for the handles the plug-in opens and closes within one call.
#include <windows.h>

class CFindHandle {
public:
    explicit CFindHandle(HANDLE h) : m_h(h) {}
    ~CFindHandle() { if (*this) FindClose(m_h); }
    CFindHandle(const CFindHandle&) = delete;
    CFindHandle& operator=(const CFindHandle&) = delete;
    explicit operator bool() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }
private:
    HANDLE m_h;
};

// A kernel handle; both null and INVALID_HANDLE_VALUE mean none.
class CKernelHandle {
public:
    explicit CKernelHandle(HANDLE h) : m_h(h) {}
    ~CKernelHandle() { if (*this) CloseHandle(m_h); }
    CKernelHandle(const CKernelHandle&) = delete;
    CKernelHandle& operator=(const CKernelHandle&) = delete;
    explicit operator bool() const { return m_h && m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }
private:
    HANDLE m_h;
};

// An open registry key, closed when the holder goes. Both opens answer the
// system's result code.
class CRegKey {
public:
    CRegKey() = default;
    ~CRegKey() { Close(); }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;

    // RegOpenKeyExW; no view flag unless the caller adds one.
    LONG Open(HKEY hRoot, const wchar_t* pszSubKey, REGSAM sam)
    {
        Close();
        LONG rc = RegOpenKeyExW(hRoot, pszSubKey, 0, sam, &m_hKey);
        if (rc != ERROR_SUCCESS) m_hKey = nullptr;
        return rc;
    }
    // The plain open call, default access.
    LONG OpenPlain(HKEY hRoot, const wchar_t* pszSubKey)
    {
        Close();
        LONG rc = RegOpenKeyW(hRoot, pszSubKey, &m_hKey);
        if (rc != ERROR_SUCCESS) m_hKey = nullptr;
        return rc;
    }
    HKEY Get() const { return m_hKey; }
    void Close()
    {
        if (m_hKey) RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }

private:
    HKEY m_hKey = nullptr;
};
