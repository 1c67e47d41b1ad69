#pragma once
// Where the build put things, as a test under Wine finds them.
#include <windows.h>
#include <string>

// Loads a built DLL from dist/ (QX_DIST) by file name.
HMODULE LoadDistLibrary(const wchar_t* pszName);
// A Linux path from the environment, as Wine sees it.
std::wstring EnvPathForWine(const char* pszVar, const wchar_t* pszSuffix = L"");
