// The skin value parsers and the skin document reader.
#include <gtest/gtest.h>
#include <cstring>
#include "toolkit/skin/skin_document.h"
#include "toolkit/skin/skin_values.h"

using namespace toolkit;

// rc is compared only when ok is true. A rejected row leaves it empty, because its check is that
// the output stays as it was.
struct RectCase { const wchar_t* text; bool ok; SkinRect rc; };

TEST(SkinValues, Rectangles) {
    // The accepted rows fix the grammar: four integers between commas, blanks allowed around a
    // number, a leading plus or minus allowed. 32767 passes and 32768 fails, so the upper bound is
    // the largest signed 16-bit value, and the twenty-digit row has to fail rather than wrap round
    // into the range.
    const RectCase cases[] = {
        {L"0,0,520,391", true, {0, 0, 520, 391}},
        {L" 5, 2 ,5,8 ", true, {5, 2, 5, 8}},
        {L"-3,+4,0,0", true, {-3, 4, 0, 0}},
        {L"1,2,3", false, {}},
        {L"1,2,3,4,5", false, {}},
        {L"1,,3,4", false, {}},
        {L"a,b,c,d", false, {}},
        {L"1,2,3,4x", false, {}},
        {L"", false, {}},
        {L"32767,0,0,0", true, {32767, 0, 0, 0}},
        {L"32768,0,0,0", false, {}},
        {L"99999999999999999999,0,0,0", false, {}},
    };
    for (const auto& c : cases) {
        // Starts from 7,7,7,7, which no row expects. A parser that stored 1, 2 and 3 before
        // finding the fourth number missing would be caught by the comparison below.
        SkinRect rc{7, 7, 7, 7};
        EXPECT_EQ(ParseRect(c.text, rc), c.ok) << c.text;
        if (c.ok) {
            EXPECT_TRUE(rc == c.rc) << c.text;
        } else {
            EXPECT_TRUE((rc == SkinRect{7, 7, 7, 7})) << "unchanged on failure: " << c.text;
        }
    }
}

