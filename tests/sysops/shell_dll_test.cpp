// The shortcut-side exports of the real DLL: present by name, and harmless
// before Init, with an empty stack and with texts longer than every buffer.
#include <gtest/gtest.h>
#include <string>
#include "support/nsis_host_standin.h"
#include "shell_test_util.h"
#include "test_util.h"

using namespace shell_test;
using namespace sysops_test;

namespace {
// The counts hold once Init has run. Before it, the first test expects no export to pop or push
// anything, whatever its row says.
struct Export { const char* name; size_t pops; size_t pushes; };
const Export SHELL_EXPORTS[] = {
    {"CreateStartMenuLink", 0, 0}, {"SlientCreateStartMenuLink", 2, 0}, {"DeleteStartMenuLink", 0, 0},
    {"GetUserTempPath", 0, 1},     {"GetProgramDataDir", 0, 1},         {"GetSytemX86Dir", 0, 1},
    {"GetSytemDir", 0, 1},         {"SaveVipNum", 0, 0},                {"IsAdminEx", 0, 0},
    {"OutPutMyString", 2, 0},
};

class ShellDll : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_h = LoadDistLibrary(L"QXWidgetPlugin.dll");
        ASSERT_NE(m_h, nullptr) << GetLastError();
    }
    void TearDown() override
    {
        RemoveTree(CommonPrograms() + L"\\Velk软件");
        // TearDown also runs when the assertion in SetUp has failed, so the handle may still be
        // null here.
        if (m_h) FreeLibrary(m_h);
    }
    NsisExportFn Fn(const char* name) { return reinterpret_cast<NsisExportFn>(GetProcAddress(m_h, name)); }
    HMODULE m_h = nullptr;
};
}

TEST_F(ShellDll, EveryExportIsThereAndLeavesTheStackAloneBeforeInit)
{
    CNsisHostStandIn host;
    for (const auto& e : SHELL_EXPORTS) {
        NsisExportFn fn = Fn(e.name);
        ASSERT_NE(fn, nullptr) << e.name;
        host.Push(L"first");
        host.Push(L"second");
        host.Call(fn);
        EXPECT_EQ(host.Depth(), 2u) << e.name << " touched the stack before Init";
        host.Clear();
    }
}

TEST_F(ShellDll, EmptyStackAndOverLongTexts)
{
    CNsisHostStandIn host(8192);
    host.Call(Fn("Init"));
    for (const auto& e : SHELL_EXPORTS) {
        host.Call(Fn(e.name));
        EXPECT_EQ(host.Depth(), e.pushes) << e.name;
        host.Clear();
    }
    const std::wstring longText(8000, L'z');
    for (const auto& e : SHELL_EXPORTS) {
        host.Push(L"sentinel");
        host.Push(longText);
        host.Push(longText);
        host.Call(Fn(e.name));
        // Three entries go in, so a row with two pops leaves 3 - 2 + 0 = 1, and a row with one
        // push leaves 3 - 0 + 1 = 4.
        EXPECT_EQ(host.Depth(), 3 - e.pops + e.pushes) << e.name;
        std::wstring top;
        // Results lie on top of the stack and come off first. The limit of 1024 would expose an
        // 8000-character input handed back as the answer. Unpopped inputs are then dropped until
        // only the bottom entry remains.
        for (size_t i = 0; i < e.pushes; ++i) {
            host.Pop(top);
            EXPECT_LT(top.size(), 1024u) << e.name;
        }
        while (host.Depth() > 1) host.Pop(top);
        EXPECT_EQ(host.PopOr(), L"sentinel") << e.name;
    }
}
