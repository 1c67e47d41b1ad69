// The shipped DLLs' replacements for the runtime's throw helpers: each error
// path of the containers throws, and the DLL's own catch sees it - by
// catch (...) and by std::exception with the runtime's message.
#include <gtest/gtest.h>
#include <algorithm>
#include <windows.h>
#include <string>
#include <vector>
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
        ASSERT_TRUE(host.Start(BesideSelf(L"runtime_host.exe"), std::wstring(c.order) + L" \"" + runtime + L"\" \"" +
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

namespace {

// The lines the probe's late destructors wrote while the host ran.
std::vector<std::string> RunHostForMarks(const wchar_t* mode, DWORD& exitCode)
{
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    const std::wstring marks = std::wstring(tmp) + L"qx_runtime_marks_" + mode + L".txt";
    DeleteFileW(marks.c_str());
    SetEnvironmentVariableW(L"QX_RUNTIME_MARKS", marks.c_str());
    qxtest::CChild host;
    bool started = host.Start(BesideSelf(L"runtime_host.exe"),
                              std::wstring(mode) + L" \"" + BesideSelf(L"runtime_errors_dll.dll") + L"\"");
    SetEnvironmentVariableW(L"QX_RUNTIME_MARKS", nullptr);
    exitCode = DWORD(-1);
    if (!started || !host.Wait(60000)) return {"<host did not run to its end>"};
    exitCode = host.ExitCode();
    std::vector<std::string> lines;
    HANDLE h = CreateFileW(marks.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lines;
    std::string text;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof(buf), &n, nullptr) && n) text.append(buf, n);
    CloseHandle(h);
    DeleteFileW(marks.c_str());
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// The DLL is freed while another thread that used a thread-local is alive:
// that thread's destructor runs then (the code is going away), the statics'
// late destructors still throw and use thread-locals - the earliest one after
// the slot is gone, on a record of its own - and the thread ends afterwards
// without anything of the DLL running.
TEST(RuntimeThreads, FreeingTheDllWhileAThreadLives)
{
    DWORD code = 0;
    const std::vector<std::string> marks = RunHostForMarks(L"unload", code);
    EXPECT_EQ(code, 0u) << "3: aborted";
    EXPECT_EQ(marks, (std::vector<std::string>{"late static: ok", "thread-local: other thread", "earliest static: ok"}));
}

// At process exit the other thread's destructor does not run on the exiting
// thread; the exiting thread's own does, and the statics' late destructors
// still throw and use thread-locals. (Wine runs the exiting thread's
// destructors before the statics', as the language orders them; where the
// system does not, the runtime runs them after the statics of ordinary
// priority: the order of those two lines is not asserted.)
TEST(RuntimeThreads, ProcessExitRunsOnlyTheExitingThreadsDestructors)
{
    DWORD code = 0;
    std::vector<std::string> marks = RunHostForMarks(L"exit", code);
    EXPECT_EQ(code, 0u) << "3: aborted";
    ASSERT_EQ(marks.size(), 3u) << ::testing::PrintToString(marks);
    EXPECT_EQ(marks.back(), "earliest static: ok");
    marks.pop_back();
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(marks, (std::vector<std::string>{"late static: ok", "thread-local: own thread"}));
}

}  // namespace
