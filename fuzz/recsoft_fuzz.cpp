// Any bytes as a catalogue file: no crash, no over-read, no runaway time or
// memory, and every decoded text is well-formed for this wchar_t width.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <tinyxml.h>
#include "plugin/recsoft/rec_soft_document.h"
#include "base/safe_xml.h"

namespace {

void CheckText(const std::wstring& s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const uint32_t c = uint32_t(s[i]);
        if (sizeof(wchar_t) == 2) {
            if (c >= 0xD800 && c <= 0xDBFF) {  // a high surrogate needs a low one
                if (i + 1 >= s.size() || uint32_t(s[i + 1]) < 0xDC00 || uint32_t(s[i + 1]) > 0xDFFF) abort();
                ++i;
            } else if (c >= 0xDC00 && c <= 0xDFFF) {
                abort();
            }
        } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0) {
            abort();
        }
    }
}

// The walk must see at least as deep and as wide as TinyXML really went, and
// exactly that far when TinyXML read the whole document.
void CheckShape(const char* data, size_t size)
{
    const base::XmlShape shape = base::ScanXmlShape(data, size);
    // Keeps TinyXML's own recursion and duplicate search small, as long as the
    // walk is right; where it is not, the parse below overflows and shows it.
    if (shape.depth > 2000 || shape.attributes > 2000) return;
    std::vector<char> copy(size + 8, '\0');
    if (size) memcpy(copy.data(), data, size);
    TiXmlDocument doc;
    doc.Parse(copy.data(), nullptr, TIXML_DEFAULT_ENCODING);
    int depth = 0, attributes = 0;
    // The tree as far as it was built, errors included, without recursion.
    std::vector<std::pair<const TiXmlNode*, int>> todo{{&doc, 0}};
    while (!todo.empty()) {
        const TiXmlNode* node = todo.back().first;
        const int level = todo.back().second;
        todo.pop_back();
        if (const TiXmlElement* e = node->ToElement()) {
            int n = 0;
            for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) ++n;
            if (n > attributes) attributes = n;
            if (level > depth) depth = level;
        }
        for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling())
            todo.push_back({c, node->ToElement() || node == &doc ? level + 1 : level});
    }
    if (depth > shape.depth || attributes > shape.attributes) abort();
    if (!doc.Error() && (depth != shape.depth || attributes != shape.attributes)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size heap copy so ASan sees any read past the end.
    char* copy = static_cast<char*>(malloc(size ? size : 1));
    if (size) memcpy(copy, data, size);
    size_t asked = 0;
    InstalledTest oddInstalled = [&](const RegRule& reg, int32_t id) {
        ++asked;
        CheckText(reg.first);
        CheckText(reg.second);
        return (id & 1) != 0;
    };
    CheckShape(copy, size);
    RecSoftDocument doc;
    if (ParseRecSoftDocument(copy, size, oddInstalled, doc)) {
        if (doc.products.size() > asked) abort();
        CheckText(doc.ruleVersion);
        for (const RecSoftInfo& p : doc.products) {
            if (p.SoftId & 1) abort();  // the installed test said drop
            for (const std::wstring* s : {&p.Version, &p.FileName, &p.URL, &p.Verification, &p.SoftName})
                CheckText(*s);
        }
    }
    // The decoder alone, over the raw bytes as one NUL-ended text.
    std::string text(copy, size);
    CheckText(Utf8ToWide(text.c_str()));
    (void)ParseDecimal(text.c_str());
    free(copy);
    return 0;
}
