// The rec-soft offer on the installer's start page and the script's cursor
// over it. The catalogue is the process's one instance: every 2025 appends the
// files again, so all cases here share one catalogue whose first two products
// stay the same.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <string>
#include <vector>
#include "support/installer_driver.h"
#include "plugin/ui/input_setting.h"
#include "support/debug_output_listener.h"
#include "support/files.h"

namespace {

using namespace qxtest;

// 30 characters of prefix, 1500 of filler and 4 of extension make 1534, well past the 1023 at
// which the plug-in cuts a value, so a test can see the cut.
const std::wstring LONG_URL = L"http://dl.example.test/second/" + std::wstring(1500, L'x') + L".exe";

// The variable is expanded on each call from the process's current environment, so a run that
// points %appdata% elsewhere gets its files there.
std::wstring RecSoftFolder()
{
    wchar_t appdata[MAX_PATH] = {};
    ExpandEnvironmentStringsW(L"%appdata%", appdata, MAX_PATH);
    return std::wstring(appdata) + L"\\QXRecSoft";
}

// Three products nobody has installed (ids without detectors, registry rules
// naming keys that do not exist); the first is unchanged against the old list.
void WriteCatalogue()
{
    // It returns void because ASSERT_TRUE needs that. A failed assert leaves only this function,
    // but as SetUp calls it, gtest then skips the test body.
    const std::wstring dir = RecSoftFolder();
    // The result is not checked: from the second case on the folder is already there, and a folder
    // that could not be made shows up in the asserted writes below.
    CreateDirectoryW(dir.c_str(), nullptr);
    const wchar_t* rule = L"<reg root=\"HKCU\" value=\"Software\\QxNoSuchProduct\"/>";
    // The first product's FileName differs from the last part of its URL, so a result shows which
    // attribute it was read from. The third has no FileName, Verification, Version or Size.
    std::wstring news = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Products RuleVersion=\"3\">\n"
                        L"<Product SoftId=\"41\" SoftName=\"Lumo看图\" URL=\"http://dl.example.test/first.exe\" "
                        L"FileName=\"first_setup.exe\" Verification=\"0123456789abcdef0123456789abcdef\" "
                        L"Version=\"1.2\" Size=\"100\">" + std::wstring(rule) + L"</Product>\n"
                        L"<Product SoftId=\"42\" SoftName=\"Velk输入法豪华版\" URL=\"" + LONG_URL + L"\" "
                        L"FileName=\"deluxe.exe\" Verification=\"fedcba9876543210fedcba9876543210\" "
                        L"Version=\"2.0\" Size=\"200\">" + rule + L"</Product>\n"
                        L"<Product SoftId=\"43\" SoftName=\"Third\" URL=\"http://dl.example.test/third.exe\">" +
                        rule + L"</Product>\n</Products>\n";
    // Product 41 repeats Version 1.2 and Size 100 from the new list, while 42 and 43 are absent
    // here. This is what makes GetNeedCalculateMd5 answer 1 for the first product and 0 for the
    // second.
    std::wstring olds = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Products RuleVersion=\"2\">\n"
                        L"<Product SoftId=\"41\" SoftName=\"Lumo看图\" Version=\"1.2\" Size=\"100\">" +
                        std::wstring(rule) + L"</Product>\n</Products>\n";
    ASSERT_TRUE(WriteUtf8File(dir + L"\\RecSofts.xml", news));
    ASSERT_TRUE(WriteUtf8File(dir + L"\\RecSofts_old.xml", olds));
}

class InstallerRecSoftTest : public ::testing::Test {
protected:
    // Both script functions start out empty, and a test that needs more registers its own
    // afterwards. The files must be on disk before a test posts 2025, since that message loads
    // them.
    void SetUp() override
    {
        PrepareHost(host);
        RegisterSetup(host, {});
        RegisterSetupPost(host, {});
        WriteCatalogue();
    }
    CNsisHostStandIn host{4096};  // wide enough to see the plug-in's own 1023 cut
};

// Runs one installer window with the two boxes set as given and returns one string per step, in
// step order, so expected lists must be as long as the step lists.
std::vector<std::wstring> WalkCursor(CNsisHostStandIn& host, bool bTick1, bool bTick2,
                                     const std::vector<NsisExportFn>& steps, const wchar_t* shot = nullptr)
{
    RecSoftWalk walk;
    walk.bTick1 = bTick1;
    walk.bTick2 = bTick2;
    walk.shot = shot;
    return InstallWalkingRecSoft(host, walk, steps);
}

TEST_F(InstallerRecSoftTest, OfferLabelsBothOptionsTickedAndColoursTheDeluxeEdition)
{
    RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        // Hidden before the message, so the waits below prove that 2025 itself brought the boxes
        // up.
        EXPECT_FALSE(ReadControl(h, L"ckRecSoft1").shown);
        PostMessageW(h, WM_INST_RECSOFT, 0, 0);
        ASSERT_TRUE(WaitShown(h, L"ckRecSoft1"));
        ASSERT_TRUE(WaitShown(h, L"ckRecSoft2"));
        ControlState first = ReadControl(h, L"ckRecSoft1"), second = ReadControl(h, L"ckRecSoft2");
        EXPECT_EQ(first.text, L"安装Lumo看图");
        EXPECT_EQ(second.text, L"安装Velk输入法豪华版");
        EXPECT_TRUE(first.selected && second.selected);
        EXPECT_EQ(first.textColor, 0xFF383838u);  // the skin's
        EXPECT_EQ(second.textColor, 0xFFFF0000u);  // red, and drawn opaque
        EXPECT_NE(second.textColor >> 24, 0u);                   // and drawn
        Snap(h, L"installer_start_recsoft");
        ClickControl(h, L"btnClosePageStart");
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
}

TEST_F(InstallerRecSoftTest, OfferIgnoredWhileInstallingAndOnTheFinishPage)
{
    // The two signals hold the script's function in the middle of the install: it reports that it
    // has started, then waits, so the page cannot change while the offer is posted and checked.
    CSignal installing, goOn;
    RegisterSetup(host, [&] {
        installing.Set();
        EXPECT_TRUE(goOn.Wait());
        host.Call(InstallFinish);
    });
    RunInstaller(host, L"VelkIme", [&](HWND h) {
        ASSERT_TRUE(h);
        ClickControl(h, L"btnInstallNow");
        ASSERT_TRUE(installing.Wait());
        PostMessageW(h, WM_INST_RECSOFT, 0, 0);
        // Posted messages are taken in order, so once the bar reads 10 the offer has been dealt
        // with. Without this marker the check below could pass merely by being early.
        PostMessageW(h, WM_INST_PROGRESS, 10, 0);  // handled after the 2025
        EXPECT_TRUE(WaitState(h, L"prgInstall", [](const ControlState& s) { return s.value == 10; }));
        EXPECT_FALSE(ReadControl(h, L"ckRecSoft1").visible);
        goOn.Set();
        ASSERT_TRUE(WaitShown(h, L"btnInstallFinish"));
        // The finish page reuses the start page, where the boxes live, so the offer is tried again
        // here. The marker is now 20, because a bar still at 10 would end the wait too soon.
        PostMessageW(h, WM_INST_RECSOFT, 0, 0);
        PostMessageW(h, WM_INST_PROGRESS, 20, 0);
        EXPECT_TRUE(WaitState(h, L"prgInstall", [](const ControlState& s) { return s.value == 20; }));
        EXPECT_FALSE(ReadControl(h, L"ckRecSoft1").visible);
        EXPECT_FALSE(ReadControl(h, L"ckRecSoft2").visible);
        ClickControl(h, L"btnInstallFinish");
        EXPECT_TRUE(WaitGone(INSTALLER_CLASS));
    });
}

TEST_F(InstallerRecSoftTest, CursorFollowsTheTickedBoxes)
{
    CDebugOutputListener debug;
    ASSERT_TRUE(debug.Ok());
    const std::wstring firstUrl = L"http://dl.example.test/first.exe";
    // The prefix and 993 of the filler characters remain, and the extension is lost.
    const std::wstring secondUrl = LONG_URL.substr(0, 1023);
    // A value export reads the product the cursor stands on, even if its box is clear. With the
    // second unticked, GoToNextRecSoft gives 0 but the file name is still deluxe.exe. With both
    // ticked, the second move passes the last product, so the URL is empty. With both clear,
    // GetCurrRecSoft skips to the second product and gives 0, and asking again changes nothing.
    struct Case {
        const char* name;
        bool bTick1, bTick2;
        std::vector<NsisExportFn> steps;
        std::vector<std::wstring> expected;
        const char* debugLine;  // written during the walk, or null
    } cases[] = {
        {"both ticked", true, true,
         {GetCurrRecSoft, GetRecSoftUrl, GoToNextRecSoft, GetRecSoftUrl, GoToNextRecSoft, GetRecSoftUrl},
         {L"1", firstUrl, L"1", secondUrl, L"0", L""},
         "m_iCurrRecIndex >= REC_SOFT_NUMS || !recConfig->GetSoftInfo(m_iCurrRecIndex, info)"},
        {"first unticked", false, true,
         {GetCurrRecSoft, GetRecSoftUrl, GetRecSoftFileName, GoToNextRecSoft},
         {L"1", secondUrl, L"deluxe.exe", L"0"}, "!pOption->IsSelected()"},
        {"second unticked", true, false,
         {GetCurrRecSoft, GetRecSoftFileName, GoToNextRecSoft, GetRecSoftFileName},
         {L"1", L"first_setup.exe", L"0", L"deluxe.exe"}, "!pOption->IsSelected()"},
        {"both unticked", false, false,
         {GetCurrRecSoft, GetRecSoftFileName, GetCurrRecSoft},
         {L"0", L"deluxe.exe", L"0"}, "!pOption->IsSelected()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three of the cases wait for the same debug line, so one left from an earlier case would
        // satisfy the wait.
        debug.Clear();
        // True for the "first unticked" case alone, so just one picture is taken.
        const bool bShot = !c.bTick1 && c.bTick2;
        std::vector<std::wstring> got =
            WalkCursor(host, c.bTick1, c.bTick2, c.steps, bShot ? L"installer_recsoft_first_unticked" : nullptr);
        EXPECT_EQ(got, c.expected);
        if (c.debugLine) {
            EXPECT_TRUE(debug.WaitFor(c.debugLine, 2000));
        }
    }
}

TEST_F(InstallerRecSoftTest, ValueExportsDescribeTheCurrentProduct)
{
    std::vector<std::wstring> got = WalkCursor(
        host, true, true,
        {GetCurrRecSoft, GetRecSoftMd5, GetNeedCalculateMd5, GoToNextRecSoft, GetRecSoftMd5, GetNeedCalculateMd5,
         GoToNextRecSoft, GetRecSoftMd5, GetNeedCalculateMd5, GetRecSoftFileName, GoToNextRecSoft},
        L"installer_recsoft_both_ticked");
    // GetNeedCalculateMd5 gives 1 for an unchanged product and also when the cursor is past the
    // end, so 1 alone does not mean that a product is current. Moving on from the end gives 0
    // again.
    std::vector<std::wstring> expected = {
        L"1", L"0123456789abcdef0123456789abcdef", L"1",  // unchanged against the old list
        L"1", L"fedcba9876543210fedcba9876543210", L"0",
        L"0", L"", L"1", L"",                             // the third product never becomes current
        L"0"};
    EXPECT_EQ(got, expected);
}

TEST(InstallerRecSoftSetTest, SetSrcRecSoftWritesItsLineAndSetRecSoftUrlTakesItsArgument)
{
    // No window is opened and no catalogue written: these two exports are called directly on the
    // host's stack.
    CNsisHostStandIn host;
    PrepareHost(host);
    CDebugOutputListener debug;
    ASSERT_TRUE(debug.Ok());
    // The number at the front of the line shows how the argument was read: 0x10 is taken as
    // hexadecimal and gives 16, and an empty stack counts as 0.
    struct Case {
        const wchar_t* arg;  // null: empty stack
        const char* line;
    } cases[] = {
        {L"12", "12********SetSrcRecSoft**********"},
        {nullptr, "0********SetSrcRecSoft**********"},
        {L"0x10", "16********SetSrcRecSoft**********"},
    };
    for (const Case& c : cases) {
        debug.Clear();
        if (c.arg) host.Push(c.arg);
        host.Call(SetSrcRecSoft);
        EXPECT_EQ(host.Depth(), 0u);
        EXPECT_TRUE(debug.WaitFor(c.line, 2000)) << c.line;
    }
    // The entry underneath shows that exactly one value is popped and nothing pushed, whether the
    // URL is short, 3000 characters long or empty. Popping it also clears the stack for the next
    // round.
    for (const std::wstring& url : {std::wstring(L"http://a.test/x"), std::wstring(3000, L'u'), std::wstring()}) {
        host.Push(L"below");
        host.Push(url);
        host.Call(SetRecSoftUrl);
        EXPECT_EQ(host.PopOr(), L"below");
    }
    host.Call(SetRecSoftUrl);  // empty stack
    EXPECT_EQ(host.Depth(), 0u);
}

}  // namespace
