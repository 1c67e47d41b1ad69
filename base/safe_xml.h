#pragma once
// Every XML document we read goes through here: TinyXML 2.6.2 over-reads on a
// trailing UTF-8 lead byte, recurses without limit and inserts attributes in
// quadratic time, so it only ever sees a NUL-padded copy of a document whose
// nesting and attribute counts we have measured first. Portable: no windows.h.
#include <cstddef>
#include <tinyxml.h>

namespace base {

constexpr int XML_MAX_DEPTH = 128;
constexpr int XML_MAX_ATTRIBUTES = 64;

// How far TinyXML's recursive parser will go into a document: the deepest
// element nesting it enters and the most attributes it reads into one element.
// Follows TinyXML's own reading step by step (where processing instructions,
// declarations, unknown tags, character references and, in UTF-8 mode, lead
// bytes end), up to where it would stop with an error; a plain scan of tags
// and quotes can be led to miss what the parser then walks into.
struct XmlShape {
    int depth = 0;
    int attributes = 0;
};
XmlShape ScanXmlShape(const char* data, size_t size, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// False when the document nests deeper than maxDepth, carries more than
// maxAttributes in one element, or TinyXML reports an error. Parsing stops at
// the first NUL byte, as for any C string.
bool ParseXmlSafely(const char* data, size_t size, TiXmlDocument& doc,
                    TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING, int maxDepth = XML_MAX_DEPTH,
                    int maxAttributes = XML_MAX_ATTRIBUTES);

}  // namespace base
