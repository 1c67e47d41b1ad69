// The DLL as the outside caller sees it: its export table, and the stand-in
// caller loading it by name.
#include "cfg_layout.h"
#include <set>

namespace {
// Reads the names from the loaded image itself. The module handle is the image's base address, and
// the offsets in its headers count from there. An export by ordinal alone has no name and is not
// listed.
std::set<std::string> ExportNames(HMODULE h)
{
    std::set<std::string> names;
    auto* base = reinterpret_cast<const BYTE*>(h);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (!dir.VirtualAddress) return names;
    auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto* rva = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
    for (DWORD i = 0; i < exp->NumberOfNames; ++i) names.insert(reinterpret_cast<const char*>(base + rva[i]));
    return names;
}
}

class CfgExports : public CfgRelayTest {};

TEST_F(CfgExports, ExactlyTheTwoUndecoratedNames)
{
    CfgDll dll;
    ASSERT_TRUE(dll.Ok());
    // Comparing whole sets catches an extra export as well as a missing or decorated one.
    EXPECT_EQ(ExportNames(dll.h), (std::set<std::string>{"Cfg_LoadingData", "Cfg_UnloadingData"}));
}

TEST_F(CfgExports, StandInCallerLoadsTheDllByNameAndPrintsTheResult)
{
    // The version has to equal the one in the old layout, whose folders and registry key are named
    // after it.
    SetInstalledVersion(L"1.0.2.0");
    OldLayout old{L"1.0.2.0"};
    old.Create(true);
    struct Case { const wchar_t* args; const char* printed; };
    const Case cases[] = {
        {L"load 1", "Cfg_LoadingData(1) = -1\r\n"},
        {L"load", "Cfg_LoadingData(0) = 0\r\n"},
        {L"unload 0", "Cfg_UnloadingData(0) = 0\r\n"},
    };
    // The calls run in order on the same layout. The caller's output is in text mode, so its "\n"
    // arrives as "\r\n".
    for (const auto& c : cases) {
        // Preset to a value other than 0, so a caller that never started is not taken for a
        // success.
        DWORD code = 99;
        EXPECT_EQ(RunCaller(c.args, &code), c.printed) << testing::PrintToString(std::wstring(c.args));
        // The exit code is 0 even where the export answers -1; it tells only that the call was
        // made.
        EXPECT_EQ(code, 0u);
    }
    // The data stored under the old version must now be under "VelkIme", byte for byte.
    EXPECT_EQ(GetConfigValue(L"VelkIme"), Pattern(48720));
}
