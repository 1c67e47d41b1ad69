// The detectors against registry keys, files and mutexes made by each case.
#include <gtest/gtest.h>
#include <climits>
#include <memory>
#include "plugin/recsoft/recsoft.h"
#include "recsoft_test_support.h"
#include "support/debug_output_listener.h"

namespace {

// Ends in a backslash so that a product's key name can be appended directly.
const wchar_t UNINSTALL[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const wchar_t DELUXE_KEY[] = L"SOFTWARE\\Talvane Network\\VelkIme\\VelkImeDeluxe";
const wchar_t PLUS_KEY[] = L"SOFTWARE\\Talvane Network\\VelkIme\\VelkImePlus";
const wchar_t ROOK_KEY[] = L"SOFTWARE\\RookVPN";
const wchar_t PICTURE_KEY[] = L"Software\\Talvane Network\\Zazeraz";

// QueryInstallState takes the id by pointer; this lets the cases pass plain numbers.
InstallState Query(int32_t id) { return QueryInstallState(&id); }

// Keeps a named mutex in existence for one scope. The detector is meant to notice the name, so the
// mutex is created without being owned. Windows drops the name when the last handle closes, which
// the destructor does. Copying is forbidden because two objects would close the same handle.
class CScratchMutex {
public:
    explicit CScratchMutex(const wchar_t* name) : m_h(CreateMutexW(nullptr, FALSE, name)) {}
    ~CScratchMutex() { if (m_h) CloseHandle(m_h); }
    CScratchMutex(const CScratchMutex&) = delete;
    CScratchMutex& operator=(const CScratchMutex&) = delete;

private:
    HANDLE m_h;
};

}  // namespace

TEST(QueryInstallState, IdsWithoutDetectorAnswerNoneEvenWhenEveryProductIsPresent)
{
    // Make every detector's product present, so a stray mapping would show.
    CScratchKey browser(HKEY_LOCAL_MACHINE, std::wstring(UNINSTALL) + L"Velk浏览器卫士");
    CScratchKey game(HKEY_CURRENT_USER, std::wstring(UNINSTALL) + L"Lumo游戏");
    CScratchKey calendar(HKEY_CURRENT_USER, std::wstring(UNINSTALL) + L"Feyra");
    CScratchKey deluxe(HKEY_LOCAL_MACHINE, DELUXE_KEY);
    deluxe.SetString(L"Version", L"1.0");
    CScratchKey plus(HKEY_LOCAL_MACHINE, PLUS_KEY);
    plus.SetString(L"Version", L"1.0");
    CScratchMutex rook(L"_Rook_install");
    // Proves that the products made above are really visible. Otherwise STATE_NONE below could
    // simply mean that nothing was found.
    ASSERT_EQ(Query(2), STATE_INSTALLED);

    // The list has the gaps between the known ids, the negatives of two known ids (-2 and -5) and
    // both ends of the int range, where a careless table index would go astray.
    for (int32_t id : {0, 1, 3, 6, 9, 12, 13, 100, -1, -2, -5, INT_MAX, INT_MIN})
        EXPECT_EQ(Query(id), STATE_NONE) << id;
}

TEST(QueryInstallState, NullIdAnswersNoneAndSaysSo)
{
    CDebugOutputListener listener;
    ASSERT_TRUE(listener.Ok());
    EXPECT_EQ(QueryInstallState(nullptr), STATE_NONE);
    // The answer alone can't tell a null pointer from an unknown id, so the debugger line is
    // checked as well.
    EXPECT_TRUE(listener.WaitFor("ProId is NULL"));
}

TEST(UninstallEntryDetectors, KeyUnderTheirOwnRootOnly)
{
    // own is the root the detector must look under, and other is the one it must ignore. tag is
    // the word its debugger line starts with.
    struct Case { int32_t id; const wchar_t* product; const char* tag; HKEY own; HKEY other; };
    const Case cases[] = {
        {2, L"Velk浏览器卫士", "Browser", HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER},
        {4, L"Lumo游戏", "LumoGame", HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE},
        {11, L"Feyra", "Calendar", HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE},
    };
    CDebugOutputListener listener;
    ASSERT_TRUE(listener.Ok());
    for (const Case& c : cases) {
        const std::wstring key = std::wstring(UNINSTALL) + c.product;
        const std::string line = std::string(c.tag) + ":RegOpenKey Error,Error Num is ";
        // Emptied before the query, so that the line waited for comes from this query and not from
        // an earlier one.
        listener.Clear();
        EXPECT_EQ(Query(c.id), STATE_NOT_INSTALLED) << c.tag;
        EXPECT_TRUE(listener.WaitFor(line)) << c.tag;
        {
            // Registered under the other root only: still not installed.
            CScratchKey wrong(c.other, key);
            ASSERT_TRUE(wrong.Ok());
            EXPECT_EQ(Query(c.id), STATE_NOT_INSTALLED) << c.tag;
        }
        {
            CScratchKey right(c.own, key);
            ASSERT_TRUE(right.Ok());
            EXPECT_EQ(Query(c.id), STATE_INSTALLED) << c.tag;
        }
        // Asked afresh each time: gone again once the key is.
        EXPECT_EQ(Query(c.id), STATE_NOT_INSTALLED) << c.tag;
    }
    // The failure line carries a decimal number after the fixed text.
    for (const std::string& l : listener.Lines()) {
        // The text searched for is 13 characters long, so the number starts at at + 13. Lines
        // without it are passed over.
        size_t at = l.find("Error Num is ");
        if (at == std::string::npos) continue;
        std::string rest = l.substr(at + 13);
        while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.pop_back();
        ASSERT_FALSE(rest.empty()) << l;
        // A minus sign is allowed because the error number may be printed as a signed value.
        EXPECT_EQ(rest.find_first_not_of("-0123456789"), std::string::npos) << l;
    }
}

// Runs the same eight registry states against both editions. What counts is a Version value of a
// text type with at least one character; its content is not judged.
TEST(EditionDetectors, NonEmptyTextVersionMeansInstalled)
{
    enum Setup { NO_KEY, NO_VALUE, TEXT, EXPAND_TEXT, EMPTY_TEXT, ZERO_SIZE, DWORD_VALUE, LONG_TEXT };
    struct Case { Setup setup; InstallState expected; const char* name; };
    const Case cases[] = {
        {NO_KEY, STATE_NOT_INSTALLED, "no key"},
        {NO_VALUE, STATE_NOT_INSTALLED, "key without Version"},
        {TEXT, STATE_INSTALLED, "Version 9.1.0.1024"},
        {EXPAND_TEXT, STATE_INSTALLED, "REG_EXPAND_SZ Version"},
        {EMPTY_TEXT, STATE_NOT_INSTALLED, "empty Version"},
        {ZERO_SIZE, STATE_NOT_INSTALLED, "Version of size zero"},
        {DWORD_VALUE, STATE_NOT_INSTALLED, "Version not text"},
        {LONG_TEXT, STATE_INSTALLED, "Version beyond the buffer"},
    };
    struct Edition { int32_t id; const wchar_t* key; };
    for (const Edition& e : {Edition{7, DELUXE_KEY}, Edition{10, PLUS_KEY}}) {
        for (const Case& c : cases) {
            // Stays null for NO_KEY. Otherwise the key lives until the end of this round, so the
            // next case starts without it.
            std::unique_ptr<CScratchKey> key;
            if (c.setup != NO_KEY) {
                key.reset(new CScratchKey(HKEY_LOCAL_MACHINE, e.key));
                ASSERT_TRUE(key->Ok());
            }
            switch (c.setup) {
            case TEXT: key->SetString(L"Version", L"9.1.0.1024"); break;
            // This variable is not meant to exist. Expanded or not, the text is not empty, so the
            // case depends on the type alone.
            case EXPAND_TEXT: key->SetString(L"Version", L"%QX_NOTHING%", REG_EXPAND_SZ); break;
            case EMPTY_TEXT: key->SetString(L"Version", L""); break;
            // A text value with no bytes at all, not even a terminator. A detector that reads its
            // buffer without looking at the size would see whatever was there before.
            case ZERO_SIZE: key->SetRaw(L"Version", REG_SZ, nullptr, 0); break;
            case DWORD_VALUE: key->SetDword(L"Version", 9); break;
            // Three times the buffer size, so the value can't be read whole. A version that is too
            // long is still a version, and the answer stays "installed".
            case LONG_TEXT: key->SetString(L"Version", std::wstring(EDITION_VERSION_SIZE * 3, L'9')); break;
            // NO_KEY and NO_VALUE write nothing. For NO_KEY that is essential, since there is no
            // key object to call.
            default: break;
            }
            EXPECT_EQ(Query(e.id), c.expected) << e.id << ": " << c.name;
        }
    }
}

TEST(EditionDetectors, EachLooksAtItsOwnKeyOnly)
{
    CScratchKey plus(HKEY_LOCAL_MACHINE, PLUS_KEY);
    plus.SetString(L"Version", L"3.0");
    EXPECT_EQ(Query(10), STATE_INSTALLED);
    EXPECT_EQ(Query(7), STATE_NOT_INSTALLED);
    {
        // The key now exists but its Version is empty, while the other edition has a good one. The
        // answer must not be borrowed from there.
        CScratchKey deluxe(HKEY_LOCAL_MACHINE, DELUXE_KEY);
        deluxe.SetString(L"Version", L"");
        EXPECT_EQ(Query(7), STATE_NOT_INSTALLED);
    }
}

namespace {
// A Rook installation as the cases need it: registry values and which of the
// three programs lie in Path\Version.
struct RookSetup {
    bool bKey = true;
    // Registry type for Path. REG_DWORD stores a number and overrides the other Path settings.
    DWORD pathType = REG_SZ;
    bool bPathEmptySize = false;
    bool bVersion = true;
    // Takes precedence over bVersion: the value is then written with no bytes.
    bool bVersionEmptySize = false;
    bool bPathUnexpanded = false;  // Path stored as "%QX_ROOK%", which names the real folder
    unsigned files = 7;            // bit i: the i-th of RookSpeed, RookUpdate, WatchDog
    bool bUninstallMutex = false;
    bool bInstallMutex = false;
};

// Builds the folder, registry key and mutexes that the setup describes, asks the detector once and
// returns its answer. Everything made here is a local, so it still stands during the query and is
// released on return, which keeps one case from affecting the next.
InstallState RunRook(const RookSetup& s)
{
    CScratchDir root;
    // The folder bears the same name as the Version value written below, because the programs are
    // looked for in Path\Version.
    CScratchDir folder(root / L"5.2.1");
    const wchar_t* programs[] = {L"RookSpeed.exe", L"RookUpdate.exe", L"WatchDog.exe"};
    for (unsigned i = 0; i < 3; ++i)
        if (s.files & (1u << i)) WriteFileBytes(folder / programs[i], "MZ");
    // Makes "%QX_ROOK%" a name for the real folder. A detector that expanded Path would find the
    // programs there, so "not installed" in that case shows that the text is used as it stands.
    CScopedEnv env(L"QX_ROOK", root.Path().c_str());
    std::unique_ptr<CScratchKey> key;
    if (s.bKey) {
        key.reset(new CScratchKey(HKEY_LOCAL_MACHINE, ROOK_KEY));
        if (s.pathType == REG_DWORD) key->SetDword(L"Path", 1);
        else if (s.bPathEmptySize) key->SetRaw(L"Path", s.pathType, nullptr, 0);
        else key->SetString(L"Path", s.bPathUnexpanded ? L"%QX_ROOK%" : root.Path(), s.pathType);
        if (s.bVersionEmptySize) key->SetRaw(L"Version", REG_SZ, nullptr, 0);
        else if (s.bVersion) key->SetString(L"Version", L"5.2.1");
    }
    // Declared outside the ifs so that the mutexes live until the query has been answered.
    std::unique_ptr<CScratchMutex> uninstalling, installing;
    if (s.bUninstallMutex) uninstalling.reset(new CScratchMutex(L"_Rook_uninstall"));
    if (s.bInstallMutex) installing.reset(new CScratchMutex(L"_Rook_install"));
    return Query(5);
}
}  // namespace

// The order of the checks shows in the cases: a mutex decides before the registry is considered,
// and the registry values must be good before the three files count.
TEST(RookDetector, MutexesThenRegistryThenFiles)
{
    struct Case { const char* name; RookSetup setup; InstallState expected; };
    std::vector<Case> cases;
    // Starts from a complete installation, lets the case change it and stores the result. The auto
    // parameter is needed because each lambda passed in has a type of its own.
    auto add = [&](const char* name, InstallState expected, auto change) {
        RookSetup s;
        change(s);
        cases.push_back({name, s, expected});
    };
    add("complete", STATE_INSTALLED, [](RookSetup&) {});
    add("Path as REG_EXPAND_SZ", STATE_INSTALLED, [](RookSetup& s) { s.pathType = REG_EXPAND_SZ; });
    add("Path not expanded", STATE_NOT_INSTALLED, [](RookSetup& s) {
        s.pathType = REG_EXPAND_SZ;
        s.bPathUnexpanded = true;
    });
    // With both mutexes present, uninstalling wins over installing.
    add("both mutexes", STATE_UNINSTALLING, [](RookSetup& s) { s.bUninstallMutex = s.bInstallMutex = true; });
    add("uninstall mutex", STATE_UNINSTALLING, [](RookSetup& s) { s.bUninstallMutex = true; });
    add("install mutex", STATE_INSTALLING, [](RookSetup& s) { s.bInstallMutex = true; });
    // No key and no files, yet the answer is "installing": the mutex is enough by itself.
    add("install mutex, nothing installed", STATE_INSTALLING, [](RookSetup& s) {
        s.bInstallMutex = true;
        s.bKey = false;
        s.files = 0;
    });
    add("no key", STATE_NOT_INSTALLED, [](RookSetup& s) { s.bKey = false; });
    add("Path is REG_DWORD", STATE_NOT_INSTALLED, [](RookSetup& s) { s.pathType = REG_DWORD; });
    add("Path of size zero", STATE_NOT_INSTALLED, [](RookSetup& s) { s.bPathEmptySize = true; });
    add("no Version", STATE_NOT_INSTALLED, [](RookSetup& s) { s.bVersion = false; });
    add("Version of size zero", STATE_NOT_INSTALLED, [](RookSetup& s) { s.bVersionEmptySize = true; });
    // One bit of 7 is taken away at a time: 6 is binary 110 and lacks the first program, 5 is 101
    // and lacks the second, 3 is 011 and lacks the third.
    add("RookSpeed.exe missing", STATE_NOT_INSTALLED, [](RookSetup& s) { s.files = 6; });
    add("RookUpdate.exe missing", STATE_NOT_INSTALLED, [](RookSetup& s) { s.files = 5; });
    add("WatchDog.exe missing", STATE_NOT_INSTALLED, [](RookSetup& s) { s.files = 3; });
    for (const Case& c : cases) EXPECT_EQ(RunRook(c.setup), c.expected) << c.name;
}

// Goes from nothing registered to a complete installation, then breaks it one file at a time. The
// files exist from the start, so the first two answers depend on the registry alone.
TEST(PictureManagerDetector, AllThirteenFilesInTheInstallFolder)
{
    CScratchDir folder;
    for (const auto& name : PICTURE_MANAGER_FILES) ASSERT_TRUE(WriteFileBytes(folder / name, "x"));
    EXPECT_EQ(Query(8), STATE_NOT_INSTALLED) << "no key";
    {
        CScratchKey key(HKEY_LOCAL_MACHINE, PICTURE_KEY);
        EXPECT_EQ(Query(8), STATE_NOT_INSTALLED) << "key without InstallPath";
        key.SetString(L"InstallPath", folder.Path());
        EXPECT_EQ(Query(8), STATE_INSTALLED);
        // Replaces the good text under the same name with a number. The text is written back
        // afterwards, because the loop needs a complete installation.
        key.SetDword(L"InstallPath", 1);
        EXPECT_EQ(Query(8), STATE_NOT_INSTALLED) << "InstallPath not text";
        key.SetString(L"InstallPath", folder.Path());
        // Any one of the thirteen missing is enough.
        for (const auto& name : PICTURE_MANAGER_FILES) {
            const std::wstring file = folder / name;
            // The file is renamed, not deleted, so it can be put back and just one is missing in
            // each round.
            const std::wstring aside = file + L".aside";
            ASSERT_TRUE(MoveFileW(file.c_str(), aside.c_str()));
            EXPECT_EQ(Query(8), STATE_NOT_INSTALLED) << ToUtf8(name);
            ASSERT_TRUE(MoveFileW(aside.c_str(), file.c_str()));
        }
        // Shows that the installation is whole again, so the failures in the loop came from the
        // file moved away and not from damage left behind by an earlier round.
        EXPECT_EQ(Query(8), STATE_INSTALLED);
    }
}

TEST(PictureManagerDetector, FileListIsThreeProgramsAndTenLibraries)
{
    int programs = 0, libraries = 0;
    for (const auto& name : PICTURE_MANAGER_FILES) {
        std::wstring n = name;
        // Strictly less, because the terminator needs a place in the fixed-size name too.
        ASSERT_LT(n.size(), size_t(PICTURE_MANAGER_NAME_SIZE));
        // Must hold before the extension is cut off: for a name shorter than 4, size() - 4 would
        // wrap to a huge position and substr would throw.
        ASSERT_GT(n.size(), 4u);
        std::wstring ext = n.substr(n.size() - 4);
        // A comparison adds 1 or 0. A name with another extension would count in neither sum.
        programs += ext == L".exe";
        libraries += ext == L".dll";
    }
    EXPECT_EQ(programs, 3);
    EXPECT_EQ(libraries, 10);
}

// The plug-in is 32-bit: on 64-bit Windows it reads the 32-bit registry view,
// so a key that exists only in the 64-bit view is not seen there.
TEST(DetectorRegistryView, ThirtyTwoBitViewOnly)
{
    const bool wow64 = IsWow64();
    // On 32-bit Windows there is just one registry view and the 64-bit flag changes nothing, so
    // the same key is then found.
    const InstallState only64 = wow64 ? STATE_NOT_INSTALLED : STATE_INSTALLED;
    struct Case { int32_t id; std::wstring key; bool bVersion; };
    // These detectors read under HKEY_LOCAL_MACHINE\SOFTWARE, which 64-bit Windows keeps
    // separately for 32-bit and 64-bit programs. bVersion marks those that also need a Version
    // value; without it they would answer "not installed" in either view.
    const Case cases[] = {
        {2, std::wstring(UNINSTALL) + L"Velk浏览器卫士", false},
        {7, DELUXE_KEY, true},
        {10, PLUS_KEY, true},
    };
    for (const Case& c : cases) {
        {
            CScratchKey key(HKEY_LOCAL_MACHINE, c.key, KEY_WOW64_64KEY);
            ASSERT_TRUE(key.Ok());
            if (c.bVersion) key.SetString(L"Version", L"1.0");
            EXPECT_EQ(Query(c.id), only64) << c.id << (wow64 ? " on win64" : " on win32");
        }
        {
            // The counterpart: the same key in the 32-bit view must be found on both kinds of
            // Windows. This shows that the miss above was due to the view and not to a badly made
            // key.
            CScratchKey key(HKEY_LOCAL_MACHINE, c.key, KEY_WOW64_32KEY);
            ASSERT_TRUE(key.Ok());
            if (c.bVersion) key.SetString(L"Version", L"1.0");
            EXPECT_EQ(Query(c.id), STATE_INSTALLED) << c.id << " in the 32-bit view";
        }
    }
}
