/*
 * Measures how deeply a document's elements nest with a flat scan, and lets TinyXML parse a padded
 * copy only if that depth is within the limit. ParseXmlSafely calls XmlElementDepth first, because
 * the parser's recursion follows the nesting.
 */
#include "safe_xml.h"
#include <cstring>
#include <vector>

namespace toolkit {

namespace {
// Finds pattern at or after p; answers end when absent.
const char* Skip(const char* p, const char* end, const char* pattern)
{
    // The result points just past the match, so the scan resumes behind the terminator.
    size_t n = strlen(pattern);
    for (; p + n <= end; ++p)
        if (memcmp(p, pattern, n) == 0) return p + n;
    return end;
}
}  // namespace

int XmlElementDepth(const char* data, size_t size)
{
    if (!data) return 0;
    const char* p = data;
    const char* end = data + size;
    int depth = 0, deepest = 0;
    while (p < end) {
        if (*p != '<') { ++p; continue; }
        const char* q = p + 1;
        if (q < end && *q == '!') {
            // Searching starts behind the opening dashes, so they cannot count as part of the
            // terminator.
            if (end - q >= 3 && q[1] == '-' && q[2] == '-') p = Skip(q + 3, end, "-->");
            else if (end - q >= 8 && memcmp(q, "![CDATA[", 8) == 0) p = Skip(q + 8, end, "]]>");
            else p = Skip(q, end, ">");
            continue;
        }
        if (q < end && *q == '?') { p = Skip(q, end, "?>"); continue; }
        bool closing = q < end && *q == '/';
        // Walk to the tag's end, stepping over quoted attribute values.
        char quote = 0;
        const char* r = q;
        for (; r < end; ++r) {
            if (quote) { if (*r == quote) quote = 0; continue; }
            if (*r == '"' || *r == '\'') quote = *r;
            else if (*r == '>') break;
        }
        // The r > q test keeps "<>" from looking at the bracket itself.
        bool selfClosing = r < end && r > q && r[-1] == '/';
        if (closing) {
            // Surplus end tags stay at zero instead of hiding later nesting.
            if (depth > 0) --depth;
        } else if (!selfClosing) {
            if (++depth > deepest) deepest = depth;
        } else if (depth + 1 > deepest) {
            // A self-closing element counts as a level but opens none: "<a><b/></a>" answers 2.
            deepest = depth + 1;
        }
        p = r < end ? r + 1 : end;
    }
    return deepest;
}

bool ParseXmlSafely(const char* data, size_t size, TiXmlDocument& doc, TiXmlEncoding encoding, int maxDepth)
{
    if (!data) return false;
    if (XmlElementDepth(data, size) > maxDepth) return false;
    // The padding covers the longest UTF-8 sequence TinyXML may step over.
    std::vector<char> copy(size + 8, '\0');
    if (size) memcpy(copy.data(), data, size);
    doc.Clear();
    // TinyXML stores its own strings, so doc remains usable after the copy is freed.
    doc.Parse(copy.data(), nullptr, encoding);
    return !doc.Error();
}

}  // namespace toolkit
