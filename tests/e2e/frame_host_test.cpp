// Runs a real NSIS installer that drives the plug-in, and checks its record.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "support/build_paths.h"

namespace {
// Two tests each start a prebuilt installer silently, wait for it to exit with 0, and compare the
// text file it left in the temp folder, line by line, with an expected list. The file is the only
// channel for the answers, so each test deletes the old one before the run and reads it only after
// the process has ended. The helpers build the path, run the process, decode the record and look
// up the shell folders.
std::wstring TempFile(const wchar_t* name)
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + name;
}

// Returns the child's own exit code, or DWORD(-2) when it could not be started and DWORD(-1) when
// it outlived the timeout, so a caller expecting 0 fails in all three bad cases.
DWORD RunAndWait(const std::wstring& cmd, DWORD timeoutMs)
{
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into its command line, so it gets a mutable copy rather than the
    // caller's const string.
    std::wstring line = cmd;
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return DWORD(-2);
    DWORD code = DWORD(-1);
    // On a timeout the child is killed with 99, but that value is not read back: code keeps its
    // initial -1.
    if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    else TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

std::vector<std::wstring> ReadLines(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // FileWriteUTF16LE: little-endian UTF-16 without a byte-order mark.
    std::wstring text(bytes.size() / 2, L'\0');
    // wchar_t is two bytes on Windows, so the bytes are UTF-16 units already. The halved size
    // drops an odd last byte: 5 bytes give 2 characters.
    memcpy(&text[0], bytes.data(), text.size() * 2);
    std::vector<std::wstring> lines;
    std::wistringstream ss(text);
    for (std::wstring l; std::getline(ss, l);) {
        // The stream is binary and getline splits at the line feed only, so a CRLF ending leaves
        // its carriage return here.
        if (!l.empty() && l.back() == L'\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

std::wstring ShellFolderPath(int csidl)
{
    wchar_t buf[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf);
    return buf;
}
}

TEST(RealHost, InstallerTalksToThePluginThroughItsStack)
{
    std::wstring exe = EnvPathForWine("QX_BINARY", L"\\tests\\e2e\\frame_host.exe");
    ASSERT_FALSE(exe.empty());
    std::wstring result = TempFile(L"qx_frame_host.txt");
    DeleteFileW(result.c_str());
    ASSERT_EQ(RunAndWait(L"\"" + exe + L"\" /S", 60000), 0u);
    auto lines = ReadLines(result);
    for (const auto& l : lines) printf("installer wrote: %ls\n", l.c_str());
    const std::vector<std::wstring> expected = {
        L"12", L"2026", L"0", L"-42", L"popint=31", L"wide \u4E94\u7B14", L"sentinel", L"after-long", L"end"};
    // Fatal on purpose: the loop below indexes lines by expected's size. A record that is absent
    // reads as no lines and stops here.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    }
}

// Each ${QXW_...} define of the header, in a real installer with no window
// open: what it answered, and that the stack under it stayed as it was.
TEST(RealHost, HeaderDefinesPopWhatTheExportsAnswer)
{
    std::wstring exe = EnvPathForWine("QX_BINARY", L"\\tests\\e2e\\header_host.exe");
    std::wstring result = TempFile(L"qx_header_host.txt");
    DeleteFileW(result.c_str());
    ASSERT_EQ(RunAndWait(L"\"" + exe + L"\" /S", 60000), 0u);
    // Asked of the system at run time, since these folders differ by machine and user.
    const std::wstring appData = ShellFolderPath(CSIDL_COMMON_APPDATA);
    const std::vector<std::wstring> expected = {
        L"GetSrcSoftID=12",
        L"GetCallbackMsg=2026",
        L"GetCallbackWnd=0",
        L"GetCheckValue 2004=2004",
        L"GetCheckValue 2003=0",
        L"GetInstDir=",
        L"GetCurrRecSoft=0",
        L"GoToNextRecSoft=0",
        L"GetRecSoftUrl=",
        L"GetRecSoftFileName=",
        L"GetRecSoftMd5=",
        L"GetNeedCalculateMd5=1",
        L"CompareVersion 2.0 10.0=0",  // text order: "2" > "1"
        L"CompareVersion ABC abc=1",
        L"UninstallServer none=[]",    // the export pushed nothing
        L"UninstallServer one=[0]",
        L"UninstallServer two=[1]",
        L"GetServiceUninstall=" + appData + L"\\VelkIme\\VelkimeService\\Uninstall.exe",
        L"GetUserTempPath=" + ShellFolderPath(CSIDL_APPDATA) + L"\\VelkImeWubi",
        L"GetProgramDataDir=" + appData,
        L"GetSytemDir=" + ShellFolderPath(CSIDL_SYSTEM),
        L"GetSytemX86Dir=" + ShellFolderPath(CSIDL_SYSTEMX86),
        L"after post=kept",
        L"bottom=under",
    };
    auto lines = ReadLines(result);
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
}
