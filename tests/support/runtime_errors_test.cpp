// The shipped DLLs' replacements for the runtime's throw helpers: each error
// path of the containers throws, and the DLL's own catch sees it - by
// catch (...) and by std::exception with the runtime's message.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

std::wstring BesideSelf(const wchar_t* name)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring dir(self);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + name;
}

TEST(RuntimeErrors, ContainerErrorsAreCaughtInsideTheDll)
{
    HMODULE dll = LoadLibraryW(BesideSelf(L"runtime_errors_dll.dll").c_str());
    ASSERT_NE(dll, nullptr);
    auto run = reinterpret_cast<int(__cdecl*)(int)>(reinterpret_cast<void*>(GetProcAddress(dll, "QxThrowCase")));
    ASSERT_NE(run, nullptr);
    const char* const cases[] = {"vector::at past the end", "wstring::reserve past max_size",
                                 "vector::reserve past max_size", "string::substr past the end", "bad_alloc"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(run(i), 2) << cases[i];
    FreeLibrary(dll);
}

}  // namespace
