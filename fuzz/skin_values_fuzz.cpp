// Feeds arbitrary bytes to every skin value parser and to the skin document
// reader. The first byte picks the parser.
#include <cstddef>
#include <cstdint>
#include "toolkit/skin/skin_values.h"
#include "toolkit/skin/skin_document.h"

using namespace toolkit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::wstring s = Utf8ToWide(reinterpret_cast<const char*>(data + 1), size - 1);
    SkinRect rc;
    SkinSize sz;
    uint32_t argb;
    bool b;
    TextAlign align;
    ImageDescriptor image;
    long v;
    switch (data[0] % 9) {
    case 0: ParseRect(s, rc); break;
    case 1: ParseSize(s, sz); break;
    case 2: ParseColor(s, argb); break;
    case 3: ParseBool(s, b); break;
    case 4: ParseAlign(s, align); break;
    case 5:
        // Only a blank text reads as "no image".
        if (ParseImageDescriptor(s, image) && image.file.empty() &&
            s.find_first_not_of(L" \t\r\n") != std::wstring::npos)
            __builtin_trap();
        break;
    case 6: ParseMarkup(s); break;
    case 7: ParseInt(s, v); WideToUtf8(s); break;
    case 8: {
        SkinDocument doc;
        ParseSkinDocument(data + 1, size - 1, doc);
        break;
    }
    }
    return 0;
}
