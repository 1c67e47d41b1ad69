// The harness itself: the two prefixes really differ, and diagnostics are heard.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "support/debug_output_listener.h"

// IsWow64Process answers TRUE for a 32-bit process on 64-bit Windows, so TRUE is expected for
// win64 and FALSE for any other QX_ARCH.
TEST(Harness, Wow64AnswersPerPrefix)
{
    const char* arch = getenv("QX_ARCH");
    ASSERT_NE(arch, nullptr);
    typedef BOOL(WINAPI * IsWow64Fn)(HANDLE, PBOOL);
    auto fn = reinterpret_cast<IsWow64Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
    ASSERT_NE(fn, nullptr);
    BOOL wow = FALSE;
    ASSERT_TRUE(fn(GetCurrentProcess(), &wow));
    EXPECT_EQ(bool(wow), std::string(arch) == "win64") << arch;
}

TEST(Harness, DebugOutputReachesTheListener)
{
    // The listener must exist before the write, because OutputDebugString drops text when no one
    // holds the buffer.
    CDebugOutputListener listener;
    ASSERT_TRUE(listener.Ok());
    OutputDebugStringW(L"harness line 75@@@@@@@@");
    EXPECT_TRUE(listener.WaitFor("harness line 75@@@@@@@@"));
}

TEST(Harness, SkinFontIsMapped)
{
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Fonts\\Replacements", 0, KEY_READ, &key), ERROR_SUCCESS);
    // Zeroed so that a shorter value ends in a null even if it was stored without one.
    wchar_t value[64] = {};
    DWORD size = sizeof(value);
    LONG rc = RegQueryValueExW(key, L"\u5FAE\u8F6F\u96C5\u9ED1", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    ASSERT_EQ(rc, ERROR_SUCCESS);
    EXPECT_STREQ(value, L"WenQuanYi Micro Hei");
}

TEST(Harness, PrivateDriveDExists)
{
    wchar_t drives[128] = {};
    // The length passed leaves out the final null, hence 127 of 128.
    DWORD n = GetLogicalDriveStringsW(127, drives);
    ASSERT_GT(n, 0u);
    bool hasD = false;
    // The list looks like C:\, null, D:\, null, null: each step passes one string and its null,
    // and the empty string ends the loop.
    for (const wchar_t* p = drives; *p; p += wcslen(p) + 1) hasD = hasD || (p[0] == L'D');
    EXPECT_TRUE(hasD);
    EXPECT_EQ(GetDriveTypeW(L"D:\\"), UINT(DRIVE_FIXED));
    // CreateDirectory fails on an existing folder, so this needs a writable drive that has no
    // probe folder yet.
    EXPECT_TRUE(CreateDirectoryW(L"D:\\probe", nullptr));
}
