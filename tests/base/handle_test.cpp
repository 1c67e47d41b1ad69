/*
 * Exercises the owning handle wrappers on real Windows objects: which raw values count as empty,
 * when a handle is closed, and how ownership leaves a wrapper. The ownership test keeps the raw
 * event handle beside its wrapper and asks the system whether it is still open, so a missed or
 * early close shows. The registry test reuses one key to see what a failed open leaves behind.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "base/handle.h"

namespace {

// The system may give a closed handle's value to a new object, so ask before anything else is
// opened.
bool IsOpenHandle(HANDLE h)
{
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != FALSE;
}

// What each kind's failing open call answers must read as "none", and only that.
TEST(Handle, EachKindKnowsItsFailureValue)
{
    EXPECT_FALSE(base::CKernelHandle(nullptr));
    EXPECT_FALSE(base::CKernelHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(base::CFileHandle());
    EXPECT_FALSE(base::CFileHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(base::CFindHandle());
    EXPECT_FALSE(base::CFindHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(base::CRegKey());
    EXPECT_FALSE(base::CModule());
    EXPECT_FALSE(base::CComApartment(RPC_E_CHANGED_MODE));
    base::CComApartment again(S_FALSE);  // already set up: still one uninitialise owed
    EXPECT_TRUE(again);
    again.Release();  // none was set up here

    WIN32_FIND_DATAW fd;
    base::CFindHandle none(FindFirstFileW(L"C:\\no such folder\\*", &fd));
    EXPECT_FALSE(none);
    base::CFileHandle missing(CreateFileW(L"C:\\no such folder\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                          nullptr));
    EXPECT_FALSE(missing);
}

TEST(Handle, ClosesOnceWhenItGoesAndMovesOwnership)
{
    HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(raw);
    {
        base::CKernelHandle first(raw);
        EXPECT_TRUE(first);
        base::CKernelHandle second(std::move(first));
        // The move has to empty the source, or both destructors would close the same event.
        EXPECT_FALSE(first);
        EXPECT_EQ(second.Get(), raw);
        EXPECT_TRUE(IsOpenHandle(raw));
    }
    EXPECT_FALSE(IsOpenHandle(raw));

    HANDLE kept = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        base::CKernelHandle owner(kept);
        // After Release the wrapper's destructor must leave the event open. The test owns it again
        // and closes it below through another wrapper.
        EXPECT_EQ(owner.Release(), kept);
    }
    EXPECT_TRUE(IsOpenHandle(kept));
    base::CKernelHandle later(kept);
    later.Reset();
    EXPECT_FALSE(IsOpenHandle(kept));
}

TEST(Handle, RegistryOpenLeavesTheKeyEmptyOnFailure)
{
    base::CRegKey key;
    ASSERT_EQ(base::OpenRegKey(key, HKEY_CURRENT_USER, L"Software", KEY_READ), ERROR_SUCCESS);
    EXPECT_TRUE(key);
    // The key still holds "Software" from the open above, so this shows that a failed open drops
    // the earlier key too.
    EXPECT_NE(base::OpenRegKey(key, HKEY_CURRENT_USER, L"Software\\No Such Key Here", KEY_READ), ERROR_SUCCESS);
    EXPECT_FALSE(key);
    EXPECT_NE(base::OpenRegKeyPlain(key, HKEY_CURRENT_USER, L"Software\\No Such Key Here"), ERROR_SUCCESS);
    EXPECT_FALSE(key);
}

}  // namespace
