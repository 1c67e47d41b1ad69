// The cursor before the process's catalogue has ever been loaded, then with a
// catalogue of one product. One process, in this order: the catalogue only
// ever grows.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "support/installer_driver.h"
#include "plugin/ui/input_setting.h"
#include "support/debug_output_listener.h"
#include "support/files.h"

namespace {

using namespace qxtest;

const char REC_SOFT_NUMS_LINE[] = "m_iCurrRecIndex >= REC_SOFT_NUMS || !recConfig->GetSoftInfo(m_iCurrRecIndex, info)";

std::vector<std::wstring> InstallWalking(CNsisHostStandIn& host, bool bOffer, const std::vector<NsisExportFn>& steps,
                                         bool& bSecondShown)
{
    RecSoftWalk walk;
    walk.bOffer = bOffer;
    walk.shot = L"installer_recsoft_single";
    return InstallWalkingRecSoft(host, walk, steps, &bSecondShown);
}

TEST(InstallerRecSoftEmptyTest, NeverLoadedThenOneProduct)
{
    CNsisHostStandIn host;
    PrepareHost(host);
    RegisterSetupPost(host, {});
    CDebugOutputListener debug;
    ASSERT_TRUE(debug.Ok());
    bool bSecondShown = true;

    // Nothing offered yet: no product is current.
    std::vector<std::wstring> got = InstallWalking(
        host, false, {GetCurrRecSoft, GetRecSoftUrl, GetRecSoftFileName, GetRecSoftMd5, GetNeedCalculateMd5},
        bSecondShown);
    EXPECT_EQ(got, (std::vector<std::wstring>{L"0", L"", L"", L"", L"1"}));
    EXPECT_TRUE(debug.WaitFor(REC_SOFT_NUMS_LINE, 2000));

    // One product: only the first option appears; after it the cursor ends.
    wchar_t appdata[MAX_PATH] = {};
    ExpandEnvironmentStringsW(L"%appdata%\\QXRecSoft", appdata, MAX_PATH);
    CreateDirectoryW(appdata, nullptr);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Products>\n"
                      "<Product SoftId=\"51\" SoftName=\"Only\" URL=\"http://dl.example.test/only.exe\">"
                      "<reg root=\"HKCU\" value=\"Software\\QxNoSuchProduct\"/></Product>\n</Products>\n";
    ASSERT_TRUE(WriteFileBytes(std::wstring(appdata) + L"\\RecSofts.xml", xml));
    debug.Clear();
    got = InstallWalking(host, true, {GetCurrRecSoft, GetRecSoftUrl, GetNeedCalculateMd5, GoToNextRecSoft, GetRecSoftUrl},
                         bSecondShown);
    EXPECT_FALSE(bSecondShown);
    EXPECT_EQ(got, (std::vector<std::wstring>{L"1", L"http://dl.example.test/only.exe", L"0", L"0", L""}));
    EXPECT_TRUE(debug.WaitFor(REC_SOFT_NUMS_LINE, 2000));
}

}  // namespace