TEST(SkinValues, SizesColoursBooleansAlignment) {
    SkinSize sz;
    EXPECT_TRUE(ParseSize(L"353,180", sz));
    EXPECT_TRUE((sz == SkinSize{353, 180}));
    // One number is not a size: width and height must both be there.
    EXPECT_FALSE(ParseSize(L"353", sz));

    // Six digits get an opaque alpha, so #5d9efc becomes 0xFF5D9EFC; eight digits bring their own
    // alpha in front. The # is required and seven digits are an error. #00000000 is a valid colour
    // equal to 0, so success can be read only from the return value.
    struct { const wchar_t* text; bool ok; uint32_t argb; } colours[] = {
        {L"#FF333333", true, 0xFF333333}, {L"#5d9efc", true, 0xFF5D9EFC}, {L"#00000000", true, 0},
        {L"#80FFFFFF", true, 0x80FFFFFF}, {L"FF333333", false, 0}, {L"#FF33333", false, 0},
        {L"#GG333333", false, 0}, {L"#", false, 0}, {L"", false, 0},
    };
    for (const auto& c : colours) {
        // A start value other than 0 tells two results apart: a failed parse leaves 0x12345678 in
        // place, while #00000000 overwrites it with 0.
        uint32_t v = 0x12345678;
        EXPECT_EQ(ParseColor(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.argb : 0x12345678u) << c.text;
    }

    bool b = false;
    // && runs the parse before b is read, so each line checks both the return value and the value
    // stored. Going from true back to false shows that false is really written.
    EXPECT_TRUE(ParseBool(L"true", b) && b);
    EXPECT_TRUE(ParseBool(L"false", b) && !b);
    // Neither yes nor 1 counts as a boolean in a skin.
    EXPECT_FALSE(ParseBool(L"yes", b));
    EXPECT_FALSE(ParseBool(L"1", b));

    // On the refused row only the return value is checked, not what the output holds afterwards.
    struct { const wchar_t* text; bool ok; TextAlign a; } aligns[] = {
        {L"left", true, TextAlign::Left}, {L"center", true, TextAlign::Center},
        {L"right", true, TextAlign::Right}, {L"middle", false, TextAlign::Left},
    };
    for (const auto& c : aligns) {
        TextAlign a = TextAlign::Left;
        EXPECT_EQ(ParseAlign(c.text, a), c.ok) << c.text;
        if (c.ok) { EXPECT_EQ(a, c.a) << c.text; }
    }
}

TEST(SkinValues, ImageDescriptors) {
    // An absent dest or source is reported by its flag, and the rectangle then means nothing.
    // corner has no flag: left out, it reads as four zeros, so it is compared in every accepted
    // row.
    struct Case { const wchar_t* text; bool ok; const wchar_t* file; bool hasDest; SkinRect dest;
                  bool hasSource; SkinRect source; SkinRect corner; };
    // A descriptor is a bare file name or a list of name='value' pairs. Double quotes work as
    // well, source may stand before dest, and a fade pair is accepted without changing the fields
    // compared here. Refused are a dest of three numbers, an unclosed quote, a list without file,
    // a negative corner, pairs with no blank between them, and a quoted value without a name.
    const Case cases[] = {
        {L"ck_norm.png", true, L"ck_norm.png", false, {}, false, {}, {}},
        {L"file='ck_norm.png' dest='0,0,15,15'", true, L"ck_norm.png", true, {0, 0, 15, 15}, false, {}, {}},
        {L"file='prg_full.png' corner='1,1,1,1'", true, L"prg_full.png", false, {}, false, {}, {1, 1, 1, 1}},
        {L"file='prg_full.png' source='0,0,221,9' dest='0,0,221,9'", true, L"prg_full.png", true, {0, 0, 221, 9},
         true, {0, 0, 221, 9}, {}},
        {L"file=\"a.png\" fade='128'", true, L"a.png", false, {}, false, {}, {}},
        {L"file='a.png' dest='0,0,15'", false, nullptr, false, {}, false, {}, {}},
        {L"file='a.png", false, nullptr, false, {}, false, {}, {}},
        {L"dest='0,0,1,1'", false, nullptr, false, {}, false, {}, {}},
        {L"file='a.png' corner='-1,0,0,0'", false, nullptr, false, {}, false, {}, {}},
        {L"file='a.png'dest='0,0,1,1'", false, nullptr, false, {}, false, {}, {}},
        {L"'a.png'", false, nullptr, false, {}, false, {}, {}},
    };
    for (const auto& c : cases) {
        ImageDescriptor d;
        // Marks the descriptor for the refused rows: in file='a.png' dest='0,0,15' the file name
        // is readable before the bad dest, yet it must not reach the caller.
        d.file = L"before";
        EXPECT_EQ(ParseImageDescriptor(c.text, d), c.ok) << c.text;
        // Refused rows hold nullptr as file, so they must leave the loop here; comparing a
        // std::wstring with a null pointer is undefined.
        if (!c.ok) { EXPECT_EQ(d.file, L"before") << c.text; continue; }
        EXPECT_EQ(d.file, c.file) << c.text;
        EXPECT_EQ(d.hasDest, c.hasDest) << c.text;
        if (c.hasDest) { EXPECT_TRUE(d.dest == c.dest) << c.text; }
        EXPECT_EQ(d.hasSource, c.hasSource) << c.text;
        if (c.hasSource) { EXPECT_TRUE(d.source == c.source) << c.text; }
        EXPECT_TRUE(d.corner == c.corner) << c.text;
    }
    // Empty text is accepted here, unlike in the rectangle and colour parsers, and gives a
    // descriptor without a file.
    ImageDescriptor empty;
    EXPECT_TRUE(ParseImageDescriptor(L"", empty));
    EXPECT_TRUE(empty.file.empty());
}

TEST(SkinValues, Markup) {
    // Tags leave the text and become flags on the run. No empty run is made before or after the
    // tagged part, so the count is exactly one.
    auto runs = ParseMarkup(L"<u>最终用户许可协议</u>");
    // ASSERT_EQ ends the test on a wrong count, since runs[0] must not be read from an empty
    // vector.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, L"最终用户许可协议");
    EXPECT_TRUE(runs[0].underline);

    // A new run starts where the style changes: plain a, underlined b, then c<x>d as one plain run
    // because the unknown tag changes no style, then bold e. <b> is never closed and lasts to the
    // end of the text.
    runs = ParseMarkup(L"a<u>b</u>c<x>d<b>e");
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, L"a");
    EXPECT_FALSE(runs[0].underline);
    EXPECT_EQ(runs[1].text, L"b");
    EXPECT_TRUE(runs[1].underline);
    EXPECT_EQ(runs[2].text, L"c<x>d");  // unknown tags stay text
    EXPECT_FALSE(runs[2].underline);
    EXPECT_EQ(runs[3].text, L"e");
    EXPECT_TRUE(runs[3].bold);

    // A tag without its closing bracket is kept as text instead of being dropped.
    runs = ParseMarkup(L"<u");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, L"<u");
}

