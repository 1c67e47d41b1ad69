// What the window procedures do with an exception: none crosses the system's
// frames (this exception model cannot unwind through them, and the process
// would end); each is left to the default handling, with one debugger line
// naming the procedure and the message. And the window thread's apartment,
// entered once for the window's life.
#include <gtest/gtest.h>
#include <objbase.h>
#include <oleacc.h>
#include <stdexcept>
#include <thread>
#include "support/debug_output_listener.h"
#include "support/alloc_probe.h"
#include "support/window_driver.h"
#include "test_skin.h"

using namespace toolkit;
using namespace qxtest;

namespace {

UINT ThrowMessage() {
    static const UINT msg = RegisterWindowMessageW(L"QxBoundaryTestThrow");
    return msg;
}

class CThrowingWindow : public CTestWindow {
public:
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == ThrowMessage()) throw std::runtime_error("handler failed");
        return CTestWindow::HandleMessage(uMsg, wParam, lParam);
    }
};

std::string Hex4(UINT v) {
    char buf[16];
    wsprintfA(buf, "0x%04X", v);
    return buf;
}

class Boundaries : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_listener.Ok());
        m_hWnd = m_win.Open();
        ASSERT_NE(m_hWnd, nullptr);
        m_pEdit = m_win.FindControlAs<CTextField>(L"edit");
        ASSERT_NE(m_pEdit, nullptr);
        ASSERT_TRUE(WaitFor([&] { return m_pEdit->GetNativeHandle() != nullptr; }, 2000));
        // The first reader request hooks the native fields.
        LRESULT r = SendMessageW(m_hWnd, WM_GETOBJECT, 0, OBJID_CLIENT);
        ASSERT_GT(r, 0);
        IAccessible* acc = nullptr;
        ASSERT_TRUE(SUCCEEDED(ObjectFromLresult(r, IID_IAccessible, 0, reinterpret_cast<void**>(&acc))));
        acc->Release();
        m_listener.Clear();
    }
    void TearDown() override {
        if (m_hWnd) DestroyWindow(m_hWnd);
        Pump(10);
    }

    // Sends the reader's request to h while every allocation fails.
    LRESULT AskWithoutMemory(HWND h, int& refused) {
        LRESULT r;
        {
            CFailingAllocations fail;
            r = SendMessageW(h, WM_GETOBJECT, 0, OBJID_CLIENT);
            refused = fail.Refused();
        }
        return r;
    }

    CDebugOutputListener m_listener;
    CThrowingWindow m_win;
    HWND m_hWnd = nullptr;
    CTextField* m_pEdit = nullptr;
};

TEST_F(Boundaries, AThrowingHandlerLeavesTheMessageToTheDefault) {
    EXPECT_EQ(SendMessageW(m_hWnd, ThrowMessage(), 0, 0), 0);
    const std::string line = "QxToolkit: CWindowWnd::StaticWndProc swallowed an exception at message " + Hex4(ThrowMessage());
    EXPECT_TRUE(m_listener.WaitFor(line)) << line;
    // The window goes on answering.
    EXPECT_TRUE(IsWindow(m_hWnd));
    EXPECT_GT(SendMessageW(m_hWnd, WM_GETOBJECT, 0, OBJID_CLIENT), 0);
}

// The native field, its popup and the window each answer a reader; asked
// while memory has run out, each lives on and says which procedure gave up.
TEST_F(Boundaries, AReaderRequestWithoutMemoryIsSwallowedWhereverItArrives) {
    struct Case { const char* what; HWND target; const char* where; };
    const Case cases[] = {
        {"native field", m_pEdit->GetNativeHandle(), "FieldProc"},
        {"field's popup", m_pEdit->GetHostWindow(), "CTextHost::HostProc"},
        {"window", m_hWnd, "CWindowWnd::StaticWndProc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.target, nullptr);
        m_listener.Clear();
        int refused = 0;
        LRESULT r = AskWithoutMemory(c.target, refused);
        EXPECT_GT(refused, 0) << "nothing was asked of the allocator: the case shows nothing";
        EXPECT_LE(r, 0);
        const std::string line = std::string("QxToolkit: ") + c.where + " swallowed an exception at message 0x003D";
        EXPECT_TRUE(m_listener.WaitFor(line)) << line;
        // With memory back, the same request is answered.
        EXPECT_GT(SendMessageW(c.target, WM_GETOBJECT, 0, OBJID_CLIENT), 0);
    }
}

APTTYPE Apartment() {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) ? type : static_cast<APTTYPE>(-2);
}
constexpr APTTYPE NO_APARTMENT = static_cast<APTTYPE>(-2);

// The apartment is entered when the window is made, before any reader asks,
// and left when the window goes; a thread that has one keeps it as it was.
TEST(WindowApartment, EnteredOnceForTheWindowsLife) {
    struct Case { const char* what; DWORD init; APTTYPE before, during; };
    const Case cases[] = {
        {"thread without an apartment", ~0u, NO_APARTMENT, APTTYPE_MAINSTA},
        {"single-threaded apartment", COINIT_APARTMENTTHREADED, APTTYPE_MAINSTA, APTTYPE_MAINSTA},
        {"multithreaded apartment", COINIT_MULTITHREADED, APTTYPE_MTA, APTTYPE_MTA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        APTTYPE before = NO_APARTMENT, during = NO_APARTMENT, during2 = NO_APARTMENT, after = NO_APARTMENT;
        bool opened = false;
        std::thread t([&] {
            bool own = c.init != ~0u && SUCCEEDED(CoInitializeEx(nullptr, c.init));
            before = Apartment();
            {
                CTestWindow win;
                HWND h = win.Open();
                opened = h != nullptr;
                during = Apartment();
                if (h) SendMessageW(h, WM_GETOBJECT, 0, OBJID_CLIENT);
                during2 = Apartment();
                if (h) DestroyWindow(h);
                Pump(10);
            }
            after = Apartment();
            if (own) CoUninitialize();
        });
        t.join();
        ASSERT_TRUE(opened);
        // The first thread in a process to enter a single-threaded apartment
        // makes it the main one; later ones are plain STAs.
        auto sta = [](APTTYPE a) { return a == APTTYPE_STA || a == APTTYPE_MAINSTA; };
        if (c.before == APTTYPE_MAINSTA) EXPECT_TRUE(sta(before)) << before;
        else EXPECT_EQ(before, c.before);
        if (c.during == APTTYPE_MAINSTA) EXPECT_TRUE(sta(during)) << during;
        else EXPECT_EQ(during, c.during);
        EXPECT_EQ(during2, during);
        EXPECT_EQ(after, before);
    }
}

}  // namespace
