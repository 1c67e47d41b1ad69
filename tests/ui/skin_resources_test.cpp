// The resources of the built plug-in, read the way the windows will read them.
#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/build_paths.h"
#include "toolkit/resource/zip_archive.h"
#include "base/safe_xml.h"

namespace {

// Checks the raw resources of QXWidgetPlugin.dll: the archive of skins and pictures, the icon
// group with its icons, and the manifest. The module and GDI+ are set up once for the suite, and
// each test opens the archive afresh over the resource bytes. The tables below are the expected
// contents, and they are compared in both directions: against what the archive holds and against
// what the skins and window code name. Lookups ask for this one language.
constexpr WORD LANG_ZH_CN = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

// Size in pixels. The name is borrowed, so whoever builds an entry must keep the string alive.
struct ImageSize { const char* name; int w; int h; };

// Every picture of the archive and its size.
const ImageSize IMAGES[] = {
    {"bk_inst_finish.png", 520, 391}, {"bk_inst_on.png", 520, 391}, {"bk_uninst.png", 498, 342},
    {"box_bk.png", 353, 180}, {"lb_start_logo.png", 118, 118}, {"lb_start_page.png", 326, 58},
    {"lb_inst_on.png", 348, 33}, {"lb_inst_finish.png", 348, 33},
    {"btnCustomDown.png", 21, 21}, {"btnCustomUp.png", 21, 21},
    {"btn_inst_now_norm.png", 150, 42}, {"btn_inst_now_hove.png", 150, 42}, {"btn_inst_now_down.png", 150, 42},
    {"btn_inst_finish_norm.png", 100, 34}, {"btn_inst_finish_hove.png", 100, 34},
    {"btn_inst_finish_down.png", 100, 34}, {"btn_uninst.png", 100, 34},
    {"btn_min_norm.png", 23, 23}, {"btn_min_hove.png", 23, 23}, {"btn_min_down.png", 23, 23},
    {"btn_close_norm.png", 23, 23}, {"btn_close_hove.png", 23, 23}, {"btn_close_down.png", 23, 23},
    {"btn_box_norm.png", 84, 36}, {"btn_box_hove.png", 84, 36}, {"btn_box_down.png", 84, 36},
    {"ck_norm.png", 15, 15}, {"ck_hove.png", 15, 15}, {"ck_down.png", 15, 15},
    {"uninstall_norm.png", 15, 15}, {"uninstall_hove.png", 15, 15}, {"uninstall_down.png", 15, 15},
    {"comb_norm.png", 366, 34}, {"comb_hove.png", 366, 34}, {"prg_full.png", 443, 9},
    {"lb_box_tip.png", 35, 35}, {"lb_sad.png", 72, 72}, {"lb_finish.png", 72, 72},
};

// A picture's partner in the high-DPI set: twice the size, "@2x" before ".png".
std::string HiDpiName(const std::string& name) { return name.substr(0, name.size() - 4) + "@2x.png"; }

const char* const SKINS[] = {"InputSettingInst.xml", "InputSettingUninst.xml", "ComboxInputSettingInst.xml"};

// Pictures the window classes set from code rather than from a skin.
const char* const CODE_IMAGES[] = {"btnCustomDown.png", "btnCustomUp.png", "lb_sad.png", "lb_finish.png",
                                   "prg_full.png"};

// CollectImages looks at these attributes only. A picture named solely under some other attribute
// would be reported as never used until that attribute is added here.
const char* const IMAGE_ATTRIBUTES[] = {"bkimage", "normalimage", "hotimage", "pushedimage", "selectedimage",
                                        "foreimage"};

// A view into the loaded module, owned by nobody here and valid only until the module is freed.
// Null data means the resource was not found.
struct Blob { const uint8_t* data = nullptr; DWORD size = 0; };

// The size is filled in only together with the data, so a failed lookup gives null and 0.
Blob FindBlob(HMODULE h, LPCWSTR type, LPCWSTR name, WORD lang)
{
    Blob b;
    HRSRC r = FindResourceExW(h, type, name, lang);
    if (!r) return b;
    HGLOBAL g = LoadResource(h, r);
    if (!g) return b;
    b.data = static_cast<const uint8_t*>(LockResource(g));
    b.size = SizeofResource(h, r);
    return b;
}

// param carries the address of the vector that Languages passes in. Returning TRUE keeps the
// enumeration going to the last language.
BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD lang, LONG_PTR param)
{
    reinterpret_cast<std::vector<WORD>*>(param)->push_back(lang);
    return TRUE;
}

