#pragma once
// One owner for every kind of Windows handle we open and close: it releases
// what it holds when it goes, and each kind says what "none" is and how it is
// closed. Header only, so the plug-in and ImeCfgRelay share code, not state.
#include <windows.h>
#include <ole2.h>

namespace base {

template <class Traits>
class CHandle {
public:
    using Type = typename Traits::Type;

    CHandle() = default;
    explicit CHandle(Type h) : m_h(h) {}
    ~CHandle() { Reset(); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    CHandle(CHandle&& other) noexcept : m_h(other.Release()) {}
    CHandle& operator=(CHandle&& other) noexcept
    {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    explicit operator bool() const { return Traits::Valid(m_h); }
    Type Get() const { return m_h; }
    // For the calls that hand a new handle back through a pointer.
    Type* Receive()
    {
        Reset();
        return &m_h;
    }
    Type Release()
    {
        Type h = m_h;
        m_h = Traits::None();
        return h;
    }
    void Reset(Type h = Traits::None())
    {
        if (Traits::Valid(m_h)) Traits::Close(m_h);
        m_h = h;
    }

private:
    Type m_h = Traits::None();
};

// Kernel objects (threads, processes, mutexes, tokens, snapshots): the calls
// that make them answer null or INVALID_HANDLE_VALUE, so both mean none.
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type None() { return nullptr; }
    static bool Valid(Type h) { return h && h != INVALID_HANDLE_VALUE; }
    static void Close(Type h) { CloseHandle(h); }
};

// CreateFileW answers INVALID_HANDLE_VALUE when it fails.
struct FileHandleTraits {
    using Type = HANDLE;
    static Type None() { return INVALID_HANDLE_VALUE; }
    static bool Valid(Type h) { return h != INVALID_HANDLE_VALUE && h; }
    static void Close(Type h) { CloseHandle(h); }
};

// FindFirstFileW answers INVALID_HANDLE_VALUE; a find handle has its own close.
struct FindHandleTraits {
    using Type = HANDLE;
    static Type None() { return INVALID_HANDLE_VALUE; }
    static bool Valid(Type h) { return h != INVALID_HANDLE_VALUE; }
    static void Close(Type h) { FindClose(h); }
};

// Kinds whose failed open answers null, closed by one call.
template <class T, auto CloseFn>
struct NullNoneTraits {
    using Type = T;
    static Type None() { return nullptr; }
    static bool Valid(Type h) { return h != nullptr; }
    static void Close(Type h) { CloseFn(h); }
};

// The result of CoInitialize or OleInitialize: every success (S_FALSE too) is
// balanced by one uninitialise, a failure by none.
template <auto UninitializeFn>
struct ApartmentTraits {
    using Type = HRESULT;
    static Type None() { return E_UNEXPECTED; }
    static bool Valid(Type hr) { return SUCCEEDED(hr); }
    static void Close(Type) { UninitializeFn(); }
};

using CKernelHandle = CHandle<KernelHandleTraits>;
using CFileHandle = CHandle<FileHandleTraits>;
using CFindHandle = CHandle<FindHandleTraits>;
using CRegKey = CHandle<NullNoneTraits<HKEY, &RegCloseKey>>;
using CModule = CHandle<NullNoneTraits<HMODULE, &FreeLibrary>>;
// Any GDI object made by a Create… call (brush, font, bitmap).
template <class T>
using CGdiObject = CHandle<NullNoneTraits<T, &DeleteObject>>;
// A SID from AllocateAndInitializeSid.
using CSid = CHandle<NullNoneTraits<PSID, &FreeSid>>;
using CComApartment = CHandle<ApartmentTraits<&CoUninitialize>>;
using COleApartment = CHandle<ApartmentTraits<&OleUninitialize>>;

// Registry opens that leave the key empty when they fail and answer the
// system's result code.
inline LONG OpenRegKey(CRegKey& key, HKEY hRoot, const wchar_t* pszSubKey, REGSAM sam)
{
    HKEY h = nullptr;
    LONG rc = RegOpenKeyExW(hRoot, pszSubKey, 0, sam, &h);
    key.Reset(rc == ERROR_SUCCESS ? h : nullptr);
    return rc;
}
// The plain open call, default access.
inline LONG OpenRegKeyPlain(CRegKey& key, HKEY hRoot, const wchar_t* pszSubKey)
{
    HKEY h = nullptr;
    LONG rc = RegOpenKeyW(hRoot, pszSubKey, &h);
    key.Reset(rc == ERROR_SUCCESS ? h : nullptr);
    return rc;
}

}  // namespace base
