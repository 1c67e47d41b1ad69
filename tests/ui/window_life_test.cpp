// A fault in ShowInstall or ShowUnInstall after the window is published ends
// the window's life as a normal end does: the call still waits for the worker
// the window started, and leaves no handle, no window object and no taken slot
// behind. The fault is thrown by the life cycle's test hook.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include "plugin/ui/input_setting.h"
#include "plugin/ui/input_setting_unist.h"
#include "support/installer_driver.h"

extern "C" {
void __cdecl ShowUnInstall(NSIS_PARAMS);
void __cdecl OnUninstall(NSIS_PARAMS);
void __cdecl SetUninstProgress(NSIS_PARAMS);
void __cdecl UninstallFinish(NSIS_PARAMS);
}

namespace {

using namespace qxtest;

// One row of the test table: a window, the exports that open and drive it, and the life-cycle step
// at which the hook throws. The test body reads everything from here, so another window or step
// needs only another row.
struct LifeCase {
    const char* what;
    WindowKind kind;
    const wchar_t* windowClass;
    const wchar_t* arg;  // what the show export pops; null for nothing
    NsisExportFn show, registerWork, progress, finish;
    const wchar_t* startButton;
    const wchar_t* finishButton;
    WindowLifeStep throwAt;  // LoopEnded: the user leaves while the worker runs
};

// GoogleTest finds this by argument-dependent lookup, so a failing case prints its label instead
// of the raw bytes of the struct.
void PrintTo(const LifeCase& c, std::ostream* os) { *os << c.what; }

// The hook is a plain function without a context argument, so the case it should fail at has to
// reach it through these variables. They are set before the hook is installed.
std::atomic<WindowKind> s_throwKind{WindowKind::Installer};
std::atomic<WindowLifeStep> s_throwStep{WindowLifeStep::Shown};
std::atomic<int> s_nThrown{0};

// Calls for the other window or another step pass through without effect. The count goes up before
// the throw, so the test can tell an injected fault from a show call that merely ended.
void ThrowAtStep(WindowKind kind, WindowLifeStep step)
{
    if (kind != s_throwKind.load() || step != s_throwStep.load()) return;
    ++s_nThrown;
    throw std::runtime_error("injected");
}

class WindowLife : public ::testing::TestWithParam<LifeCase> {
protected:
    void SetUp() override
    {
        PrepareHost(host);
        RegisterSetupPost(host, {});
        // The counter outlives the fixture, so without this reset the second case would start at 1
        // and its check for exactly one throw would fail.
        s_nThrown = 0;
    }
    void TearDown() override { COpenWindow::SetTestHook(nullptr); }

    void Show(const LifeCase& c)
    {
        if (c.arg) host.Push(c.arg);
        host.Call(c.show);
    }

