#pragma once
// Every XML document we read goes through here: TinyXML 2.6.2 over-reads on a
// trailing UTF-8 lead byte and recurses without limit, so it only ever sees a
// NUL-padded copy of a document whose nesting we have checked first.
// Portable: no windows.h.
#include <cstddef>
#include <tinyxml.h>

namespace toolkit {

constexpr int XML_MAX_DEPTH = 128;

// Deepest element nesting of the document, counted without parsing it.
// Comments, CDATA, processing instructions, declarations and quoted attribute
// values are skipped; a truncated document answers the depth reached so far.
int XmlElementDepth(const char* data, size_t size);

// False when the document nests deeper than maxDepth or TinyXML reports an
// error. Parsing stops at the first NUL byte, as for any C string.
bool ParseXmlSafely(const char* data, size_t size, TiXmlDocument& doc,
                    TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING, int maxDepth = XML_MAX_DEPTH);

}  // namespace toolkit
