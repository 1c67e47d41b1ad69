// One catalogue document, bytes to records, with a stand-in installed test.
#include <gtest/gtest.h>
#include <climits>
#include <string>
#include "base/safe_xml.h"
#include <vector>
#include "plugin/recsoft/rec_soft_document.h"

namespace {

// Checks ParseRecSoftDocument, which turns the bytes of one catalogue into a rule version and a
// list of RecSoftInfo records without touching disk or registry. The caller passes in the
// installed test; it is asked about each product's reg rule and id, and a true answer drops that
// product. This default keeps them all, so most tests see the parser's plain result. On success
// the document is replaced, and on refusal it is left alone. The helpers ParseDecimal, Utf8ToWide
// and base::ScanXmlShape are also tried directly, next to the same input sent through a whole
// document.
const InstalledTest NOTHING_INSTALLED = [](const RegRule&, int32_t) { return false; };

// Passes data and size rather than a C string, so a NUL inside the text reaches the parser and the
// tests can show what it does there.
bool Parse(const std::string& xml, RecSoftDocument& doc, const InstalledTest& test = NOTHING_INSTALLED)
{
    return ParseRecSoftDocument(xml.data(), xml.size(), test, doc);
}

std::vector<int32_t> Ids(const RecSoftDocument& doc)
{
    std::vector<int32_t> ids;
    for (const RecSoftInfo& p : doc.products) ids.push_back(p.SoftId);
    return ids;
}

}  // namespace

TEST(RecSoftDocument, ReadsEveryFieldOfAProduct)
{
    const std::string xml =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Products RuleVersion=\"3.2\">\n"
        "  <Product direct=\"true\" SoftId=\"7\" SoftName=\"Velk\xE8\xBE\x93\xE5\x85\xA5\xE6\xB3\x95\xE8\xB1\xAA\xE5\x8D\x8E\xE7\x89\x88\""
        " URL=\"http://dl.example.test/a?x=1&amp;y=2\" FileName=\"deluxe_setup.exe\" critical=\"0\""
        " Verification=\"0123456789abcdef0123456789ABCDEF\" Version=\"9.1.0.1024\" Size=\"52428800\">\n"
        "    <reg root=\"HKLM\" value=\"SOFTWARE\\Talvane Network\\VelkIme\\VelkImeDeluxe\"/>\n"
        "  </Product>\n"
        "</Products>\n";
    RecSoftDocument doc;
    ASSERT_TRUE(Parse(xml, doc));
    EXPECT_TRUE(doc.bHasRuleVersion);
    EXPECT_EQ(doc.ruleVersion, L"3.2");
    ASSERT_EQ(doc.products.size(), 1u);
    const RecSoftInfo& p = doc.products[0];
    EXPECT_TRUE(p.direct);
    EXPECT_FALSE(p.unchanged);
    EXPECT_EQ(p.critical, 0);
    EXPECT_EQ(p.SoftId, 7);
    EXPECT_EQ(p.Size, 52428800);
    EXPECT_EQ(p.Version, L"9.1.0.1024");
    EXPECT_EQ(p.FileName, L"deluxe_setup.exe");
    // The file spells the separator as &amp;amp; because a bare ampersand is not well-formed XML;
    // the record holds the decoded character.
    EXPECT_EQ(p.URL, L"http://dl.example.test/a?x=1&y=2");
    EXPECT_EQ(p.Verification, L"0123456789abcdef0123456789ABCDEF");
    EXPECT_EQ(p.SoftName, L"Velk输入法豪华版");
    EXPECT_EQ(p.reg.first, L"HKLM");
    EXPECT_EQ(p.reg.second, L"SOFTWARE\\Talvane Network\\VelkIme\\VelkImeDeluxe");
}

