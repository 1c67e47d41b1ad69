// The window slots: one holder per kind, only the holder's handle published,
// the uninstall session answered only for the window it was started under.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "plugin/frame/open_windows.h"

namespace {

HWND FakeHandle(int n) { return reinterpret_cast<HWND>(static_cast<INT_PTR>(n)); }

class WindowSlotTest : public ::testing::TestWithParam<WindowKind> {};

TEST_P(WindowSlotTest, OneHolderAndOnlyItsHandle)
{
    const WindowKind kind = GetParam();
    const WindowKind other = kind == WindowKind::Installer ? WindowKind::Uninstaller : WindowKind::Installer;
    {
        CWindowSlot first(kind);
        ASSERT_TRUE(first.Held());
        first.Publish(FakeHandle(0x100));
        {
            CWindowSlot second(kind);
            EXPECT_FALSE(second.Held());
            second.Publish(FakeHandle(0x200));  // not the holder: ignored
            EXPECT_EQ(OpenWindowHandle(kind), FakeHandle(0x100));
        }
        // The refused claim going away frees nothing.
        EXPECT_EQ(OpenWindowHandle(kind), FakeHandle(0x100));
        CWindowSlot third(kind);
        EXPECT_FALSE(third.Held());
        // The other kind has a slot of its own.
        CWindowSlot otherKind(other);
        EXPECT_TRUE(otherKind.Held());
        EXPECT_EQ(OpenWindowHandle(other), nullptr);
    }
    EXPECT_EQ(OpenWindowHandle(kind), nullptr);
    CWindowSlot again(kind);
    EXPECT_TRUE(again.Held());
    EXPECT_EQ(OpenWindowHandle(kind), nullptr);
}

// Claims made at the same moment from several threads: exactly one holds.
TEST_P(WindowSlotTest, ClaimsAtOnceGiveOneHolder)
{
    const WindowKind kind = GetParam();
    constexpr int THREADS = 6;
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> nReady{0}, nHeld{0}, nDone{0};
        std::atomic<bool> bGo{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < THREADS; ++i) {
            threads.emplace_back([&] {
                ++nReady;
                while (!bGo.load()) std::this_thread::yield();
                CWindowSlot slot(kind);
                if (slot.Held()) ++nHeld;
                // Every claim is made before any holder lets go.
                ++nDone;
                while (nDone.load() < THREADS) std::this_thread::yield();
            });
        }
        while (nReady.load() < THREADS) std::this_thread::yield();
        bGo = true;
        for (std::thread& t : threads) t.join();
        ASSERT_EQ(nHeld.load(), 1) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WindowSlotTest, ::testing::Values(WindowKind::Installer, WindowKind::Uninstaller));

TEST(OpenUninstallSession, OnlyForTheWindowItWasStartedUnder)
{
    static CUninstallSession session;  // sessions are never freed
    session.m_hWnd = FakeHandle(0x300);
    SetUninstallSession(&session);
    EXPECT_EQ(OpenUninstallSession(), nullptr) << "no uninstaller window open";
    {
        CWindowSlot slot(WindowKind::Uninstaller);
        ASSERT_TRUE(slot.Held());
        slot.Publish(FakeHandle(0x400));
        EXPECT_EQ(OpenUninstallSession(), nullptr) << "an earlier window's session";
        slot.Publish(FakeHandle(0x300));
        EXPECT_EQ(OpenUninstallSession(), &session);
    }
    EXPECT_EQ(OpenUninstallSession(), nullptr);
    SetUninstallSession(nullptr);
}

}  // namespace
