/*
 * Exercises the plug-in's side of the NSIS stack: Init stores the host's string size, stack
 * pointer and extra parameters in globals, and the push and pop functions work through them. A
 * test therefore clears those globals with ResetFrame, creates a host, calls Init and only then
 * pushes or pops; the first test leaves Init out on purpose. The remaining tests concentrate on
 * lengths: what is cut, where, and that no buffer is written or read past its end.
 */
#include <gtest/gtest.h>
#include <string>
#include "plugin/frame/frame.h"
#include "support/nsis_host_standin.h"

extern "C" {
void __cdecl Init(NSIS_PARAMS);
void __cdecl GetSrcSoftID(NSIS_PARAMS);
void __cdecl GetCallbackWnd(NSIS_PARAMS);
void __cdecl GetCallbackMsg(NSIS_PARAMS);
void __cdecl PushInt(int);
int __cdecl PopInt();
void __cdecl PushString(const wchar_t*);
int __cdecl PopString(wchar_t*);
}

namespace {
// Puts the globals back to their state before Init. Without this they could still point into the
// host of an earlier test.
void ResetFrame()
{
    g_nStringSize = 0;
    g_ppStackTop = nullptr;
    g_pExtra = nullptr;
}
}

// Before Init: pops yield nothing, pushes are dropped, nothing crashes.
TEST(Stack, BeforeInitEverythingIsInert)
{
    ResetFrame();
    CNsisHostStandIn host;
    wchar_t buf[8] = L"keep";
    // PopString returns 1 when there is nothing to take and 0 when it took an entry; on 1 the
    // buffer keeps its content.
    EXPECT_EQ(PopString(buf), 1);
    EXPECT_STREQ(buf, L"keep");
    EXPECT_EQ(PopInt(), 0);
    PushInt(5);
    PushString(L"x");
    host.Call(GetSrcSoftID);
    host.Call(GetCallbackWnd);
    EXPECT_EQ(host.Depth(), 0u);
}

TEST(Stack, InitStoresHostRecordsAndRegistersCallback)
{
    ResetFrame();
    CNsisHostStandIn host(64);
    // A made-up module handle, there to be recognised in the registration. It is set back to null
    // at the end so that later tests don't meet it.
    g_hModule = reinterpret_cast<HMODULE>(0x10000);
    host.Call(Init);
    EXPECT_EQ(g_nStringSize, 64);
    EXPECT_EQ(g_ppStackTop, host.StackTop());
    EXPECT_EQ(g_pExtra, host.Extra());
    auto regs = host.Registrations();
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(regs[0].hModule, g_hModule);
    ASSERT_NE(regs[0].pfn, nullptr);
    // The host calls this function with a message number; the plug-in answers 0.
    EXPECT_EQ(regs[0].pfn(1), 0u);
    g_hModule = nullptr;
}

TEST(Stack, ConstantsAndNumbers)
{
    ResetFrame();
    CNsisHostStandIn host;
    host.Call(Init);
    host.Call(GetSrcSoftID);
    EXPECT_EQ(host.PopOr(), L"12");
    host.Call(GetCallbackMsg);
    EXPECT_EQ(host.PopOr(), L"2026");
    host.Call(GetCallbackWnd);  // no installer window open
    EXPECT_EQ(host.PopOr(), L"0");
    PushInt(-5);
    EXPECT_EQ(host.PopOr(), L"-5");
    PushInt(2026);
    EXPECT_EQ(host.PopOr(), L"2026");
    // The smallest int has no positive counterpart in 32 bits, so a conversion that simply negates
    // it would go wrong here.
    PushInt(INT_MIN);
    EXPECT_EQ(host.PopOr(), L"-2147483648");
    host.Push(L"0x10");
    EXPECT_EQ(PopInt(), 16);
    EXPECT_EQ(PopInt(), 0);  // empty
}

TEST(Stack, PushCutsToStringSizeMinusOne)
{
    ResetFrame();
    CNsisHostStandIn host(16);
    host.Call(Init);
    // With a string size of 16 an entry holds 15 characters and the terminator, so 100 letters
    // come back as 15.
    PushString(std::wstring(100, L'a').c_str());
    EXPECT_EQ(host.PopOr(), std::wstring(15, L'a'));
}

TEST(Stack, PopCutsToBufferAndNeverOverruns)
{
    ResetFrame();
    CNsisHostStandIn host(1024);
    host.Call(Init);
    host.Push(std::wstring(1023, L'b'));
    wchar_t small[10];
    // The fill shows where writing stopped: a size of 6 allows five letters and a terminator at
    // index 5, so index 6 must still be "#".
    wmemset(small, L'#', 10);
    ASSERT_TRUE(PopStringN(small, 6));
    EXPECT_STREQ(small, L"bbbbb");
    EXPECT_EQ(small[6], L'#');
    // The entry is gone as a whole although only part of it fitted; the rest is not left for the
    // next pop.
    EXPECT_EQ(host.Depth(), 0u);

    // A number argument is read from its first 127 characters only.
    host.Push(std::wstring(127, L'0') + L"7");
    EXPECT_EQ(PopInt(), 0);
    host.Push(L"0" + std::wstring(126, L'0') + L"5");
    EXPECT_EQ(PopInt(), 0);
    // Here the 5 is the 127th character and still counts, while the 7 after it is cut off. In the
    // two cases above the digit that matters is the 128th, so only zeros are read.
    host.Push(std::wstring(126, L'0') + L"57");
    EXPECT_EQ(PopInt(), 5);
}

TEST(Stack, PopStringTakesTheWholeEntry)
{
    ResetFrame();
    CNsisHostStandIn host(32);
    host.Call(Init);
    host.Push(L"second");
    // 31 characters are the longest entry a string size of 32 allows. It was pushed last, so it
    // comes off first.
    host.Push(std::wstring(31, L'z'));
    // PopString is given no size, so the caller's buffer must hold the host's full string size,
    // here 32.
    std::wstring buf(32, L'?');
    EXPECT_EQ(PopString(&buf[0]), 0);
    EXPECT_EQ(std::wstring(buf.c_str()), std::wstring(31, L'z'));
    EXPECT_EQ(PopString(&buf[0]), 0);
    EXPECT_STREQ(buf.c_str(), L"second");
    wcscpy(&buf[0], L"untouched");
    EXPECT_EQ(PopString(&buf[0]), 1);
    EXPECT_STREQ(buf.c_str(), L"untouched");
}

// A record without a terminator inside its size is still read within bounds.
TEST(Stack, UnterminatedRecordStaysInBounds)
{
    ResetFrame();
    CNsisHostStandIn host(8);
    host.Call(Init);
    // Room for the header and 8 two-byte characters, with none left for a terminator. The memory
    // comes from GlobalAlloc because, by NSIS convention, whoever pops an entry frees it with
    // GlobalFree.
    auto* rec = static_cast<_stack_t*>(GlobalAlloc(GPTR, STACK_RECORD_HEADER + 2 * 8));
    wmemset(rec->text, L'q', 8);
    rec->next = *host.StackTop();
    *host.StackTop() = rec;
    // The buffer is far larger than the record, so it is the string size of 8 that has to end the
    // reading.
    wchar_t buf[64];
    ASSERT_TRUE(PopStringN(buf, 64));
    EXPECT_EQ(std::wstring(buf), std::wstring(8, L'q'));
}
