/*
 * Each class owns one Win32 handle and releases it in its destructor with the call that matches
 * its kind; copying is deleted, so a second object cannot close the same handle again.
 */
#pragma once
// Small owners for the handles these operations open and close within one call.
#include <windows.h>

class CFindHandle {
public:
    explicit CFindHandle(HANDLE h) : m_h(h) {}
    ~CFindHandle() { if (*this) FindClose(m_h); }
    CFindHandle(const CFindHandle&) = delete;
    CFindHandle& operator=(const CFindHandle&) = delete;
    // A failed FindFirstFile answers INVALID_HANDLE_VALUE, not null, so this is the one value
    // FindClose must not get.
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

class CRegKey {
public:
    CRegKey() = default;
    ~CRegKey() { if (m_h) RegCloseKey(m_h); }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    bool Open(HKEY root, const wchar_t* path, REGSAM access)
    {
        // Open once per object: another call would overwrite m_h, and the destructor closes just
        // the last key.
        return RegOpenKeyExW(root, path, 0, access, &m_h) == ERROR_SUCCESS;
    }
    HKEY Get() const { return m_h; }
private:
    HKEY m_h = nullptr;
};