    CNsisHostStandIn host;
};

TEST_P(WindowLife, AFaultAfterThePublishStillWaitsForTheWorkerAndWithdrawsTheWindow)
{
    const LifeCase& c = GetParam();
    // Only the LoopEnded rows click the start button and so have a running worker. In the Shown
    // rows the callback never runs, so the checks on it are skipped.
    const bool bWorker = c.throwAt == WindowLifeStep::LoopEnded;
    CSignal workerOnFinishPage, release;
    std::atomic<bool> bReleased{false}, bWorkerDone{false}, bReturned{false};
    // Starts as a non-null dummy, so that the null expected later can only come from the worker's
    // own store.
    std::atomic<HWND> hSeenByWorker{reinterpret_cast<HWND>(1)};
    // The callback captures locals of the test by reference, so the test stays valid only if the
    // show call really waits for the worker to end.
    host.Push(std::to_wstring(host.AddFunction([&] {
        host.Call(c.finish);  // the finish page: the user may leave from here
        workerOnFinishPage.Set();
        // Keeps the worker running until the driver has seen the window go. It gives up after ten
        // seconds, so a failed round cannot hang the test.
        bReleased = release.Wait(10000);
        // The window is gone: this reaches nothing and changes nothing.
        host.Push(L"70");
        host.Call(c.progress);
        hSeenByWorker = OpenWindowHandle(c.kind);
        bWorkerDone = true;
    })));
    host.Call(c.registerWork);

    std::atomic<bool> bGone{false}, bUnpublished{false}, bStillInShow{false};
    // The show call blocks this thread while its window is open, so the clicks and the
    // observations come from a second thread.
    std::thread driver([&] {
        if (bWorker) {
            HWND h = FindToolkitWindow(c.windowClass, 8000);
            if (h && ClickControl(h, c.startButton) && workerOnFinishPage.Wait() && WaitShown(h, c.finishButton))
                ClickControl(h, c.finishButton);
        }
        bGone = WaitGone(c.windowClass, 8000);
        bUnpublished = OpenWindowHandle(c.kind) == nullptr;
        // Read before the release: the worker is still held at this point, so a show call that has
        // already returned did not wait for it.
        bStillInShow = !bReturned.load();
        release.Set();
    });
    s_throwKind = c.kind;
    s_throwStep = c.throwAt;
    COpenWindow::SetTestHook(ThrowAtStep);
    Show(c);
    bReturned = true;
    // Taken out before the second show below, which must run its whole life without a fault.
    COpenWindow::SetTestHook(nullptr);
    driver.join();

    EXPECT_EQ(s_nThrown.load(), 1) << "the fault was not injected";
    EXPECT_TRUE(bGone) << "the window outlived the fault";
    EXPECT_TRUE(bUnpublished) << "the handle stayed published";
    if (bWorker) {
        EXPECT_TRUE(bStillInShow) << "returned while the worker still ran";
        EXPECT_TRUE(bReleased);
        EXPECT_TRUE(bWorkerDone) << "returned before the worker had ended";
        EXPECT_EQ(hSeenByWorker.load(), nullptr);
    }
    EXPECT_EQ(OpenWindowHandle(c.kind), nullptr);
    EXPECT_EQ(COpenWindow::Current(c.kind), nullptr);
    MSG msg;
    // A WM_QUIT left in this thread's queue would end the next message loop run on it, long after
    // the window that posted it.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "a quit request left for the host";

    // The slot is free again: the next call opens its window.
    host.Push(std::to_wstring(host.AddFunction([] {})));
    host.Call(c.registerWork);
    std::atomic<bool> bReopened{false}, bClosed{false};
    bReturned = false;
    std::thread closer([&] {
        HWND h = FindToolkitWindow(c.windowClass, 8000);
        bReopened = h != nullptr;
        // WM_CLOSE is posted again on each poll until the show call has returned and no window of
        // the class remains, so one ignored message does not stall the test.
        bClosed = WaitFor([&] {
            if (HWND w = FindWindowW(c.windowClass, nullptr)) PostMessageW(w, WM_CLOSE, 0, 0);
            return bReturned.load() && !FindWindowW(c.windowClass, nullptr);
        }, 10000);
    });
    Show(c);
    bReturned = true;
    closer.join();
    EXPECT_TRUE(bReopened) << "the slot stayed taken";
    EXPECT_TRUE(bClosed);
    EXPECT_EQ(OpenWindowHandle(c.kind), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowLife, ::testing::Values(
    LifeCase{"installer_left_while_the_worker_runs", WindowKind::Installer, INSTALLER_CLASS, L"VelkIme", ShowInstall,
             OnSetup, SetProgress, InstallFinish, L"btnInstallNow", L"btnInstallFinish", WindowLifeStep::LoopEnded},
    LifeCase{"uninstaller_left_while_the_worker_runs", WindowKind::Uninstaller, L"VelkImeUninst", nullptr,
             ShowUnInstall, OnUninstall, SetUninstProgress, UninstallFinish, L"btnUninstall", L"btnUnnstallFinish",
             WindowLifeStep::LoopEnded},
    LifeCase{"installer_just_shown", WindowKind::Installer, INSTALLER_CLASS, L"VelkIme", ShowInstall, OnSetup,
             SetProgress, InstallFinish, L"btnInstallNow", L"btnInstallFinish", WindowLifeStep::Shown},
    LifeCase{"uninstaller_just_shown", WindowKind::Uninstaller, L"VelkImeUninst", nullptr, ShowUnInstall,
             OnUninstall, SetUninstProgress, UninstallFinish, L"btnUninstall", L"btnUnnstallFinish",
             WindowLifeStep::Shown}),
    [](const ::testing::TestParamInfo<LifeCase>& p) { return std::string(p.param.what); });

}  // namespace
