// Stands in for the program that carries the configuration across an upgrade:
//   cfgrelay_caller load|unload [mode] [dll]
// loads the library by name (default "ImeCfgRelay.dll", found the way the
// system finds any DLL), calls Cfg_LoadingData or Cfg_UnloadingData with the
// mode (default 0) and prints "<export>(<mode>) = <result>".
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

typedef int(__cdecl* CfgExportFn)(int);

int main(int argc, char** argv)
{
    if (argc < 2 || (strcmp(argv[1], "load") != 0 && strcmp(argv[1], "unload") != 0)) {
        fprintf(stderr, "usage: cfgrelay_caller load|unload [mode] [dll]\n");
        return 2;
    }
    const char* exportName = strcmp(argv[1], "load") == 0 ? "Cfg_LoadingData" : "Cfg_UnloadingData";
    int mode = argc > 2 ? atoi(argv[2]) : 0;
    const char* dll = argc > 3 ? argv[3] : "ImeCfgRelay.dll";

    HMODULE h = LoadLibraryA(dll);
    if (!h) {
        fprintf(stderr, "cannot load %s (error %lu)\n", dll, GetLastError());
        return 3;
    }
    auto fn = reinterpret_cast<CfgExportFn>(reinterpret_cast<void*>(GetProcAddress(h, exportName)));
    if (!fn) {
        fprintf(stderr, "%s has no export %s\n", dll, exportName);
        FreeLibrary(h);
        return 4;
    }
    int result = fn(mode);
    printf("%s(%d) = %d\n", exportName, mode, result);
    fflush(stdout);
    FreeLibrary(h);
    return 0;
}
