// Well-known folders, the diagnostic line and the administrator check.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "plugin/frame/frame.h"
#include "plugin/sysops/shell_ops.h"
#include "support/debug_output_listener.h"
#include "support/nsis_host_standin.h"
#include "shell_test_util.h"
#include "test_util.h"

using namespace shell_test;
using namespace sysops_test;

extern "C" {
void __cdecl Init(NSIS_PARAMS);
void __cdecl GetUserTempPath(NSIS_PARAMS);
void __cdecl GetProgramDataDir(NSIS_PARAMS);
void __cdecl GetSytemX86Dir(NSIS_PARAMS);
void __cdecl GetSytemDir(NSIS_PARAMS);
void __cdecl OutPutMyString(NSIS_PARAMS);
}

namespace {
bool Is64BitPrefix()
{
    // An unset variable counts as 32-bit, as does any value other than win64.
    const char* arch = getenv("QX_ARCH");
    return arch && std::string(arch) == "win64";
}

std::wstring Query(NsisExportFn fn)
{
    // Each query gets a fresh host with Init run on it. The sentinel below the answer then shows
    // in one step that nothing was popped and that exactly one entry was added.
    CNsisHostStandIn host;
    host.Call(Init);
    host.Push(L"sentinel");
    host.Call(fn);
    std::wstring result = host.PopOr();
    EXPECT_EQ(host.PopOr(), L"sentinel") << "a query pops nothing and pushes one entry";
    return result;
}
}

TEST(FolderQueries, EachPushesItsFolder)
{
    wchar_t system[MAX_PATH] = L"", wow64[MAX_PATH] = L"";
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const bool win64 = Is64BitPrefix();
    // Asked only on 64-bit, because 32-bit Windows has no such folder and the call fails there.
    // The buffer then stays empty and the table uses the ordinary system folder instead.
    if (win64) { ASSERT_GT(GetSystemWow64DirectoryW(wow64, MAX_PATH), 0u); }
    struct Case { const char* what; NsisExportFn fn; std::wstring expected; };
    const Case cases[] = {
        {"GetUserTempPath", GetUserTempPath, Env(L"APPDATA") + L"\\VelkImeWubi"},
        {"GetProgramDataDir", GetProgramDataDir, Env(L"ProgramData")},
        {"GetSytemDir", GetSytemDir, system},
        {"GetSytemX86Dir", GetSytemX86Dir, win64 ? wow64 : system},
    };
    for (const auto& c : cases) {
        // If ProgramData were unset, the expected text would be empty and an export that pushed an
        // empty string would pass.
        ASSERT_FALSE(c.expected.empty()) << c.what;
        std::wstring got = Query(c.fn);
        // Folders are compared ignoring case, so System32 and system32 count as the same.
        EXPECT_TRUE(SameFolder(got, c.expected)) << c.what << ": " << Narrow(got) << " not " << Narrow(c.expected);
    }
}

TEST(FolderQueries, SystemFoldersDifferOnlyIn64BitWindows)
{
    std::wstring x86 = Query(GetSytemX86Dir), native = Query(GetSytemDir);
    // Both sides are truth values: the two answers must differ on 64-bit and be the same on
    // 32-bit.
    EXPECT_EQ(!SameFolder(x86, native), Is64BitPrefix()) << Narrow(x86) << " / " << Narrow(native);
    if (Is64BitPrefix()) {
        // The part from the last backslash on is compared, such as \SysWOW64 from
        // C:\windows\SysWOW64. This catches the two exports being swapped, which the inequality
        // above would miss.
        EXPECT_TRUE(SameFolder(x86.substr(x86.rfind(L'\\')), L"\\SysWOW64")) << Narrow(x86);
    }
}

TEST(FolderQueries, UserTempPathIsTheRoamingDataFolderAndIsNotCreated)
{
    const std::wstring expected = Env(L"APPDATA") + L"\\VelkImeWubi";
    // Removed first, so that finding the folder after the query could only mean the query had made
    // it.
    RemoveTree(expected);
    std::wstring got = Query(GetUserTempPath);
    EXPECT_TRUE(SameFolder(got, expected)) << Narrow(got);
    EXPECT_FALSE(Exists(expected));
    wchar_t temp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, temp);
    // Compares as many leading characters as the temporary path has. If the answer is shorter,
    // substr returns what there is and the comparison simply fails to match.
    EXPECT_FALSE(SameFolder(got.substr(0, wcslen(temp)), temp)) << "under the temporary folder";
}

