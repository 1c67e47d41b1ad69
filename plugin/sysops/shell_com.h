#pragma once
// Interface references of one call (the apartment is base::CComApartment).
#include <windows.h>
#include <objbase.h>

template <class T>
class CComRef {
public:
    CComRef() = default;
    ~CComRef() { if (m_p) m_p->Release(); }
    CComRef(const CComRef&) = delete;
    CComRef& operator=(const CComRef&) = delete;
    // For the creating call; the reference must be empty.
    void** Out() { return reinterpret_cast<void**>(&m_p); }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
private:
    T* m_p = nullptr;
};
