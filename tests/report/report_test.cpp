// The six reports as a setup program makes them: the plug-in loaded from
// dist/ by a stand-in setup program copied under the file name each case
// needs, the stand-in statistics library in the folder the script names, and
// every field of the record it got.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <algorithm>
#include <string>
#include <vector>
#include "report_child.h"
#include "support/debug_output_listener.h"
#include "support/nsis_host_standin.h"
#include "standins/statistics/uploads_log.h"

namespace {

const wchar_t STATS_DIR[] = L"C:\\stats";          // the stand-in with its export
const wchar_t NOEXPORT_DIR[] = L"C:\\statsnoexp";  // the same library without it
const wchar_t DEFAULT_SETUP[] = L"C:\\dl\\setup_12345.exe";

using Fields = standin::UploadFields;

std::wstring UserDir()
{
    wchar_t buf[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buf);
    return std::wstring(buf) + L"\\VelkIme\\VelkImeWubi\\user";
}

// Writes vipid=value into the ini file, or removes the file for null.
void SetVipIni(const wchar_t* file, const wchar_t* value)
{
    // The old file goes first, so a null value leaves no file at all, which is a different case
    // from a file with an empty vipid.
    std::wstring path = UserDir() + L"\\" + file;
    DeleteFileW(path.c_str());
    if (!value) return;
    SHCreateDirectoryExW(nullptr, UserDir().c_str(), nullptr);
    // A failed assertion leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(WritePrivateProfileStringW(L"vipinfo", L"vipid", value, path.c_str())) << GetLastError();
}

// Local date in the form the record carries, with month and day padded to two digits: 5 January
// 2027 gives 2027-01-05.
std::wstring Today()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    auto two = [](int v) { return (v < 10 ? L"0" : L"") + std::to_wstring(v); };
    return std::to_wstring(st.wYear) + L"-" + two(st.wMonth) + L"-" + two(st.wDay);
}

using standin::ReadUploads;

bool CopyInto(const std::wstring& from, const std::wstring& to)
{
    // The result is ignored because an existing folder also reports an error code. A folder that
    // is really missing shows up as a failed copy.
    SHCreateDirectoryExW(nullptr, to.substr(0, to.rfind(L'\\')).c_str(), nullptr);
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}

struct SetupRun {
    // Stays at this value when the child was never started. Otherwise it is the stack depth the
    // child reports, 100 for its setup failures, or 99 when it was ended for taking too long.
    DWORD dwExit = DWORD(-1);
    std::vector<Fields> uploads;        // what the stand-in in STATS_DIR got
    std::vector<Fields> uploadsCwd;     // what a stand-in in the current folder got
    std::vector<std::string> debug;
};

// Command-line quoting: a backslash before the closing quote is doubled.
std::wstring Quote(const std::wstring& s)
{
    std::wstring q = L"\"" + s;
    // Without the second backslash, "C:\stats\" would end in an escaped quote, and the argument
    // would swallow what follows it. An empty string still becomes a pair of quotes, so it arrives
    // as an empty argument.
    if (!s.empty() && s.back() == L'\\') q += L'\\';
    return q + L"\"";
}

// Runs the stand-in setup program stored as exePath, in the folder cwd.
SetupRun RunSetup(const std::wstring& exePath, const std::wstring& exportName, bool bSentinel,
                  const std::vector<std::wstring>& args, const std::wstring& cwd = L"C:\\dl")
{
    SetupRun run;
    // Logs of earlier runs are removed in every folder read below, otherwise their records would
    // count as this run's.
    DeleteFileW((std::wstring(STATS_DIR) + L"\\uploads.log").c_str());
    DeleteFileW((std::wstring(NOEXPORT_DIR) + L"\\uploads.log").c_str());
    DeleteFileW((cwd + L"\\uploads.log").c_str());
    // The program is placed anew for each run because its own path is part of what is tested: some
    // identifiers are taken from it.
    if (!CopyInto(EnvPathForWine("QX_BINARY", L"\\tests\\report\\report_child.exe"), exePath)) {
        ADD_FAILURE() << "cannot place the setup program at " << std::string(exePath.begin(), exePath.end());
        return run;
    }
    SHCreateDirectoryExW(nullptr, cwd.c_str(), nullptr);
    // The listener has to exist before the child starts, or the first debugger lines could be
    // missed.
    CDebugOutputListener listener;
    EXPECT_TRUE(listener.Ok());
    // The quoted path is the child's argv[0]; the export name and the sentinel flag follow as
    // argv[1] and argv[2], where the child expects them.
    std::wstring line = Quote(exePath) + L" " + exportName + (bSentinel ? L" 1" : L" 0");
    for (const auto& a : args) line += L" " + Quote(a);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(exePath.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &si, &pi)) {
        ADD_FAILURE() << "CreateProcess " << GetLastError();
        return run;
    }
    // The limit keeps a hanging child from blocking the whole test run.
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    GetExitCodeProcess(pi.hProcess, &run.dwExit);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // The end of the process does not mean that its output has arrived. The lines are copied only
    // after the end marker was seen, so that counts of them are complete.
    EXPECT_TRUE(listener.WaitFor(REPORT_CHILD_END)) << "the child's last line";
    run.debug = listener.Lines();
    run.uploads = ReadUploads(STATS_DIR);
    // When the current folder is STATS_DIR its log is already in uploads, and uploadsCwd stays
    // empty. Tests using that folder must therefore look at uploads.
    if (_wcsicmp(cwd.c_str(), STATS_DIR) != 0) run.uploadsCwd = ReadUploads(cwd);
    return run;
}

