#pragma once
// Owners for COM: the apartment of one call and interface references.
#include <windows.h>
#include <objbase.h>

// COM on the calling thread for the lifetime of the object.
class CComApartment {
public:
    CComApartment() : m_hr(CoInitialize(nullptr)) {}
    ~CComApartment() { if (SUCCEEDED(m_hr)) CoUninitialize(); }
    CComApartment(const CComApartment&) = delete;
    CComApartment& operator=(const CComApartment&) = delete;
    bool Ok() const { return SUCCEEDED(m_hr); }
private:
    HRESULT m_hr;
};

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
