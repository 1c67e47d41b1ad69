// The install location routines on a real path field: a test window built
// from the installer skin, in its custom view, stands in for the installer
// window and calls the routines as that window will.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "plugin/ui/install_path.h"
#include "support/window_driver.h"
#include "toolkit/toolkit.h"

namespace {

using namespace qxtest;
using toolkit::CControl;
using toolkit::TNotify;

const wchar_t BROWSER_TITLE[] = L"请选择路径";
const UINT WM_TEST_FAKE_DROPDOWN = WM_APP + 2;  // wParam: 1 = sender is the field, 2 = no window handle

class CTestInstallWindow : public toolkit::WindowImplBase {
public:
    CTestInstallWindow()
    {
        AddNotifyHandler(L"dropdown", [this](TNotify& msg) {
            ++m_nDropDowns;
            OnComboDropDown(msg, Combo(), Edit(), m_hWnd);
            ++m_nHandled;
        });
    }
    CControl* Combo() const { return FindControl(L"comSelectPath"); }
    CControl* Edit() const { return FindControl(L"edtSetInstallPath"); }
    int DropDowns() const { return m_nDropDowns; }
    // Drop-downs (real or faked) whose handling has returned; read from the
    // watching thread.
    int Handled() const { return m_nHandled.load(); }

protected:
    LPCWSTR GetWindowClassName() const override { return L"QxTestInstallWindow"; }
    void InitWindow() override
    {
        // The custom view: the path box and its field are shown.
        for (const wchar_t* name : {L"lbInstPath", L"comSelectPath", L"edtSetInstallPath"})
            if (CControl* p = FindControl(name)) p->SetVisible(true);
        if (CControl* p = FindControl(L"ckSetDefaultInput")) p->SetVisible(false);
        SetDefaultInstallPath(Edit());
    }
    std::wstring GetSkinFolder() override { return std::wstring(); }
    std::wstring GetSkinFile() override { return L"InputSettingInst.xml"; }
    UINT GetResourceID() const override { return 105; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (uMsg == WM_TEST_FAKE_DROPDOWN) {
            CControl* pCombo = Combo();
            RECT rc = pCombo ? pCombo->GetPos() : RECT{};
            TNotify msg;
            msg.sType = L"dropdown";
            msg.pSender = wParam == 1 ? Edit() : pCombo;
            msg.ptMouse = POINT{rc.right - 15, (rc.top + rc.bottom) / 2};  // on the button
            OnComboDropDown(msg, pCombo, Edit(), wParam == 2 ? nullptr : m_hWnd);
            ++m_nHandled;
            return 0;
        }
        return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
    }

private:
    int m_nDropDowns = 0;
    std::atomic<int> m_nHandled{0};
};

class InstallPathWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        toolkit::SetResourceInstance(GetModuleHandleW(nullptr));
        ASSERT_TRUE(m_wnd.Create(nullptr, L"install path test", toolkit::UI_WNDSTYLE_DIALOG, 0));
        m_wnd.ShowWindow(true, true);
        ASSERT_NE(m_wnd.Edit(), nullptr);
        ASSERT_NE(m_wnd.Combo(), nullptr);
        Pump(100);
    }
    std::wstring FieldText() { return m_wnd.Edit()->GetText(); }
    void SetFieldText(const std::wstring& s) { m_wnd.Edit()->SetText(s); }

    CTestInstallWindow m_wnd;
};

std::wstring Arch()
{
    const char* a = std::getenv("QX_ARCH");
    return a ? std::wstring(a, a + strlen(a)) : L"native";
}

bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Drive letters and paths as a failure message shows them.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

TEST_F(InstallPathWindowTest, FieldStartsWithTheDefaultPath)
{
    EXPECT_EQ(FieldText(), DefaultInstallPath());
    EXPECT_NE(FieldText().find(L"\\VelkIme\\VelkImeWubi"), std::wstring::npos) << FieldText();
}