TEST(RecSoftDocument, MissingAttributesAndWrongLetterCaseLeaveDefaults)
{
    // Names are compared with their letter case, so each attribute here is a stranger to the
    // parser and so is the Reg element. The second product has no attributes at all, and both must
    // end up with the same defaults.
    const std::string xml =
        "<Products><Product softid=\"5\" SOFTNAME=\"x\" Url=\"u\" CRITICAL=\"0\" Direct=\"true\">"
        "<Reg root=\"HKLM\" value=\"Software\"/></Product><Product/></Products>";
    RecSoftDocument doc;
    ASSERT_TRUE(Parse(xml, doc));
    EXPECT_FALSE(doc.bHasRuleVersion);
    ASSERT_EQ(doc.products.size(), 2u);
    for (const RecSoftInfo& p : doc.products) {
        EXPECT_FALSE(p.direct);
        EXPECT_FALSE(p.unchanged);
        // The default is 1, not 0. The CRITICAL="0" above would show up here if it were accepted.
        EXPECT_EQ(p.critical, 1);
        EXPECT_EQ(p.SoftId, 0);
        EXPECT_EQ(p.Size, 0);
        EXPECT_TRUE(p.Version.empty() && p.FileName.empty() && p.URL.empty());
        EXPECT_TRUE(p.Verification.empty() && p.SoftName.empty());
        EXPECT_TRUE(p.reg.first.empty() && p.reg.second.empty());
    }
}

TEST(RecSoftDocument, DirectIsTrueOnlyForLowerCaseTrue)
{
    // The value is compared whole and without trimming, so a blank on either side is enough to
    // make it false.
    const struct { const char* value; bool expected; } cases[] = {
        {"true", true}, {"True", false}, {"TRUE", false}, {"1", false},
        {"yes", false}, {"", false}, {" true", false}, {"true ", false},
    };
    for (const auto& c : cases) {
        RecSoftDocument doc;
        ASSERT_TRUE(Parse(std::string("<Products><Product direct=\"") + c.value + "\"/></Products>", doc)) << c.value;
        ASSERT_EQ(doc.products.size(), 1u);
        EXPECT_EQ(doc.products[0].direct, c.expected) << "'" << c.value << "'";
    }
}

TEST(RecSoftDocument, IntegersAreLeadingDecimalText)
{
    // Leading white space is skipped, one sign is taken, and digits are read up to the first other
    // character; with no digits the result is 0. For example "1e3" stops at the e and gives 1, and
    // "0x10" stops at the x and gives 0. Values out of range are held at the nearest limit instead
    // of wrapping, so 2147483648 becomes INT_MAX.
    const struct { const char* text; int32_t expected; } cases[] = {
        {"42", 42}, {"  7x", 7}, {"\t\n\r\v\f 9", 9}, {"-12", -12}, {"+5", 5}, {"007", 7},
        {"", 0}, {"abc", 0}, {"-", 0}, {"+-5", 0}, {"- 5", 0}, {"0x10", 0}, {"1e3", 1}, {"3.9", 3},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX}, {"-2147483649", INT_MIN}, {"99999999999999999999999", INT_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDecimal(c.text), c.expected) << "'" << c.text << "'";
        // The same through each integer attribute of a product.
        RecSoftDocument doc;
        const std::string v = c.text;
        ASSERT_TRUE(Parse("<Products><Product SoftId=\"" + v + "\" Size=\"" + v + "\" critical=\"" + v +
                          "\"/></Products>", doc)) << c.text;
        ASSERT_EQ(doc.products.size(), 1u);
        EXPECT_EQ(doc.products[0].SoftId, c.expected) << c.text;
        EXPECT_EQ(doc.products[0].Size, c.expected) << c.text;
        // For an empty attribute this expects 0, although a product without the attribute has
        // critical 1. An attribute that is present replaces the default even when its text holds
        // no number.
        EXPECT_EQ(doc.products[0].critical, c.expected) << c.text;
    }
}

