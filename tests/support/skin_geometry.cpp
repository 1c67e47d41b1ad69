/*
 * Keeps the layout of the three skins as constant tables and answers lookups in them.
 * SkinControlOf finds a control's row by skin and key, and CentreOf turns that row's rectangle
 * into a point. A key missing from the table fails the running test but still yields a usable row,
 * so callers need no check of their own. The texts are stored as UTF-8 and go through FromUtf8
 * where a wide string is wanted.
 */
#include "support/skin_geometry.h"
#include <gtest/gtest.h>
#include <cstring>

namespace qxtest {

const char INSTALLER_SKIN[] = "InputSettingInst.xml";
const char UNINSTALLER_SKIN[] = "InputSettingUninst.xml";
const char MESSAGE_BOX_SKIN[] = "ComboxInputSettingInst.xml";

// The first two numbers of the installer and uninstaller entries, 520 by 391 and 498 by 342,
// appear again as the sizes of their page containers in SkinControls(), so a change of window size
// has to be made in both tables.
const SkinWindowSize SKIN_WINDOWS[3] = {
    {INSTALLER_SKIN, 520, 391, 300},
    {UNINSTALLER_SKIN, 498, 342, 180},
    {MESSAGE_BOX_SKIN, 353, 180, 31},
};

// Built on the first call and never changed afterwards, so references to its rows stay valid while
// tests run.
const std::vector<SkinControl>& SkinControls()
{
    // A key has to be unique within its skin only: btnClose and prgInstall each occur in two
    // skins. Labels without a name use "=" and their text as the key, so a changed text means
    // changing the key too. The installer has the same title on both pages, and the prefixes
    // "pageStart/" and "pageInstallOn/" keep those two keys apart. In these rows only Option
    // controls carry 0 or 1 before the text; the others have -1.
    static const std::vector<SkinControl> rows = {
        // installer (the start page, then the installing page)
        {INSTALLER_SKIN, "pageStart", "Container", 0, 0, 520, 391, true, -1, nullptr},
        {INSTALLER_SKIN, "pageInstallOn", "Container", 0, 0, 520, 391, false, -1, nullptr},
        {INSTALLER_SKIN, "pageStart/=Velk极速五笔输入法-安装", "Label", 15, 10, 200, 14, true, -1,
         "Velk极速五笔输入法-安装"},
        {INSTALLER_SKIN, "btnMinPageStart", "Button", 469, 4, 23, 23, true, -1, nullptr},
        {INSTALLER_SKIN, "btnClosePageStart", "Button", 492, 4, 23, 23, true, -1, nullptr},
        {INSTALLER_SKIN, "lbBk", "Label", 196, 40, 115, 115, true, -1, nullptr},
        {INSTALLER_SKIN, "lbImage", "Label", 96, 166, 326, 58, true, -1, nullptr},
        {INSTALLER_SKIN, "lbInstPath", "Label", 44, 319, 70, 14, false, -1, "安装路径："},
        {INSTALLER_SKIN, "btnInstallNow", "Button", 185, 243, 150, 42, true, -1, "一键安装"},
        {INSTALLER_SKIN, "btnCustom", "Button", 440, 260, 21, 21, true, -1, nullptr},
        {INSTALLER_SKIN, "btnCustomShow", "Button", 400, 260, 40, 21, true, -1, "自定义"},
        {INSTALLER_SKIN, "comSelectPath", "Combo", 114, 310, 366, 34, false, -1, nullptr},
        {INSTALLER_SKIN, "edtSetInstallPath", "Edit", 119, 314, 332, 26, false, -1, nullptr},
        {INSTALLER_SKIN, "lbInstallNote", "Label", 119, 355, 200, 14, false, -1, "继续安装视同您已了解并接受"},
        {INSTALLER_SKIN, "btnLicense", "Button", 250, 355, 150, 14, false, -1, "<u>最终用户许可协议</u>"},
        {INSTALLER_SKIN, "ckSetDefaultInput", "Option", 116, 320, 120, 15, true, 1, "设置为默认输入法"},
        {INSTALLER_SKIN, "lbFinishBk", "Label", 85, 178, 348, 33, false, -1, nullptr},
        {INSTALLER_SKIN, "btnInstallFinish", "Button", 211, 322, 100, 34, false, -1, "安装完成"},
        {INSTALLER_SKIN, "ckRecSoft1", "Option", 116, 354, 160, 15, false, 1, ""},
        {INSTALLER_SKIN, "ckRecSoft2", "Option", 280, 354, 160, 15, false, 1, ""},
        {INSTALLER_SKIN, "pageInstallOn/=Velk极速五笔输入法-安装", "Label", 15, 10, 200, 14, true, -1,
         "Velk极速五笔输入法-安装"},
        {INSTALLER_SKIN, "pageInstallOn/=正在安装......", "Label", 40, 316, 120, 14, true, -1, "正在安装......"},
        {INSTALLER_SKIN, "lbProgInstallStep", "Label", 460, 316, 40, 14, true, -1, ""},
        {INSTALLER_SKIN, "btnMinPageOn", "Button", 469, 4, 23, 23, true, -1, nullptr},
        {INSTALLER_SKIN, "btnClosePageOn", "Button", 492, 4, 23, 23, true, -1, nullptr},
        {INSTALLER_SKIN, "prgInstall", "Progress", 35, 336, 440, 8, true, -1, nullptr},
        // uninstaller
        {UNINSTALLER_SKIN, "pageStart", "Container", 0, 0, 498, 342, true, -1, nullptr},
        {UNINSTALLER_SKIN, "=Velk极速五笔输入法-卸载", "Label", 15, 10, 150, 14, true, -1, "Velk极速五笔输入法-卸载"},
        {UNINSTALLER_SKIN, "lbImage", "Label", 213, 90, 72, 72, true, -1, nullptr},
        {UNINSTALLER_SKIN, "lbImageText", "Label", 45, 60, 400, 36, true, -1,
         "请选择卸载原因帮助我们改进产品（多选）:"},
        {UNINSTALLER_SKIN, "WordDisappear", "Option", 45, 90, 200, 16, true, 0, "输入法打不出字"},
        {UNINSTALLER_SKIN, "Conflict", "Option", 230, 90, 200, 16, true, 0, "与其他软件或游戏冲突"},
        {UNINSTALLER_SKIN, "Slow", "Option", 45, 120, 200, 16, true, 0, "打字卡、反应慢"},
        {UNINSTALLER_SKIN, "NotFriendly", "Option", 230, 120, 200, 16, true, 0, "界面太挫"},
        {UNINSTALLER_SKIN, "WordWrong", "Option", 45, 150, 200, 16, true, 0, "经常打错字"},
        {UNINSTALLER_SKIN, "otherReason", "Option", 230, 150, 200, 16, true, 0, "其他原因"},
        {UNINSTALLER_SKIN, "btnMin", "Button", 447, 6, 23, 23, true, -1, nullptr},
        {UNINSTALLER_SKIN, "btnClose", "Button", 470, 6, 23, 23, true, -1, nullptr},
        {UNINSTALLER_SKIN, "btnUninstall", "Button", 265, 287, 100, 34, true, -1, "开始卸载"},
        {UNINSTALLER_SKIN, "btnUseContinue", "Button", 378, 287, 100, 34, true, -1, "取消"},
        {UNINSTALLER_SKIN, "btnUnnstallFinish", "Button", 199, 287, 100, 34, false, -1, "完成"},
        {UNINSTALLER_SKIN, "lbInstallOn", "Label", 22, 282, 120, 14, false, -1, "正在卸载......"},
        {UNINSTALLER_SKIN, "prgInstall", "Progress", 22, 301, 440, 8, false, -1, nullptr},
        {UNINSTALLER_SKIN, "ckDeletePersonalConfig", "Option", 20, 296, 215, 15, true, 1,
         "删除个人配置和个人词库（不建议）"},
        {UNINSTALLER_SKIN, "reasonEdit", "RichEdit", 40, 185, 400, 60, true, -1,
         "请输入您的宝贵意见，留下联系方式就有机会获得我们赠送神秘礼品哦!"},
        // message box
        {MESSAGE_BOX_SKIN, "=Velk极速五笔输入法", "Label", 10, 8, 150, 14, true, -1, "Velk极速五笔输入法"},
        {MESSAGE_BOX_SKIN, "lbTipLogo", "Label", 30, 65, 35, 35, true, -1, nullptr},
        {MESSAGE_BOX_SKIN, "lbTipInfo", "Label", 80, 75, 240, 14, true, -1, ""},
        {MESSAGE_BOX_SKIN, "btnClose", "Button", 325, 5, 23, 23, true, -1, nullptr},
        {MESSAGE_BOX_SKIN, "btnOk", "Button", 158, 126, 84, 36, true, -1, "确认"},
        {MESSAGE_BOX_SKIN, "btnCancel", "Button", 254, 126, 84, 36, true, -1, "取消"},
        {MESSAGE_BOX_SKIN, "btnOnlyOk", "Button", 254, 126, 84, 36, true, -1, "确认"},
    };
    return rows;
}

const SkinControl& SkinControlOf(const char* skin, const char* key)
{
    // Compares contents, not pointers: a caller's literal need not share its address with the
    // table's. The first match wins, so a second row with the same skin and key would never be
    // found.
    for (const SkinControl& c : SkinControls())
        if (std::strcmp(c.skin, skin) == 0 && std::strcmp(c.key, key) == 0) return c;
    // Records a failure without leaving the function, so the test runs on and a reference must
    // still be returned. The static empty row serves for that; CentreOf then answers (0, 0).
    ADD_FAILURE() << skin << " has no " << key << " in the skin table";
    static const SkinControl none{"", "", "", 0, 0, 0, 0, false, -1, nullptr};
    return none;
}

// Adds no page or parent offset and does no scaling: the point is in the table's own units.
// btnInstallNow at (185, 243), sized 150 by 42, gives (260, 264). Odd sizes round down: the 23
// wide btnMinPageStart at 469 gives x = 480.
POINT CentreOf(const char* skin, const char* key)
{
    const SkinControl& c = SkinControlOf(skin, key);
    return POINT{c.left + c.cx / 2, c.top + c.cy / 2};
}

// Null and empty text both give an empty string, so rows with nullptr and rows with "" look alike
// after conversion.
std::wstring FromUtf8(const char* text)
{
    if (!text || !*text) return std::wstring();
    // A length of -1 makes the count include the terminator: "确认" is six bytes and gives n = 3,
    // hence a string of two characters. A failed conversion gives 0 and ends as an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring w(size_t(n > 0 ? n - 1 : 0), L'\0');
    // Writes n characters into a string of n - 1; the last is the terminator, which lands on the
    // string's own closing null.
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, &w[0], n);
    return w;
}

}  // namespace qxtest
