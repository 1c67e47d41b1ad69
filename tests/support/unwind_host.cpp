// A host that has another MinGW runtime DLL in its process, as a setup can
// (another plug-in, an injected hook, an input method), and then drives the
// throws of a DLL linked as the shipped ones.
//   unwind_host.exe before|after|alone <runtime dll> <probe dll>
// Exit code 0: every throw caught inside the DLL; 1: a case went wrong; 2: a
// DLL would not load; 3: the process aborted.
#include <windows.h>
#include <cwchar>

namespace {
HMODULE LoadBesideItsFolder(const wchar_t* path)
{
    // The runtime DLL's own imports (the thread library) lie beside it.
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
}

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) return 2;
    const bool before = wcscmp(argv[1], L"before") == 0;
    const bool after = wcscmp(argv[1], L"after") == 0;
    HMODULE runtime = nullptr;
    if (before && !(runtime = LoadBesideItsFolder(argv[2]))) return 2;
    HMODULE probe = LoadLibraryW(argv[3]);
    if (!probe) return 2;
    if (after && !(runtime = LoadBesideItsFolder(argv[2]))) return 2;
    auto run = reinterpret_cast<int(__cdecl*)(int)>(reinterpret_cast<void*>(GetProcAddress(probe, "QxThrowCase")));
    if (!run) return 2;
    int status = 0;
    for (int i = 0; i < 5; ++i)
        if (run(i) != 2) status = 1;
    // Unloading takes the DLL's tables back from whichever unwinder has them.
    FreeLibrary(probe);
    if (runtime) FreeLibrary(runtime);
    return status;
}
