#pragma once
// Dilation and box downsampling of the albedo (8-bit RGBA) and emission
// (16-bit float RGBA) images rendered for the GI solver. Dilation fills each
// uncovered texel (alpha 0) from its covered 3 x 3 neighbours weighted by
// their alpha, never across UV charts when a chart mask is given; a gap of k
// texels closes after k passes. Each downsampling step halves both sizes.
#include <cstdint>

struct ChartMask;

struct GIImageRGBA8
{
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* texels = nullptr; // R, G, B, A bytes
};

struct GIImageRGBAHalf
{
    int32_t width = 0;
    int32_t height = 0;
    const uint16_t* texels = nullptr; // R, G, B, A half floats
};

// Dilates the given passes, then downsamples the given steps, and writes
// (width >> steps) x (height >> steps) texels to the destination; the source
// is not changed. Images below 2 x 2 are not dilated; a chart mask whose
// size differs from the image's is not used (logged once). False, with
// nothing written, when a downsampling step meets an odd size.
bool ApplyTextureOperationsRGBA8(const GIImageRGBA8& image, int32_t downsampleSteps, int32_t dilationPasses, uint8_t* destination,
                                 const ChartMask* mask);
bool ApplyTextureOperationsRGBAHalf(const GIImageRGBAHalf& image, int32_t downsampleSteps, int32_t dilationPasses,
                                    uint16_t* destination, const ChartMask* mask);
