// The six report exports: a few strings from the script, today's date and the
// installation's identifier, handed as one record to the statistics library,
// which is loaded for that one call.
#include <windows.h>
#include <shlobj.h>
#include <cwchar>
#include <string>
#include "plugin/frame/frame.h"
#include "plugin/frame/open_windows.h"
#include "report.h"
#include "base/handle.h"
#include "base/vip_id.h"

namespace {

typedef int(WINAPI* StatisticsUploadFn)(UploadRecord*);

std::wstring TodayText()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    return FormatReportDate(st.wYear, st.wMonth, st.wDay);
}

// "vipid" of section "vipinfo" in <common app data>\VelkIme\VelkImeWubi\user\<file>,
// "error" when it is not there.
std::wstring ReadVipIdFrom(const wchar_t* file)
{
    wchar_t folder[MAX_PATH] = L"";
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder)))
        folder[0] = 0;
    std::wstring path = std::wstring(folder) + L"\\VelkIme\\VelkImeWubi\\user\\" + file;
    wchar_t value[VIPID_SIZE] = L"";
    if (path.size() < JOINED_PATH_SIZE)
        GetPrivateProfileStringW(L"vipinfo", L"vipid", L"error", value, VIPID_SIZE, path.c_str());
    else
        wcscpy(value, L"error");  // a cut path would name another file
    return value;
}

std::wstring ReadInstallVipId()
{
    std::wstring id = ReadVipIdFrom(L"config.ini");
    if (id != L"error") return id;
    wchar_t module[PATH_ARG_SIZE] = L"";
    DWORD n = GetModuleFileNameW(nullptr, module, PATH_ARG_SIZE);
    if (n == 0 || n >= PATH_ARG_SIZE) module[n ? PATH_ARG_SIZE - 1 : 0] = 0;
    if (!module[0]) return std::wstring();
    return base::VipIdFromModuleName(module).value_or(std::wstring());
}

std::wstring ReadUninstallVipId()
{
    std::wstring id = ReadVipIdFrom(L"config.ini");
    if (id == L"error") id = ReadVipIdFrom(L"default.ini");
    return id;
}

enum class ReportKind { Plain, UninstallBegin, UninstallEnd, UpdateBegin, UpdateEnd };

void Report(int32_t nEvent, ReportKind kind, bool bUninstallId)
{
    const bool bUpdate = kind == ReportKind::UpdateBegin || kind == ReportKind::UpdateEnd;
    const std::wstring text1 = PopText(REPORT_ARG_SIZE);
    const std::wstring text2 = bUpdate ? PopText(REPORT_ARG_SIZE) : std::wstring();
    const std::wstring folder = PopText(REPORT_ARG_SIZE);

    const std::wstring date = TodayText();
    const std::wstring vipId = bUninstallId ? ReadUninstallVipId() : ReadInstallVipId();
    DebugOut(vipId.c_str());

    int32_t nReasons = 0;
    std::wstring feedback;
    if (kind == ReportKind::UninstallBegin) {
        // Fixed before the worker thread that runs this was started. With no
        // uninstall started under an open window nobody was asked: no
        // reasons, no text.
        if (const CUninstallSession* s = OpenUninstallSession()) {
            nReasons = s->m_iReasonMask;
            feedback = s->m_strReasonText;
        }
    }

    // Only by full path from the folder the script gives: never a search of
    // the current folder or the search path.
    auto path = StatisticsLibraryPath(folder, JOINED_PATH_SIZE);
    if (!path) return;
    // The library's own imports are looked for beside it first.
    base::CModule lib(LoadLibraryExW(path->c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!lib) return;
    auto fn = reinterpret_cast<StatisticsUploadFn>(
        reinterpret_cast<void*>(GetProcAddress(lib.Get(), STATISTICS_EXPORT_NAME)));
    if (!fn) return;

    UploadRecord rec{};
    rec.nEventType = nEvent;
    rec.nFixedCode = REPORT_FIXED_CODE;
    rec.pszText1 = text1.c_str();
    rec.pszDate = date.c_str();
    rec.pszVipId = vipId.c_str();
    rec.pszText2 = bUpdate ? text2.c_str() : nullptr;
    switch (kind) {
    case ReportKind::UpdateBegin:
        rec.nNumber = 1;
        rec.pszFeedback = L"";
        rec.pszText3 = L"1";
        break;
    case ReportKind::UninstallBegin:
        rec.nNumber = nReasons;
        rec.pszFeedback = feedback.c_str();
        break;
    case ReportKind::UninstallEnd:
        rec.pszFeedback = L"";
        break;
    default:
        break;
    }
    fn(&rec);

    if (nEvent == EVENT_INSTALL_BEGIN) DebugOut(vipId.c_str());
}

}  // namespace

NSIS_EXPORT InstallBeginUpload(NSIS_PARAMS)
{
    ExportGuard([] { Report(EVENT_INSTALL_BEGIN, ReportKind::Plain, false); });
}

NSIS_EXPORT InstallEndUpload(NSIS_PARAMS)
{
    ExportGuard([] { Report(EVENT_INSTALL_END, ReportKind::Plain, false); });
}

NSIS_EXPORT UninstallBeginUpload(NSIS_PARAMS)
{
    ExportGuard([] { Report(EVENT_UNINSTALL_BEGIN, ReportKind::UninstallBegin, true); });
}

NSIS_EXPORT UninstallEndUpload(NSIS_PARAMS)
{
    ExportGuard([] { Report(EVENT_UNINSTALL_END, ReportKind::UninstallEnd, true); });
}

NSIS_EXPORT UpdateBeginUpload(NSIS_PARAMS)
{
    ExportGuard([] { Report(EVENT_UPDATE_BEGIN, ReportKind::UpdateBegin, false); });
}

NSIS_EXPORT UpdateEndUpload(NSIS_PARAMS)
{
    ExportGuard([] { Report(EVENT_UPDATE_END, ReportKind::UpdateEnd, false); });
}
