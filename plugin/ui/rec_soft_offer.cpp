// The installer window's side of the rec-soft offer: the two options on the
// start page and the cursor the script walks over the ticked products.
#include <string>
#include "input_setting.h"
#include "plugin/recsoft/recsoft.h"
#include "rec_soft_cursor.h"
#include "base/number_text.h"

using toolkit::CControl;

namespace {

const wchar_t DELUXE_EDITION_NAME[] = L"Velk输入法豪华版";

// Slots count from 0 but the option names from 1: slot 0 is "ckRecSoft1".
std::wstring RecSoftOptionName(int i) { return L"ckRecSoft" + base::DecimalText(i + 1); }

}  // namespace

void CInputSetting::FillRecSoftOptions()
{
    CRecSoftConfig* pConfig = CRecSoftConfig::GetInstance();
    if (!pConfig) return;
    pConfig->LoadOldConfig();
    if (!pConfig->LoadNewConfig()) return;
    for (int i = 0; i < REC_SOFT_NUMS; ++i) {
        RecSoftInfo info;
        // The first slot without a product ends the filling, while a slot whose option the skin
        // lacks is only skipped.
        if (!pConfig->GetSoftInfo(static_cast<unsigned>(i), info)) return;
        CControl* pOption = FindControl(RecSoftOptionName(i));
        if (!pOption) continue;
        if (info.SoftName == DELUXE_EDITION_NAME) {
            pOption->SetAttribute(L"textcolor", L"#00FF0000");
        }
        pOption->SetText(L"安装" + info.SoftName);
        pOption->SetVisible(true);
    }
}

bool CheckCurrRecSoft(CInstallSession& session)
{
    CRecSoftConfig* pConfig = CRecSoftConfig::GetInstance();
    if (!pConfig) {
        DebugOut(L"recConfig == NULL");
        return false;
    }
    for (;;) {
        const int i = session.m_iCurrRecIndex;
        RecSoftInfo info;
        // The range test must come first: GoToNextRecSoft raises the cursor without a bound, and
        // it indexes the session's slot arrays below.
        if (i < 0 || i >= REC_SOFT_NUMS || !pConfig->GetSoftInfo(static_cast<unsigned>(i), info)) {
            DebugOut(L"m_iCurrRecIndex >= REC_SOFT_NUMS || !recConfig->GetSoftInfo(m_iCurrRecIndex, info)");
            return false;
        }
        // A slot without its option counts as ticked.
        if (!session.m_bRecSlotPresent[i]) return true;
        if (!session.m_bRecSlotTicked[i]) {
            DebugOut(L"!pOption->IsSelected()");
            // Only slot 0 is stepped over here. With slots 0 and 1 present but unticked, the
            // cursor goes from 0 to 1 and the answer is false, the cursor staying on 1.
            if (i < 1) {
                ++session.m_iCurrRecIndex;
                continue;
            }
            return false;
        }
        std::wstring status = info.SoftName + L"正在安装......";
        // The text is captured by value and the session's own window is named, so a later
        // installer window is not changed. The result is ignored: a closed window does not stop
        // the walk.
        RunOnOpenWindow<CInputSetting>([status](CInputSetting& w) {
            if (CControl* pLabel = w.FindControl(L"installStatusLabel")) pLabel->SetText(status);
        }, session.m_hWnd);
        return true;
    }
}

// Neither moves the cursor nor looks at the tick, so an unticked slot's product is answered too.
bool GetCurrentRecSoft(RecSoftInfo& info)
{
    CInstallSession* s = CurrentInstallSession();
    CRecSoftConfig* pConfig = CRecSoftConfig::GetInstance();
    if (!s || !pConfig) return false;
    const int i = s->m_iCurrRecIndex;
    return i >= 0 && i < REC_SOFT_NUMS && pConfig->GetSoftInfo(static_cast<unsigned>(i), info);
}
