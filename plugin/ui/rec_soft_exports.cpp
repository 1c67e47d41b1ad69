// The script's walk over the offered products. The cursor belongs to the
// started install (CInstallSession), so these need no window class; the
// catalogue itself stays in plugin/recsoft.
#include <string>
#include "plugin/frame/frame.h"
#include "plugin/recsoft/recsoft.h"
#include "rec_soft_cursor.h"
#include "base/number_text.h"

namespace {

constexpr size_t REC_SOFT_VALUE_SIZE = PATH_ARG_SIZE;  // values handed over: at most 1023 characters

// Nothing in the plug-in reads these back; the script stores them here.
wchar_t g_szRecSoftUrl[JOINED_PATH_SIZE] = L"";
int g_nSrcRecSoftId = 0;

void PushValue(std::wstring value)
{
    if (value.size() > REC_SOFT_VALUE_SIZE - 1) value.resize(REC_SOFT_VALUE_SIZE - 1);
    PushStringW(value.c_str());
}

// Before any install has started there is no cursor: answered as for no
// current product, without diagnostics.
bool CheckCursor(bool bAdvance)
{
    CInstallSession* s = CurrentInstallSession();
    if (!s) return false;
    if (bAdvance) ++s->m_iCurrRecIndex;
    return CheckCurrRecSoft(*s);
}

}  // namespace

NSIS_EXPORT GetCurrRecSoft(NSIS_PARAMS)
{
    ExportGuard([] { PushStringW(CheckCursor(false) ? L"1" : L"0"); });
}

NSIS_EXPORT GoToNextRecSoft(NSIS_PARAMS)
{
    ExportGuard([] { PushStringW(CheckCursor(true) ? L"1" : L"0"); });
}

NSIS_EXPORT GetRecSoftUrl(NSIS_PARAMS)
{
    ExportGuard([] {
        RecSoftInfo info;
        PushValue(GetCurrentRecSoft(info) ? info.URL : std::wstring());
    });
}

NSIS_EXPORT GetRecSoftFileName(NSIS_PARAMS)
{
    ExportGuard([] {
        RecSoftInfo info;
        PushValue(GetCurrentRecSoft(info) ? info.FileName : std::wstring());
    });
}

NSIS_EXPORT GetRecSoftMd5(NSIS_PARAMS)
{
    ExportGuard([] {
        RecSoftInfo info;
        PushValue(GetCurrentRecSoft(info) ? info.Verification : std::wstring());
    });
}

NSIS_EXPORT GetNeedCalculateMd5(NSIS_PARAMS)
{
    ExportGuard([] {
        RecSoftInfo info;
        PushStringW(!GetCurrentRecSoft(info) || info.unchanged ? L"1" : L"0");
    });
}

NSIS_EXPORT SetRecSoftUrl(NSIS_PARAMS)
{
    ExportGuard([] {
        wchar_t url[JOINED_PATH_SIZE] = {};
        PopStringN(url, JOINED_PATH_SIZE);
        wcscpy(g_szRecSoftUrl, url);
    });
}

NSIS_EXPORT SetSrcRecSoft(NSIS_PARAMS)
{
    ExportGuard([] {
        int n = PopNumber();
        DebugOut((base::DecimalText(n) + L"********SetSrcRecSoft**********").c_str());
        g_nSrcRecSoftId = n;
    });
}