// The checks as the install flow makes them: validation, and the drive check
// only once validation passed.
TEST_F(InstallPathWindowTest, ValidationAndDriveCheckOnTheField)
{
    struct Case {
        std::wstring text;
        bool bValid;
        bool bDrive;
        std::wstring after;
        std::vector<std::wstring> made;  // folders that exist afterwards
    };
    const std::wstring tooLong = L"D:\\" + std::wstring(1100, L'a');
    const Case cases[] = {
        {L"d:\\apps\\x", true, true, L"D:\\apps\\x", {L"D:\\apps", L"D:\\apps\\x"}},
        {L"D:\\apps\\y\\", true, true, L"D:\\apps\\y\\", {L"D:\\apps\\y"}},
        {L"D:\\", true, true, L"D:\\", {}},
        {L"d:\\", true, true, L"D:\\", {}},
        {L"Q:\\x", false, false, L"Q:\\x", {}},
        {L"apps\\x", false, false, L"apps\\x", {}},
        {L"\\\\server\\share", false, false, L"\\\\server\\share", {}},
        {L"D:", false, false, L"D:", {}},
        {L"", false, false, L"", {}},
        {tooLong, false, false, tooLong, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << std::string(c.text.begin(), c.text.begin() + std::min<size_t>(c.text.size(), 40)));
        for (const std::wstring& f : c.made)
            ASSERT_FALSE(Exists(f)) << "already there: " << std::string(f.begin(), f.end());
        SetFieldText(c.text);
        bool bValid = ValidateInstallPath(m_wnd.Edit());
        EXPECT_EQ(bValid, c.bValid);
        if (bValid) {
            EXPECT_EQ(CheckDriveLetter(m_wnd.Edit()), c.bDrive) << "the system's drives: " << Narrow(GetDriveLetters());
        }
        EXPECT_EQ(FieldText(), c.after);
        for (const std::wstring& f : c.made)
            EXPECT_TRUE(Exists(f)) << std::string(f.begin(), f.end());
    }
    EXPECT_FALSE(Exists(L"apps"));  // a relative path makes no folder
}

TEST_F(InstallPathWindowTest, DriveCheckFlipsAndKeepsAFailedLetter)
{
    SetFieldText(L"q:\\x");
    EXPECT_FALSE(CheckDriveLetter(m_wnd.Edit()));
    EXPECT_EQ(FieldText(), L"Q:\\x");
    SetFieldText(L"c:\\Windows");
    EXPECT_TRUE(CheckDriveLetter(m_wnd.Edit())) << "the system's drives: " << Narrow(GetDriveLetters());
    EXPECT_EQ(FieldText(), L"C:\\Windows");
}

TEST(InstallPathNoField, MissingControlsAreTolerated)
{
    SetDefaultInstallPath(nullptr);
    EXPECT_FALSE(ValidateInstallPath(nullptr));
    EXPECT_FALSE(CheckDriveLetter(nullptr));
    EXPECT_EQ(ReadInstallPathField(nullptr), L"");
}

// What a second thread saw of the shell's folder browser.
struct BrowserSeen {
    bool bOpened = false;
    bool bOwned = false;
    bool bTitle = false;
    bool bEditBox = false;
    bool bShot = false;
};

struct FindData {
    HWND hOwner;
    HWND hFound;
};

BOOL CALLBACK FindOwnedDialog(HWND h, LPARAM lp)
{
    auto* d = reinterpret_cast<FindData*>(lp);
    wchar_t cls[32] = {};
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    GetClassNameW(h, cls, 32);
    if (pid == GetCurrentProcessId() && std::wstring(cls) == L"#32770" && IsWindowVisible(h)) {
        d->hFound = h;
        return FALSE;
    }
    return TRUE;
}

struct ChildData {
    bool bTitle = false;
    bool bEdit = false;
};

BOOL CALLBACK InspectChild(HWND h, LPARAM lp)
{
    auto* d = reinterpret_cast<ChildData*>(lp);
    wchar_t cls[32] = {}, text[64] = {};
    GetClassNameW(h, cls, 32);
    GetWindowTextW(h, text, 64);
    std::wstring c = cls;
    if ((c == L"Static" || c == L"STATIC") && std::wstring(text) == BROWSER_TITLE) d->bTitle = true;
    if (c == L"Edit" || c == L"EDIT") d->bEdit = true;
    return TRUE;
}

// Watches for a browser of this process until one shows up or the window
// has finished handling the drop-down without one (bounded); when one shows
// up, notes what it is and presses button (IDCANCEL or IDOK) in it.
void WatchBrowser(HWND hOwner, const std::function<bool()>& handled, int button, BrowserSeen& seen,
                  const std::wstring& shot)
{
    FindData fd{hOwner, nullptr};
    const bool bSettled = WaitFor([&] {
        fd.hFound = nullptr;
        EnumWindows(FindOwnedDialog, reinterpret_cast<LPARAM>(&fd));
        return fd.hFound || handled();
    }, 8000);
    if (!bSettled) ADD_FAILURE() << "neither a browser nor the end of the drop-down's handling";
    if (!fd.hFound) return;
    seen.bOpened = true;
    seen.bOwned = GetWindow(fd.hFound, GW_OWNER) == hOwner;
    // The dialog fills itself after it shows.
    // Bounded; which part came, or did not, is what the cases check.
    ChildData cd;
    (void)WaitFor([&] {
        cd = ChildData{};
        EnumChildWindows(fd.hFound, InspectChild, reinterpret_cast<LPARAM>(&cd));
        return cd.bTitle && cd.bEdit;
    }, 2000);
    seen.bTitle = cd.bTitle;
    seen.bEditBox = cd.bEdit;
    if (!shot.empty())
        seen.bShot = SaveScreenshot(fd.hFound, shot);
    PostMessageW(fd.hFound, WM_COMMAND, button, 0);
}

