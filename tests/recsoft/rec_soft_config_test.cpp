// The catalogue files under a scratch %APPDATA%, against real registry keys.
#include <gtest/gtest.h>
#include <climits>
#include <string>
#include <vector>
#include "plugin/recsoft/recsoft.h"
#include "recsoft_test_support.h"

namespace {

// Exercises CRecSoftConfig end to end: catalogue files are written to disk, loaded through
// LoadOldConfig and LoadNewConfig, and the resulting lists are compared by product name. The
// fixture points APPDATA at a scratch folder, so the loader's own path building runs without
// touching the user's profile. Loading order matters: the unchanged flag of a new product is
// settled while the new file loads, against whatever the old list holds at that moment. Each
// successful load appends to its list and replaces the rule version, while a refused file changes
// neither. The last test covers ExpandPath, which turns the %appdata% text into the real folder.
std::vector<std::wstring> Names(const std::vector<RecSoftInfo>& list)
{
    std::vector<std::wstring> names;
    for (const RecSoftInfo& p : list) names.push_back(p.SoftName);
    return names;
}

class RecSoftConfig : public ::testing::Test {
protected:
    std::wstring Folder() const { return m_appData / L"QXRecSoft"; }
    // Ignores the result of CreateDirectoryW because the folder may already exist from an earlier
    // call. A file of the same name is replaced, which the refusal test needs as it swaps in one
    // bad document after another. A failed ASSERT in this helper returns from the helper only, so
    // the calling test still runs on.
    void Place(const std::string& bytes, const wchar_t* file)
    {
        CreateDirectoryW(Folder().c_str(), nullptr);
        ASSERT_TRUE(WriteFileBytes(Folder() + L"\\" + file, bytes));
    }
    void PlaceFixture(const char* fixture, const wchar_t* file)
    {
        const std::string bytes = ReadFixture(fixture);
        // An empty read means the fixture could not be used. Stopping here names it, where a test
        // that expects a refusal might otherwise pass on an empty file.
        ASSERT_FALSE(bytes.empty()) << fixture;
        Place(bytes, file);
    }
    void PlaceNew(const char* fixture) { PlaceFixture(fixture, L"RecSofts.xml"); }
    void PlaceOld(const char* fixture) { PlaceFixture(fixture, L"RecSofts_old.xml"); }

    CScratchDir m_appData;
    // Must stay below m_appData: members are constructed in declaration order, and this
    // initialiser reads the scratch folder's path.
    CScopedEnv m_env{L"APPDATA", m_appData.Path().c_str()};
};

}  // namespace

// Depends on the shared instance never having loaded anything in this process. The other tests
// here build their own CRecSoftConfig for that reason; one that loaded through GetInstance could
// break this test depending on run order.
TEST(RecSoftConfigInstance, OneInstanceForTheProcessStartingEmpty)
{
    CRecSoftConfig* p = CRecSoftConfig::GetInstance();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CRecSoftConfig::GetInstance(), p);
    EXPECT_TRUE(p->newProducts.empty());
    EXPECT_TRUE(p->oldProducts.empty());
    RecSoftInfo info;
    EXPECT_FALSE(p->GetSoftInfo(0, info));
}

TEST_F(RecSoftConfig, EmptyProductsLoadsButOffersNothing)
{
    PlaceNew("empty_products.xml");
    CRecSoftConfig config;
    EXPECT_TRUE(config.LoadNewConfig());
    EXPECT_EQ(config.newRuleVersion, L"1.0");
    RecSoftInfo info;
    // A marker value: a failed GetSoftInfo must leave the caller's record alone rather than reset
    // it.
    info.SoftName = L"untouched";
    EXPECT_FALSE(config.GetSoftInfo(0, info));
    EXPECT_EQ(info.SoftName, L"untouched");
}

