#pragma once
// A skin file read into plain data: the window's attributes, its fonts and
// the element tree with attributes in file order. Pure: no windows.h. The
// controls are made from this by the window side (core/dialog_builder).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace toolkit {

using SkinAttributes = std::vector<std::pair<std::wstring, std::wstring>>;

struct SkinNode {
    std::wstring tag;
    SkinAttributes attributes;
    std::vector<SkinNode> children;
};

struct SkinFont {
    std::wstring name;
    long size = 12;  // pixels
    bool bold = false;
    bool underline = false;
    bool italic = false;
};

struct SkinDocument {
    SkinAttributes window;        // attributes of the Window root
    std::vector<SkinFont> fonts;  // index = font number used by controls
    std::vector<SkinNode> controls;
};

// False for bytes that are not a well-formed skin (bad XML, too deep, root not
// "Window"). The bytes go through the hardened XML path.
bool ParseSkinDocument(const uint8_t* data, size_t size, SkinDocument& out);

// One thing a window's first frame needs: a picture (file named) or a font
// (index into the skin's fonts).
struct StartItem {
    std::wstring picture;
    int font = -1;
    bool operator==(const StartItem& o) const { return picture == o.picture && font == o.font; }
};

// What the skin shows before any code changes it, in drawing order, each
// once: the background and plain-state pictures (the selected one where the
// skin selects the control) and the fonts of the texts of the controls it
// does not hide. At most `limit` items.
std::vector<StartItem> StartItemsOf(const SkinDocument& doc, size_t limit);

}  // namespace toolkit