// Does something on this (the window's) thread that may open the browser,
// while a second thread watches and dismisses it.
BrowserSeen TriggerAndWatch(const CTestInstallWindow& wnd, const std::function<void()>& trigger,
                            int button = IDCANCEL, const std::wstring& shot = std::wstring())
{
    BrowserSeen seen;
    std::atomic<bool> bDone{false};
    const int nBefore = wnd.Handled();
    auto handled = [&] { return wnd.Handled() > nBefore; };
    std::thread watcher([&] { WatchBrowser(wnd.GetHWND(), handled, button, seen, shot); bDone = true; });
    trigger();
    EXPECT_TRUE(WaitFor([&] { return bDone.load(); }, 10000)) << "the watcher has not ended";
    watcher.join();
    Pump(50);
    return seen;
}

TEST_F(InstallPathWindowTest, DropDownOpensTheBrowserOnlyOnTheButton)
{
    // The cases are 96-DPI points, as the hit area is; each is clicked where
    // it lies at this run's scale.
    const RECT rc = m_wnd.Combo()->GetLayoutPos();
    const RECT device = m_wnd.Combo()->GetPos();
    ASSERT_EQ(rc.right - rc.left, 366);
    ASSERT_EQ(rc.bottom - rc.top, 34);
    ASSERT_EQ(device.right - device.left, Scaled(366));
    ASSERT_EQ(device.bottom - device.top, Scaled(34));
    const long midY = (rc.top + rc.bottom) / 2;
    struct Case { const char* pszWhere; POINT pt; bool bOpens; };
    const Case cases[] = {
        {"middle of the button", {rc.right - 15, midY}, true},
        {"button's top-left corner", {rc.right - 25, rc.top + 5}, true},
        {"button's last pixel", {rc.right - 6, rc.bottom - 6}, true},
        {"right of the button", {rc.right - 5, midY}, false},
        {"left of the button", {rc.right - 26, midY}, false},
        {"above the button", {rc.right - 15, rc.top + 4}, false},
        {"below the button", {rc.right - 15, rc.bottom - 5}, false},
        {"left end of the box", {rc.left + 2, midY}, false},
    };
    const std::wstring before = FieldText();
    int nDropDowns = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhere);
        BrowserSeen seen =
            TriggerAndWatch(m_wnd, [&] { ClickAt(m_wnd.GetHWND(), POINT{Scaled(c.pt.x), Scaled(c.pt.y)}); });
        // Every click here lands on the box itself.
        EXPECT_EQ(m_wnd.DropDowns(), ++nDropDowns);
        EXPECT_EQ(seen.bOpened, c.bOpens);
        if (c.bOpens) {
            EXPECT_TRUE(seen.bOwned);
            EXPECT_TRUE(seen.bTitle);
            EXPECT_TRUE(seen.bEditBox);
        }
        EXPECT_EQ(FieldText(), before);  // cancelled or never opened
    }
}

TEST_F(InstallPathWindowTest, NoBrowserForAnotherSenderOrWithoutAWindow)
{
    const std::wstring before = FieldText();
    for (WPARAM kind : {1, 2}) {
        SCOPED_TRACE(kind == 1 ? "sender is the field" : "no window handle");
        BrowserSeen seen =
            TriggerAndWatch(m_wnd, [&] { PostMessageW(m_wnd.GetHWND(), WM_TEST_FAKE_DROPDOWN, kind, 0); });
        EXPECT_FALSE(seen.bOpened);
        EXPECT_EQ(FieldText(), before);
    }
    // The same fake notification from the box itself does open it.
    BrowserSeen seen =
        TriggerAndWatch(m_wnd, [&] { PostMessageW(m_wnd.GetHWND(), WM_TEST_FAKE_DROPDOWN, 0, 0); });
    EXPECT_TRUE(seen.bOpened);
}

TEST_F(InstallPathWindowTest, ChosenFolderBecomesTheFieldText)
{
    // The browser starts on its root, the desktop; OK takes that folder.
    const RECT rc = m_wnd.Combo()->GetLayoutPos();
    BrowserSeen seen = TriggerAndWatch(
        m_wnd, [&] { ClickAt(m_wnd.GetHWND(), POINT{Scaled(rc.right - 15), Scaled((rc.top + rc.bottom) / 2)}); }, IDOK,
        L"install_path_browser_" + Arch());
    ASSERT_TRUE(seen.bOpened);
    EXPECT_TRUE(seen.bShot);
    wchar_t desktop[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE));
    EXPECT_EQ(FieldText(), desktop);
}

}  // namespace
