/*
 * Turns the bytes of a catalogue into product records in two stages. ParseRecSoftDocument first
 * normalises the line ends and has the XML parsed under limits, then walks the elements, fills one
 * record from each and asks the caller's test whether to drop it. Attribute text passes through
 * the two converters, which replace or clamp bad input instead of failing, so only the document's
 * structure can make a parse fail. Results gather in a local object that reaches the caller at the
 * end.
 */
#include "rec_soft_document.h"
#include <climits>
#include <cstring>
#include "base/safe_xml.h"

namespace {

void AppendCodePoint(std::wstring& out, uint32_t cp)
{
    // A 16-bit wchar_t needs a surrogate pair here: U+1F600 less 0x10000 is 0xF600, giving D83D
    // and DE00.
    if (sizeof(wchar_t) == 2 && cp > 0xFFFF) {
        cp -= 0x10000;
        out += wchar_t(0xD800 + (cp >> 10));
        out += wchar_t(0xDC00 + (cp & 0x3FF));
    } else {
        out += wchar_t(cp);
    }
}

void ReadText(const TiXmlElement& e, const char* name, std::wstring& field)
{
    if (const char* v = e.Attribute(name)) field = Utf8ToWide(v);
}

void ReadInteger(const TiXmlElement& e, const char* name, int32_t& field)
{
    // A missing attribute keeps the field's default, while an empty one overwrites it: without
    // "critical" the value stays 1, with critical="" it becomes 0.
    if (const char* v = e.Attribute(name)) field = ParseDecimal(v);
}

void ReadProduct(const TiXmlElement& e, RecSoftInfo& info)
{
    // Case matters: "TRUE" or "1" gives false.
    if (const char* v = e.Attribute("direct")) info.direct = strcmp(v, "true") == 0;
    ReadInteger(e, "SoftId", info.SoftId);
    ReadText(e, "SoftName", info.SoftName);
    ReadText(e, "URL", info.URL);
    ReadText(e, "FileName", info.FileName);
    ReadInteger(e, "critical", info.critical);
    ReadText(e, "Verification", info.Verification);
    ReadText(e, "Version", info.Version);
    ReadInteger(e, "Size", info.Size);
    if (const TiXmlElement* reg = e.FirstChildElement("reg")) {
        ReadText(*reg, "root", info.reg.first);
        ReadText(*reg, "value", info.reg.second);
    }
}

}  // namespace

std::wstring Utf8ToWide(const char* s)
{
    std::wstring out;
    if (!s) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        const unsigned c = *p++;
        if (c < 0x80) { out += wchar_t(c); continue; }
        int need;
        uint32_t cp;
        unsigned lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
        // C0 and C1 could only start overlong forms, so they fall through to the replacement
        // branch.
        if (c >= 0xC2 && c <= 0xDF) { need = 1; cp = c & 0x1F; }
        else if (c == 0xE0) { need = 2; cp = c & 0x0F; lo = 0xA0; }          // no overlongs
        else if (c == 0xED) { need = 2; cp = c & 0x0F; hi = 0x9F; }          // no surrogates
        else if (c >= 0xE1 && c <= 0xEF) { need = 2; cp = c & 0x0F; }
        else if (c == 0xF0) { need = 3; cp = c & 0x07; lo = 0x90; }
        else if (c >= 0xF1 && c <= 0xF3) { need = 3; cp = c & 0x07; }
        else if (c == 0xF4) { need = 3; cp = c & 0x07; hi = 0x8F; }          // up to U+10FFFF
        else { out += wchar_t(0xFFFD); continue; }
        bool ok = true;
        for (int i = 0; i < need; ++i) {
            const unsigned b = *p;  // the terminator fails the range test, so no over-read
            // The offending byte is not consumed and is decoded afresh as a lead byte: E2 82 41
            // gives U+FFFD, then "A".
            if (b < lo || b > hi) { ok = false; break; }
            cp = (cp << 6) | (b & 0x3F);
            ++p;
            lo = 0x80; hi = 0xBF;
        }
        AppendCodePoint(out, ok ? cp : 0xFFFD);
    }
    return out;
}

int32_t ParseDecimal(const char* s)
{
    if (!s) return 0;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    int64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        // The cap is one above INT32_MAX so that "-2147483648" still comes out exactly; the next
        // step reaches at most 21474836489, well within 64 bits.
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;  // keeps the sum bounded
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}



bool ParseRecSoftDocument(const char* data, size_t size, const InstalledTest& isInstalled,
                          RecSoftDocument& out)
{
    if (!data) return false;
    // What TinyXML's own file loader would parse: the bytes up to the first
    // NUL, with CR LF and lone CR turned into LF.
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < size && data[i]; ++i) {
        if (data[i] == '\r') {
            text += '\n';
            // Skips the LF of a CR LF pair, so that it yields one line end, not two.
            if (i + 1 < size && data[i + 1] == '\n') ++i;
        } else {
            text += data[i];
        }
    }
    TiXmlDocument doc;
    if (!base::ParseXmlSafely(text.data(), text.size(), doc, TIXML_DEFAULT_ENCODING, base::XML_MAX_DEPTH,
                                 REC_SOFT_MAX_ATTRIBUTES))
        return false;
    const TiXmlElement* products = doc.FirstChildElement("Products");
    if (!products) return false;

    RecSoftDocument result;
    if (const char* rv = products->Attribute("RuleVersion")) {
        // Tells an empty RuleVersion from an absent one, as both leave the text empty.
        result.bHasRuleVersion = true;
        result.ruleVersion = Utf8ToWide(rv);
    }
    // The first Product, then every following sibling element, whatever its name.
    for (const TiXmlElement* e = products->FirstChildElement("Product"); e; e = e->NextSiblingElement()) {
        RecSoftInfo info;
        ReadProduct(*e, info);
        // The record must be filled before this test, which reads its registry rule and id. An
        // empty function keeps every product.
        if (isInstalled && isInstalled(info.reg, info.SoftId)) continue;
        result.products.push_back(std::move(info));
    }
    // Replaces whatever out held, earlier products included.
    out = std::move(result);
    return true;
}
