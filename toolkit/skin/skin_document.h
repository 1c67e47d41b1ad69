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

}  // namespace toolkit