// The enumeration finishes before the call returns, so handing the callback a pointer to a local
// vector is sound. An absent resource gives an empty list.
std::vector<WORD> Languages(HMODULE h, LPCWSTR type, LPCWSTR name)
{
    std::vector<WORD> langs;
    EnumResourceLanguagesW(h, type, name, CollectLanguage, reinterpret_cast<LONG_PTR>(&langs));
    return langs;
}

// Entry names inside an image text: a bare name or file='name' items.
std::vector<std::string> ImageFiles(const std::string& value)
{
    std::vector<std::string> files;
    // Without "=" the whole value is one file name, as in "btn_min_norm.png". "file='ck_norm.png'
    // dest='0,0,15,15'" takes the other path and yields ck_norm.png alone.
    if (value.find('=') == std::string::npos) {
        if (!value.empty()) files.push_back(value);
        return files;
    }
    for (size_t pos = 0; (pos = value.find("file='", pos)) != std::string::npos;) {
        // Skips the six characters of file=' to reach the name.
        pos += 6;
        size_t end = value.find('\'', pos);
        // Without a closing quote the name has no end, so the names found so far are returned.
        if (end == std::string::npos) break;
        files.push_back(value.substr(pos, end - pos));
        pos = end;
    }
    return files;
}

// Visits e, its later siblings and all their descendants. The set keeps a picture shared by
// several controls only once.
void CollectImages(const TiXmlElement* e, std::set<std::string>& out)
{
    for (; e; e = e->NextSiblingElement()) {
        for (const char* attr : IMAGE_ATTRIBUTES)
            if (const char* v = e->Attribute(attr))
                for (const std::string& f : ImageFiles(v)) out.insert(f);
        CollectImages(e->FirstChildElement(), out);
    }
}

// PNG stores its numbers high byte first: 00 00 02 08 is 2 * 256 + 8 = 520. The casts come before
// the shifts because a byte of 0x80 or more, promoted to int and shifted by 24, would overflow.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

class SkinResources : public ::testing::Test {
protected:
    // A failed load is not reported here; SetUp asserts on the handle, so every test of the suite
    // fails with that cause.
    static void SetUpTestSuite()
    {
        s_hModule = LoadDistLibrary(L"QXWidgetPlugin.dll");
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&s_token, &input, nullptr);
    }
    static void TearDownTestSuite()
    {
        Gdiplus::GdiplusShutdown(s_token);
        if (s_hModule) FreeLibrary(s_hModule);
    }
    // An ASSERT that fails here also keeps the test body from running, so the tests can use the
    // archive without checking it again.
    void SetUp() override
    {
        ASSERT_NE(s_hModule, nullptr);
        m_zip = FindBlob(s_hModule, L"ZIPRES", MAKEINTRESOURCEW(105), LANG_ZH_CN);
        ASSERT_NE(m_zip.data, nullptr);
        ASSERT_TRUE(m_archive.Open(m_zip.data, m_zip.size));
    }

    // Static because one load serves the whole suite, while gtest builds a new fixture object for
    // each test.
    static HMODULE s_hModule;
    static ULONG_PTR s_token;
    Blob m_zip;
    toolkit::CZipArchive m_archive;
};

HMODULE SkinResources::s_hModule = nullptr;
ULONG_PTR SkinResources::s_token = 0;

}  // namespace

