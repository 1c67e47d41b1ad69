/*
 * Gives the relay tests a known starting state and the means to build and inspect layouts. The
 * fixture clears the relay's registry keys and folders before and after each test; in between, the
 * helpers write files and registry values and read back what the relay made of them. The places
 * are the real ones of the account and machine, so clearing deletes whatever is there, and two
 * runs at once would disturb each other. The DLL is reached in two ways: loaded into the test
 * process, or through a separate program whose output is captured.
 */
#include "cfg_fixture.h"
#include <shlobj.h>
#include <algorithm>
#include <functional>
#include "support/files.h"

namespace {
const wchar_t* const USER_KEY = L"SOFTWARE\\Talvane Network\\VelkIme";
const wchar_t* const MACHINE_KEY = L"SOFTWARE\\Talvane Network\\VelkIme\\VelkIme";
}

// Results are ignored because a place that does not exist is the normal case. The registry trees
// go from the company key down, with everything else below it.
void ResetPlaces()
{
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Talvane Network");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Talvane Network");
    RemoveTree(AppDataDir() + L"\\VelkIme");
    RemoveTree(LocalDataDir() + L"\\VelkIme");
    // There is no backslash before "Low": it extends the folder's own name, so "...\Local" becomes
    // "...\LocalLow".
    RemoveTree(LocalDataDir() + L"Low\\VelkIme");
    // The old channel-id folders are named VelkIme<version>.
    WIN32_FIND_DATAW fd;
    std::wstring common = CommonDataDir();
    HANDLE h = FindFirstFileW((common + L"\\VelkIme*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    // The names are collected and the search closed before anything is deleted, so the listing
    // does not run over a folder that is changing.
    std::vector<std::wstring> names;
    do names.push_back(fd.cFileName); while (FindNextFileW(h, &fd));
    FindClose(h);
    for (auto& n : names) RemoveTree(common + L"\\" + n);
}

std::wstring ShellFolder(int csidl)
{
    wchar_t buf[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf);
    return buf;
}
std::wstring AppDataDir() { return ShellFolder(CSIDL_APPDATA); }
std::wstring CommonDataDir() { return ShellFolder(CSIDL_COMMON_APPDATA); }
std::wstring LocalDataDir() { return ShellFolder(CSIDL_LOCAL_APPDATA); }
std::wstring BackupDir() { return AppDataDir() + L"\\VelkIme\\VelkIme\\CfgDataBak"; }

// The same size and seed always give the same bytes, so a test can compute the expected data again
// instead of keeping it. Unsigned arithmetic wraps at 32 bits; bits 16 to 23 of each state become
// the byte. With seed 7 the first state is 3429651764 and the first byte 0x6C.
Bytes Pattern(size_t n, unsigned seed)
{
    Bytes b(n);
    unsigned x = seed;
    for (auto& c : b) {
        x = x * 1103515245u + 12345u;
        c = static_cast<unsigned char>(x >> 16);
    }
    return b;
}

// Creates missing parents as well and needs a full path. The result is dropped, since a folder
// that already exists is reported as an error too.
void MakeFolders(const std::wstring& path)
{
    SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
}

// The path needs a folder part, as everything before its last backslash is created as a folder. A
// failed ASSERT returns from this helper only: the test is marked as failed, but its body goes on.
void WriteBytes(const std::wstring& path, const Bytes& data)
{
    MakeFolders(path.substr(0, path.rfind(L'\\')));
    ASSERT_TRUE(qxtest::WriteFileBytes(path, std::string(data.begin(), data.end())))
        << "cannot write fixture file, error " << GetLastError();
}

void WriteText(const std::wstring& path, const std::string& text)
{
    WriteBytes(path, Bytes(text.begin(), text.end()));
}

// No value means the file could not be opened; an empty file answers an empty vector. Only read
// sharing is granted, so a file still open for writing counts as not openable.
std::optional<Bytes> ReadBytes(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    Bytes out;
    unsigned char buf[65536];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof(buf), &got, nullptr) && got) out.insert(out.end(), buf, buf + got);
    CloseHandle(h);
    return out;
}

