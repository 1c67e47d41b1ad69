// The exports that clean up after earlier versions: service uninstaller, the
// machine key's subkeys, per-version keys and data folders, version order.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <algorithm>
#include <set>
#include <string>
#include <vector>
#include "plugin/frame/frame.h"
#include "plugin/sysops/sysops.h"
#include "support/debug_output_listener.h"
#include "support/nsis_host_standin.h"
#include "test_util.h"

using namespace sysops_test;

extern "C" {
void __cdecl Init(NSIS_PARAMS);
void __cdecl UninstallServer(NSIS_PARAMS);
void __cdecl GetServiceUninstall(NSIS_PARAMS);
void __cdecl CleanOldVersion(NSIS_PARAMS);
void __cdecl CleanOldFolder(NSIS_PARAMS);
void __cdecl CompareVersion(NSIS_PARAMS);
}

namespace {
const wchar_t MACHINE_KEY[] = L"Software\\Talvane Network\\VelkIme";
const wchar_t USER_KEY[] = L"Software\\Talvane Network\\VelkimeWubi";
// 34 characters as written; the separator before an entry name makes the 35 that the length cases
// below count with.
const wchar_t DATA[] = L"C:\\ProgramData\\VelkIme\\VelkImeWubi";

// Cuts each code unit to one byte, so it is exact only for ASCII, such as the version names looked
// up in the debugger output.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// The second call removes the key itself should the tree call leave it. Results are ignored
// because the key may not exist.
void DeleteKeyTree(HKEY root, const wchar_t* path) { RegDeleteTreeW(root, path); RegDeleteKeyW(root, path); }

bool CreateKey(HKEY root, const std::wstring& path)
{
    HKEY k;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

// A missing key and a key without subkeys both give an empty set.
std::set<std::wstring> Subkeys(HKEY root, const wchar_t* path)
{
    std::set<std::wstring> out;
    HKEY k;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // The call overwrites the length with that of the name found, so it is set back to the
        // full buffer for each name.
        DWORD cch = 256;
        if (RegEnumKeyExW(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        out.insert(name);
    }
    RegCloseKey(k);
    return out;
}

class SystemExports : public ::testing::Test {
protected:
    // Init runs before any other export, and each test has a fixture, and so a host stack, of its
    // own.
    SystemExports() : m_host(4096) { m_host.Call(Init); }
    // Pushes the arguments last to first, so args[0] ends on top of the stack and is the first one
    // popped.
    void CallWith(NsisExportFn fn, std::vector<std::wstring> args)
    {
        for (auto it = args.rbegin(); it != args.rend(); ++it) m_host.Push(*it);
        m_host.Call(fn);
    }
    CNsisHostStandIn m_host;
};
}

TEST_F(SystemExports, UninstallServerTellsWhetherMoreThanOneSubkeyIsLeft)
{
    CDebugOutputListener listener;
    ASSERT_TRUE(listener.Ok());
    struct Case { int subkeys; const wchar_t* expected; };  // -1: no key at all
    // The result is "1" from two subkeys on; none and one both give "0". With no key at all
    // nothing is pushed, and only the debugger line tells of it.
    for (const Case c : {Case{-1, nullptr}, Case{0, L"0"}, Case{1, L"0"}, Case{2, L"1"}, Case{3, L"1"}}) {
        DeleteKeyTree(HKEY_LOCAL_MACHINE, MACHINE_KEY);
        if (c.subkeys >= 0) { ASSERT_TRUE(CreateKey(HKEY_LOCAL_MACHINE, MACHINE_KEY)); }
        for (int i = 0; i < c.subkeys; ++i) {
            ASSERT_TRUE(CreateKey(HKEY_LOCAL_MACHINE, std::wstring(MACHINE_KEY) + L"\\sub" + std::to_wstring(i)));
        }
        // Drops earlier lines so that a message from a previous case cannot satisfy the wait.
        listener.Clear();
        m_host.Push(L"sentinel");
        CallWith(UninstallServer, {L"unused one", L"unused two"});
        if (c.expected) {
            EXPECT_EQ(m_host.PopOr(), c.expected) << c.subkeys << " subkeys";
        } else {
            EXPECT_TRUE(listener.WaitFor("hKey Error"));
        }
        EXPECT_EQ(m_host.PopOr(), L"sentinel") << "both arguments popped, at most one result";
        EXPECT_EQ(m_host.Depth(), 0u);
    }
    DeleteKeyTree(HKEY_LOCAL_MACHINE, MACHINE_KEY);
}

TEST_F(SystemExports, GetServiceUninstallIsBelowTheCommonDataFolder)
{
    wchar_t common[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common), S_OK);
    m_host.Push(L"sentinel");
    CallWith(GetServiceUninstall, {L"unused"});
    EXPECT_EQ(m_host.PopOr(), std::wstring(common) + L"\\VelkIme\\VelkimeService\\Uninstall.exe");
    EXPECT_EQ(m_host.PopOr(), L"sentinel");
}

TEST_F(SystemExports, CleanOldVersionDeletesEveryOtherLeafSubkey)
{
    // 254 characters is the longest name still deleted in the cases below; the 255-character one
    // is left alone, and the names beside it are still handled.
    const std::wstring k254(254, L'k'), k255(255, L'y');
    struct Case {
        const char* what;
        std::vector<std::wstring> subkeys;  // "a\\b" makes a subkey with one of its own
        std::wstring kept1, kept2;
        std::set<std::wstring> left;
    };
    const Case cases[] = {
        {"the two kept versions stay", {L"1.0.1.890", L"1.0.2.1535", L"1.0.3.100"}, L"1.0.2.1535", L"1.0.3.100",
         {L"1.0.2.1535", L"1.0.3.100"}},
        {"the deleted one in the middle", {L"1.0.1.890", L"1.0.2.1535", L"1.0.3.100"}, L"1.0.3.100", L"1.0.1.890",
         {L"1.0.1.890", L"1.0.3.100"}},
        {"empty kept names keep nothing", {L"1.0.1.890", L"1.0.2.1535"}, L"", L"", {}},
        {"the comparison has case", {L"Beta", L"beta2"}, L"beta", L"BETA2", {}},
        {"a subkey with its own subkey stays, the rest is still examined",
         {L"1.0.0.1\\child", L"1.0.1.890", L"1.0.3.100"}, L"1.0.3.100", L"", {L"1.0.0.1", L"1.0.3.100"}},
        {"a name too long for the buffer is skipped", {k254, k255, L"1.0"}, L"1.0", L"", {k255, L"1.0"}},
    };
    CDebugOutputListener listener;
    ASSERT_TRUE(listener.Ok());
    for (const auto& c : cases) {
        DeleteKeyTree(HKEY_CURRENT_USER, USER_KEY);
        for (const auto& s : c.subkeys) { ASSERT_TRUE(CreateKey(HKEY_CURRENT_USER, std::wstring(USER_KEY) + L"\\" + s)) << c.what; }
        listener.Clear();
        CallWith(CleanOldVersion, {c.kept1, c.kept2});
        EXPECT_EQ(m_host.Depth(), 0u);
        EXPECT_EQ(Subkeys(HKEY_CURRENT_USER, USER_KEY), c.left) << c.what;
        if (c.subkeys[0] == L"1.0.1.890") {  // every examined name goes to the debugger output
            for (const auto& s : c.subkeys) { EXPECT_TRUE(listener.WaitFor(Narrow(s), 2000)) << Narrow(s); }
        }
    }
    DeleteKeyTree(HKEY_CURRENT_USER, USER_KEY);
    listener.Clear();
    CallWith(CleanOldVersion, {L"a", L"b"});
    EXPECT_TRUE(listener.WaitFor("hKey Error"));
}

TEST_F(SystemExports, CleanOldFolderKeepsOnlyNamedFoldersAndUser)
{
    // The data folder text is 35 characters: 35 + 224 = 259 is still whole, 260 would be cut.
    // Cut, the long name would stand for the kept folder that is its first 224 characters.
    const std::wstring fits(224, L'b'), keptPrefix(224, L'a'), tooLong(225, L'a');
    // Entries in folders get a file at inner\x.txt, so removing them needs a recursive delete;
    // those in emptyFolders are made bare. left holds only top-level names.
    struct Case {
        const char* what;
        std::wstring kept1, kept2;
        std::vector<std::wstring> folders, files, emptyFolders;
        std::set<std::wstring> left;
    };
    const Case cases[] = {
        {"kept versions, user and dot entries stay", L"1.0.2", L"1.0.3",
         {L"1.0.1", L"1.0.2", L"1.0.3", L"user", L".cache"}, {L"notes.txt", L".dotfile", L"1.0.3.dat"},
         {}, {L"1.0.2", L"1.0.3", L"user", L".cache", L".dotfile"}},
        {"empty kept names: only user stays", L"", L"", {L"1.0.1", L"1.0.2", L"user"}, {L"a.txt"}, {}, {L"user"}},
        {"a kept name differing in case protects nothing", L"OLD", L"1.0.3", {L"old", L"1.0.3"}, {}, {},
         {L"1.0.3"}},
        {"files go whatever their names", L"1.0.2", L"user", {}, {L"1.0.2", L"user"}, {}, {}},
        {"a name that would be cut is left", keptPrefix, L"", {}, {}, {fits, keptPrefix, tooLong},
         {keptPrefix, tooLong}},
    };
    for (const auto& c : cases) {
        RemoveTree(DATA);
        for (const auto& f : c.folders) { ASSERT_TRUE(WriteFile(std::wstring(DATA) + L"\\" + f + L"\\inner\\x.txt", "x")) << c.what; }
        for (const auto& f : c.emptyFolders) {
            MakeDirs(std::wstring(DATA) + L"\\" + f);
            ASSERT_TRUE(IsDir(std::wstring(DATA) + L"\\" + f));
        }
        for (const auto& f : c.files) { ASSERT_TRUE(WriteFile(std::wstring(DATA) + L"\\" + f, "x")) << c.what; }
        CallWith(CleanOldFolder, {c.kept1, c.kept2});
        EXPECT_EQ(m_host.Depth(), 0u);
        std::vector<std::wstring> all;
        ListTree(DATA, L"", all);
        std::set<std::wstring> top;
        for (auto e : all) {
            if (e.back() == L'\\') e.pop_back();
            if (e.find(L'\\') == std::wstring::npos) top.insert(e);
        }
        EXPECT_EQ(top, c.left) << c.what;
        for (const auto& f : c.left) {
            // Only entries made from folders contain the inner file; kept dot files and bare
            // folders have nothing to read.
            if (std::find(c.folders.begin(), c.folders.end(), f) != c.folders.end()) {
                EXPECT_EQ(ReadFile(std::wstring(DATA) + L"\\" + f + L"\\inner\\x.txt"), "x") << "content of a kept folder";
            }
        }
    }
    RemoveTree(DATA);
}

TEST_F(SystemExports, CompareVersionIsPlainTextOrder)
{
    // The two long texts differ only in character 260. Cut to 259 they are equal and give "1";
    // compared whole, b against a would give "0".
    const std::wstring x259(259, L'x');
    // "1" means that a sorts before b or equals it, "0" that it sorts after. Digits are compared
    // as characters, not as numbers: 1.0.9 against 1.0.10 is decided by 9 against 1, so the first
    // sorts after and the result is "0".
    struct Case { std::wstring a, b; const wchar_t* expected; };
    const Case cases[] = {
        {L"ABC", L"abc", L"1"},
        {L"abc", L"ABC", L"1"},
        {L"1.0.9", L"1.0.10", L"0"},
        {L"1.0.10", L"1.0.9", L"1"},
        {L"2.0", L"10.0", L"0"},
        {L"1.0", L"1.0.1", L"1"},      // the text that ends first is the smaller
        {L"1.0.1", L"1.0", L"0"},
        {L"", L"", L"1"},
        {L"Z", L"[", L"0"},            // letters fold to lower case: z sorts after [
        {L"\u00C9", L"\u00E9", L"1"},  // only A to Z fold
        {L"\u00E9", L"\u00C9", L"0"},
        {L"\uFF21", L"a", L"0"},       // code units compare unsigned
        {x259 + L"b", x259 + L"a", L"1"},  // each text is cut to 259 characters
    };
    for (const auto& c : cases) {
        m_host.Push(L"sentinel");
        CallWith(CompareVersion, {c.a, c.b});
        EXPECT_EQ(m_host.PopOr(), c.expected) << Narrow(c.a) << " vs " << Narrow(c.b);
        EXPECT_EQ(m_host.PopOr(), L"sentinel");
    }
    m_host.Call(CompareVersion);  // an empty stack compares empty texts
    EXPECT_EQ(m_host.PopOr(), L"1");
}