// Compares whole lines, so an identifier inside a longer line does not count.
int CountLines(const std::vector<std::string>& lines, const std::string& text)
{
    return int(std::count(lines.begin(), lines.end(), text));
}

class ReportTest : public ::testing::Test {
protected:
    // Runs once for each suite built on this fixture, the parameterised ones included, and
    // overwrites the copies of the suite before.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(CopyInto(EnvPathForWine("QX_BINARY", L"\\standins\\statistics\\good\\QXStatisticsUpload.dll"),
                             std::wstring(STATS_DIR) + L"\\QXStatisticsUpload.dll"));
        ASSERT_TRUE(CopyInto(EnvPathForWine("QX_BINARY", L"\\standins\\statistics\\noexport\\QXStatisticsUpload.dll"),
                             std::wstring(NOEXPORT_DIR) + L"\\QXStatisticsUpload.dll"));
    }
    // The ini files outlive a test, so both are removed before each one; a test then starts with
    // no stored identifier unless it writes one.
    void SetUp() override
    {
        SetVipIni(L"config.ini", nullptr);
        SetVipIni(L"default.ini", nullptr);
    }
};

// ---- every field of every report -------------------------------------------

struct FieldCase {
    const wchar_t* exportName;
    std::vector<std::wstring> args;  // popped in this order
    Fields expected;                 // "DATE" stands for today
};

std::string Narrow(const std::wstring& w)
{
    std::string s;
    for (wchar_t c : w) s += c < 128 ? char(c) : '?';
    return s;
}

// Gives googletest a readable name for the case. It reads args[0], so each case needs at least one
// argument; the cut at 12 characters keeps the long text out of the output.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << Narrow(c.exportName) << " " << Narrow(c.args[0].substr(0, 12)); }

class ReportFields : public ReportTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(ReportFields, RecordAsSpecifiedAndArgumentsPopped)
{
    const FieldCase& c = GetParam();
    // A stored identifier makes field 4 independent of the setup program's file name.
    SetVipIni(L"config.ini", L"777");
    SetupRun run = RunSetup(DEFAULT_SETUP, c.exportName, true, c.args);
    // The child pushed one sentinel below the arguments. A depth of 1 means exactly the arguments
    // were popped: one pop too many would give 0, one too few 2.
    EXPECT_EQ(run.dwExit, 1u) << "the entry below the arguments stays";
    ASSERT_EQ(run.uploads.size(), 1u);
    Fields expected = c.expected;
    // The date is filled in on a copy while the test runs, since the parameters are shared and
    // constant.
    for (auto& f : expected)
        if (f == L"DATE") f = Today();
    EXPECT_EQ(run.uploads[0], expected);
}

const std::wstring LONG_TEXT(300, L'x');