TEST(SkinValues, Utf8) {
    EXPECT_EQ(Utf8ToWide("\xE5\xAE\x89\xE8\xA3\x85"), L"安装");
    std::wstring bad = Utf8ToWide("a\xE5\xAE");  // cut-off sequence at the end
    // The length is the a plus one character for each of the two leftover bytes: broken input is
    // replaced byte by byte, not once per sequence.
    ASSERT_EQ(bad.size(), 3u);
    EXPECT_EQ(bad[0], L'a');
    EXPECT_EQ(bad[1], wchar_t(0xFFFD));
    // UTF-8 forbids forms longer than needed. Decoding this one would put a zero character inside
    // the string, so both bytes are replaced.
    EXPECT_EQ(Utf8ToWide("\xC0\x80"), std::wstring(2, wchar_t(0xFFFD)));  // overlong NUL
    // U+1F600 lies above 0xFFFF and takes a surrogate pair in 16-bit wchar_t, hence the size of 2.
    // The way back must join the pair into one four-byte sequence instead of encoding each half.
    std::wstring astral = Utf8ToWide("\xF0\x9F\x98\x80");
    ASSERT_EQ(astral.size(), 2u);
    EXPECT_EQ(WideToUtf8(astral), "\xF0\x9F\x98\x80");
    EXPECT_EQ(WideToUtf8(L"ck_norm.png"), "ck_norm.png");
}

TEST(SkinDocument, ReadsWindowFontsAndTreeInOrder) {
    // The text opens with a UTF-8 byte order mark, which the reader has to pass over before the
    // XML declaration. The first font name is given as UTF-8 bytes and compared below with its
    // wide form.
    const char* xml =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<Window size=\"520,391\" caption=\"0,0,0,300\" bktrans=\"true\">\n"
        " <Font name=\"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91\" size=\"12\" bold=\"false\"/>\n"
        " <Font name=\"b\" size=\"14\" bold=\"true\"/>\n"
        " <VerticalLayout width=\"520\">\n"
        "  <Container name=\"page\" float=\"true\" pos=\"0,0,0,0\"><Label name=\"l\" text=\"&lt;u&gt;x&lt;/u&gt;\"/></Container>\n"
        "  <Container name=\"second\"/>\n"
        " </VerticalLayout>\n"
        "</Window>";
    SkinDocument doc;
    ASSERT_TRUE(ParseSkinDocument(reinterpret_cast<const uint8_t*>(xml), strlen(xml), doc));
    ASSERT_EQ(doc.window.size(), 3u);
    // Window attributes are kept as name and value pairs in source order, so index 0 is size and
    // index 2 is bktrans.
    EXPECT_EQ(doc.window[0].first, L"size");
    EXPECT_EQ(doc.window[2].second, L"true");
    ASSERT_EQ(doc.fonts.size(), 2u);
    EXPECT_EQ(doc.fonts[0].name, L"微软雅黑");
    EXPECT_EQ(doc.fonts[0].size, 12);
    EXPECT_TRUE(doc.fonts[1].bold);
    // Fonts go into a list of their own: the window element has three children, two fonts and the
    // layout, but only the layout counts as a control.
    ASSERT_EQ(doc.controls.size(), 1u);
    const SkinNode& layout = doc.controls[0];
    ASSERT_EQ(layout.children.size(), 2u);
    EXPECT_EQ(layout.children[0].tag, L"Container");
    ASSERT_EQ(layout.children[0].children.size(), 1u);
    // attributes[1] is text, which follows name. The entities are already decoded here, so the
    // value holds real tags.
    EXPECT_EQ(layout.children[0].children[0].attributes[1].second, L"<u>x</u>");
    EXPECT_EQ(layout.children[1].attributes[0].second, L"second");
}

