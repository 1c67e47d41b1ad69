// A host of the probe DLL (linked as the shipped DLLs are) for what a test
// cannot do in its own process.
//   runtime_host.exe before|after|alone <runtime dll> <probe dll>
//       another MinGW runtime DLL in the process, loaded before or after the
//       probe (another plug-in, an injected hook, an input method may bring
//       one), or none; then the probe's throws.
//   runtime_host.exe unload <probe dll>
//       a thread uses a thread-local and stays alive while the probe is freed.
//   runtime_host.exe exit <probe dll>
//       a thread uses a thread-local and stays alive while this thread, having
//       used one too, ends the process through the normal exit.
// Exit code 0: as expected; 1: a case went wrong; 2: a DLL would not load;
// 3: the process aborted.
#include <windows.h>
#include <cstdlib>
#include <cwchar>

namespace {
template <class Fn>
Fn Export(HMODULE dll, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

int Throws(const wchar_t* order, const wchar_t* runtimePath, const wchar_t* probePath)
{
    const bool before = wcscmp(order, L"before") == 0;
    const bool after = wcscmp(order, L"after") == 0;
    // The runtime DLL's own imports (the thread library) lie beside it.
    HMODULE runtime = nullptr;
    if (before && !(runtime = LoadLibraryExW(runtimePath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH))) return 2;
    HMODULE probe = LoadLibraryW(probePath);
    if (!probe) return 2;
    if (after && !(runtime = LoadLibraryExW(runtimePath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH))) return 2;
    auto run = Export<int(__cdecl*)(int)>(probe, "QxThrowCase");
    if (!run) return 2;
    int status = 0;
    for (int i = 0; i < 5; ++i)
        if (run(i) != 2) status = 1;
    // Unloading takes the DLL's tables back from whichever unwinder has them.
    FreeLibrary(probe);
    if (runtime) FreeLibrary(runtime);
    return status;
}

struct Other {
    DWORD(__cdecl* mark)();
    HANDLE ready, release;
};

DWORD WINAPI OtherThread(void* p)
{
    auto* o = static_cast<Other*>(p);
    o->mark();
    SetEvent(o->ready);
    WaitForSingleObject(o->release, INFINITE);
    return 0;  // ends after the probe is gone, if it is: nothing of it may run now
}

int Threads(bool unload, const wchar_t* probePath)
{
    HMODULE probe = LoadLibraryW(probePath);
    if (!probe) return 2;
    Other other{Export<DWORD(__cdecl*)()>(probe, "QxMarkThread"), CreateEventW(nullptr, TRUE, FALSE, nullptr),
                CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    if (!other.mark || !other.ready || !other.release) return 2;
    HANDLE thread = CreateThread(nullptr, 0, OtherThread, &other, 0, nullptr);
    if (!thread || WaitForSingleObject(other.ready, 30000) != WAIT_OBJECT_0) return 1;
    if (!unload) {
        other.mark();
        exit(0);  // the other thread still waits
    }
    if (!FreeLibrary(probe)) return 1;
    SetEvent(other.release);
    if (WaitForSingleObject(thread, 30000) != WAIT_OBJECT_0) return 1;
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return int(code);
}
}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4) return Throws(argv[1], argv[2], argv[3]);
    if (argc == 3 && wcscmp(argv[1], L"unload") == 0) return Threads(true, argv[2]);
    if (argc == 3 && wcscmp(argv[1], L"exit") == 0) return Threads(false, argv[2]);
    return 2;
}
