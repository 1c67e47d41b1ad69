// Linked as the shipped DLLs are, with their runtime replacements: the
// containers' error paths throw, and a catch inside the DLL still gets them.
#include <windows.h>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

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
