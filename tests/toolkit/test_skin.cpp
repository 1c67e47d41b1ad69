/*
 * Writes a complete skin into a folder below the system's temporary directory: the main XML, its
 * pictures, and two smaller skins, one cut short and one without transparency. MakeFolder does all
 * the writing, using Solid for pictures of one flat colour, and TestSkinFolder runs it on first
 * use and hands out the path. The window tests compare against the names, rectangles and colours
 * set here, so a change to the XML or to a picture needs the matching change in their expected
 * values.
 */
#include "test_skin.h"
#include "support/files.h"
#include "support/window_driver.h"

namespace qxtest {

namespace {

// cx is widened to size_t before the multiplication, so the pixel count is not computed in int.
void Solid(const std::wstring& path, int cx, int cy, uint32_t argb) {
    WritePng(path, std::vector<uint32_t>(static_cast<size_t>(cx) * cy, argb), cx, cy);
}

// Fonts are numbered by their order, so font="1" is the bold one of size 14. The edit covers 135
// to 255 across and lies inside the combo, which covers 130 to 290; this leaves the combo's right
// end free to be clicked.
const char* const TEST_XML = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,200" caption="0,0,0,40" bktrans="true">
  <Font name="微软雅黑" size="12" bold="false"/>
  <Font name="微软雅黑" size="14" bold="true"/>
  <VerticalLayout width="300" bkimage="bk.png">
    <Container name="page" float="true" pos="0,0,0,0" width="300" height="200">
      <Label name="title" float="true" pos="10,8,0,0" width="150" height="14" text="安装向导" textcolor="#FFFFFFFF" font="0"/>
      <Button name="btnCap" float="true" pos="270,5,0,0" width="20" height="20" normalimage="btn_n.png" hotimage="btn_h.png" pushedimage="btn_p.png"/>
      <Button name="btnOk" float="true" pos="20,50,0,0" width="60" height="24" text="确认" font="1" textcolor="#FFFFFFFF" normalimage="btn_n.png" hotimage="btn_h.png" pushedimage="btn_p.png"/>
      <Button name="btnHidden" float="true" pos="90,50,0,0" width="60" height="24" normalimage="btn_n.png" visible="false"/>
      <Button name="btnDisabled" float="true" pos="160,50,0,0" width="60" height="24" normalimage="btn_n.png" enabled="false"/>
      <Button name="btnLink" float="true" pos="230,50,0,0" width="60" height="14" text="&lt;u&gt;协议&lt;/u&gt;" showhtml="true" textcolor="#5d9efc"/>
      <Option name="opt" float="true" pos="20,85,0,0" width="100" height="15" text="选项" textpadding="20,0,0,0" normalimage="file='ck_n.png' dest='0,0,15,15'" selectedimage="file='ck_s.png' dest='0,0,15,15'" selected="true"/>
      <Combo name="combo" float="true" pos="130,80,0,0" width="160" height="30" normalimage="file='nine.png' corner='3,3,3,3'" dropboxsize="0,0"/>
      <Edit name="edit" float="true" pos="135,84,0,0" width="120" height="22" font="0"/>
      <Progress name="prg" float="true" pos="20,120,0,0" width="200" height="6" foreimage="file='bar.png' corner='1,1,1,1'"/>
      <Label name="nine" float="true" pos="230,115,0,0" width="60" height="30" bkimage="file='nine.png' corner='3,3,3,3'"/>
      <RichEdit name="rich" float="true" pos="20,150,0,0" width="200" height="40" text="请输入" textcolor="#FF808080" font="1" bkcolor="#FFFFFFFF"/>
      <Unknown name="ghost" float="true" pos="0,0,0,0" width="10" height="10"/>
    </Container>
  </VerticalLayout>
</Window>
)";

// The process id in the name keeps test programs that run at the same time out of each other's
// folder. The path from GetTempPathW ends in a backslash, so the name can follow directly.
std::wstring MakeFolder() {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    std::wstring dir = std::wstring(tmp) + L"qx_toolkit_skin_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(dir.c_str(), nullptr);
    // Background: opaque fill inside a 4-pixel half-transparent border.
    std::vector<uint32_t> bk(300 * 200, BK_FILL);
    // Rows 0 to 3 and 196 to 199 and columns 0 to 3 and 296 to 299 get the edge colour. Pixels are
    // stored row by row, hence y * 300 + x.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            if (x < 4 || y < 4 || x >= 296 || y >= 196) bk[y * 300 + x] = BK_EDGE;
    WritePng(dir + L"bk.png", bk, 300, 200);
    // A flat colour survives stretching: btnOk draws this 20 x 20 picture over 60 x 24 pixels.
    Solid(dir + L"btn_n.png", 20, 20, BTN_NORMAL);
    Solid(dir + L"btn_h.png", 20, 20, BTN_HOT);
    Solid(dir + L"btn_p.png", 20, 20, BTN_PUSHED);
    Solid(dir + L"ck_n.png", 15, 15, CK_NORMAL);
    Solid(dir + L"ck_s.png", 15, 15, CK_SELECTED);
    Solid(dir + L"bar.png", 100, 6, BAR_FILL);
    // 9 x 9: 3-pixel corners and edges around a 3 x 3 middle.
    std::vector<uint32_t> nine(81);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            // Pixels 3 to 5 are the middle third. Middle in both directions is the centre, in one
            // direction an edge, in neither a corner: 4,4 gives NINE_MIDDLE, 4,0 NINE_EDGE and 0,0
            // NINE_CORNER.
            bool midX = x >= 3 && x < 6, midY = y >= 3 && y < 6;
            nine[y * 9 + x] = (midX && midY) ? NINE_MIDDLE : (midX || midY) ? NINE_EDGE : NINE_CORNER;
        }
    WritePng(dir + L"nine.png", nine, 9, 9);
    WriteFileBytes(dir + L"test.xml", TEST_XML);
    // Breaks off inside the Label tag, so the reader has already met valid content when it fails.
    WriteFileBytes(dir + L"broken.xml", "<Window size=\"200,100\"><Label name=\"x\"");
    // Has no bktrans, so its window is not layered.
    WriteFileBytes(dir + L"plain.xml",
                   "<Window size=\"200,100\" caption=\"0,0,0,20\"><VerticalLayout bkcolor=\"#FF336699\">"
                   "<Button name=\"b\" float=\"true\" pos=\"10,30,0,0\" width=\"50\" height=\"20\" normalimage=\"btn_n.png\"/>"
                   "</VerticalLayout></Window>");
    return dir;
}

}  // namespace

const std::wstring& TestSkinFolder() {
    // A static local is initialised once, on the first call, even if several threads call
    // together; later calls return the same string.
    static const std::wstring dir = MakeFolder();
    return dir;
}

}  // namespace qxtest
