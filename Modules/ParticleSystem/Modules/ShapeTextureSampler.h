#pragma once
// The shape's texture tint: new particles read the texel under their texture
// coordinates from the module's copy of the texture's pixels, take its
// colour and lose it (alpha 0) where the chosen channel is below the clip
// threshold; with a threshold, such particles die.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShapeModule;
struct ParticleSystemParticles;

struct ShapeTextureSampler
{
    const dynamic_array<ColorRGBA>* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t clipChannel = 3;  // byte compared: 0 r, 1 g, 2 b, 3 a
    int32_t threshold = 0;    // 0 .. 256
    bool colorAffects = true;
    bool alphaAffects = true;
    bool bilinear = false;

    // Unset without a resolved texture.
    void Init(const ShapeModule& shape);
    bool IsActive() const { return pixels && !pixels->empty(); }
    // Four texels at (u[k], v[k]) after clipping and the affect rules; the
    // coordinates lie in [0, 1] (coordinates that are not numbers read 0).
    void Fetch4(const float u[4], const float v[4], ColorRGBA out[4]) const;
    // Tints the group at `first` and, with a threshold, kills the clipped.
    void Apply4(ParticleSystemParticles& particles, size_t first, const float u[4], const float v[4]) const;
};

// x * y / 255 rounded, byte by byte.
inline uint8_t MultiplyColorBytes(uint32_t x, uint32_t y)
{
    const uint32_t t = x * y + 128u;
    return uint8_t((t + (t >> 8)) >> 8);
}

inline ColorRGBA MultiplyColors(const ColorRGBA& a, const ColorRGBA& b)
{
    return ColorRGBA(MultiplyColorBytes(a.r, b.r), MultiplyColorBytes(a.g, b.g), MultiplyColorBytes(a.b, b.b), MultiplyColorBytes(a.a, b.a));
}

// Each channel held to [0, 1] (not a number gives 0), times 255, rounded.
ColorRGBA ToColorBytes(const ColorRGBAf& color);
