// Stands in for the outside statistics library: appends every record it gets
// to "uploads.log" beside itself, one line per call, UTF-8, fields separated
// by tabs. A null text is written as "<null>"; backslash, tab, CR and LF in a
// text are escaped as \\, \t, \r, \n.
#include <windows.h>
#include <cstdint>
#include <string>

namespace {

struct Record {
    int32_t nEventType;
    int32_t nFixedCode;
    const wchar_t* pszText1;
    const wchar_t* pszDate;
    const wchar_t* pszVipId;
    const wchar_t* pszText2;
    int32_t nNumber;
    const wchar_t* pszFeedback;
    const wchar_t* pszText3;
};

HMODULE s_hSelf = nullptr;

std::wstring Text(const wchar_t* s)
{
    if (!s) return L"<null>";
    std::wstring out;
    for (; *s; ++s) {
        switch (*s) {
        case L'\\': out += L"\\\\"; break;
        case L'\t': out += L"\\t"; break;
        case L'\r': out += L"\\r"; break;
        case L'\n': out += L"\\n"; break;
        default: out += *s;
        }
    }
    return out;
}

void Append(const std::wstring& line)
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(s_hSelf, path, MAX_PATH);
    if (!n || n >= MAX_PATH) return;
    std::wstring file(path, n);
    file = file.substr(0, file.rfind(L'\\') + 1) + L"uploads.log";
    int cb = WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(cb), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), &utf8[0], cb, nullptr, nullptr);
    HANDLE h = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, utf8.data(), DWORD(utf8.size()), &written, nullptr);
    CloseHandle(h);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE hInst, DWORD, LPVOID)
{
    s_hSelf = hInst;
    return TRUE;
}

#ifndef QX_STANDIN_NO_EXPORT
extern "C" int WINAPI StatisticsUpload(const Record* r)
#else
// The same library without the export the plug-in looks for.
extern "C" int WINAPI OtherUpload(const Record* r)
#endif
{
    if (!r) return 0;
    std::wstring line = std::to_wstring(r->nEventType) + L"\t" + std::to_wstring(r->nFixedCode) + L"\t" +
                        Text(r->pszText1) + L"\t" + Text(r->pszDate) + L"\t" + Text(r->pszVipId) + L"\t" +
                        Text(r->pszText2) + L"\t" + std::to_wstring(r->nNumber) + L"\t" +
                        Text(r->pszFeedback) + L"\t" + Text(r->pszText3) + L"\n";
    Append(line);
    return 1;
}