// Field 0 numbers the export, field 2 is the first string popped, field 4 the identifier and field
// 5 the second version of an update. "<null>" and an empty text are different results: the
// uninstall reports have an empty field 7 where the install reports have "<null>". The
// InstallEndUpload case with a trailing backslash also checks that the folder is joined correctly.
INSTANTIATE_TEST_SUITE_P(Exports, ReportFields, ::testing::Values(
    FieldCase{L"InstallBeginUpload", {L"ib-1.0", STATS_DIR},
              {L"1", L"12", L"ib-1.0", L"DATE", L"777", L"<null>", L"0", L"<null>", L"<null>"}},
    FieldCase{L"InstallEndUpload", {L"ie-1.0", std::wstring(STATS_DIR) + L"\\"},
              {L"2", L"12", L"ie-1.0", L"DATE", L"777", L"<null>", L"0", L"<null>", L"<null>"}},
    FieldCase{L"UninstallBeginUpload", {L"ub-1.0", STATS_DIR},
              {L"3", L"12", L"ub-1.0", L"DATE", L"777", L"<null>", L"0", L"", L"<null>"}},
    FieldCase{L"UninstallEndUpload", {L"ue-1.0", STATS_DIR},
              {L"4", L"12", L"ue-1.0", L"DATE", L"777", L"<null>", L"0", L"", L"<null>"}},
    FieldCase{L"UpdateBeginUpload", {L"pb-1.0", L"pb-2.0", STATS_DIR},
              {L"5", L"12", L"pb-1.0", L"DATE", L"777", L"pb-2.0", L"1", L"", L"1"}},
    FieldCase{L"UpdateEndUpload", {L"pe-1.0", L"pe-2.0", STATS_DIR},
              {L"6", L"12", L"pe-1.0", L"DATE", L"777", L"pe-2.0", L"0", L"<null>", L"<null>"}},
    // Strings are cut at 259 characters.
    FieldCase{L"UpdateEndUpload", {LONG_TEXT, LONG_TEXT, STATS_DIR},
              {L"6", L"12", std::wstring(259, L'x'), L"DATE", L"777", std::wstring(259, L'x'), L"0", L"<null>",
               L"<null>"}},
    // An empty first string is sent as an empty text.
    FieldCase{L"InstallEndUpload", {L"", STATS_DIR},
              {L"2", L"12", L"", L"DATE", L"777", L"<null>", L"0", L"<null>", L"<null>"}}));

// ---- the identifier ---------------------------------------------------------

struct VipCase {
    const wchar_t* config;   // vipid in config.ini, null: no file
    const wchar_t* deflt;    // vipid in default.ini, null: no file
    const wchar_t* setup;    // where the setup program is stored
    const wchar_t* installId;
    const wchar_t* uninstallId;
};

void PrintTo(const VipCase& c, std::ostream* os) { *os << Narrow(c.setup) << " config=" << (c.config ? Narrow(c.config) : "none"); }

class ReportVipId : public ReportTest, public ::testing::WithParamInterface<VipCase> {};

TEST_P(ReportVipId, InstallAndUninstallReaders)
{
    const VipCase& c = GetParam();
    SetVipIni(L"config.ini", c.config);
    SetVipIni(L"default.ini", c.deflt);
    // Both exports run with the same ini files and the same program path, so a difference between
    // the two identifiers comes from the export alone. RunSetup clears the log, hence one record
    // each time.
    SetupRun inst = RunSetup(c.setup, L"InstallEndUpload", false, {L"v", STATS_DIR});
    ASSERT_EQ(inst.uploads.size(), 1u);
    EXPECT_EQ(inst.uploads[0][4], c.installId);
    SetupRun uninst = RunSetup(c.setup, L"UninstallEndUpload", false, {L"v", STATS_DIR});
    ASSERT_EQ(uninst.uploads.size(), 1u);
    EXPECT_EQ(uninst.uploads[0][4], c.uninstallId);
}

// A vipid in config.ini wins for both, even when empty. If it is missing or "error", the install
// side takes the text between the underscore and ".exe" in the program's path, and the uninstall
// side takes default.ini, then "error". So "error" with 555 in default.ini gives 12345 and 555.
// Letter case matters: "ERROR" is an ordinary value, and ".EXE" yields an empty identifier. The
// underscore may be in a folder name, as in my_tools, and backslashes come out doubled.
INSTANTIATE_TEST_SUITE_P(Sources, ReportVipId, ::testing::Values(
    VipCase{L"888", L"555", L"C:\\dl\\setup_12345.exe", L"888", L"888"},
    VipCase{L"error", L"555", L"C:\\dl\\setup_12345.exe", L"12345", L"555"},
    VipCase{nullptr, L"555", L"C:\\dl\\setup_12345.exe", L"12345", L"555"},
    VipCase{nullptr, nullptr, L"C:\\dl\\setup_12345.exe", L"12345", L"error"},
    VipCase{L"", L"555", L"C:\\dl\\setup_12345.exe", L"", L""},
    VipCase{L"ERROR", nullptr, L"C:\\dl\\setup_1.exe", L"ERROR", L"ERROR"},
    VipCase{nullptr, nullptr, L"C:\\dl\\setup.exe", L"", L"error"},
    VipCase{nullptr, nullptr, L"C:\\my_tools\\setup.exe", L"tools\\\\setup", L"error"},
    VipCase{nullptr, nullptr, L"C:\\caps\\setup_1.EXE", L"", L"error"}));

// ---- reports that cannot be made --------------------------------------------

struct DropCase {
    const char* what;
    // Whether an entry lies below the arguments; without one, a further pop finds the stack empty.
    bool bSentinel;
    std::vector<std::wstring> args;
    const wchar_t* cwd;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.what; }

