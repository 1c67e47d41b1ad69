// The version resource of each shipped DLL, as Windows reads it: what the
// file properties and an installer's !getdllversion show.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "support/build_paths.h"

namespace {
struct Dll {
    const wchar_t* file;
    const wchar_t* description;
};

// QX_VERSION and the descriptions come from the build (cmake/version.cmake).
const Dll DLLS[] = {
    {L"\\QXWidgetPlugin.dll", QX_PLUGIN_DESCRIPTION},
    {L"\\ImeCfgRelay.dll", QX_CFGRELAY_DESCRIPTION},
};

// Reads one text from the string table 080404b0: language 0x0804 (Simplified Chinese), code page
// 0x04b0 (1200, Unicode). An entry that is not there comes back as "<missing>", so the comparison
// that asked for it fails with readable text instead of a null pointer. The text lies inside info;
// returning a wstring copies it out.
std::wstring StringValue(const std::vector<BYTE>& info, const wchar_t* name)
{
    std::wstring sub = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
    void* p = nullptr;
    UINT cch = 0;
    if (!VerQueryValueW(info.data(), sub.c_str(), &p, &cch) || !p) return L"<missing>";
    return static_cast<const wchar_t*>(p);
}
}  // namespace

class VersionResource : public ::testing::TestWithParam<Dll> {};

TEST_P(VersionResource, CarriesTheBuildsVersionAndNames)
{
    const std::wstring path = EnvPathForWine("QX_DIST", GetParam().file);
    DWORD handle = 0;
    // Size 0 is how Windows reports a file it can't read as well as one without the resource, so
    // the test stops here before it allocates a block.
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    // VerQueryValueW points fixed into info and allocates nothing, so info must outlive it and
    // nothing is freed.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
    wchar_t numbers[64];
    // Each DWORD packs two 16-bit parts, the higher one first: an MS of 0x00020005 prints as
    // "2.5", and the LS adds the last two parts.
    swprintf(numbers, 64, L"%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
             HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    EXPECT_STREQ(numbers, QX_VERSION);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));

    EXPECT_EQ(StringValue(info, L"FileVersion"), QX_VERSION);
    EXPECT_EQ(StringValue(info, L"ProductVersion"), QX_VERSION);
    EXPECT_EQ(StringValue(info, L"ProductName"), L"Velk\u6781\u901F\u4E94\u7B14\u8F93\u5165\u6CD5");
    EXPECT_EQ(StringValue(info, L"FileDescription"), GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(ShippedDlls, VersionResource, ::testing::ValuesIn(DLLS));
