#pragma once
// The install, uninstall and update reports: the record handed to the outside
// statistics library, and the pure rules around it. Portable: no windows.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr int32_t EVENT_INSTALL_BEGIN = 1;
constexpr int32_t EVENT_INSTALL_END = 2;
constexpr int32_t EVENT_UNINSTALL_BEGIN = 3;
constexpr int32_t EVENT_UNINSTALL_END = 4;
constexpr int32_t EVENT_UPDATE_BEGIN = 5;
constexpr int32_t EVENT_UPDATE_END = 6;

constexpr int32_t REPORT_FIXED_CODE = 12;
constexpr size_t REPORT_ARG_SIZE = 260;   // each popped string: at most 259 characters
constexpr size_t VIPID_SIZE = 260;        // the ini reader's buffer
constexpr wchar_t STATISTICS_LIBRARY_NAME[] = L"QXStatisticsUpload.dll";
constexpr char STATISTICS_EXPORT_NAME[] = "StatisticsUpload";

// Nine 32-bit fields in the 32-bit plug-in; texts are NUL-terminated UTF-16
// or null, and live only during the call.
struct UploadRecord {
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
static_assert(sizeof(void*) != 4 || sizeof(UploadRecord) == 36, "nine 32-bit fields, no gaps");

// "%4d-%02d-%02d".
std::wstring FormatReportDate(int year, int month, int day);

// The statistics library in the folder the script names: the folder joined
// with the library's file name, "/" written as "\". No path for an empty or relative folder (the
// loader would search the current folder and the search path for it), nor
// for one that does not fit in nCapacity characters with its NUL (a cut path
// names some other file).
std::optional<std::wstring> StatisticsLibraryPath(std::wstring_view folder, size_t nCapacity);
