#pragma once
// Small PNG and JPEG files made with the libraries themselves, pixels given
// top row first as the files store them.
#include <cstdint>
#include <vector>

struct PNGFixture
{
    uint32_t width = 1;
    uint32_t height = 1;
    // PNG_COLOR_TYPE_* and the bits of a sample.
    int colorType = 6;
    int bitDepth = 8;
    bool interlaced = false;
    // Packed rows as the file holds them, top first.
    std::vector<uint8_t> rows;
    // Palette images: RGB triples, and the alpha of the first entries (tRNS).
    std::vector<uint8_t> palette;
    std::vector<uint8_t> paletteAlpha;
};
std::vector<uint8_t> MakePNG(const PNGFixture& fixture);

// components 1 (grey) or 3 (RGB); baseline, quality 95.
std::vector<uint8_t> MakeJPEG(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& pixels);

// A small grey file whose header declares width × height: the pixels it
// holds are far fewer than the header claims.
std::vector<uint8_t> MakePNGDeclaring(uint32_t width, uint32_t height);
std::vector<uint8_t> MakeJPEGDeclaring(uint32_t width, uint32_t height);
