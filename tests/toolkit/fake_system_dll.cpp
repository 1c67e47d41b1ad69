// Stands in for a system DLL (gdiplus.dll, msftedit.dll, riched20.dll)
// dropped beside a program: if anything loads it, its marker export shows.
#include <windows.h>

extern "C" __declspec(dllexport) int QxFakeSystemDll() { return 1; }
// Fails the way a broken GDI+ would, should it ever be called.
extern "C" __declspec(dllexport) int __stdcall GdiplusStartup(void*, const void*, void*) { return 18; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
