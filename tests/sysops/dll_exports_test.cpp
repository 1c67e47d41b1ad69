// The sysops exports of the real DLL: present by name, and harmless before
// Init, with an empty stack and with texts longer than every buffer.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "support/nsis_host_standin.h"
#include "test_util.h"

using namespace sysops_test;

namespace {
const char* const SYSOPS_EXPORTS[] = {
    "DeleteFileFromSystemx64", "MoveFileToSystemx64", "CopyFileTo", "CopyFolderTo",
    "DeleteDirectory", "RenameFile", "KillProcessFromName", "UninstallServer",
    "GetServiceUninstall", "CleanOldVersion", "CleanOldFolder", "CompareVersion"};

class SysopsDll : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_h = LoadDistLibrary(L"QXWidgetPlugin.dll");
        ASSERT_NE(m_h, nullptr) << GetLastError();
        // An empty folder text must never turn into the current drive's root;
        // should it, the probe beside us goes first.
        GetCurrentDirectoryW(MAX_PATH, m_cwd);
        ASSERT_TRUE(SetCurrentDirectoryW(m_dir.Path().c_str()));
        ASSERT_TRUE(WriteFile(m_dir / L"probe.txt", "keep"));
    }
    void TearDown() override
    {
        SetCurrentDirectoryW(m_cwd);
        if (m_h) FreeLibrary(m_h);
    }
    NsisExportFn Fn(const char* name) { return reinterpret_cast<NsisExportFn>(GetProcAddress(m_h, name)); }
    HMODULE m_h = nullptr;
    wchar_t m_cwd[MAX_PATH] = L"";
    CScratch m_dir{L"dll"};
};
}

TEST_F(SysopsDll, EveryExportIsThereAndInertBeforeInit)
{
    CNsisHostStandIn host;
    for (const char* name : SYSOPS_EXPORTS) {
        NsisExportFn fn = Fn(name);
        ASSERT_NE(fn, nullptr) << name;
        host.Push(L"first");
        host.Push(L"second");
        host.Call(fn);
        EXPECT_EQ(host.Depth(), 2u) << name << " touched the stack before Init";
        host.Clear();
    }
    EXPECT_EQ(ReadFile(m_dir / L"probe.txt"), "keep");
}

TEST_F(SysopsDll, EmptyStackAndOverLongTextsAreSafe)
{
    CNsisHostStandIn host(8192);
    host.Call(Fn("Init"));
    // Results on an empty stack: only the two exports that always answer push.
    for (const char* name : SYSOPS_EXPORTS) {
        host.Call(Fn(name));
        size_t expected = (std::string(name) == "GetServiceUninstall" || std::string(name) == "CompareVersion") ? 1 : 0;
        EXPECT_EQ(host.Depth(), expected) << name;
        host.Clear();
    }
    EXPECT_EQ(ReadFile(m_dir / L"probe.txt"), "keep");

    const std::wstring longText(8000, L'z');
    for (const char* name : SYSOPS_EXPORTS) {
        host.Push(L"sentinel");
        host.Push(longText);
        host.Push(longText);
        host.Call(Fn(name));
        std::wstring top;
        while (host.Depth() > 1) host.Pop(top);
        EXPECT_EQ(host.PopOr(), L"sentinel") << name;
    }
    EXPECT_EQ(ReadFile(m_dir / L"probe.txt"), "keep");
}
