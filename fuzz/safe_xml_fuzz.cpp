// Any bytes through the hardened XML path: no over-read, no deep recursion.
#include <cstdint>
#include <cstdlib>
#include "base/safe_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size heap copy so ASan sees any read past the end.
    char* copy = static_cast<char*>(malloc(size ? size : 1));
    if (size) memcpy(copy, data, size);
    TiXmlDocument doc;
    if (base::ParseXmlSafely(copy, size, doc)) {
        for (const TiXmlElement* e = doc.RootElement(); e; e = e->NextSiblingElement())
            for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) (void)a->Value();
    }
    free(copy);
    return 0;
}
