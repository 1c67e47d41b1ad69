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

}  // namespace