TEST(RecSoftDocument, TextIsDecodedFromUtf8)
{
    // Ill-formed bytes become U+FFFD, one for each piece that cannot start or go on with a valid
    // character. E4 B8 is a good beginning cut short and gives a single mark. E0 80 AF gives
    // three, since 80 may not follow E0 and neither later byte can start a character. The literal
    // "a\xFF" "b" is split because b is a hex digit and would otherwise join the escape.
    const struct { const char* utf8; std::wstring expected; } cases[] = {
        {"plain", L"plain"},
        {"\xE4\xB8\xAD\xE6\x96\x87", L"中文"},
        {"\xC3\xA9", L"\u00E9"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},          // beyond 16 bits: a surrogate pair in UTF-16
        {"\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
        {"a\xFF" "b", L"a\uFFFDb"},                    // not a lead byte
        {"\xE4\xB8", L"\uFFFD"},                       // cut short at the end
        {"\xE4\xB8z", L"\uFFFDz"},
        {"\x80\xBF", L"\uFFFD\uFFFD"},                 // stray continuation bytes
        {"\xC0\x80", L"\uFFFD\uFFFD"},                 // overlong NUL
        {"\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},       // overlong '/'
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},       // an encoded surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xF5\x80", L"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.utf8), c.expected) << c.utf8;
        // Without a declaration TinyXML hands the bytes over one by one, so
        // even ill-formed text reaches the decoder as it stands in the file.
        RecSoftDocument doc;
        ASSERT_TRUE(Parse(std::string("<Products RuleVersion=\"") + c.utf8 + "\"><Product SoftName=\"" + c.utf8 +
                          "\"/></Products>", doc)) << c.utf8;
        ASSERT_EQ(doc.products.size(), 1u);
        EXPECT_EQ(doc.products[0].SoftName, c.expected) << c.utf8;
        EXPECT_EQ(doc.ruleVersion, c.expected) << c.utf8;
    }
    // Declared UTF-8, with a character reference beyond 16 bits.
    RecSoftDocument doc;
    // The decimal reference 20013 is hex 4E2D, the same character as the three raw bytes E4 B8 AD
    // before it. All three spellings in this one value must decode alike.
    ASSERT_TRUE(Parse("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><Products>"
                      "<Product SoftName=\"\xE4\xB8\xAD&#x1F600;&#20013;\"/></Products>", doc));
    ASSERT_EQ(doc.products.size(), 1u);
    EXPECT_EQ(doc.products[0].SoftName, L"中\U0001F600中");
    EXPECT_EQ(Utf8ToWide(nullptr), L"");
}

TEST(RecSoftDocument, ProductsAreTheFirstProductAndEveryLaterSibling)
{
    // The list starts at the first child named Product and then takes each later sibling element,
    // whatever its name. Ids 90 and 91 must not appear: the first stands before that start, the
    // second is a child of a product and not a sibling. Text between the elements is skipped.
    const std::string xml =
        "<Products>"
        "<Offer SoftId=\"90\"/><!-- before the first Product: passed over -->"
        "<Product SoftId=\"1\"><Product SoftId=\"91\"/></Product>"
        "some text"
        "<Other SoftId=\"2\"/>"
        "<product SoftId=\"3\"/>"
        "<Product SoftId=\"4\"/>"
        "</Products>";
    RecSoftDocument doc;
    ASSERT_TRUE(Parse(xml, doc));
    EXPECT_EQ(Ids(doc), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(RecSoftDocument, RegIsTheFirstRegChild)
{
    // Only a direct child named reg counts, and the first one wins even after another element. A
    // reg inside a wrapper is not searched for, and one without a root still delivers its value.
    const std::string xml =
        "<Products>"
        "<Product SoftId=\"1\"><other/><reg root=\"HKCU\" value=\"first\"/><reg root=\"HKLM\" value=\"second\"/></Product>"
        "<Product SoftId=\"2\"><wrap><reg root=\"HKCU\" value=\"nested\"/></wrap></Product>"
        "<Product SoftId=\"3\"><reg value=\"only value\"/></Product>"
        "</Products>";
    RecSoftDocument doc;
    ASSERT_TRUE(Parse(xml, doc));
    ASSERT_EQ(doc.products.size(), 3u);
    EXPECT_EQ(doc.products[0].reg, RegRule(L"HKCU", L"first"));
    EXPECT_EQ(doc.products[1].reg, RegRule(L"", L""));
    EXPECT_EQ(doc.products[2].reg, RegRule(L"", L"only value"));
}

TEST(RecSoftDocument, InstalledProductsAreDroppedInFileOrder)
{
    std::string xml = "<Products>";
    for (int i = 1; i <= 6; ++i)
        xml += "<Product SoftId=\"" + std::to_string(i) + "\"><reg root=\"R" + std::to_string(i) +
               "\" value=\"V" + std::to_string(i) + "\"/></Product>";
    xml += "</Products>";
    std::vector<std::pair<RegRule, int32_t>> asked;
    // Records each question before answering it, so the test can see the order and the arguments
    // as well as the outcome. Even ids count as installed.
    InstalledTest evenInstalled = [&](const RegRule& reg, int32_t id) {
        asked.push_back({reg, id});
        return id % 2 == 0;
    };
    RecSoftDocument doc;
    ASSERT_TRUE(Parse(xml, doc, evenInstalled));
    EXPECT_EQ(Ids(doc), (std::vector<int32_t>{1, 3, 5}));
    // Six questions for three kept products: the dropped ones were asked about too, and none was
    // asked about twice.
    ASSERT_EQ(asked.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(asked[i].second, i + 1);
        EXPECT_EQ(asked[i].first, RegRule(L"R" + std::to_wstring(i + 1), L"V" + std::to_wstring(i + 1)));
    }
}

TEST(RecSoftDocument, EmptyProductsLoadsWithNoProduct)
{
    // The third document has a child element but no Product, so the list never starts. Having
    // nothing to offer is a valid result, unlike having no Products element.
    for (const char* xml : {"<Products/>", "<Products RuleVersion=\"\"></Products>", "<Products><Offer/></Products>"}) {
        RecSoftDocument doc;
        ASSERT_TRUE(Parse(xml, doc)) << xml;
        EXPECT_TRUE(doc.products.empty()) << xml;
    }
}

TEST(RecSoftDocument, TheFirstTopLevelProductsCounts)
{
    RecSoftDocument doc;
    // Several elements may stand at the top level here, though strict XML allows one. Elements
    // before the first Products are passed over, and a second Products is neither merged nor
    // allowed to replace the version.
    ASSERT_TRUE(Parse("<!-- c --><Other/><Products RuleVersion=\"a\"><Product SoftId=\"1\"/></Products>"
                      "<Products RuleVersion=\"b\"><Product SoftId=\"2\"/></Products>", doc));
    EXPECT_EQ(doc.ruleVersion, L"a");
    EXPECT_EQ(Ids(doc), (std::vector<int32_t>{1}));
}

TEST(RecSoftDocument, RefusedDocumentsLeaveTheResultAlone)
{
    std::string nested = "<Products><Product>";
    for (int i = 0; i < 5000; ++i) nested += "<a>";
    // Closes the elements properly, so the document is well formed and its depth is the only
    // reason to refuse it.
    for (int i = 0; i < 5000; ++i) nested += "</a>";
    nested += "</Product></Products>";
    std::string manyAttributes = "<Products><Product";
    // Counts from 0 up to and including the limit, which makes one attribute too many. Each has
    // its own name, because a repeated one would be refused for that instead.
    for (int i = 0; i <= REC_SOFT_MAX_ATTRIBUTES; ++i) manyAttributes += " a" + std::to_string(i) + "=\"\"";
    manyAttributes += "/></Products>";
    const struct { std::string xml; const char* name; } cases[] = {
        {"", "empty"},
        {"\xEF\xBB\xBF", "only a byte-order mark"},
        {"not xml at all", "text"},
        {"<Other><Product SoftId=\"1\"/></Other>", "no Products"},
        {"<Root><Products><Product SoftId=\"1\"/></Products></Root>", "Products not at the top"},
        {"<products><Product SoftId=\"1\"/></products>", "products in lower case"},
        {"<Products><Product SoftId=\"1\"/>", "truncated"},
        {"<Products><Product SoftId=\"1", "truncated in a value"},
        {"<Products><Product SoftId=\"1\" SoftId=\"2\"/></Products>", "repeated attribute"},
        {"<Products></Product>", "mismatched end tag"},
        {std::string("<Prod\0ucts/>", 12), "NUL inside the element name"},
        {nested, "nested 5000 deep"},
        {manyAttributes, "too many attributes"},
    };
    for (const auto& c : cases) {
        RecSoftDocument doc;
        // Fills the document beforehand, so that a parser which cleared it or wrote part of its
        // result before finding the error would be caught.
        doc.bHasRuleVersion = true;
        doc.ruleVersion = L"kept";
        doc.products.resize(2);
        doc.products[1].SoftId = 77;
        EXPECT_FALSE(Parse(c.xml, doc)) << c.name;
        EXPECT_EQ(doc.ruleVersion, L"kept") << c.name;
        ASSERT_EQ(doc.products.size(), 2u) << c.name;
        EXPECT_EQ(doc.products[1].SoftId, 77) << c.name;
    }
}

TEST(RecSoftDocument, AttributeLimitAllowsExactlyTheLimit)
{
    std::string xml = "<Products><Product SoftId=\"4\"";
    // Starts at 1 because SoftId already takes one place, which brings the total to exactly the
    // limit. The equals signs inside the values, and those in the comment that follows, must not
    // be counted as attributes.
    for (int i = 1; i < REC_SOFT_MAX_ATTRIBUTES; ++i) xml += " a" + std::to_string(i) + "='='";
    xml += "/><!-- x=1 y=2 --></Products>";
    RecSoftDocument doc;
    ASSERT_TRUE(Parse(xml, doc));
    EXPECT_EQ(Ids(doc), (std::vector<int32_t>{4}));
    EXPECT_EQ(base::ScanXmlShape(xml.data(), xml.size()).attributes, REC_SOFT_MAX_ATTRIBUTES);
}

TEST(RecSoftDocument, NestingAndAttributesHiddenFromAPlainScanAreRefused)
{
    // Each head ends, for TinyXML, before a plain scan of tags and quotes
    // thinks it does (or later, so the scan loses step): the parser then walks
    // into the body, which would overflow its stack or take quadratic time.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    std::string wide = "<Product SoftId=\"1\"";
    for (int i = 0; i < 60000; ++i) wide += " a" + std::to_string(i) + "=\"\"";
    wide += "/>";
    // Take the last head, where the byte-order mark selects UTF-8. The lead byte E4 announces
    // three bytes, so TinyXML swallows the quote and the > after it; the value then ends at the
    // quote behind b= and the tag at the next >. The body is therefore real markup, while a plain
    // scan believes it is still inside the value of b.
    const struct { std::string head, body, tail; const char* name; } cases[] = {
        {"<Products><?pi >", deep, "?></Products>", "instruction ends at its first >"},
        {"<Products><?pi >", wide, "?></Products>", "attributes after an instruction"},
        {"<?xml version='1.0'>", deep, "?>", "declaration ends at its first >"},
        {"<Products><1 \">", deep, "\"</Products>", "unknown tag with a quote"},
        {"</x \">", deep, "\"", "end tag with a quote at the top"},
        {"<Products><Product a=\"&#x\"x;\">", deep, "\"/></Products>", "character reference over a quote"},
        {"\xEF\xBB\xBF<Products><Product a=\"\xE4\"> <x b=\">", deep, "\"/></Products>", "UTF-8 lead byte over a quote"},
    };
    for (const auto& c : cases) {
        const std::string xml = c.head + c.body + c.tail;
        RecSoftDocument doc;
        EXPECT_FALSE(Parse(xml, doc)) << c.name;
        const base::XmlShape shape = base::ScanXmlShape(xml.data(), xml.size());
        // A refusal alone would prove little, since the body's tags are never closed and would
        // fail anyway. The counts show that the scan itself saw the 100000 levels or the 60000
        // attributes.
        EXPECT_TRUE(shape.depth > 50000 || shape.attributes > 50000) << c.name;
    }
}

TEST(RecSoftDocument, ReadsAsTheFileLoaderWould)
{
    // Parsing ends at the first NUL; line breaks are normalised to LF first.
    RecSoftDocument doc;
    // The length 50 takes in 42 characters of valid document, the NUL and the 7 characters of
    // broken markup behind it. Without the length the string would stop at the NUL and test
    // nothing.
    const std::string withNul("<Products><Product SoftId=\"1\"/></Products>\0<broken", 50);
    ASSERT_TRUE(Parse(withNul, doc));
    EXPECT_EQ(Ids(doc), (std::vector<int32_t>{1}));

    ASSERT_TRUE(Parse("<Products>\r\n<Product SoftId=\"2\" SoftName=\"a\r\nb\rc\"/>\r</Products>\r\n", doc));
    // The same document object held a product from the parse above, so a size of 1 shows that a
    // new result replaces the old one. Here CR LF and a lone CR each become one LF.
    ASSERT_EQ(doc.products.size(), 1u);
    EXPECT_EQ(doc.products[0].SoftName, L"a\nb\nc");
}

TEST(RecSoftDocument, LargeInputsStayWhole)
{
    std::string xml = "<Products>";
    for (int i = 0; i < 5000; ++i) xml += "<Product SoftId=\"" + std::to_string(i) + "\"/>";
    // Adds one product whose name is 1048576 characters long, so both a long list and a single
    // long value are checked for being cut off.
    xml += "<Product SoftName=\"" + std::string(1 << 20, 'n') + "\"/></Products>";
    RecSoftDocument doc;
    ASSERT_TRUE(Parse(xml, doc));
    ASSERT_EQ(doc.products.size(), 5001u);
    // Uses ASSERT so that a shifted list stops at its first wrong id instead of reporting
    // thousands of failures.
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(doc.products[size_t(i)].SoftId, i);
    EXPECT_EQ(doc.products.back().SoftName.size(), size_t(1) << 20);
}
