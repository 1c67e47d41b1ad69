// The real DLL as the host loads it: its export table and a first call.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "support/nsis_host_standin.h"

namespace {
// Walks the headers of the loaded image: DOS header, NT headers, export directory, then the array
// of name addresses. The addresses are offsets from the module's base, which is what an HMODULE
// holds, so this works on a mapped module and not on the raw bytes of a file. A module without an
// export directory gives an empty set, and exports that have only an ordinal don't appear.
std::set<std::string> ExportNames(HMODULE h)
{
    std::set<std::string> names;
    auto* base = reinterpret_cast<const BYTE*>(h);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (!dir.VirtualAddress) return names;
    auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto* rva = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
    for (DWORD i = 0; i < exp->NumberOfNames; ++i)
        names.insert(reinterpret_cast<const char*>(base + rva[i]));
    return names;
}
}

TEST(ExportTable, FrameNamesPresentAndSetRtlOnlyDecorated)
{
    HMODULE h = LoadDistLibrary(L"QXWidgetPlugin.dll");
    ASSERT_NE(h, nullptr) << GetLastError();
    auto names = ExportNames(h);
    for (const char* n : {"Init", "PushInt", "PopInt", "PushString", "PopString", "GetSrcSoftID",
                          "GetCallbackWnd", "GetCallbackMsg", "OnSetup", "OnSetupPost", "OnUninstall",
                          "OnRepair", "OnInstallRecSoft",
                          "?SetRTL@@YAXPAUHWND__@@HPA_WPAPAU_stack_t@@PAUextra_parameters@@@Z"})
        EXPECT_TRUE(names.count(n)) << n;
    // The script calls the decorated name, so neither the plain name nor that of the
    // implementation may leak into the table.
    EXPECT_FALSE(names.count("SetRTL"));
    EXPECT_FALSE(names.count("SetRTLImpl"));
    EXPECT_FALSE(names.count("_SetRTL"));
    // An "@" is normal in a decorated C++ name, which starts with "?". In any other name it would
    // be a calling-convention suffix, as in "_Name@4", and a lookup by the plain name would miss
    // it.
    for (const auto& n : names) EXPECT_TRUE(n[0] == '?' || n.find('@') == std::string::npos) << n;
    FreeLibrary(h);
}

TEST(ExportTable, HostCallsThroughTheDll)
{
    HMODULE h = LoadDistLibrary(L"QXWidgetPlugin.dll");
    ASSERT_NE(h, nullptr);
    auto init = reinterpret_cast<NsisExportFn>(GetProcAddress(h, "Init"));
    auto id = reinterpret_cast<NsisExportFn>(GetProcAddress(h, "GetSrcSoftID"));
    auto rtl = reinterpret_cast<NsisExportFn>(
        GetProcAddress(h, "?SetRTL@@YAXPAUHWND__@@HPA_WPAPAU_stack_t@@PAUextra_parameters@@@Z"));
    // Stops before a missing export is called through a null pointer.
    ASSERT_TRUE(init && id && rtl);
    CNsisHostStandIn host;
    host.Call(id);  // before Init: dropped
    EXPECT_EQ(host.Depth(), 0u);
    host.Call(init);
    ASSERT_EQ(host.Registrations().size(), 1u);
    EXPECT_EQ(host.Registrations()[0].hModule, h);  // the entry point recorded the module
    host.Call(id);
    EXPECT_EQ(host.PopOr(), L"12");
    // SetRTL takes its argument off the stack, so a depth of 0 shows that the call reached the
    // code behind the decorated name.
    host.Push(L"1");
    host.Call(rtl);
    EXPECT_EQ(host.Depth(), 0u);
    FreeLibrary(h);
}