TEST_F(RecSoftConfig, GetSoftInfoCopiesEveryFieldOfNewProductsOnly)
{
    PlaceNew("full_product.xml");
    // The old list gets three products and the new one only two, so index 2 exists in the old list
    // alone. GetSoftInfo failing on it below shows that the two lists are not mixed up.
    PlaceOld("other_element.xml");
    CRecSoftConfig config;
    ASSERT_TRUE(config.LoadOldConfig());
    ASSERT_TRUE(config.LoadNewConfig());
    EXPECT_EQ(config.newRuleVersion, L"2.0");
    EXPECT_EQ(config.oldRuleVersion, L"1.0");
    ASSERT_EQ(config.oldProducts.size(), 3u);

    RecSoftInfo info;
    ASSERT_TRUE(config.GetSoftInfo(0, info));
    EXPECT_TRUE(info.direct);
    EXPECT_FALSE(info.unchanged);
    EXPECT_EQ(info.critical, 0);
    EXPECT_EQ(info.SoftId, 21);
    EXPECT_EQ(info.Size, 2048000);
    EXPECT_EQ(info.Version, L"3.1.4");
    EXPECT_EQ(info.FileName, L"lumo_setup.exe");
    EXPECT_EQ(info.URL, L"http://dl.example.test/lumo/setup.exe");
    EXPECT_EQ(info.Verification, L"9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(info.SoftName, L"Lumo游戏大厅");
    EXPECT_EQ(info.reg, RegRule(L"HKCU", L"Software\\QXRecSoftTest\\Lumo"));
    // Reuses the record filled from product 0 on purpose. Version and reg held text from that
    // call, so finding them empty now shows that the copy also overwrites fields the second
    // product does not set.
    ASSERT_TRUE(config.GetSoftInfo(1, info));
    EXPECT_EQ(info.SoftName, L"Second");
    EXPECT_EQ(info.critical, 1);
    EXPECT_TRUE(info.Version.empty());
    EXPECT_TRUE(info.reg.first.empty());

    // Index 2 is the first one past the end and 3 lies beyond it. UINT_MAX is what -1 becomes as
    // an unsigned index, and it would slip through a bounds check that adds one or compares as
    // signed.
    for (unsigned index : {2u, 3u, UINT_MAX}) {
        RecSoftInfo other;
        other.SoftId = -9;
        EXPECT_FALSE(config.GetSoftInfo(index, other)) << index;
        EXPECT_EQ(other.SoftId, -9) << index;
    }
}

TEST_F(RecSoftConfig, EveryElementAfterTheFirstProductIsAProduct)
{
    PlaceNew("other_element.xml");
    CRecSoftConfig config;
    ASSERT_TRUE(config.LoadNewConfig());
    EXPECT_EQ(Names(config.newProducts), (std::vector<std::wstring>{L"first", L"item", L"last"}));
    EXPECT_EQ(config.newProducts[1].URL, L"http://dl.example.test/item.exe");
}

TEST_F(RecSoftConfig, DirectOnlyForLowerCaseTrue)
{
    PlaceNew("direct.xml");
    CRecSoftConfig config;
    ASSERT_TRUE(config.LoadNewConfig());
    ASSERT_EQ(config.newProducts.size(), 4u);
    const bool expected[] = {true, false, false, false};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(config.newProducts[i].direct, expected[i]) << ToUtf8(config.newProducts[i].SoftName);
}

TEST_F(RecSoftConfig, DetectorDecidesElseTheRegistryRule)
{
    CScratchKey present(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QXRecSoftTest\\Present");
    ASSERT_TRUE(present.Ok());
    PlaceNew("reg_rules.xml");
    // The products that stay on offer in both rounds, in file order. A rule whose key is absent,
    // whose root is not usable or which is missing altogether does not count as installed, so the
    // product is kept.
    const std::vector<std::wstring> always = {L"hkcu Software", L"HKLM absent", L"long root name",
                                              L"empty root", L"no reg"};
    {
        // Deluxe edition absent: its detector keeps both, whatever their reg says.
        CRecSoftConfig config;
        ASSERT_TRUE(config.LoadNewConfig());
        std::vector<std::wstring> expected = {L"deluxe, reg present", L"deluxe, reg absent"};
        expected.insert(expected.end(), always.begin(), always.end());
        EXPECT_EQ(Names(config.newProducts), expected);
    }
    {
        // Deluxe edition present: both dropped, even the one whose reg key is missing.
        CScratchKey deluxe(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Talvane Network\\VelkIme\\VelkImeDeluxe");
        deluxe.SetString(L"Version", L"9.0");
        CRecSoftConfig config;
        ASSERT_TRUE(config.LoadNewConfig());
        EXPECT_EQ(Names(config.newProducts), always);
    }
}

TEST_F(RecSoftConfig, RegistryRuleReadsThe32BitView)
{
    PlaceNew("view64.xml");
    {
        // Creates the key in the 64-bit registry view. A 32-bit process on 64-bit Windows has
        // HKLM\SOFTWARE redirected to a separate 32-bit view and does not see this key by default.
        // On 32-bit Windows there is a single view, so the same key is found and the product is
        // dropped.
        CScratchKey key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QXRecSoftTest\\View", KEY_WOW64_64KEY);
        ASSERT_TRUE(key.Ok());
        CRecSoftConfig config;
        ASSERT_TRUE(config.LoadNewConfig());
        // On 64-bit Windows the key lies outside our view, so the product stays on offer.
        EXPECT_EQ(config.newProducts.size(), IsWow64() ? 1u : 0u);
    }
    {
        // The same path, now in the 32-bit view that the rule reads, so the product counts as
        // installed on either kind of Windows.
        CScratchKey key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QXRecSoftTest\\View", KEY_WOW64_32KEY);
        CRecSoftConfig config;
        ASSERT_TRUE(config.LoadNewConfig());
        EXPECT_TRUE(config.newProducts.empty());
    }
}

TEST_F(RecSoftConfig, UnchangedMeansSameIdExactVersionAndSizeAmongKeptOldProducts)
{
    PlaceOld("unchanged_old.xml");
    PlaceNew("unchanged_new.xml");
    CRecSoftConfig config;
    // The old file has to load first, as the new products are compared with it during their own
    // load. Products of the old file that are installed are dropped here too, and so can no longer
    // match: that is why the entry "old was installed" below expects false.
    ASSERT_TRUE(config.LoadOldConfig());
    EXPECT_EQ(Names(config.oldProducts), (std::vector<std::wstring>{L"old 40", L"old 41", L"old 42"}));
    ASSERT_TRUE(config.LoadNewConfig());
    const struct { const wchar_t* name; bool unchanged; } expected[] = {
        {L"same", true}, {L"version case", false}, {L"size", false},
        {L"id", false}, {L"old was installed", false}, {L"same again", true},
    };
    ASSERT_EQ(config.newProducts.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(config.newProducts[i].SoftName, expected[i].name);
        EXPECT_EQ(config.newProducts[i].unchanged, expected[i].unchanged) << ToUtf8(expected[i].name);
    }
    for (const RecSoftInfo& p : config.oldProducts) EXPECT_FALSE(p.unchanged);
    // A second round sees the grown old list the same way.
    ASSERT_TRUE(config.LoadOldConfig());
    ASSERT_TRUE(config.LoadNewConfig());
    ASSERT_EQ(config.newProducts.size(), 12u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(config.newProducts[6 + i].unchanged, expected[i].unchanged) << ToUtf8(expected[i].name);

    // Against an empty old list nothing is unchanged: the new file first.
    CRecSoftConfig reversed;
    ASSERT_TRUE(reversed.LoadNewConfig());
    // Loading the old file afterwards does not go back over the new products, so even those that
    // would have matched keep the flag false.
    ASSERT_TRUE(reversed.LoadOldConfig());
    for (const RecSoftInfo& p : reversed.newProducts) EXPECT_FALSE(p.unchanged) << ToUtf8(p.SoftName);
}

TEST(RecSoftConfigUnchanged, RuleOverTheOldList)
{
    auto record = [](int32_t id, const wchar_t* version, int32_t size) {
        RecSoftInfo r;
        r.SoftId = id;
        r.Version = version;
        r.Size = size;
        return r;
    };
    CRecSoftConfig config;
    // The record equals one with no id, version or size, so a search that wrongly fell back to a
    // blank record would report a match here.
    EXPECT_FALSE(config.IsUnchanged(record(0, L"", 0))) << "empty old list";
    config.oldProducts.push_back(record(40, L"1.0-RC", 100));
    config.oldProducts.push_back(record(41, L"", 0));
    // The middle cases differ from the first old record in one field each, so a comparison that
    // skipped that field would show up by name. The last case matches only the second old record:
    // the search must go past the first entry, and an empty version or zero size compares like any
    // other value.
    const struct { RecSoftInfo r; bool expected; const char* name; } cases[] = {
        {record(40, L"1.0-RC", 100), true, "same"},
        {record(40, L"1.0-rc", 100), false, "version letter case"},
        {record(40, L"1.0-RC ", 100), false, "version with a blank"},
        {record(40, L"1.0-RC", 101), false, "size"},
        {record(42, L"1.0-RC", 100), false, "id"},
        {record(41, L"", 0), true, "same, all empty"},
    };
    for (const auto& c : cases) EXPECT_EQ(config.IsUnchanged(c.r), c.expected) << c.name;
    config.oldProducts.clear();
    EXPECT_FALSE(config.IsUnchanged(record(40, L"1.0-RC", 100))) << "emptied again";
}

TEST_F(RecSoftConfig, NewFileMissingWhileTheOldOneExists)
{
    PlaceOld("unchanged_old.xml");
    CRecSoftConfig config;
    EXPECT_TRUE(config.LoadOldConfig());
    EXPECT_EQ(config.oldProducts.size(), 3u);
    EXPECT_FALSE(config.LoadNewConfig());
    EXPECT_TRUE(config.newProducts.empty());
    EXPECT_TRUE(config.newRuleVersion.empty());
    RecSoftInfo info;
    EXPECT_FALSE(config.GetSoftInfo(0, info));
}

TEST_F(RecSoftConfig, WithoutAppDataNothingLoadsAndNothingIsCreated)
{
    CScratchDir cwd;
    wchar_t old[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, old);
    // With APPDATA unset the text %appdata% stays in the path, which makes it relative to the
    // current directory. Moving into an empty scratch folder lets the last check notice a folder
    // literally named %appdata%, should the loader create one.
    ASSERT_TRUE(SetCurrentDirectoryW(cwd.Path().c_str()));
    {
        CScopedEnv noAppData(L"APPDATA", nullptr);
        EXPECT_EQ(ExpandPath(L"%appdata%\\QXRecSoft\\"), L"%appdata%\\QXRecSoft\\");
        CRecSoftConfig config;
        EXPECT_FALSE(config.LoadOldConfig());
        EXPECT_FALSE(config.LoadNewConfig());
    }
    // Has to run before cwd goes out of scope, because Windows does not remove a directory that is
    // a process's current one. The checks in the block above are EXPECT and not ASSERT, so a
    // failure there cannot skip this line.
    SetCurrentDirectoryW(old);
    EXPECT_FALSE(Exists(cwd / L"%appdata%"));
}

TEST_F(RecSoftConfig, MakesTheMissingFolderOneLevelDeepOnly)
{
    CRecSoftConfig config;
    ASSERT_FALSE(Exists(Folder()));
    EXPECT_FALSE(config.LoadNewConfig());  // no file in it yet
    EXPECT_TRUE(Exists(Folder()));

    const std::wstring missing = m_appData / L"missing";
    // Points APPDATA at a folder that does not exist. Creating QXRecSoft would then need two
    // levels at once; the loader makes only the last one, so the load fails and the parent stays
    // absent.
    CScopedEnv deeper(L"APPDATA", missing.c_str());
    EXPECT_FALSE(config.LoadOldConfig());
    EXPECT_FALSE(Exists(missing));
}

TEST_F(RecSoftConfig, LoadingTwiceListsEveryProductTwice)
{
    PlaceOld("unchanged_old.xml");
    PlaceNew("other_element.xml");
    CRecSoftConfig config;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(config.LoadOldConfig());
        ASSERT_TRUE(config.LoadNewConfig());
    }
    EXPECT_EQ(Names(config.oldProducts),
              (std::vector<std::wstring>{L"old 40", L"old 41", L"old 42", L"old 40", L"old 41", L"old 42"}));
    EXPECT_EQ(Names(config.newProducts),
              (std::vector<std::wstring>{L"first", L"item", L"last", L"first", L"item", L"last"}));
}

TEST_F(RecSoftConfig, RefusedFileLeavesTheInstanceAsItWas)
{
    std::string deep;
    for (int i = 0; i < 3000; ++i) deep += "<Products>";
    const std::string small = "<Products RuleVersion=\"9.9\"><Product SoftId=\"60\"/></Products>";
    std::string overCap = small;
    // Padding with blanks after the root element keeps the document well formed, so its size is
    // the only ground for refusing it.
    overCap.resize(REC_SOFT_FILE_MAX + 1, ' ');
    const struct { std::string bytes; const char* name; } cases[] = {
        {ReadFixture("truncated.xml"), "truncated"},
        {ReadFixture("no_products.xml"), "no Products"},
        {"", "empty file"},
        {"\xEF\xBB\xBF", "byte-order mark only"},
        {deep, "nested 3000 deep"},
        {overCap, "one byte over the size cap"},
    };
    PlaceOld("unchanged_old.xml");
    PlaceNew("full_product.xml");
    CRecSoftConfig config;
    // Loads good files first, so that the loop can tell "left as it was" from "never filled". The
    // versions 0.9 and 2.0 and the names checked below all come from these two loads.
    ASSERT_TRUE(config.LoadOldConfig());
    ASSERT_TRUE(config.LoadNewConfig());
    for (const auto& c : cases) {
        Place(c.bytes, L"RecSofts.xml");
        Place(c.bytes, L"RecSofts_old.xml");
        EXPECT_FALSE(config.LoadOldConfig()) << c.name;
        EXPECT_FALSE(config.LoadNewConfig()) << c.name;
        EXPECT_EQ(config.oldRuleVersion, L"0.9") << c.name;
        EXPECT_EQ(config.newRuleVersion, L"2.0") << c.name;
        EXPECT_EQ(Names(config.oldProducts), (std::vector<std::wstring>{L"old 40", L"old 41", L"old 42"}))
            << c.name;
        EXPECT_EQ(Names(config.newProducts), (std::vector<std::wstring>{L"Lumo游戏大厅", L"Second"})) << c.name;
    }
    // The cap itself still loads.
    std::string atCap = small;
    atCap.resize(REC_SOFT_FILE_MAX, ' ');
    Place(atCap, L"RecSofts.xml");
    EXPECT_TRUE(config.LoadNewConfig());
    // Two products from full_product.xml plus the one in the padded document, as a successful load
    // appends. The rule version is replaced, not added to.
    EXPECT_EQ(config.newProducts.size(), 3u);
    EXPECT_EQ(config.newRuleVersion, L"9.9");
}

TEST_F(RecSoftConfig, PathsBeyondTheAnsiFieldAreNotLoaded)
{
    // "<appdata>\QXRecSoft\RecSofts.xml": the appdata part sets the length.
    const size_t tail = std::wstring(L"\\QXRecSoft\\RecSofts.xml").size();
    // The field holds 255 bytes.
    for (size_t total : {size_t(254), size_t(255)}) {
        const size_t appLen = total - tail;
        // Leaves room for the joining backslash and some padding letters. The fixed tail is 23
        // characters, so the appdata part is 231 or 232 long. If the scratch path were longer than
        // that, the subtraction below would wrap round to a huge count.
        ASSERT_GT(appLen, m_appData.Path().size() + 2);
        const std::wstring app = m_appData.Path() + L"\\" + std::wstring(appLen - m_appData.Path().size() - 1, L'p');
        ASSERT_EQ(app.size(), appLen);
        CScratchDir appDir(app);
        CScopedEnv env(L"APPDATA", app.c_str());
        CreateDirectoryW((app + L"\\QXRecSoft").c_str(), nullptr);
        const std::wstring file = app + L"\\QXRecSoft\\RecSofts.xml";
        ASSERT_EQ(file.size(), total);
        ASSERT_TRUE(WriteFileBytes(file, ReadFixture("other_element.xml")));
        CRecSoftConfig config;
        // 254 bytes and the terminator fit; one more does not.
        EXPECT_EQ(config.LoadNewConfig(), total < 255) << total;
        EXPECT_EQ(config.newProducts.size(), total < 255 ? 3u : 0u) << total;
    }
}

TEST_F(RecSoftConfig, OpensTheFileByItsWidePath)
{
    // Characters outside the ANSI code page still name the file we open.
    const std::wstring app = m_appData / L"用户\u00E9\U0001F600";
    CScratchDir appDir(app);
    CScopedEnv env(L"APPDATA", app.c_str());
    CreateDirectoryW((app + L"\\QXRecSoft").c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(app + L"\\QXRecSoft\\RecSofts.xml", ReadFixture("other_element.xml")));
    CRecSoftConfig config;
    EXPECT_TRUE(config.LoadNewConfig()) << "code page " << GetACP();
    EXPECT_EQ(config.newProducts.size(), 3u);
}

TEST(ExpandPathTest, ExpandsOrAnswersTheTextUnchanged)
{
    CScopedEnv var(L"QX_RS_VAR", L"abc");
    CScopedEnv unset(L"QX_RS_UNSET", nullptr);
    // Far longer than MAX_PATH, so a fixed path buffer would cut the result short; the full 5000
    // characters and the trailing text must come back.
    const std::wstring longValue(5000, L'v');
    CScopedEnv big(L"QX_RS_BIG", longValue.c_str());
    // Variable names match in any letter case, as is usual on Windows. An unset variable and a
    // lone percent sign stay in the text as written, which the loader's behaviour without APPDATA
    // rests on.
    const struct { std::wstring in, out; } cases[] = {
        {L"", L""},
        {L"C:\\plain\\path", L"C:\\plain\\path"},
        {L"%QX_RS_VAR%\\QXRecSoft\\", L"abc\\QXRecSoft\\"},
        {L"%qx_rs_var%", L"abc"},
        {L"%QX_RS_VAR%%QX_RS_VAR%", L"abcabc"},
        {L"%QX_RS_UNSET%\\x", L"%QX_RS_UNSET%\\x"},
        {L"50%", L"50%"},
        {L"%QX_RS_BIG%!", longValue + L"!"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandPath(c.in), c.out) << ToUtf8(c.in);
}
