// The skin files as packed into the plug-in: every control the windows rely on,
// with its kind, place, size, initial state and look.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/nsis_host_standin.h"
#include "toolkit/resource/zip_archive.h"
#include "base/safe_xml.h"

namespace {

const char* const CK = "normalimage=file='ck_norm.png' dest='0,0,15,15';hotimage=file='ck_hove.png' dest='0,0,15,15';"
                       "pushedimage=file='ck_down.png' dest='0,0,15,15';selectedimage=file='ck_down.png' dest='0,0,15,15'";
const char* const UN = "normalimage=file='uninstall_norm.png' dest='0,0,15,15';"
                       "hotimage=file='uninstall_hove.png' dest='0,0,15,15';"
                       "pushedimage=file='uninstall_down.png' dest='0,0,15,15';"
                       "selectedimage=file='uninstall_down.png' dest='0,0,15,15'";
const char* const MIN = "normalimage=btn_min_norm.png;hotimage=btn_min_hove.png;pushedimage=btn_min_down.png";
const char* const CLOSE = "normalimage=btn_close_norm.png;hotimage=btn_close_hove.png;pushedimage=btn_close_down.png";
const char* const FINISH =
    "normalimage=btn_inst_finish_norm.png;hotimage=btn_inst_finish_hove.png;pushedimage=btn_inst_finish_down.png";
const char* const BOX = "normalimage=btn_box_norm.png;hotimage=btn_box_hove.png;pushedimage=btn_box_down.png";

struct Control {
    const char* skin;
    const char* key;    // skin name, or "=" and the text of an unnamed control; "page/" limits the search
    const char* kind;
    int l, t, w, h;
    bool visible;
    int selected;       // -1: not an option
    const char* text;   // nullptr: none expected
    const char* look;   // "attr=value;..." that must all be present
};

void PrintTo(const Control& c, std::ostream* os) { *os << c.skin << ":" << c.key; }

const char* const INST = "InputSettingInst.xml";
const char* const UNINST = "InputSettingUninst.xml";
const char* const MBOX = "ComboxInputSettingInst.xml";

const Control CONTROLS[] = {
    // installer, start page
    {INST, "pageStart/=Velk极速五笔输入法-安装", "Label", 15, 10, 200, 14, true, -1, "Velk极速五笔输入法-安装",
     "font=0;textcolor=#FF333333"},
    {INST, "btnMinPageStart", "Button", 469, 4, 23, 23, true, -1, nullptr, MIN},
    {INST, "btnClosePageStart", "Button", 492, 4, 23, 23, true, -1, nullptr, CLOSE},
    {INST, "lbBk", "Label", 196, 40, 115, 115, true, -1, nullptr, "bkimage=lb_start_logo.png"},
    {INST, "lbImage", "Label", 96, 166, 326, 58, true, -1, nullptr, "bkimage=lb_start_page.png"},
    {INST, "lbInstPath", "Label", 44, 319, 70, 14, false, -1, "安装路径：", "font=0;textcolor=#FF383838"},
    {INST, "btnInstallNow", "Button", 185, 243, 150, 42, true, -1, "一键安装",
     "font=1;textcolor=#FFFFFFFF;normalimage=btn_inst_now_norm.png;hotimage=btn_inst_now_hove.png;"
     "pushedimage=btn_inst_now_down.png"},
    {INST, "btnCustom", "Button", 440, 260, 21, 21, true, -1, nullptr,
     "font=1;textcolor=#FFFFFFFF;textpadding=20,0,0,0;align=left"},
    {INST, "btnCustomShow", "Button", 400, 260, 40, 21, true, -1, "自定义", "font=1;textcolor=#FF383838;align=right"},
    {INST, "comSelectPath", "Combo", 114, 310, 366, 34, false, -1, nullptr,
     "font=0;textcolor=#FF111111;padding=2,2,2,2;dropboxsize=0,0;normalimage=comb_norm.png;hotimage=comb_hove.png"},
    {INST, "edtSetInstallPath", "Edit", 119, 314, 332, 26, false, -1, nullptr, "font=0;padding=2,2,2,2"},
    {INST, "lbInstallNote", "Label", 119, 355, 200, 14, false, -1, "继续安装视同您已了解并接受",
     "font=0;textcolor=#FF383838"},
    {INST, "btnLicense", "Button", 250, 355, 150, 14, false, -1, "<u>最终用户许可协议</u>",
     "font=0;textcolor=#5d9efc;showhtml=true"},
    {INST, "ckSetDefaultInput", "Option", 116, 320, 120, 15, true, 1, "设置为默认输入法",
     "font=0;textcolor=#FF383838;align=right"},
    {INST, "lbFinishBk", "Label", 85, 178, 348, 33, false, -1, nullptr, "bkimage=lb_inst_finish.png"},
    {INST, "btnInstallFinish", "Button", 211, 322, 100, 34, false, -1, "安装完成", "font=1;textcolor=#FFFFFFFF"},
    {INST, "ckRecSoft1", "Option", 116, 354, 160, 15, false, 1, "",
     "font=0;textcolor=#FF383838;align=left;textpadding=25,0,0,0"},
    {INST, "ckRecSoft2", "Option", 280, 354, 160, 15, false, 1, "",
     "font=0;textcolor=#FF383838;align=left;textpadding=25,0,0,0"},
    // installer, installing page
    {INST, "pageInstallOn/=Velk极速五笔输入法-安装", "Label", 15, 10, 200, 14, true, -1, "Velk极速五笔输入法-安装",
     "font=0;textcolor=#FF333333"},
    {INST, "pageInstallOn/=正在安装......", "Label", 40, 316, 120, 14, true, -1, "正在安装......", "font=0;textcolor=#FF333333"},
    {INST, "lbProgInstallStep", "Label", 460, 316, 40, 14, true, -1, "", "font=0;textcolor=#FF333333"},
    {INST, "btnMinPageOn", "Button", 469, 4, 23, 23, true, -1, nullptr, MIN},
    {INST, "btnClosePageOn", "Button", 492, 4, 23, 23, true, -1, nullptr, CLOSE},
    {INST, "prgInstall", "Progress", 35, 336, 440, 8, true, -1, nullptr, "foreimage=file='prg_full.png' corner='1,1,1,1'"},
    // uninstaller
    {UNINST, "=Velk极速五笔输入法-卸载", "Label", 15, 10, 150, 14, true, -1, "Velk极速五笔输入法-卸载",
     "font=0;textcolor=#FFFFFFFF"},
    {UNINST, "lbImage", "Label", 213, 90, 72, 72, true, -1, nullptr, ""},
    {UNINST, "lbImageText", "Label", 45, 60, 400, 36, true, -1, "请选择卸载原因帮助我们改进产品（多选）:",
     "font=1;textcolor=#FFFFFFFF;align=left"},
    {UNINST, "WordDisappear", "Option", 45, 90, 200, 16, true, 0, "输入法打不出字", UN},
    {UNINST, "Conflict", "Option", 230, 90, 200, 16, true, 0, "与其他软件或游戏冲突", UN},
    {UNINST, "Slow", "Option", 45, 120, 200, 16, true, 0, "打字卡、反应慢", UN},
    {UNINST, "NotFriendly", "Option", 230, 120, 200, 16, true, 0, "界面太挫", UN},
    {UNINST, "WordWrong", "Option", 45, 150, 200, 16, true, 0, "经常打错字", UN},
    {UNINST, "otherReason", "Option", 230, 150, 200, 16, true, 0, "其他原因",
     "font=0;textcolor=#FFFFFFFF;align=left;textpadding=22,0,0,0"},
    {UNINST, "btnMin", "Button", 447, 6, 23, 23, true, -1, nullptr, MIN},
    {UNINST, "btnClose", "Button", 470, 6, 23, 23, true, -1, nullptr, CLOSE},
    {UNINST, "btnUninstall", "Button", 265, 287, 100, 34, true, -1, "开始卸载",
     "font=1;textcolor=#FF383838;normalimage=btn_uninst.png;hotimage=btn_inst_finish_hove.png;"
     "pushedimage=btn_inst_finish_down.png"},
    {UNINST, "btnUseContinue", "Button", 378, 287, 100, 34, true, -1, "取消", FINISH},
    {UNINST, "btnUnnstallFinish", "Button", 199, 287, 100, 34, false, -1, "完成", FINISH},
    {UNINST, "lbInstallOn", "Label", 22, 282, 120, 14, false, -1, "正在卸载......", "font=0;textcolor=#FF333333"},
    {UNINST, "prgInstall", "Progress", 22, 301, 440, 8, false, -1, nullptr,
     "foreimage=file='prg_full.png' corner='4,4,4,4'"},
    {UNINST, "ckDeletePersonalConfig", "Option", 20, 296, 215, 15, true, 1, "删除个人配置和个人词库（不建议）", CK},
    {UNINST, "reasonEdit", "RichEdit", 40, 185, 400, 60, true, -1,
     "请输入您的宝贵意见，留下联系方式就有机会获得我们赠送神秘礼品哦!",
     "font=1;textcolor=#FF808080;bkcolor=#FFFFFFFF;align=left"},
    // message box
    {MBOX, "=Velk极速五笔输入法", "Label", 10, 8, 150, 14, true, -1, "Velk极速五笔输入法", "font=0;textcolor=#FFFFFFFF"},
    {MBOX, "lbTipLogo", "Label", 30, 65, 35, 35, true, -1, nullptr, "bkimage=lb_box_tip.png"},
    {MBOX, "lbTipInfo", "Label", 80, 75, 240, 14, true, -1, "", "font=0;align=center"},
    {MBOX, "btnClose", "Button", 325, 5, 23, 23, true, -1, nullptr, CLOSE},
    {MBOX, "btnOk", "Button", 158, 126, 84, 36, true, -1, "确认", BOX},
    {MBOX, "btnCancel", "Button", 254, 126, 84, 36, true, -1, "取消", BOX},
    {MBOX, "btnOnlyOk", "Button", 254, 126, 84, 36, true, -1, "确认", BOX},
};

// Same look for the other check options of each table.
const char* const CK_ROWS[] = {"ckSetDefaultInput", "ckRecSoft1", "ckRecSoft2"};

struct Skins {
    Skins()
    {
        HMODULE h = LoadDistLibrary(L"QXWidgetPlugin.dll");
        if (!h) return;
        HRSRC r = FindResourceExW(h, L"ZIPRES", MAKEINTRESOURCEW(105), MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
        if (!r) return;
        const uint8_t* data = static_cast<const uint8_t*>(LockResource(LoadResource(h, r)));
        toolkit::CZipArchive zip;
        if (!zip.Open(data, SizeofResource(h, r))) return;
        for (const char* name : {INST, UNINST, MBOX}) {
            std::vector<uint8_t> xml;
            TiXmlDocument& doc = docs[std::string(name)];
            if (zip.Extract(name, xml))
                parsed[name] = base::ParseXmlSafely(reinterpret_cast<const char*>(xml.data()), xml.size(), doc,
                                                       TIXML_ENCODING_UTF8);
        }
    }
    std::map<std::string, TiXmlDocument> docs;
    std::map<std::string, bool> parsed;
};

Skins& TheSkins()
{
    static Skins s;
    return s;
}

const TiXmlElement* Find(const TiXmlElement* e, const std::string& key, int& count, const TiXmlElement*& found)
{
    for (; e; e = e->NextSiblingElement()) {
        const char* name = e->Attribute("name");
        const char* text = e->Attribute("text");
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

std::string Attr(const TiXmlElement* e, const char* name)
{
    const char* v = e->Attribute(name);
    return v ? v : "";
}

class SkinControls : public ::testing::TestWithParam<Control> {};

TEST_P(SkinControls, AsTheWindowsExpect)
{
    const Control& c = GetParam();
    ASSERT_TRUE(TheSkins().parsed[c.skin]) << c.skin;
    const TiXmlElement* root = TheSkins().docs[c.skin].RootElement();
    std::string key = c.key;
    size_t slash = key.find('/');
    if (slash != std::string::npos) {
        int pages = 0;
        const TiXmlElement* page = nullptr;
        Find(root, key.substr(0, slash), pages, page);
        ASSERT_EQ(pages, 1);
        root = page->FirstChildElement();
        key = key.substr(slash + 1);
    }
    int count = 0;
    const TiXmlElement* found = nullptr;
    Find(root, key, count, found);
    ASSERT_EQ(count, 1) << "controls under this key";
    const TiXmlElement* e = found;
    EXPECT_STREQ(e->Value(), c.kind);
    EXPECT_EQ(Attr(e, "float"), "true");
    EXPECT_EQ(Attr(e, "pos"), std::to_string(c.l) + "," + std::to_string(c.t) + ",0,0");
    EXPECT_EQ(Attr(e, "width"), std::to_string(c.w));
    EXPECT_EQ(Attr(e, "height"), std::to_string(c.h));
    EXPECT_EQ(Attr(e, "visible") != "false", c.visible);
    if (c.selected >= 0) EXPECT_EQ(Attr(e, "selected") == "true", c.selected == 1);
    else EXPECT_EQ(e->Attribute("selected"), nullptr);
    if (c.text) EXPECT_EQ(Attr(e, "text"), c.text);
    else EXPECT_EQ(e->Attribute("text"), nullptr);
    std::string look = c.look;
    for (const char* r : CK_ROWS)
        if (std::strcmp(c.key, r) == 0) look += std::string(";") + CK;
    for (size_t pos = 0; pos < look.size();) {
        size_t end = look.find(';', pos);
        if (end == std::string::npos) end = look.size();
        std::string item = look.substr(pos, end - pos);
        pos = end + 1;
        if (item.empty()) continue;
        size_t eq = item.find('=');
        EXPECT_EQ(Attr(e, item.substr(0, eq).c_str()), item.substr(eq + 1)) << item.substr(0, eq);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SkinControls, ::testing::ValuesIn(CONTROLS));

struct WindowLook {
    const char* skin;
    const char* size;
    const char* caption;
    std::vector<std::pair<std::string, std::string>> fonts;  // size, bold
    const char* layoutWidth;
    const char* layoutImage;
};

TEST(SkinWindows, SizeCaptionFontsAndLayout)
{
    const WindowLook looks[] = {
        {INST, "520,391", "0,0,0,300", {{"12", ""}, {"14", ""}, {"14", "true"}}, "520", ""},
        {UNINST, "498,342", "0,0,0,180", {{"12", ""}, {"14", ""}, {"18", ""}}, "498", ""},
        {MBOX, "353,180", "0,0,0,31", {{"12", ""}}, "373", "box_bk.png"},
    };
    for (const WindowLook& w : looks) {
        SCOPED_TRACE(w.skin);
        ASSERT_TRUE(TheSkins().parsed[w.skin]);
        const TiXmlElement* root = TheSkins().docs[w.skin].RootElement();
        EXPECT_STREQ(root->Value(), "Window");
        EXPECT_EQ(Attr(root, "size"), w.size);
        EXPECT_EQ(Attr(root, "caption"), w.caption);
        EXPECT_EQ(Attr(root, "bktrans"), "true");
        size_t i = 0;
        for (const TiXmlElement* f = root->FirstChildElement("Font"); f; f = f->NextSiblingElement("Font"), ++i) {
            ASSERT_LT(i, w.fonts.size());
            EXPECT_EQ(Attr(f, "name"), "微软雅黑");
            EXPECT_EQ(Attr(f, "size"), w.fonts[i].first);
            EXPECT_EQ(Attr(f, "bold"), w.fonts[i].second);
        }
        EXPECT_EQ(i, w.fonts.size());
        const TiXmlElement* layout = root->FirstChildElement("VerticalLayout");
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->NextSiblingElement("VerticalLayout"), nullptr);
        EXPECT_EQ(Attr(layout, "width"), w.layoutWidth);
        EXPECT_EQ(Attr(layout, "bkimage"), w.layoutImage);
    }
}

TEST(SkinWindows, Pages)
{
    struct Page { const char* skin; const char* name; const char* attrs; };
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
    count = 0;
    const TiXmlElement* now = nullptr;
    Find(TheSkins().docs[INST].RootElement(), "btnInstallNow", count, now);
    ASSERT_NE(now, nullptr);
    EXPECT_STREQ(now->Parent()->ToElement()->Attribute("name"), "pageStart");
}

}  // namespace
