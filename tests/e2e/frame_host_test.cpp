// Runs a real NSIS installer that drives the plug-in, and checks its record.
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "support/nsis_host_standin.h"

namespace {
std::wstring TempFile(const wchar_t* name)
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + name;
}

DWORD RunAndWait(const std::wstring& cmd, DWORD timeoutMs)
{
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    std::wstring line = cmd;
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return DWORD(-2);
    DWORD code = DWORD(-1);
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
    memcpy(&text[0], bytes.data(), text.size() * 2);
    std::vector<std::wstring> lines;
    std::wistringstream ss(text);
    for (std::wstring l; std::getline(ss, l);) {
        if (!l.empty() && l.back() == L'\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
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
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    }
}