TEST(SkinDocument, RejectsMalformedSkins) {
    // 500 nested elements, none of them closed. The reader has to give up with false instead of
    // running out of stack.
    std::string deep = "<Window>";
    for (int i = 0; i < 500; ++i) deep += "<Container>";
    // In order: no bytes at all, a closing tag that does not match the open one, a root other than
    // Window, an unclosed Window followed by the first byte of a cut-off UTF-8 sequence, and the
    // deep nesting.
    const std::string cases[] = {
        "",
        "<Window><Label></Window>",
        "<Dialog size=\"1,1\"/>",
        "<Window size=\"1,1\">\xE5",
        deep,
    };
    for (const std::string& c : cases) {
        SkinDocument doc;
        // Three blank fonts mark the document, so that a reader filling it before it knows the
        // whole text is sound would be noticed.
        doc.fonts.resize(3);
        // The message shows just the first 40 characters, as the deep case is over 5000 long.
        EXPECT_FALSE(ParseSkinDocument(reinterpret_cast<const uint8_t*>(c.data()), c.size(), doc)) << c.substr(0, 40);
        EXPECT_EQ(doc.fonts.size(), 3u) << "left untouched";
    }
}

TEST(SkinDocument, StartItemsAreWhatTheFirstFrameDraws) {
    // btn_n.png is named twice, once bare and once in a descriptor with a dest, but counts as one
    // picture. The first button gives font 1; the second names no font and gives font 0. Font 7 of
    // the selected option does not exist and falls back to 0, which is listed already.
    const char* xml =
        "<Window size=\"300,200\">"
        " <Font name=\"a\" size=\"12\"/><Font name=\"b\" size=\"14\"/>"
        " <VerticalLayout bkimage=\"bk.png\">"
        "  <Button text=\"ok\" font=\"1\" normalimage=\"btn_n.png\" hotimage=\"btn_h.png\" pushedimage=\"btn_p.png\"/>"
        "  <Button text=\"again\" normalimage=\"file='btn_n.png' dest='0,0,5,5'\" disabledimage=\"btn_d.png\"/>"
        "  <Option text=\"x\" font=\"7\" normalimage=\"ck_n.png\" selectedimage=\"ck_s.png\" selected=\"true\"/>"
        "  <Option text=\"\" normalimage=\"ck_n.png\" selectedimage=\"ck_other.png\"/>"
        "  <Container visible=\"false\" bkimage=\"page2.png\"><Label text=\"hidden\" font=\"1\" bkimage=\"deep.png\"/></Container>"
        "  <Progress foreimage=\"file='bar.png' corner='1,1,1,1'\" bkimage=\"\"/>"
        " </VerticalLayout>"
        "</Window>";
    SkinDocument doc;
    ASSERT_TRUE(ParseSkinDocument(reinterpret_cast<const uint8_t*>(xml), strlen(xml), doc));
    // Background first, state pictures only in their plain state (a selected
    // option's selected one), each once; a font the skin lacks is its first;
    // nothing of the hidden page, nor a bar's fore picture.
    const std::vector<StartItem> expected = {
        {L"bk.png", -1}, {L"btn_n.png", -1}, {L"", 1}, {L"", 0}, {L"ck_s.png", -1}, {L"ck_n.png", -1},
    };
    // A limit of 64 is far above the six items, so it plays no part here. An item is either a
    // picture with font -1 or an empty name with a font index.
    EXPECT_EQ(StartItemsOf(doc, 64), expected);
    // The limit keeps the front of the same list: bk.png, btn_n.png and font 1.
    const std::vector<StartItem> firstThree(expected.begin(), expected.begin() + 3);
    EXPECT_EQ(StartItemsOf(doc, 3), firstThree) << "no more than asked for";

    // Without a Font element there is no first font to fall back to, so the label's text adds no
    // item and only its picture is listed.
    SkinDocument noFonts;
    const char* bare = "<Window><Label text=\"t\" bkimage=\"a.png\"/></Window>";
    ASSERT_TRUE(ParseSkinDocument(reinterpret_cast<const uint8_t*>(bare), strlen(bare), noFonts));
    EXPECT_EQ(StartItemsOf(noFonts, 64), (std::vector<StartItem>{{L"a.png", -1}})) << "no skin font to make";
}
