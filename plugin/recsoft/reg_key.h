#pragma once
// An open registry key, closed when the holder goes.
#include <windows.h>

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
