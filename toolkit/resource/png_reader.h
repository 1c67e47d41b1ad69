#pragma once
// Reads the PNG pictures skins are made of - 8 bits a channel, RGBA or RGB,
// or 8-bit palettes (with alpha), not interlaced - straight to pixels, without
// starting an image codec.
// Anything else is refused and left to GDI+. Portable: no windows.h.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace toolkit {

// No side longer than this is read.
constexpr uint32_t PNG_MAX_SIDE = 8192;

// Unpremultiplied 0xAARRGGBB pixels, rows top to bottom. False (and nothing
// in pixels) for a damaged file or one of a kind not read here.
bool ReadPng(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height, std::vector<uint32_t>& pixels);

}  // namespace toolkit