// True for folders as well as files.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::wstring& path)
{
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Both attributes are needed. A link to a file is not matched, so RemoveTree deletes it like a
// file, which removes the link and not its target.
bool IsLinkEntry(const WIN32_FIND_DATAW& fd)
{
    return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Empties the folder depth first, because RemoveDirectoryW takes only an empty one. Failures are
// not reported.
void RemoveTree(const std::wstring& path)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring n = fd.cFileName;
            if (n == L"." || n == L"..") continue;
            std::wstring p = path + L"\\" + n;
            // A link left in place keeps its parent folders from being removed, so a test that
            // makes one must remove it before the clean-up.
            if (IsLinkEntry(fd)) continue;  // the link's owner removes it
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(p);
            else
                DeleteFileW(p.c_str());
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    // When path names a file, the listing finds nothing and RemoveDirectoryW fails, so the file is
    // deleted here.
    if (!RemoveDirectoryW(path.c_str())) DeleteFileW(path.c_str());
}

// A missing folder gives an empty list, the same as an empty one. Sorting makes the result
// independent of the file system's listing order.
std::vector<std::wstring> FilesUnder(const std::wstring& path)
{
    std::vector<std::wstring> out;
    // A std::function, because the lambda has to call itself by name. It carries the full path for
    // searching and the relative one for the result.
    std::function<void(const std::wstring&, const std::wstring&)> walk = [&](const std::wstring& dir,
                                                                           const std::wstring& rel) {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return;
        do {
            std::wstring n = fd.cFileName;
            if (n == L"." || n == L"..") continue;
            // At the top, rel is empty and "a" stays "a"; one level down, "b.txt" becomes
            // "a\b.txt".
            std::wstring r = rel.empty() ? n : rel + L"\\" + n;
            if (IsLinkEntry(fd)) continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                walk(dir + L"\\" + n, r);
            else
                out.push_back(r);
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    };
    walk(path, L"");
    std::sort(out.begin(), out.end());
    return out;
}

std::wstring IniValue(const std::wstring& path, const wchar_t* section, const wchar_t* key)
{
    wchar_t buf[512] = {};
    GetPrivateProfileStringW(section, key, L"<none>", buf, 512, path.c_str());
    return buf;
}

void SetInstalledVersion(const wchar_t* version, bool terminated)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, MACHINE_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    // Wine adds the NUL to a string type written without one; the relay does
    // not check the type, and a binary one keeps the bytes as given.
    if (version)
        RegSetValueExW(h, L"Version", 0, terminated ? REG_SZ : REG_BINARY, reinterpret_cast<const BYTE*>(version),
                       static_cast<DWORD>((wcslen(version) + (terminated ? 1 : 0)) * sizeof(wchar_t)));
    else
        RegDeleteValueW(h, L"Version");
    RegCloseKey(h);
}

void SetConfigValue(const std::wstring& sub, const Bytes& data)
{
    HKEY h = nullptr;
    std::wstring key = std::wstring(USER_KEY) + L"\\" + sub;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    // EXPECT and not ASSERT, so that a failed write still reaches the close below.
    EXPECT_EQ(RegSetValueExW(h, L"Config", 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(h);
}

// No value means that the key or its "Config" is missing; a stored value of zero bytes answers an
// empty vector. The first query asks for the size, the second fetches the data. The value's type
// is not checked.
std::optional<Bytes> GetConfigValue(const std::wstring& sub)
{
    HKEY h = nullptr;
    std::wstring key = std::wstring(USER_KEY) + L"\\" + sub;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return std::nullopt;
    DWORD size = 0;
    std::optional<Bytes> out;
    if (RegQueryValueExW(h, L"Config", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        Bytes b(size);
        if (RegQueryValueExW(h, L"Config", nullptr, nullptr, b.data(), &size) == ERROR_SUCCESS) {
            b.resize(size);
            out = b;
        }
    }
    RegCloseKey(h);
    return out;
}

bool UserKeyExists(const std::wstring& sub)
{
    HKEY h = nullptr;
    std::wstring key = std::wstring(USER_KEY) + L"\\" + sub;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

void CfgRelayTest::SetUp()
{
    // Clearing here as well as in TearDown covers what an aborted run left behind.
    ResetPlaces();
    // The prefixes have a LocalLow folder; the tests that take it away put it back.
    ASSERT_TRUE(IsFolder(LocalDataDir() + L"Low"));
}

void CfgRelayTest::TearDown()
{
    ResetPlaces();
}

#include "cfg_layout.h"
#include "support/build_paths.h"

// If the DLL does not load, both pointers stay null, and a missing export leaves its own null.
// Check Ok() before calling either.
CfgDll::CfgDll() : h(LoadDistLibrary(L"ImeCfgRelay.dll"))
{
    if (!h) return;
    load = reinterpret_cast<CfgExportFn>(reinterpret_cast<void*>(GetProcAddress(h, "Cfg_LoadingData")));
    unload = reinterpret_cast<CfgExportFn>(reinterpret_cast<void*>(GetProcAddress(h, "Cfg_UnloadingData")));
}

// The function pointers are valid only while this object lives.
CfgDll::~CfgDll()
{
    if (h) FreeLibrary(h);
}

// Runs the stand-in caller in dist/ and answers its standard output.
std::string RunCaller(const std::wstring& args, DWORD* exitCode)
{
    // The handles must be inheritable for the child to use them as its standard output and error.
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return "<no pipe>";
    // The child needs only the writing end, so the reading end is kept out of it.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    // Errors share the pipe, so a usage or load message appears in the returned text.
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring exe = EnvPathForWine("QX_BINARY", L"\\standins\\cfgrelay_caller\\cfgrelay_caller.exe");
    std::wstring cmd = L"\"" + exe + L"\" " + args;
    std::wstring dist = EnvPathForWine("QX_DIST");
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. Handle
    // inheritance has to be on, or the pipe would not reach the child.
    BOOL started = CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, dist.c_str(), &si, &pi);
    // Our copy of the writing end must go before the reading starts. While it is open the pipe
    // never reports its end, and the loop below would wait for ever.
    CloseHandle(writeEnd);
    std::string out;
    if (started) {
        char buf[256];
        DWORD got = 0;
        while (ReadFile(readEnd, buf, sizeof(buf), &got, nullptr) && got) out.append(buf, got);
        // The wait comes after the reading, since a child facing a full pipe would block and never
        // exit. The 30 seconds therefore start only once the output has ended.
        WaitForSingleObject(pi.hProcess, 30000);
        GetExitCodeProcess(pi.hProcess, exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    } else {
        // exitCode is left untouched here, so the caller should preset it.
        out = "<not started: " + std::to_string(GetLastError()) + ">";
    }
    CloseHandle(readEnd);
    return out;
}
