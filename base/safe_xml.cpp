#include "safe_xml.h"
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace base {

namespace {

// TinyXML 2.6.2's reading of a document, without its recursion. Each step
// mirrors one of its routines: where it ends a construct, and where it gives
// up. Past the text everything reads as NUL, as in the padded copy it gets;
// a NUL inside stops it only where it looks, not where a lead byte steps over.
class CTinyXmlWalk {
public:
    CTinyXmlWalk(const char* data, size_t size, TiXmlEncoding encoding) : m_p(data), m_n(size)
    {
        if (encoding == TIXML_ENCODING_UTF8) m_mode = UTF8;
        else if (encoding == TIXML_ENCODING_LEGACY) m_mode = LEGACY;
    }

    XmlShape Run()
    {
        XmlShape shape;
        if (m_mode == UNKNOWN && At(0) == 0xEF && At(1) == 0xBB && At(2) == 0xBF) m_mode = UTF8;
        int depth = 0;  // elements open around the position
        size_t i = SkipWhite(0);
        for (;;) {
            i = SkipWhite(i);
            if (depth == 0) {
                if (At(i) != '<') break;  // the document ends at anything else
            } else {
                if (!At(i)) break;
                if (At(i) != '<') {  // a text node runs up to the next '<'
                    if (!Text(i, "<", true, nullptr)) break;
                    --i;
                    continue;
                }
                if (Starts(i, "</", false)) {
                    // Either the matching end tag, which holds no '>' before
                    // its own, or the parse fails here.
                    --depth;
                    const size_t end = Find(i, ">");
                    if (end == NPOS) break;
                    i = end + 1;
                    continue;
                }
            }
            if (Starts(i, "<?xml", true)) {
                std::string encoding;
                const bool ok = Declaration(i, encoding);
                if (depth == 0 && m_mode == UNKNOWN) {
                    const char* e = encoding.c_str();
                    m_mode = !*e || Starts(e, "UTF-8", true) || Starts(e, "UTF8", true) ? UTF8 : LEGACY;
                }
                if (!ok) break;
            } else if (Starts(i, "<!--", false)) {
                const size_t end = Find(i + 4, "-->");
                if (end == NPOS) break;
                i = end + 3;
            } else if (Starts(i, "<![CDATA[", false)) {
                const size_t end = Find(i + 9, "]]>");
                if (end == NPOS) break;
                i = end + 3;
                if (!At(i)) break;
            } else if (Starts(i, "<!", false) || !(IsAlpha(At(i + 1)) || At(i + 1) == '_')) {
                const size_t end = Find(i + 1, ">");  // unknown: up to the first '>'
                if (end == NPOS) break;
                i = end + 1;
            } else {
                if (depth + 1 > shape.depth) shape.depth = depth + 1;
                size_t p = SkipWhite(i + 1);
                if (!Name(p) || !At(p)) break;
                int attributes = 0;
                bool ok = false, open = false;
                for (;;) {
                    p = SkipWhite(p);
                    if (!At(p)) break;
                    if (At(p) == '/') {
                        ok = At(p + 1) == '>';
                        p += 2;
                        break;
                    }
                    if (At(p) == '>') {
                        ok = open = true;
                        ++p;
                        break;
                    }
                    if (!Attribute(p, nullptr)) break;
                    if (++attributes > shape.attributes) shape.attributes = attributes;
                }
                if (!ok) break;
                if (open) ++depth;
                i = p;
            }
        }
        return shape;
    }

private:
    enum Mode { UNKNOWN, UTF8, LEGACY };
    static constexpr size_t NPOS = size_t(-1);

    unsigned At(size_t i) const { return i < m_n ? static_cast<unsigned char>(m_p[i]) : 0u; }
    static bool IsWhite(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    // Every byte from 127 up counts as a letter.
    static bool IsAlpha(unsigned c) { return c >= 127 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsAlnum(unsigned c) { return IsAlpha(c) || (c >= '0' && c <= '9'); }
    static unsigned Lower(unsigned c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

    static bool Same(unsigned a, unsigned b, bool ignoreCase) { return ignoreCase ? Lower(a) == Lower(b) : a == b; }
    static bool Starts(const char* s, const char* tag, bool ignoreCase)
    {
        for (; *tag; ++s, ++tag)
            if (!*s || !Same(static_cast<unsigned char>(*s), static_cast<unsigned char>(*tag), ignoreCase))
                return false;
        return true;
    }
    bool Starts(size_t i, const char* tag, bool ignoreCase) const
    {
        for (size_t k = 0; tag[k]; ++k)
            if (!At(i + k) || !Same(At(i + k), static_cast<unsigned char>(tag[k]), ignoreCase)) return false;
        return true;
    }
    // The first pattern at or after from, before the next NUL.
    size_t Find(size_t from, const char* pattern) const
    {
        for (size_t i = from; At(i); ++i)
            if (Starts(i, pattern, false)) return i;
        return NPOS;
    }
    // In UTF-8 mode the byte-order mark and U+FFFE / U+FFFF count as blanks.
    size_t SkipWhite(size_t i) const
    {
        while (At(i)) {
            if (m_mode == UTF8 && At(i) == 0xEF &&
                ((At(i + 1) == 0xBB && At(i + 2) == 0xBF) || (At(i + 1) == 0xBF && (At(i + 2) == 0xBE || At(i + 2) == 0xBF)))) {
                i += 3;
            } else if (IsWhite(At(i))) {
                ++i;
            } else {
                break;
            }
        }
        return i;
    }
    bool Name(size_t& i) const
    {
        if (!(IsAlpha(At(i)) || At(i) == '_')) return false;
        while (IsAlnum(At(i)) || At(i) == '_' || At(i) == '-' || At(i) == '.' || At(i) == ':') ++i;
        return true;
    }
    // A reference at '&'. A numeric one runs to the next ';' and is checked
    // backwards only to the nearest 'x' or '#', so it may step over anything.
    bool Entity(size_t& i, std::string* out) const
    {
        if (At(i + 1) == '#' && At(i + 2)) {
            const bool hex = At(i + 2) == 'x';
            if (hex && !At(i + 3)) return false;
            const size_t end = Find(hex ? i + 3 : i + 2, ";");
            if (end == NPOS) return false;
            uint32_t code = 0, scale = 1;
            for (size_t k = end - 1; At(k) != (hex ? 'x' : '#'); --k) {
                const unsigned c = At(k);
                unsigned digit;
                if (c >= '0' && c <= '9') digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
                else return false;
                code += scale * digit;
                scale *= hex ? 16 : 10;
            }
            if (out) *out += char(code);  // only asked for while the encoding is unknown
            i = end + 1;
            return true;
        }
        static const struct { const char* text; char c; } NAMED[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
        };
        for (const auto& e : NAMED)
            if (Starts(i, e.text, false)) {
                if (out) *out += e.c;
                i += strlen(e.text);
                return true;
            }
        ++i;  // any other '&' is dropped from the value
        return true;
    }
    // Text up to end, past it on success; false where TinyXML answers null,
    // also when end is the last thing in the document.
    bool Text(size_t& i, const char* end, bool trim, std::string* out) const
    {
        static const unsigned char UTF8_LENGTH[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 4};
        if (trim) i = SkipWhite(i);
        while (At(i) && !Starts(i, end, false)) {
            const unsigned c = At(i);
            if (trim && IsWhite(c)) {
                ++i;
                continue;
            }
            const unsigned length = m_mode == UTF8 && c >= 0xC2 && c <= 0xF4 ? UTF8_LENGTH[c >> 4] : 1;
            if (length > 1) {
                i += length;  // a lead byte takes what follows, whatever it is
            } else if (c == '&') {
                if (!Entity(i, out)) return false;
            } else {
                if (out) *out += char(c);
                ++i;
            }
        }
        if (!At(i)) return false;
        i += strlen(end);
        return At(i) != 0;
    }
    bool Attribute(size_t& i, std::string* value) const
    {
        i = SkipWhite(i);
        if (!Name(i) || !At(i)) return false;
        i = SkipWhite(i);
        if (At(i) != '=') return false;
        i = SkipWhite(i + 1);
        const unsigned q = At(i);
        if (q == '"' || q == '\'') {
            const char end[2] = {char(q), 0};
            return Text(++i, end, false, value);
        }
        for (; At(i) && !IsWhite(At(i)) && At(i) != '/' && At(i) != '>'; ++i) {
            if (At(i) == '"' || At(i) == '\'') return false;
            if (value) *value += char(At(i));
        }
        return At(i) != 0;
    }
    // Ends at the first '>' between its tokens; version, encoding and
    // standalone are read as attributes, anything else is stepped over.
    bool Declaration(size_t& i, std::string& encoding) const
    {
        i += 5;
        while (At(i)) {
            if (At(i) == '>') {
                ++i;
                return true;
            }
            i = SkipWhite(i);
            if (!At(i)) break;
            if (Starts(i, "version", true) || Starts(i, "standalone", true)) {
                if (!Attribute(i, nullptr)) return false;
            } else if (Starts(i, "encoding", true)) {
                std::string value;
                const bool ok = Attribute(i, &value);
                encoding = value;
                if (!ok) return false;
            } else {
                while (At(i) && At(i) != '>' && !IsWhite(At(i))) ++i;
            }
        }
        return false;
    }

    const char* m_p;
    size_t m_n;
    Mode m_mode = UNKNOWN;
};

}  // namespace

XmlShape ScanXmlShape(const char* data, size_t size, TiXmlEncoding encoding)
{
    if (!data) return XmlShape();
    return CTinyXmlWalk(data, size, encoding).Run();
}

bool ParseXmlSafely(const char* data, size_t size, TiXmlDocument& doc, TiXmlEncoding encoding, int maxDepth,
                    int maxAttributes)
{
    if (!data) return false;
    // The padding covers the longest UTF-8 sequence TinyXML may step over.
    std::vector<char> copy(size + 8, '\0');
    if (size) memcpy(copy.data(), data, size);
    const XmlShape shape = ScanXmlShape(copy.data(), size, encoding);
    if (shape.depth > maxDepth || shape.attributes > maxAttributes) return false;
    doc.Clear();
    doc.Parse(copy.data(), nullptr, encoding);
    return !doc.Error();
}

}  // namespace base
