#pragma once
// Reads what the stand-in statistics library wrote: "uploads.log" beside it,
// one record a line, fields separated by tabs, UTF-8. For the tests.
#include <windows.h>
#include <string>
#include <vector>

namespace standin {

using UploadFields = std::vector<std::wstring>;

// Every complete line of <dir>\uploads.log; none when the file is missing.
inline std::vector<UploadFields> ReadUploads(const std::wstring& dir)
{
    std::vector<UploadFields> records;
    HANDLE h = CreateFileW((dir + L"\\uploads.log").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return records;
    std::string bytes;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof(buf), &got, nullptr) && got) bytes.append(buf, got);
    CloseHandle(h);
    std::wstring text;
    if (!bytes.empty()) {
        int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
        text.assign(size_t(n), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), &text[0], n);
    }
    size_t start = 0;
    for (size_t nl; (nl = text.find(L'\n', start)) != std::wstring::npos; start = nl + 1) {
        UploadFields f;
        std::wstring line = text.substr(start, nl - start);
        size_t s = 0;
        for (size_t tab; (tab = line.find(L'\t', s)) != std::wstring::npos; s = tab + 1)
            f.push_back(line.substr(s, tab - s));
        f.push_back(line.substr(s));
        records.push_back(f);
    }
    return records;
}

}  // namespace standin
