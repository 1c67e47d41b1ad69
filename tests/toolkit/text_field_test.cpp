// A text field's native window is made when the field is first shown: a
// field on a hidden page has none yet, and gets one, with what was set on the
// field meanwhile, once its page shows.
#include <gtest/gtest.h>
#include "support/window_driver.h"
#include "test_skin.h"

using namespace toolkit;
using namespace qxtest;

namespace {

const char* const HIDDEN_PAGE_XML = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,200" caption="0,0,0,40" bktrans="true">
  <Font name="微软雅黑" size="12" bold="false"/>
  <VerticalLayout width="300" bkimage="bk.png">
    <Container name="later" float="true" pos="0,0,0,0" width="300" height="200" visible="false">
      <Edit name="edit" float="true" pos="20,20,0,0" width="120" height="22" font="0" maxchar="8"/>
      <RichEdit name="rich" float="true" pos="20,60,0,0" width="200" height="40" font="0" bkcolor="#FFFFFFFF"/>
    </Container>
  </VerticalLayout>
</Window>
)";

const char* const SHOWN_FIELD_XML = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,200" caption="0,0,0,40" bktrans="true">
  <Font name="微软雅黑" size="12" bold="false"/>
  <VerticalLayout width="300" bkimage="bk.png">
    <Edit name="edit" float="true" pos="20,30,0,0" width="120" height="22" font="0"/>
  </VerticalLayout>
</Window>
)";

void WriteSkin(const wchar_t* name, const char* xml) {
    HANDLE f = CreateFileW((TestSkinFolder() + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, xml, DWORD(strlen(xml)), &written, nullptr);
    CloseHandle(f);
}

// Position changes the popups of the calling thread's fields are sent.
HWND g_watched = nullptr;
int g_popupMoves = 0;
LRESULT CALLBACK CountMoves(int code, WPARAM w, LPARAM l) {
    auto* c = reinterpret_cast<const CWPSTRUCT*>(l);
    if (code == HC_ACTION && c->hwnd == g_watched && c->message == WM_WINDOWPOSCHANGING) ++g_popupMoves;
    return CallNextHookEx(nullptr, code, w, l);
}

std::wstring NativeText(HWND h) {
    wchar_t buf[64] = L"";
    GetWindowTextW(h, buf, 64);
    return buf;
}

TEST(TextField, NativeWindowIsMadeWhenTheFieldFirstShows) {
    HANDLE f = CreateFileW((TestSkinFolder() + L"hidden_page.xml").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, HIDDEN_PAGE_XML, DWORD(strlen(HIDDEN_PAGE_XML)), &written, nullptr);
    CloseHandle(f);

    CTestWindow win(L"hidden_page.xml");
    HWND hwnd = win.Open();
    ASSERT_NE(hwnd, nullptr);
    Pump(50);
    auto* edit = win.FindControlAs<CTextField>(L"edit");
    auto* rich = win.FindControlAs<CTextField>(L"rich");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(edit->GetNativeHandle(), nullptr);
    EXPECT_EQ(rich->GetNativeHandle(), nullptr);

    // Set while there is no native window: kept by the field.
    edit->SetText(L"C:\\Velk");
    edit->SetEnabled(false);
    rich->SetText(L"意见");
    EXPECT_EQ(edit->GetText(), L"C:\\Velk");

    win.FindControl(L"later")->SetVisible(true);
    ASSERT_TRUE(WaitFor([&] { return edit->GetNativeHandle() && rich->GetNativeHandle(); }, 2000));
    HWND native = edit->GetNativeHandle();
    EXPECT_EQ(NativeText(native), L"C:\\Velk");
    EXPECT_FALSE(IsWindowEnabled(native));
    EXPECT_EQ(SendMessageW(native, EM_GETLIMITTEXT, 0, 0), 8) << "the skin's attributes apply";
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(GetAncestor(native, GA_ROOT)) != FALSE; }, 1000));
    EXPECT_EQ(rich->GetText(), L"意见");

    // Hidden again, the native window stays (and hides) rather than going.
    win.FindControl(L"later")->SetVisible(false);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(GetAncestor(native, GA_ROOT)); }, 1000));
    EXPECT_EQ(edit->GetNativeHandle(), native);
    DestroyWindow(hwnd);
    Pump(10);
}

// Each move of a popup is a trip to the window system: while its window is
// hidden and being laid out or moved, a field's popup stays where it is, and
// it goes over its field when the window shows.
TEST(TextField, PopupOfAHiddenWindowIsPlacedWhenTheWindowShows) {
    WriteSkin(L"shown_field.xml", SHOWN_FIELD_XML);
    CTestWindow win(L"shown_field.xml");
    HWND hwnd = win.Create(nullptr, L"hidden window", UI_WNDSTYLE_DIALOG & ~WS_VISIBLE, 0, 100, 100, 0, 0);
    ASSERT_NE(hwnd, nullptr);
    auto* edit = win.FindControlAs<CTextField>(L"edit");
    ASSERT_NE(edit, nullptr);
    HWND popup = edit->GetHostWindow();
    ASSERT_NE(popup, nullptr) << "the popup of a field on the first page is made with the window";

    g_watched = popup;
    g_popupMoves = 0;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, CountMoves, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    for (int i = 1; i <= 3; ++i) SetWindowPos(hwnd, nullptr, 100 + 40 * i, 100 + 10 * i, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    win.GetPaintManager().NeedLayout();
    Pump(30);
    EXPECT_EQ(g_popupMoves, 0) << "moved while its window was hidden";
    EXPECT_FALSE(IsWindowVisible(popup));

    win.ShowWindow(true, true);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(popup) != FALSE; }, 2000));
    RECT field = edit->GetPos(), placed{};
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&field), 2);
    GetWindowRect(popup, &placed);
    EXPECT_TRUE(EqualRect(&placed, &field)) << placed.left << "," << placed.top << " " << placed.right << ","
                                            << placed.bottom << " for the field at " << field.left << "," << field.top;
    const int shownMoves = g_popupMoves;
    EXPECT_GE(shownMoves, 1);

    // Laid out again where it already is: left alone; the window moved: it follows.
    win.GetPaintManager().NeedLayout();
    Pump(30);
    EXPECT_EQ(g_popupMoves, shownMoves) << "moved to where it already was";
    SetWindowPos(hwnd, nullptr, 60, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump(30);
    field = edit->GetPos();
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&field), 2);
    GetWindowRect(popup, &placed);
    EXPECT_TRUE(EqualRect(&placed, &field)) << "follows its window";
    UnhookWindowsHookEx(hook);
    g_watched = nullptr;
    DestroyWindow(hwnd);
    Pump(10);
}

}  // namespace