TEST_F(SkinResources, ArchiveHoldsTheSkinsAndPicturesOnly)
{
    std::vector<std::string> names = m_archive.Names();
    // 38 pictures in two sizes and 3 skins make 38 * 2 + 3 = 79. The set comparison below drops
    // duplicates, so this count is what reveals an entry stored twice.
    EXPECT_EQ(names.size(), 79u);
    std::set<std::string> expected(std::begin(SKINS), std::end(SKINS));
    for (const ImageSize& i : IMAGES) {
        expected.insert(i.name);
        expected.insert(HiDpiName(i.name));
    }
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
    for (const std::string& n : names) EXPECT_EQ(n.find_first_of("/\\"), std::string::npos) << n;
}

TEST_F(SkinResources, EveryNameASkinOrWindowUsesIsThereWithItsCase)
{
    // Starts with the pictures set from code, which no skin has to mention.
    std::set<std::string> used(std::begin(CODE_IMAGES), std::end(CODE_IMAGES));
    for (const char* skin : SKINS) {
        std::vector<uint8_t> xml;
        ASSERT_TRUE(m_archive.Extract(skin, xml)) << skin;
        TiXmlDocument doc;
        ASSERT_TRUE(base::ParseXmlSafely(reinterpret_cast<const char*>(xml.data()), xml.size(), doc,
                                            TIXML_ENCODING_UTF8)) << skin;
        const TiXmlElement* root = doc.RootElement();
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->Value(), "Window") << skin;
        // The set must grow, so each skin has to add at least one picture that neither the code
        // list nor an earlier skin has named.
        size_t before = used.size();
        CollectImages(root, used);
        EXPECT_GT(used.size(), before) << skin << " names no picture";
    }
    std::vector<uint8_t> out;
    for (const std::string& name : used) EXPECT_TRUE(m_archive.Extract(name, out)) << name;
    // Every picture has a user.
    for (const ImageSize& i : IMAGES) EXPECT_EQ(used.count(i.name), 1u) << i.name << " is never used";
}

TEST_F(SkinResources, OnlyTheInstallerSkinStartsWithAByteOrderMark)
{
    for (const char* skin : SKINS) {
        std::vector<uint8_t> xml;
        ASSERT_TRUE(m_archive.Extract(skin, xml));
        // Makes sure the three bytes read next exist.
        ASSERT_GT(xml.size(), 3u);
        bool bom = xml[0] == 0xEF && xml[1] == 0xBB && xml[2] == 0xBF;
        // Compares both ways: the mark must be present in the installer skin and absent from the
        // others.
        EXPECT_EQ(bom, std::strcmp(skin, "InputSettingInst.xml") == 0) << skin;
    }
}

