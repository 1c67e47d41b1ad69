// An export that meets an exception swallows it (nothing crosses to the host)
// and writes one debugger line naming itself. Memory running out is the case
// every export can meet.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include "plugin/frame/frame.h"
#include "support/debug_output_listener.h"
#include "support/alloc_probe.h"
#include "support/nsis_host_standin.h"

extern "C" {
void __cdecl Init(NSIS_PARAMS);
void __cdecl GetUserTempPath(NSIS_PARAMS);
void __cdecl GetSytemDir(NSIS_PARAMS);
}

using qxtest::CFailingAllocations;

namespace {

struct Case { const char* name; NsisExportFn fn; };

class ExportGuardTable : public ::testing::TestWithParam<Case> {};

TEST_P(ExportGuardTable, WithoutMemoryTheExportPushesNothingAndNamesItself)
{
    const Case& c = GetParam();
    CDebugOutputListener listener;
    ASSERT_TRUE(listener.Ok());
    CNsisHostStandIn host;
    host.Call(Init);
    host.Push(L"sentinel");
    int refused = 0;
    {
        CFailingAllocations fail;
        host.Call(c.fn);
        refused = fail.Refused();
    }
    EXPECT_GT(refused, 0) << "the export allocated nothing: the case shows nothing";
    EXPECT_EQ(host.Depth(), 1u);
    EXPECT_EQ(host.PopOr(), L"sentinel");
    const std::string line = std::string("QXWidgetPlugin: ") + c.name + " swallowed an exception";
    EXPECT_TRUE(listener.WaitFor(line)) << line;
    auto lines = listener.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("swallowed") != std::string::npos; }), 1);

    // With memory back the same call answers, and says nothing of the kind.
    listener.Clear();
    host.Call(c.fn);
    EXPECT_EQ(host.Depth(), 1u);
    EXPECT_NE(host.PopOr(), L"<empty>");
    Sleep(100);
    for (const std::string& l : listener.Lines()) EXPECT_EQ(l.find("swallowed"), std::string::npos) << l;
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportGuardTable,
                         ::testing::Values(Case{"GetUserTempPath", GetUserTempPath}, Case{"GetSytemDir", GetSytemDir}),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