TEST(OutPutMyString, WritesOneLineCutTo259Characters)
{
    const std::string a259(259, 'a'), a200(200, 'a'), b100(100, 'b');
    struct Case { const char* what; std::vector<std::wstring> pushed; std::string line; };
    // Strings are pushed in the listed order, so the last one is popped first and stands before
    // the dash. The prefix takes 10 characters. With 300 a's, the string is cut to 259 and the
    // line of 10 + 259 to 259, which leaves 249 a's and no dash. With 200 and 100, the line of 311
    // keeps 48 b's. With 200 and 48, it is 10 + 200 + 1 + 48 = 259 and stays whole.
    const Case cases[] = {
        {"two strings", {L"second", L"C:\\Setup\\in"}, "nsis path:C:\\Setup\\in-second"},
        {"one string", {L"only"}, "nsis path:only-"},
        {"empty stack", {}, "nsis path:-"},
        {"each string is cut to 259 on the way in", {L"x", std::wstring(300, L'a')},
         ("nsis path:" + a259).substr(0, 259)},
        {"the line is cut to 259", {std::wstring(100, L'b'), std::wstring(200, L'a')},
         ("nsis path:" + a200 + "-" + b100).substr(0, 259)},
        {"a line that just fits", {std::wstring(48, L'b'), std::wstring(200, L'a')},
         "nsis path:" + a200 + "-" + std::string(48, 'b')},
    };
    CDebugOutputListener listener;
    ASSERT_TRUE(listener.Ok());
    // Room for 1024 is well above the longest pushed text of 300, so the cuts seen are those of
    // the export.
    CNsisHostStandIn host(1024);
    host.Call(Init);
    for (const auto& c : cases) {
        // Drops the lines of the previous case, since exactly one line is expected per case.
        listener.Clear();
        for (const auto& s : c.pushed) host.Push(s);
        host.Call(OutPutMyString);
        // Holds for the empty stack too: missing strings are treated as empty, and the prefix and
        // dash are still written.
        EXPECT_EQ(host.Depth(), 0u) << c.what;
        ASSERT_TRUE(listener.WaitFor("nsis path:")) << c.what;
        std::vector<std::string> lines = listener.Lines();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0], c.line) << c.what;
        EXPECT_LE(lines[0].size(), 259u) << c.what;
    }
}

namespace {
// A SID from its text form, freed with LocalFree by the owner below.
struct CTextSid {
    // If the conversion fails, sid keeps its null initial value and the destructor frees nothing.
    // Callers have to check it before use.
    explicit CTextSid(const wchar_t* text) { ConvertStringSidToSidW(text, &sid); }
    ~CTextSid() { if (sid) LocalFree(sid); }
    PSID sid = nullptr;
};

// A group list of the given SIDs and attributes.
struct CGroupList {
    // TOKEN_GROUPS already contains one array element, so the buffer has room for one entry more
    // than needed and is valid even for an empty list.
    CGroupList(const std::vector<std::pair<const wchar_t*, DWORD>>& entries)
        : bytes(sizeof(TOKEN_GROUPS) + entries.size() * sizeof(SID_AND_ATTRIBUTES))
    {
        auto* g = reinterpret_cast<TOKEN_GROUPS*>(bytes.data());
        g->GroupCount = DWORD(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            // Each owner is allocated separately, so growth of the vector moves just pointers and
            // never runs a destructor that would free a SID in use.
            sids.emplace_back(new CTextSid(entries[i].first));
            // The list stores the pointer, not a copy of the SID. What Get returns is therefore
            // good only as long as this object lives.
            g->Groups[i].Sid = sids.back()->sid;
            g->Groups[i].Attributes = entries[i].second;
        }
    }
    ~CGroupList() { for (auto* s : sids) delete s; }
    const TOKEN_GROUPS& Get() const { return *reinterpret_cast<const TOKEN_GROUPS*>(bytes.data()); }
    std::vector<BYTE> bytes;
    std::vector<CTextSid*> sids;
};
}