class ReportDropped : public ReportTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(ReportDropped, NothingSentIdentifierStillWritten)
{
    const DropCase& c = GetParam();
    SetVipIni(L"config.ini", L"drop4711");
    // One export from each side, because install and uninstall read the identifier in different
    // ways.
    for (const wchar_t* name : {L"InstallBeginUpload", L"UninstallBeginUpload"}) {
        SetupRun run = RunSetup(DEFAULT_SETUP, name, c.bSentinel, c.args, c.cwd);
        EXPECT_TRUE(run.uploads.empty()) << c.what;
        EXPECT_TRUE(run.uploadsCwd.empty()) << c.what << ": loaded from the current folder";
        // Exactly one line: the identifier is written although no library was called, and
        // InstallBeginUpload does not write its second line.
        EXPECT_EQ(CountLines(run.debug, "drop4711"), 1) << c.what;
    }
}

// The case without a folder has no sentinel, since "left alone" would otherwise be popped as the
// folder. In the relative cases the path does lead to the working library: "." from C:\stats, and
// "stats" from C:\. An empty log therefore shows that the folder was refused, not that the library
// was missing.
INSTANTIATE_TEST_SUITE_P(Cases, ReportDropped, ::testing::Values(
    DropCase{"no library there", true, {L"t", L"C:\\nowhere"}, L"C:\\dl"},
    DropCase{"library without the export", true, {L"t", NOEXPORT_DIR}, L"C:\\dl"},
    // The current folder holds a working library: a search would find it.
    DropCase{"no folder on the stack", false, {L"t"}, STATS_DIR},
    DropCase{"empty folder", true, {L"t", L""}, STATS_DIR},
    DropCase{"relative folder", true, {L"t", L"."}, STATS_DIR},
    DropCase{"relative subfolder", true, {L"t", L"stats"}, L"C:\\"}));

TEST_F(ReportTest, InstallBeginWritesTheIdentifierAgainAfterTheCall)
{
    SetVipIni(L"config.ini", L"dbg4711");
    SetupRun begin = RunSetup(DEFAULT_SETUP, L"InstallBeginUpload", true, {L"t", STATS_DIR});
    ASSERT_EQ(begin.uploads.size(), 1u);
    // Once before the upload and once after it. The other exports below write one line even when
    // their upload succeeds.
    EXPECT_EQ(CountLines(begin.debug, "dbg4711"), 2);
    for (const wchar_t* name : {L"InstallEndUpload", L"UninstallBeginUpload", L"UninstallEndUpload"}) {
        SetupRun run = RunSetup(DEFAULT_SETUP, name, true, {L"t", STATS_DIR});
        ASSERT_EQ(run.uploads.size(), 1u);
        EXPECT_EQ(CountLines(run.debug, "dbg4711"), 1);
    }
    // Run apart from the loop because an update pops two strings before the folder.
    SetupRun update = RunSetup(DEFAULT_SETUP, L"UpdateBeginUpload", true, {L"t", L"u", STATS_DIR});
    ASSERT_EQ(update.uploads.size(), 1u);
    EXPECT_EQ(CountLines(update.debug, "dbg4711"), 1);
}

TEST_F(ReportTest, ExportsSafeBeforeInitAndWithAnEmptyStack)
{
    // In this process nothing called Init: no stack, nothing to pop, no library.
    DeleteFileW((std::wstring(STATS_DIR) + L"\\uploads.log").c_str());
    // Loaded into the test process itself, unlike the other tests, which leave the plug-in to a
    // child process. The calls without a stack must come before Init, which hands the plug-in one.
    HMODULE h = LoadDistLibrary(L"QXWidgetPlugin.dll");
    ASSERT_NE(h, nullptr);
    std::vector<NsisExportFn> fns;
    for (const char* name : {"InstallBeginUpload", "InstallEndUpload", "UninstallBeginUpload", "UninstallEndUpload",
                             "UpdateBeginUpload", "UpdateEndUpload"}) {
        fns.push_back(reinterpret_cast<NsisExportFn>(reinterpret_cast<void*>(GetProcAddress(h, name))));
        ASSERT_NE(fns.back(), nullptr) << name;
    }
    for (NsisExportFn fn : fns)
        fn(nullptr, 0, nullptr, nullptr, nullptr);
    CNsisHostStandIn host;
    host.Call(reinterpret_cast<NsisExportFn>(reinterpret_cast<void*>(GetProcAddress(h, "Init"))));
    for (NsisExportFn fn : fns) {
        host.Call(fn);
        // An empty stack stays empty: the export neither pops below the bottom nor pushes a
        // result.
        EXPECT_EQ(host.Depth(), 0u);
    }
    EXPECT_TRUE(ReadUploads(STATS_DIR).empty());
}

}  // namespace