TEST_F(SkinResources, EveryPictureDecodesAtItsSizeWithAlpha)
{
    std::vector<ImageSize> both(std::begin(IMAGES), std::end(IMAGES));
    std::vector<std::string> hiNames;
    // All names are stored before any pointer to them is taken. Adding while taking c_str would
    // leave earlier pointers dangling when the vector grows.
    for (const ImageSize& i : IMAGES) hiNames.push_back(HiDpiName(i.name));
    for (size_t k = 0; k < hiNames.size(); ++k)
        both.push_back(ImageSize{hiNames[k].c_str(), IMAGES[k].w * 2, IMAGES[k].h * 2});
    for (const ImageSize& img : both) {
        SCOPED_TRACE(img.name);
        std::vector<uint8_t> png;
        ASSERT_TRUE(m_archive.Extract(img.name, png));
        // 33 bytes are the 8-byte signature and the complete IHDR chunk: 4 length, 4 type, 13 data
        // and 4 checksum. Every fixed offset read below lies within them.
        ASSERT_GE(png.size(), 33u);
        static const uint8_t SIG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        ASSERT_EQ(std::memcmp(png.data(), SIG, 8), 0);
        ASSERT_EQ(std::memcmp(png.data() + 12, "IHDR", 4), 0);
        // The width follows the signature, the chunk length and the chunk type: 8 + 4 + 4 = 16.
        // The height is the next four bytes.
        EXPECT_EQ(Be32(png.data() + 16), uint32_t(img.w));
        EXPECT_EQ(Be32(png.data() + 20), uint32_t(img.h));
        // RGBA; the 2x set may also be a palette whose entries carry alpha.
        const bool hiDpi = std::strstr(img.name, "@2x") != nullptr;
        // Byte 25 is the colour type, 3 for a palette and 6 for RGBA. A palette keeps its alpha in
        // a separate tRNS chunk, so that name is searched for.
        if (hiDpi && png[25] == 3) {
            static const uint8_t TRNS[4] = {'t', 'R', 'N', 'S'};
            EXPECT_NE(std::search(png.begin(), png.end(), TRNS, TRNS + 4), png.end()) << "palette without alpha";
        } else {
            EXPECT_EQ(png[25], 6) << "colour type: RGBA expected";
        }

        IStream* stream = SHCreateMemStream(png.data(), UINT(png.size()));
        ASSERT_NE(stream, nullptr);
        {
            // The inner block destroys the bitmap before the stream is released, since GDI+ may go
            // on reading from the stream while the bitmap lives.
            Gdiplus::Bitmap bmp(stream);
            ASSERT_EQ(bmp.GetLastStatus(), Gdiplus::Ok);
            EXPECT_EQ(int(bmp.GetWidth()), img.w);
            EXPECT_EQ(int(bmp.GetHeight()), img.h);
            // Asked of RGBA pictures only, because a palette picture has its alpha in the palette
            // entries and not in the pixel format.
            if (png[25] == 6) {
                EXPECT_TRUE(Gdiplus::IsAlphaPixelFormat(bmp.GetPixelFormat()));
            }
            // Some pixel is not fully opaque: the windows are shaped by alpha.
            bool seeThrough = false, solid = false;  // solid: clearly visible
            // Stops after the row in which both kinds of pixel have been seen. A picture with
            // alpha 100 throughout would set seeThrough but not solid, and fail as too faint.
            for (UINT y = 0; y < bmp.GetHeight() && !(seeThrough && solid); ++y)
                for (UINT x = 0; x < bmp.GetWidth(); ++x) {
                    Gdiplus::Color c;
                    bmp.GetPixel(INT(x), INT(y), &c);
                    if (c.GetA() < 255) seeThrough = true;
                    if (c.GetA() >= 128) solid = true;
                }
            EXPECT_TRUE(seeThrough);
            EXPECT_TRUE(solid);
        }
        stream->Release();
    }
}

#pragma pack(push, 2)
struct GroupIconHeader { WORD reserved, type, count; };
// One entry takes 14 bytes in the resource. Default alignment would pad the struct to 16, and
// every entry after the first would be read from the wrong place.
struct GroupIconEntry { BYTE w, h, colours, reserved; WORD planes, bits; DWORD bytes; WORD id; };
#pragma pack(pop)

