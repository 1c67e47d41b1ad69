#pragma once
// Reads the PNG pictures skins are made of - 8 bits a channel, RGBA or RGB,
// or 8-bit palettes (with alpha), not interlaced - straight to pixels, without
// starting an image codec.
// Anything else is refused and left to GDI+. Portable: no windows.h.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace toolkit {

// No side longer than this is read: the largest skin picture, a window's
// background at twice the size, is about half as long.
constexpr uint32_t PNG_MAX_SIDE = 2048;

// Unpremultiplied 0xAARRGGBB pixels, rows top to bottom. False (and nothing
// in pixels) for a damaged file or one of a kind not read here. Memory grows
// with the picture data that arrives, not with what the header claims.
bool ReadPng(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height, std::vector<uint32_t>& pixels);

// The sides a PNG file's header gives, for a file of any kind of PNG; false
// when data does not start like one.
bool PngHeaderSides(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);

}  // namespace toolkit
