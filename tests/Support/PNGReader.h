#pragma once
// Reads a PNG file back as 8-bit RGBA, the top row first (tests of written pictures).
#include <cstdint>
#include <string>
#include <vector>

struct PNGPicture
{
    uint32_t width = 0;
    uint32_t height = 0;
    // 8-bit RGBA file: false for any other colour type or depth.
    bool rgba8 = false;
    std::vector<uint8_t> pixels;

    const uint8_t* Pixel(uint32_t x, uint32_t y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// False with the reason in `error` when the file is not a readable PNG.
bool ReadPNGForTests(const std::string& path, PNGPicture& picture, std::string& error);