TEST_F(SkinResources, IconGroupHasEightSizesAt32Bits)
{
    Blob group = FindBlob(s_hModule, RT_GROUP_ICON, MAKEINTRESOURCEW(104), LANG_ZH_CN);
    ASSERT_NE(group.data, nullptr);
    ASSERT_GE(group.size, sizeof(GroupIconHeader));
    GroupIconHeader hdr;
    std::memcpy(&hdr, group.data, sizeof hdr);
    EXPECT_EQ(hdr.type, 1);
    // The size must match exactly: with eight entries, 6 + 8 * 14 = 118 bytes. This also keeps the
    // loop within the resource.
    ASSERT_EQ(group.size, sizeof hdr + hdr.count * sizeof(GroupIconEntry));
    std::set<int> sizes;
    for (WORD i = 0; i < hdr.count; ++i) {
        GroupIconEntry e;
        std::memcpy(&e, group.data + sizeof hdr + i * sizeof e, sizeof e);
        // The width is a single byte, so the format writes 256 as 0.
        int px = e.w ? e.w : 256;
        SCOPED_TRACE(px);
        EXPECT_EQ(e.w, e.h);
        EXPECT_EQ(e.bits, 32);
        sizes.insert(px);
        // The group holds only descriptions; the picture is a separate RT_ICON resource found
        // through the entry's id.
        Blob icon = FindBlob(s_hModule, RT_ICON, MAKEINTRESOURCEW(e.id), LANG_ZH_CN);
        ASSERT_NE(icon.data, nullptr);
        EXPECT_EQ(icon.size, e.bytes);
        HICON h = CreateIconFromResourceEx(const_cast<BYTE*>(icon.data), icon.size, TRUE, 0x00030000, px, px,
                                           LR_DEFAULTCOLOR);
        EXPECT_NE(h, nullptr);
        if (h) DestroyIcon(h);
        EXPECT_EQ(Languages(s_hModule, RT_ICON, MAKEINTRESOURCEW(e.id)), std::vector<WORD>{LANG_ZH_CN});
    }
    EXPECT_EQ(sizes, (std::set<int>{128, 96, 72, 64, 48, 32, 24, 16}));

    // The window gets it the usual way.
    HICON big = static_cast<HICON>(LoadImageW(s_hModule, MAKEINTRESOURCEW(104), IMAGE_ICON, 32, 32, 0));
    EXPECT_NE(big, nullptr);
    if (big) DestroyIcon(big);
}

TEST_F(SkinResources, ManifestAsksForNoElevationAndCommonControls6)
{
    Blob m = FindBlob(s_hModule, RT_MANIFEST, MAKEINTRESOURCEW(2), LANG_ZH_CN);
    ASSERT_NE(m.data, nullptr);
    // A resource carries no terminating zero, so the text is built from its size.
    std::string text(reinterpret_cast<const char*>(m.data), m.size);
    TiXmlDocument doc;
    ASSERT_TRUE(base::ParseXmlSafely(text.data(), text.size(), doc, TIXML_ENCODING_UTF8));
    // TiXmlHandle passes a missing element on as null through the rest of the chain, so one check
    // at the end covers every level.
    const TiXmlElement* level = TiXmlHandle(&doc).FirstChildElement("assembly").FirstChildElement("trustInfo")
        .FirstChildElement("security").FirstChildElement("requestedPrivileges")
        .FirstChildElement("requestedExecutionLevel").ToElement();
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->Attribute("level"), "asInvoker");
    EXPECT_STREQ(level->Attribute("uiAccess"), "false");
    const TiXmlElement* id = TiXmlHandle(&doc).FirstChildElement("assembly").FirstChildElement("dependency")
        .FirstChildElement("dependentAssembly").FirstChildElement("assemblyIdentity").ToElement();
    ASSERT_NE(id, nullptr);
    EXPECT_STREQ(id->Attribute("name"), "Microsoft.Windows.Common-Controls");
    EXPECT_STREQ(id->Attribute("version"), "6.0.0.0");
    EXPECT_STREQ(id->Attribute("processorArchitecture"), "x86");
}

TEST_F(SkinResources, EveryResourceIsInSimplifiedChinese)
{
    // A list of exactly one language: a second language version of a resource fails as well as a
    // missing one.
    const std::vector<WORD> zh{LANG_ZH_CN};
    EXPECT_EQ(Languages(s_hModule, L"ZIPRES", MAKEINTRESOURCEW(105)), zh);
    EXPECT_EQ(Languages(s_hModule, RT_GROUP_ICON, MAKEINTRESOURCEW(104)), zh);
    EXPECT_EQ(Languages(s_hModule, RT_MANIFEST, MAKEINTRESOURCEW(2)), zh);
}