TEST(AdminGroup, OnlyTheBuiltInAdministratorsSidMatchesWhateverItsAttributes)
{
    const DWORD on = SE_GROUP_ENABLED | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_MANDATORY;
    struct Case { const char* what; std::vector<std::pair<const wchar_t*, DWORD>> groups; bool admin; };
    // Matching needs the whole SID S-1-5-32-544. The near misses share its last number under
    // another domain, share its numbers under authority 16, or stop before the last number. The
    // attributes do not matter: deny-only and 0 both count as a match.
    const Case cases[] = {
        {"no groups", {}, false},
        {"users and everyone", {{L"S-1-1-0", on}, {L"S-1-5-32-545", on}}, false},
        {"administrators, enabled", {{L"S-1-1-0", on}, {L"S-1-5-32-544", on}}, true},
        {"administrators for deny only", {{L"S-1-5-32-544", SE_GROUP_USE_FOR_DENY_ONLY}}, true},
        {"administrators last of several", {{L"S-1-1-0", on}, {L"S-1-5-11", on}, {L"S-1-5-32-544", 0}}, true},
        {"same alias number in another domain", {{L"S-1-5-21-1-2-3-544", on}}, false},
        {"same numbers below another authority", {{L"S-1-16-32-544", on}}, false},
        {"the builtin domain alone", {{L"S-1-5-32", on}}, false},
    };
    for (const auto& c : cases) {
        CGroupList list(c.groups);
        // A SID that failed to convert would put a null pointer into the list, so the case stops
        // before the function sees it.
        for (auto* s : list.sids) ASSERT_NE(s->sid, nullptr) << c.what;
        EXPECT_EQ(GroupsHaveAdministrators(list.Get()), c.admin) << c.what;
    }
}

TEST(AdminGroup, TokenThatCannotBeReadIsNoAdministrator)
{
    HANDLE token = nullptr;
    // The handle is opened without TOKEN_QUERY, so the token is real but reading its groups is
    // refused.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, &token));
    EXPECT_FALSE(IsTokenInAdminGroup(token));
    CloseHandle(token);
    EXPECT_FALSE(IsTokenInAdminGroup(nullptr));
}

TEST(AdminGroup, ProcessTokenAgreesWithItsGroupList)
{
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    // The first call is meant to fail: with no buffer it just reports the size needed.
    GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
    std::vector<BYTE> buf(size);
    ASSERT_TRUE(GetTokenInformation(token, TokenGroups, buf.data(), size, &size));
    CloseHandle(token);
    // A list larger than that buffer would make the last comparison depend on the buffer instead
    // of on membership.
    ASSERT_LE(size, TOKEN_GROUPS_BYTES) << "this prefix's group list does not fit the check's buffer";
    bool listed = false;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buf.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        wchar_t* text = nullptr;
        if (ConvertSidToStringSidW(groups->Groups[i].Sid, &text)) {
            // Membership is worked out here by comparing SID text, independently of the code under
            // test. Attributes are ignored, as the check itself does.
            listed = listed || wcscmp(text, L"S-1-5-32-544") == 0;
            LocalFree(text);
        }
    }
    EXPECT_EQ(IsUserInAdminGroup(), listed);
}

TEST(AdminGroup, RestrictedTokenWithAdministratorsForDenyOnlyStillCounts)
{
    HANDLE token = nullptr, restricted = nullptr;
    // TOKEN_DUPLICATE is what CreateRestrictedToken requires. The new handle gets the same access
    // rights as this one, so TOKEN_QUERY is needed to read the groups of the restricted token.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY, &token));
    CTextSid admins(L"S-1-5-32-544");
    SID_AND_ATTRIBUTES disable{admins.sid, 0};
    // The single SID passed for disabling stays in the new token's group list but is marked for
    // deny only.
    BOOL made = CreateRestrictedToken(token, 0, 1, &disable, 0, nullptr, 0, nullptr, &restricted);
    CloseHandle(token);
    if (!made) GTEST_SKIP() << "this Wine makes no restricted tokens: " << GetLastError();
    std::vector<BYTE> buf(4096);
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(restricted, TokenGroups, buf.data(), DWORD(buf.size()), &size));
    DWORD attributes = 0;
    bool present = false;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buf.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i)
        if (EqualSid(groups->Groups[i].Sid, admins.sid)) { present = true; attributes = groups->Groups[i].Attributes; }
    // A SID to disable that the token does not hold is ignored, so without the group there is no
    // deny-only entry to test.
    if (!present) {
        CloseHandle(restricted);
        GTEST_SKIP() << "the process token of this prefix has no Administrators group";
    }
    EXPECT_TRUE(attributes & SE_GROUP_USE_FOR_DENY_ONLY) << "the fixture must be a deny-only entry";
    EXPECT_TRUE(IsTokenInAdminGroup(restricted));
    CloseHandle(restricted);
}
