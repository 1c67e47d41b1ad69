/*
 * Turns Unix paths from environment variables into paths on Wine's drive Z:, so /opt/x becomes
 * Z:\opt\x, and loads built DLLs through them.
 */
#include "build_paths.h"
#include <cstdlib>

std::wstring EnvPathForWine(const char* pszVar, const wchar_t* pszSuffix)
{
    const char* v = getenv(pszVar);
    // The suffix is dropped too, so LoadDistLibrary then passes a bare file name.
    if (!v || !*v) return L"";
    std::wstring w = L"Z:";
    for (const char* p = v; *p; ++p) w += (*p == '/') ? L'\\' : wchar_t((unsigned char)*p);
    w += pszSuffix;
    return w;
}

HMODULE LoadDistLibrary(const wchar_t* pszName)
{
    std::wstring path = EnvPathForWine("QX_DIST", L"\\");
    path += pszName;
    return LoadLibraryW(path.c_str());
}
