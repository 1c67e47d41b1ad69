// The skin files as packed into the plug-in: every control the windows rely on,
// with its kind, place, size, initial state and look.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/build_paths.h"
#include "support/skin_geometry.h"
#include "toolkit/resource/zip_archive.h"
#include "base/safe_xml.h"

namespace {

// Checks the skin XML packed in QXWidgetPlugin.dll against the shared control table and the look
// strings held here. The skins are extracted and parsed once, on first use, and the tests then
// read the same documents. A parameterised test takes each placed control, fetches its look by
// skin and key, finds the single element under that key and compares the attributes as text.
// Another test runs the match backwards, from look to control. The remaining tests cover what
// belongs to whole windows and to the page containers.
const char* const CK = "normalimage=file='ck_norm.png' dest='0,0,15,15';hotimage=file='ck_hove.png' dest='0,0,15,15';"
                       "pushedimage=file='ck_down.png' dest='0,0,15,15';selectedimage=file='ck_down.png' dest='0,0,15,15'";
// Pushed and selected name the same file, as in CK, so a ticked option looks as it does while held
// down.
const char* const UN = "normalimage=file='uninstall_norm.png' dest='0,0,15,15';"
                       "hotimage=file='uninstall_hove.png' dest='0,0,15,15';"
                       "pushedimage=file='uninstall_down.png' dest='0,0,15,15';"
                       "selectedimage=file='uninstall_down.png' dest='0,0,15,15'";
// These looks name a bare file, without file='...' or dest. The comparison is on the exact text,
// so a skin that switched to the other form would fail even with the same picture.
const char* const MIN = "normalimage=btn_min_norm.png;hotimage=btn_min_hove.png;pushedimage=btn_min_down.png";
const char* const CLOSE = "normalimage=btn_close_norm.png;hotimage=btn_close_hove.png;pushedimage=btn_close_down.png";
const char* const FINISH =
    "normalimage=btn_inst_finish_norm.png;hotimage=btn_inst_finish_hove.png;pushedimage=btn_inst_finish_down.png";
const char* const BOX = "normalimage=btn_box_norm.png;hotimage=btn_box_hove.png;pushedimage=btn_box_down.png";

// How each control of the shared skin table looks: "attr=value;..." that must
// all be present.
struct Look {
    // Entry name in the archive, which is also the key into both maps of Skins.
    const char* skin;
    // Either the control's name, or "=" and its text for a control without a name. "page/" in
    // front limits the search to one named page.
    const char* key;
    const char* look;
};

const char* const INST = qxtest::INSTALLER_SKIN;
const char* const UNINST = qxtest::UNINSTALLER_SKIN;
const char* const MBOX = qxtest::MESSAGE_BOX_SKIN;

// LookOf matches rows by skin and key together, so one name may stand under several skins, as
// btnClose and prgInstall do. A control with nothing to check here still needs a row with an empty
// look, as lbImage of the uninstaller has: a missing row fails the test.
const Look LOOKS[] = {
    // installer
    {INST, "pageStart/=Velk极速五笔输入法-安装", "font=0;textcolor=#FF333333"},
    {INST, "btnMinPageStart", MIN},
    {INST, "btnClosePageStart", CLOSE},
    {INST, "lbBk", "bkimage=lb_start_logo.png"},
    {INST, "lbImage", "bkimage=lb_start_page.png"},
    {INST, "lbInstPath", "font=0;textcolor=#FF383838"},
    {INST, "btnInstallNow",
     "font=1;textcolor=#FFFFFFFF;normalimage=btn_inst_now_norm.png;hotimage=btn_inst_now_hove.png;"
     "pushedimage=btn_inst_now_down.png"},
    {INST, "btnCustom", "font=1;textcolor=#FFFFFFFF;textpadding=20,0,0,0;align=left"},
    {INST, "btnCustomShow", "font=1;textcolor=#FF383838;align=right"},
    {INST, "comSelectPath", "font=0;textcolor=#FF111111;padding=2,2,2,2;dropboxsize=0,0;normalimage=comb_norm.png;hotimage=comb_hove.png"},
    {INST, "edtSetInstallPath", "font=0;padding=2,2,2,2"},
    {INST, "lbInstallNote", "font=0;textcolor=#FF383838"},
    {INST, "btnLicense", "font=0;textcolor=#5d9efc;showhtml=true"},
    {INST, "ckSetDefaultInput", "font=0;textcolor=#FF383838;align=right"},
    {INST, "lbFinishBk", "bkimage=lb_inst_finish.png"},
    {INST, "btnInstallFinish", "font=1;textcolor=#FFFFFFFF"},
    {INST, "ckRecSoft1", "font=0;textcolor=#FF383838;align=left;textpadding=25,0,0,0"},
    {INST, "ckRecSoft2", "font=0;textcolor=#FF383838;align=left;textpadding=25,0,0,0"},
    {INST, "pageInstallOn/=Velk极速五笔输入法-安装", "font=0;textcolor=#FF333333"},
    {INST, "pageInstallOn/=正在安装......", "font=0;textcolor=#FF333333"},
    {INST, "lbProgInstallStep", "font=0;textcolor=#FF333333"},
    {INST, "btnMinPageOn", MIN},
    {INST, "btnClosePageOn", CLOSE},
    {INST, "prgInstall", "foreimage=file='prg_full.png' corner='1,1,1,1'"},
    // uninstaller
    {UNINST, "=Velk极速五笔输入法-卸载", "font=0;textcolor=#FFFFFFFF"},
    {UNINST, "lbImage", ""},
    {UNINST, "lbImageText", "font=1;textcolor=#FFFFFFFF;align=left"},
    {UNINST, "WordDisappear", UN},
    {UNINST, "Conflict", UN},
    {UNINST, "Slow", UN},
    {UNINST, "NotFriendly", UN},
    {UNINST, "WordWrong", UN},
    {UNINST, "otherReason", "font=0;textcolor=#FFFFFFFF;align=left;textpadding=22,0,0,0"},
    {UNINST, "btnMin", MIN},
    {UNINST, "btnClose", CLOSE},
    {UNINST, "btnUninstall",
     "font=1;textcolor=#FF383838;normalimage=btn_uninst.png;hotimage=btn_inst_finish_hove.png;"
     "pushedimage=btn_inst_finish_down.png"},
    {UNINST, "btnUseContinue", FINISH},
    {UNINST, "btnUnnstallFinish", FINISH},
    {UNINST, "lbInstallOn", "font=0;textcolor=#FF333333"},
    {UNINST, "prgInstall", "foreimage=file='prg_full.png' corner='4,4,4,4'"},
    {UNINST, "ckDeletePersonalConfig", CK},
    {UNINST, "reasonEdit", "font=1;textcolor=#FF808080;bkcolor=#FFFFFFFF;align=left"},
    // message box
    {MBOX, "=Velk极速五笔输入法", "font=0;textcolor=#FFFFFFFF"},
    {MBOX, "lbTipLogo", "bkimage=lb_box_tip.png"},
    {MBOX, "lbTipInfo", "font=0;align=center"},
    {MBOX, "btnClose", CLOSE},
    {MBOX, "btnOk", BOX},
    {MBOX, "btnCancel", BOX},
    {MBOX, "btnOnlyOk", BOX},
};


// Same look for the other check options of each table.
const char* const CK_ROWS[] = {"ckSetDefaultInput", "ckRecSoft1", "ckRecSoft2"};

// Holds the parsed skins for the whole test run, keyed by archive entry name.
struct Skins {
    // Each failed step returns early and leaves the maps empty. A later parsed[skin] then creates
    // a false entry, so the tests report the failure themselves.
    Skins()
    {
        HMODULE h = LoadDistLibrary(L"QXWidgetPlugin.dll");
        if (!h) return;
        HRSRC r = FindResourceExW(h, L"ZIPRES", MAKEINTRESOURCEW(105), MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
        if (!r) return;
        // LockResource gives a pointer into the loaded module, not a copy, so there is no buffer
        // to free here.
        const uint8_t* data = static_cast<const uint8_t*>(LockResource(LoadResource(h, r)));
        toolkit::CZipArchive zip;
        if (!zip.Open(data, SizeofResource(h, r))) return;
        for (const char* name : {INST, UNINST, MBOX}) {
            std::vector<uint8_t> xml;
            // The map entry is created first and parsed in place, so the document is never copied.
            // It exists even when extraction fails, which is why parsed is kept beside it.
            TiXmlDocument& doc = docs[std::string(name)];
            if (zip.Extract(name, xml))
                parsed[name] = base::ParseXmlSafely(reinterpret_cast<const char*>(xml.data()), xml.size(), doc,
                                                       TIXML_ENCODING_UTF8);
        }
    }
    std::map<std::string, TiXmlDocument> docs;
    std::map<std::string, bool> parsed;
};

// The static is built on the first call, from inside a running test, not at program start. The
// reference is not const because the callers index the maps with operator[].
Skins& TheSkins()
{
    static Skins s;
    return s;
}

// Walks e, its later siblings and everything below them, depth first. It adds to count and never
// resets it, so callers start from zero; found ends as the last hit in document order. A null e is
// an empty tree and changes nothing.
const TiXmlElement* Find(const TiXmlElement* e, const std::string& key, int& count, const TiXmlElement*& found)
{
    for (; e; e = e->NextSiblingElement()) {
        const char* name = e->Attribute("name");
        const char* text = e->Attribute("text");
        // compare starts at 1 to skip the "=". Only an element without a name can match by text,
        // so a named control with the same caption is not counted.
        bool hit = key[0] == '=' ? (!name && text && key.compare(1, std::string::npos, text) == 0)
                                 : (name && key == name);
        if (hit) {
            ++count;
            found = e;
        }
        Find(e->FirstChildElement(), key, count, found);
    }
    return found;
}

// A missing attribute and an empty one both give "". Expected values of "" rely on this; where
// absence itself matters, the tests call Attribute directly.
std::string Attr(const TiXmlElement* e, const char* name)
{
    const char* v = e->Attribute(name);
    return v ? v : "";
}

// The pages are laid out by the window, not placed; SkinWindows.Pages checks them.
std::vector<qxtest::SkinControl> PlacedControls()
{
    std::vector<qxtest::SkinControl> placed;
    for (const qxtest::SkinControl& c : qxtest::SkinControls())
        if (std::strcmp(c.kind, "Container") != 0) placed.push_back(c);
    return placed;
}

// Null means the control has no row, while "" means a row with nothing to compare. The caller must
// tell them apart.
const char* LookOf(const qxtest::SkinControl& c)
{
    for (const Look& l : LOOKS)
        if (std::strcmp(l.skin, c.skin) == 0 && std::strcmp(l.key, c.key) == 0) return l.look;
    return nullptr;
}

class SkinControls : public ::testing::TestWithParam<qxtest::SkinControl> {};

TEST_P(SkinControls, AsTheWindowsExpect)
{
    const qxtest::SkinControl& c = GetParam();
    const char* look = LookOf(c);
    ASSERT_NE(look, nullptr) << "no look for this control";
    // This must come before RootElement: for a skin that was not loaded, docs would supply an
    // empty document with a null root.
    ASSERT_TRUE(TheSkins().parsed[c.skin]) << c.skin;
    const TiXmlElement* root = TheSkins().docs[c.skin].RootElement();
    std::string key = c.key;
    // "pageStart/=Velk极速五笔输入法-安装" splits into the page pageStart and the key "=Velk极速五笔输入法-安装".
    // The installer table has that caption on pageInstallOn too, so a search of the whole skin
    // could not tell the two apart.
    size_t slash = key.find('/');
    if (slash != std::string::npos) {
        int pages = 0;
        const TiXmlElement* page = nullptr;
        Find(root, key.substr(0, slash), pages, page);
        ASSERT_EQ(pages, 1);
        // Starting at the first child keeps the page itself and its sibling pages out of the
        // second search.
        root = page->FirstChildElement();
        key = key.substr(slash + 1);
    }
    int count = 0;
    const TiXmlElement* found = nullptr;
    Find(root, key, count, found);
    // Exactly one hit is required, since with duplicates found would silently be the last of them.
    ASSERT_EQ(count, 1) << "controls under this key";
    const TiXmlElement* e = found;
    EXPECT_STREQ(e->Value(), c.kind);
    EXPECT_EQ(Attr(e, "float"), "true");
    // The last two numbers are always 0 because the size is given by width and height. A control
    // at left 20, top 30 must read "20,30,0,0".
    EXPECT_EQ(Attr(e, "pos"), std::to_string(c.left) + "," + std::to_string(c.top) + ",0,0");
    EXPECT_EQ(Attr(e, "width"), std::to_string(c.cx));
    EXPECT_EQ(Attr(e, "height"), std::to_string(c.cy));
    // Only an explicit "false" hides a control; without the attribute it counts as visible.
    EXPECT_EQ(Attr(e, "visible") != "false", c.visible);
    // A negative value means the attribute must be absent. With 0, a missing attribute passes as
    // well as "false".
    if (c.selected >= 0) EXPECT_EQ(Attr(e, "selected") == "true", c.selected == 1);
    else EXPECT_EQ(e->Attribute("selected"), nullptr);
    // A null text demands that the attribute be absent, which is stricter than being empty.
    if (c.text) EXPECT_EQ(Attr(e, "text"), c.text);
    else EXPECT_EQ(e->Attribute("text"), nullptr);
    std::string attrs = look;
    // The table rows of these options hold only font and text settings; the pictures they share
    // are appended here. The ";" keeps the last item of the row apart from the first of CK.
    for (const char* r : CK_ROWS)
        if (std::strcmp(c.key, r) == 0) attrs += std::string(";") + CK;
    // The last item has no ";" after it, so end becomes the length and pos moves past it, which
    // ends the loop.
    for (size_t pos = 0; pos < attrs.size();) {
        size_t end = attrs.find(';', pos);
        if (end == std::string::npos) end = attrs.size();
        std::string item = attrs.substr(pos, end - pos);
        pos = end + 1;
        if (item.empty()) continue;
        // Split at the first "=" only, as values contain more of them:
        // normalimage=file='ck_norm.png' dest='0,0,15,15' gives the name normalimage and keeps all
        // the rest as its value.
        size_t eq = item.find('=');
        EXPECT_EQ(Attr(e, item.substr(0, eq).c_str()), item.substr(eq + 1)) << item.substr(0, eq);
    }
}

// Each placed control becomes a test of its own, so an ASSERT that stops one leaves the others
// running.
INSTANTIATE_TEST_SUITE_P(Table, SkinControls, ::testing::ValuesIn(PlacedControls()));

// Every look belongs to a control of the shared table.
TEST(SkinControlsTable, EveryLookHasItsControl)
{
    // The parameterised test starts from the controls and cannot notice a row whose control was
    // renamed or removed; this loop does.
    for (const Look& l : LOOKS) {
        bool found = false;
        for (const qxtest::SkinControl& c : PlacedControls())
            found = found || (std::strcmp(l.skin, c.skin) == 0 && std::strcmp(l.key, c.key) == 0);
        EXPECT_TRUE(found) << l.skin << ":" << l.key;
    }
}

// Expected attributes of one skin's root window, its fonts in document order and its single
// layout, all compared as text.
struct WindowLook {
    const char* skin;
    std::vector<std::pair<std::string, std::string>> fonts;  // size, bold
    const char* layoutWidth;
    const char* layoutImage;
};

TEST(SkinWindows, SizeCaptionFontsAndLayout)
{
    const WindowLook looks[] = {
        {INST, {{"12", ""}, {"14", ""}, {"14", "true"}}, "520", ""},
        {UNINST, {{"12", ""}, {"14", ""}, {"18", ""}}, "498", ""},
        {MBOX, {{"12", ""}}, "373", "box_bk.png"},
    };
    for (const WindowLook& w : looks) {
        SCOPED_TRACE(w.skin);
        ASSERT_TRUE(TheSkins().parsed[w.skin]);
        const TiXmlElement* root = TheSkins().docs[w.skin].RootElement();
        EXPECT_STREQ(root->Value(), "Window");
        // Size and caption height come from the shared table, so they are matched by skin name
        // here and not repeated in looks.
        for (const qxtest::SkinWindowSize& size : qxtest::SKIN_WINDOWS) {
            if (std::strcmp(size.skin, w.skin) != 0) continue;
            EXPECT_EQ(Attr(root, "size"), std::to_string(size.cx) + "," + std::to_string(size.cy));
            EXPECT_EQ(Attr(root, "caption"), "0,0,0," + std::to_string(size.captionBottom));
        }
        EXPECT_EQ(Attr(root, "bktrans"), "true");
        size_t i = 0;
        // Fonts are compared by position, so their order matters. The bound check stops an extra
        // font before it indexes past the expected list, and the comparison after the loop catches
        // a missing one.
        for (const TiXmlElement* f = root->FirstChildElement("Font"); f; f = f->NextSiblingElement("Font"), ++i) {
            ASSERT_LT(i, w.fonts.size());
            EXPECT_EQ(Attr(f, "name"), "微软雅黑");
            EXPECT_EQ(Attr(f, "size"), w.fonts[i].first);
            EXPECT_EQ(Attr(f, "bold"), w.fonts[i].second);
        }
        EXPECT_EQ(i, w.fonts.size());
        const TiXmlElement* layout = root->FirstChildElement("VerticalLayout");
        ASSERT_NE(layout, nullptr);
        // The layout must be the only VerticalLayout directly under the window.
        EXPECT_EQ(layout->NextSiblingElement("VerticalLayout"), nullptr);
        EXPECT_EQ(Attr(layout, "width"), w.layoutWidth);
        EXPECT_EQ(Attr(layout, "bkimage"), w.layoutImage);
    }
}

TEST(SkinWindows, Pages)
{
    struct Page { const char* skin; const char* name; const char* attrs; };
    // attrs uses the format of the looks. An item with nothing after "=", such as "float=",
    // expects the attribute to be missing or empty.
    const Page pages[] = {
        {INST, "pageStart",
         "float=true;pos=0,0,0,0;width=520;height=391;bkimage=bk_inst_finish.png;inset=5,2,5,8;visible=true"},
        {INST, "pageInstallOn", "float=;height=391;bkimage=bk_inst_on.png;inset=5,2,5,8;visible=false"},
        {UNINST, "pageStart", "float=true;pos=0,0,0,0;width=498;height=342;bkimage=bk_uninst.png;inset=5,2,5,8;visible="},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(std::string(p.skin) + ":" + p.name);
        int count = 0;
        const TiXmlElement* e = nullptr;
        // If the skin was not loaded the root is null, Find counts nothing and the next check
        // stops the test before e is used.
        Find(TheSkins().docs[p.skin].RootElement(), p.name, count, e);
        ASSERT_EQ(count, 1);
        EXPECT_STREQ(e->Value(), "Container");
        EXPECT_STREQ(e->Parent()->Value(), "VerticalLayout");
        std::string look = p.attrs;
        for (size_t pos = 0; pos < look.size();) {
            size_t end = look.find(';', pos);
            if (end == std::string::npos) end = look.size();
            std::string item = look.substr(pos, end - pos);
            pos = end + 1;
            size_t eq = item.find('=');
            EXPECT_EQ(Attr(e, item.substr(0, eq).c_str()), item.substr(eq + 1)) << item;
        }
    }
    // The installer's controls sit in their own pages.
    int count = 0;
    const TiXmlElement* bar = nullptr;
    Find(TheSkins().docs[INST].RootElement(), "prgInstall", count, bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(bar->Parent()->ToElement()->Attribute("name"), "pageInstallOn");
    // Find adds to count, so it is cleared before the next search.
    count = 0;
    const TiXmlElement* now = nullptr;
    Find(TheSkins().docs[INST].RootElement(), "btnInstallNow", count, now);
    ASSERT_NE(now, nullptr);
    EXPECT_STREQ(now->Parent()->ToElement()->Attribute("name"), "pageStart");
}

}  // namespace
