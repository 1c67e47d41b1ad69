/*
 * Turns a skin's XML into a tree of tags and attributes, then walks such a tree to list the
 * pictures and fonts its visible controls start with. Control attributes stay text pairs in
 * document order and are interpreted only during the walk, while font settings are parsed at once.
 * Fonts go into their own list, and a control's font attribute is a position in it, so their order
 * matters.
 */
#include "skin_document.h"
#include <algorithm>
#include "skin_values.h"
#include "base/safe_xml.h"

namespace toolkit {
namespace {

SkinAttributes ReadAttributes(const TiXmlElement* e) {
    SkinAttributes attrs;
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
        attrs.emplace_back(Utf8ToWide(a->Name()), Utf8ToWide(a->Value()));
    return attrs;
}

// The size is parsed into a local first, so a zero, negative or unreadable one leaves the font's
// existing size. Unknown attribute names are ignored.
void ReadFont(const SkinAttributes& attrs, SkinFont& font) {
    for (const auto& [name, value] : attrs) {
        if (name == L"name") font.name = value;
        else if (name == L"size") { long v; if (ParseInt(value, v) && v > 0) font.size = v; }
        else if (name == L"bold") ParseBool(value, font.bold);
        else if (name == L"underline") ParseBool(value, font.underline);
        else if (name == L"italic") ParseBool(value, font.italic);
    }
}

// Each node gets its whole subtree before it is moved into the list, so siblings and children keep
// document order.
void ReadChildren(const TiXmlElement* parent, std::vector<SkinNode>& out) {
    for (const TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
        SkinNode node;
        node.tag = Utf8ToWide(e->Value());
        node.attributes = ReadAttributes(e);
        ReadChildren(e, node.children);  // depth bounded by ParseXmlSafely
        out.push_back(std::move(node));
    }
}

}  // namespace

bool ParseSkinDocument(const uint8_t* data, size_t size, SkinDocument& out) {
    TiXmlDocument doc;
    if (!data || !base::ParseXmlSafely(reinterpret_cast<const char*>(data), size, doc, TIXML_ENCODING_UTF8))
        return false;
    const TiXmlElement* root = doc.RootElement();
    if (!root || std::string(root->Value()) != "Window") return false;
    SkinDocument result;
    result.window = ReadAttributes(root);
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        // Only direct children of the root count as fonts; a Font tag deeper down goes through
        // ReadChildren and becomes an ordinary node.
        if (std::string(e->Value()) == "Font") {
            SkinFont font;
            ReadFont(ReadAttributes(e), font);
            result.fonts.push_back(font);
            continue;
        }
        SkinNode node;
        node.tag = Utf8ToWide(e->Value());
        node.attributes = ReadAttributes(e);
        ReadChildren(e, node.children);
        result.controls.push_back(std::move(node));
    }
    // Assigned only after everything is read, so the failure returns above leave the caller's
    // document as it was.
    out = std::move(result);
    return true;
}

namespace {


void CollectStartItems(const SkinNode& node, size_t nFonts, size_t limit, std::vector<StartItem>& out) {
    bool b = true, bSelected = false, bText = false;
    long font = 0;
    for (const auto& [name, value] : node.attributes) {
        // Returning from inside this loop comes before anything is added, so a hidden control
        // contributes nothing wherever its visible attribute stands.
        if (name == L"visible" && ParseBool(value, b) && !b) return;  // nor its children
        if (name == L"selected") ParseBool(value, bSelected);
        if (name == L"text") bText = !value.empty();
        if (name == L"font" && !ParseInt(value, font)) font = 0;
    }
    auto add = [&](const StartItem& item) {
        // Duplicates are dropped across the whole walk, since out is shared by all the recursive
        // calls. A full list takes no more, and a limit of 0 gives an empty one.
        if (out.size() < limit && std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
    };
    auto picture = [&](const wchar_t* attribute) {
        for (const auto& [name, value] : node.attributes) {
            ImageDescriptor image;
            if (name == attribute && ParseImageDescriptor(value, image) && !image.file.empty())
                add(StartItem{image.file, -1});
        }
    };
    // A selected option draws its selected picture instead of its normal one;
    // a bar's fore picture shows once it has a value.
    picture(L"bkimage");
    picture(bSelected ? L"selectedimage" : L"normalimage");
    // A font the skin lacks is drawn with its first.
    if (bText && nFonts > 0) add(StartItem{L"", font >= 0 && static_cast<size_t>(font) < nFonts ? int(font) : 0});
    // Parents come before their children, so when the limit is reached it is the later items in
    // document order that are left out.
    for (const SkinNode& child : node.children) CollectStartItems(child, nFonts, limit, out);
}

}  // namespace

std::vector<StartItem> StartItemsOf(const SkinDocument& doc, size_t limit) {
    std::vector<StartItem> items;
    for (const SkinNode& node : doc.controls) CollectStartItems(node, doc.fonts.size(), limit, items);
    return items;
}

}  // namespace toolkit
