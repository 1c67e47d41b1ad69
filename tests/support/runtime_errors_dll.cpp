// Linked as the shipped DLLs are, with their runtime replacements: the
// containers' error paths throw, and a catch inside the DLL still gets them.
#include <windows.h>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <vector>
#include "support/runtime_marks.h"

namespace {
// 1: caught by catch (...), 2: by catch (const std::exception&) with the
// runtime's message, 0: nothing thrown.
template <typename F>
int Caught(F f, const char* message)
{
    try {
        f();
    } catch (const std::exception& e) {
        return message && std::strstr(e.what(), message) ? 2 : 1;
    } catch (...) {
        return 1;
    }
    return 0;
}
}  // namespace

extern "C" __declspec(dllexport) int QxThrowCase(int n)
{
    switch (n) {
    case 0: return Caught([] { std::vector<int> v(3); (void)v.at(3); }, "vector");
    case 1: return Caught([] { std::wstring s(L"abc"); s.reserve(s.max_size() + 1); }, "basic_string");
    case 2: return Caught([] { std::vector<double> v; v.reserve(v.max_size() + 1); }, "vector");
    case 3: return Caught([] { std::string s("abc"); (void)s.substr(4); }, "basic_string");
    case 4: return Caught([] { throw std::bad_alloc(); }, "bad_alloc");
    default: return -1;
    }
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

// Thread-local variables, their destructors, function-local statics and the
// unwinder, on the DLLs' own replacements, from many threads at once.
namespace {
LONG g_made = 0, g_destroyed = 0, g_destroyedSum = 0, g_staticMade = 0;
struct Counted {
    int value = 7;
    Counted() { InterlockedIncrement(&g_made); }
    // Reads its own member: a destructor called the wrong way sees another object.
    ~Counted()
    {
        InterlockedIncrement(&g_destroyed);
        InterlockedExchangeAdd(&g_destroyedSum, value);
    }
};
thread_local Counted t_counted;
thread_local int t_plain = 42;
alignas(64) thread_local char t_aligned[3];

int MadeOnce()
{
    static const int v = [] {
        InterlockedIncrement(&g_staticMade);
        Sleep(20);  // the other threads arrive while it is being made
        return 5;
    }();
    return v;
}
}  // namespace

// 1 when everything this thread sees is right.
extern "C" __declspec(dllexport) int QxThreadCase(int n)
{
    if (t_plain != 42 || t_counted.value != 7 || reinterpret_cast<uintptr_t>(t_aligned) % 64 != 0) return 0;
    t_plain = n;
    t_counted.value = n;
    if (MadeOnce() != 5) return 0;
    int caught = -1;
    try {
        throw n;
    } catch (int e) {
        caught = e;
    }
    Sleep(1);
    return caught == n && t_plain == n && t_counted.value == n ? 1 : 0;
}

extern "C" __declspec(dllexport) void QxThreadCounts(LONG* made, LONG* destroyed, LONG* destroyedSum, LONG* staticMade)
{
    *made = g_made;
    *destroyed = g_destroyed;
    *destroyedSum = g_destroyedSum;
    *staticMade = g_staticMade;
}

// A thread-local whose destructor tells whether it ran on the thread that
// made it.
namespace {
struct Marker {
    DWORD owner = GetCurrentThreadId();
    ~Marker()
    {
        WriteRuntimeMark(owner == GetCurrentThreadId() ? "thread-local: own thread" : "thread-local: other thread");
    }
};
thread_local Marker t_marker;
}  // namespace

extern "C" __declspec(dllexport) DWORD QxMarkThread()
{
    return t_marker.owner;
}
