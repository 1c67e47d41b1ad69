/*
 * Checks the limits put on XML input: the depth found by scanning the raw text, and which
 * documents the guarded parse accepts. Inputs are built in memory and passed with their length, so
 * cut-off text and an embedded NUL can be tried as well.
 */
#include <gtest/gtest.h>
#include <string>
#include "base/safe_xml.h"

namespace {
std::string Nested(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += "<a>";
    for (int i = 0; i < n; ++i) s += "</a>";
    return s;
}
}

struct DepthCase { std::string xml; int depth; };

TEST(SafeXml, ShapeCountsOnlyElements)
{
    // Depth is the deepest point reached, so unclosed tags count too. Tags inside comments, CDATA
    // and quoted attribute values do not.
    const DepthCase cases[] = {
        {"", 0},
        {"<r/>", 1},
        {"<?xml version=\"1.0\"?><r><a/><b><c x='>'/></b></r>", 3},
        {"<r><!-- <a><b><c> --><![CDATA[<x><y>]]></r>", 1},
        {"<r a=\"<b><c>\"></r>", 1},
        {"<r><a><b>", 3},  // truncated
        {Nested(500), 500},
    };
    for (const auto& c : cases) EXPECT_EQ(base::ScanXmlShape(c.xml.data(), c.xml.size()).depth, c.depth) << c.xml.substr(0, 60);
}

TEST(SafeXml, RejectsDeepDocumentsAndKeepsValidOnes)
{
    TiXmlDocument doc;
    std::string deep = Nested(5000);
    EXPECT_FALSE(base::ParseXmlSafely(deep.data(), deep.size(), doc));
    // A document exactly at the limit must still parse; the limit is inclusive.
    std::string ok = Nested(base::XML_MAX_DEPTH);
    EXPECT_TRUE(base::ParseXmlSafely(ok.data(), ok.size(), doc));
    std::string doc1 = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><Products><Product id=\"3\"/></Products>";
    ASSERT_TRUE(base::ParseXmlSafely(doc1.data(), doc1.size(), doc));
    ASSERT_NE(doc.RootElement(), nullptr);
    EXPECT_STREQ(doc.RootElement()->Value(), "Products");
}

TEST(SafeXml, TrailingLeadByteAndEmbeddedNul)
{
    TiXmlDocument doc;
    // 0xE4 opens a three-byte UTF-8 sequence, but the input ends right there.
    std::string tail = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xE4";
    EXPECT_FALSE(base::ParseXmlSafely(tail.data(), tail.size(), doc));
    // The eight bytes are "<r/>", the NUL and "<s>". Parsing has to stop at the NUL, so no sibling
    // follows the root.
    std::string nul("<r/>\0<s>", 8);
    EXPECT_TRUE(base::ParseXmlSafely(nul.data(), nul.size(), doc));
    EXPECT_EQ(doc.RootElement()->NextSiblingElement(), nullptr);
}

// The skins are read with the same limits as any other document.
TEST(SafeXml, AttributeCountIsLimited)
{
    TiXmlDocument doc;
    std::string many = "<r";
    // Counting up to and including the limit makes one attribute too many. The numbered names keep
    // them distinct, so a duplicate cannot be the cause of the refusal.
    for (int i = 0; i <= base::XML_MAX_ATTRIBUTES; ++i) many += " a" + std::to_string(i) + "='1'";
    many += "/>";
    EXPECT_FALSE(base::ParseXmlSafely(many.data(), many.size(), doc, TIXML_ENCODING_UTF8));
    // For the scan, a processing instruction ends at the first '>', even inside quotes. The three
    // <s> then count below <r>, which gives 4.
    std::string hidden = "<r><?x a=\"><s><s><s>\"?></r>";
    EXPECT_EQ(base::ScanXmlShape(hidden.data(), hidden.size()).depth, 4);
}
