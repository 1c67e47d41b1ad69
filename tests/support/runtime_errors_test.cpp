// The shipped DLLs' replacements for the runtime's throw helpers: each error
// path of the containers throws, and the DLL's own catch sees it - by
// catch (...) and by std::exception with the runtime's message.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "base/handle.h"
#include "support/child_process.h"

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

// With the compiler's shared runtime DLL in the process (Debian's, copied
// beside the tests at build time), before or after the DLL is loaded, the
// DLL's throws still find their catches: the start-up code must not hand the
// DLL's unwind tables to that other runtime's unwinder.
TEST(RuntimeErrors, ThrowsAreCaughtWithAnotherRuntimeInTheProcess)
{
    const std::wstring runtime = BesideSelf(L"foreign_runtime\\libgcc_s_dw2-1.dll");
    ASSERT_NE(GetFileAttributesW(runtime.c_str()), INVALID_FILE_ATTRIBUTES);
    struct Case { const wchar_t* order; const char* what; };
    for (const Case c : {Case{L"alone", "no other runtime"}, Case{L"before", "runtime loaded before the DLL"},
                         Case{L"after", "runtime loaded after the DLL"}}) {
        qxtest::CChild host;
        ASSERT_TRUE(host.Start(BesideSelf(L"unwind_host.exe"), std::wstring(c.order) + L" \"" + runtime + L"\" \"" +
                                                                    BesideSelf(L"runtime_errors_dll.dll") + L"\""));
        ASSERT_TRUE(host.Wait(60000));
        // 3 is the abort of a throw that found no handler.
        EXPECT_EQ(host.ExitCode(), 0u) << c.what;
    }
}

}  // namespace

namespace {

struct ThreadRun {
    int (*run)(int);
    HANDLE start;
    int n;
    int result;
};

DWORD WINAPI RunCase(void* p)
{
    auto* t = static_cast<ThreadRun*>(p);
    WaitForSingleObject(t->start, INFINITE);
    t->result = t->run(t->n);
    return 0;
}

// Each thread has its own thread-locals from their first values, each
// thread's destructor runs when it ends, a static is made once however many
// threads arrive, and exceptions are thrown and caught on all of them at once.
TEST(RuntimeThreads, ThreadLocalsStaticsAndThrowsOnManyThreads)
{
    base::CModule dll(LoadLibraryW(BesideSelf(L"runtime_errors_dll.dll").c_str()));
    ASSERT_TRUE(dll);
    auto run = reinterpret_cast<int(__cdecl*)(int)>(reinterpret_cast<void*>(GetProcAddress(dll.Get(), "QxThreadCase")));
    auto counts = reinterpret_cast<void(__cdecl*)(LONG*, LONG*, LONG*, LONG*)>(
        reinterpret_cast<void*>(GetProcAddress(dll.Get(), "QxThreadCounts")));
    ASSERT_NE(run, nullptr);
    ASSERT_NE(counts, nullptr);
    constexpr int THREADS = 8;
    base::CKernelHandle start(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(start);
    ThreadRun runs[THREADS];
    base::CKernelHandle threads[THREADS];
    HANDLE waits[THREADS];
    for (int i = 0; i < THREADS; ++i) {
        runs[i] = {run, start.Get(), 100 + i, -1};
        threads[i].Reset(CreateThread(nullptr, 0, RunCase, &runs[i], 0, nullptr));
        ASSERT_TRUE(threads[i]);
        waits[i] = threads[i].Get();
    }
    SetEvent(start.Get());
    ASSERT_EQ(WaitForMultipleObjects(THREADS, waits, TRUE, 60000), WAIT_OBJECT_0);
    for (int i = 0; i < THREADS; ++i) EXPECT_EQ(runs[i].result, 1) << "thread " << i;
    LONG made = 0, destroyed = 0, destroyedSum = 0, staticMade = 0;
    counts(&made, &destroyed, &destroyedSum, &staticMade);
    EXPECT_EQ(made, THREADS);
    EXPECT_EQ(destroyed, THREADS);
    // Each thread's own object, with the value that thread gave it.
    EXPECT_EQ(destroyedSum, THREADS * 100 + THREADS * (THREADS - 1) / 2);
    EXPECT_EQ(staticMade, 1);
}

}  // namespace
