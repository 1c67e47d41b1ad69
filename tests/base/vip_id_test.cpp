/*
 * Runs program paths through the id lookup, which tells a path without an id (no value) from one
 * whose id is empty.
 */
#include <gtest/gtest.h>
#include "base/vip_id.h"

struct VipCase { const wchar_t* path; bool found; const wchar_t* id; };

class VipIdTable : public ::testing::TestWithParam<VipCase> {};

TEST_P(VipIdTable, TakesTextBetweenLastUnderscoreAndLastExe)
{
    const VipCase& c = GetParam();
    auto id = base::VipIdFromModuleName(c.path);
    // This must stop the test on a mismatch, because the id is dereferenced below.
    ASSERT_EQ(id.has_value(), c.found) << c.path;
    if (c.found) {
        EXPECT_EQ(*id, c.id) << c.path;
    }
}

// The search covers the whole path, so a folder's underscore counts: "C:\my_tools\setup.exe" gives
// "tools\setup". In "a_1.exe_b" the last underscore follows the last ".exe", so there is no id.
// Upper-case ".EXE" does not match.
INSTANTIATE_TEST_SUITE_P(Paths, VipIdTable, ::testing::Values(
    VipCase{L"C:\\dl\\setup_12345.exe", true, L"12345"},
    VipCase{L"setup_12345.exe", true, L"12345"},
    VipCase{L"C:\\dl\\setup.exe", false, L""},
    VipCase{L"C:\\dl\\setup_12345.EXE", false, L""},
    VipCase{L"C:\\my_tools\\setup.exe", true, L"tools\\setup"},
    VipCase{L"C:\\my_tools\\setup_9.exe", true, L"9"},
    VipCase{L"C:\\dl\\setup_.exe", true, L""},
    VipCase{L"C:\\dl\\a_1.exe_b", false, L""},
    VipCase{L"C:\\dl\\a_1.exe.exe", true, L"1.exe"},
    VipCase{L"C:\\x_y.exe\\setup_77.exe", true, L"77"},
    VipCase{L"C:\\x_y.exe\\setup.exe", true, L"y.exe\\setup"},
    VipCase{L"C:\\dl\\set_up_42.exe", true, L"42"},
    VipCase{L"_.exe", true, L""},
    VipCase{L".exe_", false, L""},
    VipCase{L"", false, L""},
    VipCase{L"C:\\dl\\setup_5.ex", false, L""}));
