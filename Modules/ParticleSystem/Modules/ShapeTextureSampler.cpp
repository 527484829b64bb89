/*
 * Multiplies particle colours by texels of the shape's texture. Init caches the module's settings
 * and a pointer to its pixel copy, Fetch4 reads and clips four texels, and Apply4 multiplies them
 * in and ages out particles left with zero alpha. Init has to succeed before either is called,
 * since Fetch4 uses the pointer unchecked, and the module's pixel array must stay alive and in
 * place meanwhile.
 */
#include "Modules/ParticleSystem/Modules/ShapeTextureSampler.h"
#include <cmath>
#include "Modules/ParticleSystem/Modules/ShapeModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// Just above 100, so the particle's age lies past its full lifetime.
constexpr float kTintDeadAge = 100.00001f;
// Keeps a coordinate of 1 inside the last texel: 0.9999 * 256 is about 255.97, index 255.
constexpr float kTintCoordinateLimit = 0.9999f;

// Red and blue, then green and alpha, blended by w / 256 in wrapping u32 arithmetic.
uint32_t MixPacked(uint32_t p, uint32_t q, uint32_t w)
{
    // A negative difference wraps, and the mask drops the wrapped high bits and the fractions.
    // Bytes 0 and 255 with w = 128 give 255 * 128 >> 8 = 127.
    const uint32_t lo = ((p & 0xff00ffu) + ((((q & 0xff00ffu) - (p & 0xff00ffu)) * w) >> 8)) & 0xff00ffu;
    // The difference is shifted down before the multiplication, so the product lands back in the
    // upper bytes without a further shift.
    const uint32_t hi = ((p & 0xff00ff00u) + ((((q >> 8) & 0xff00ffu) - ((p & 0xff00ff00u) >> 8)) * w)) & 0xff00ff00u;
    return lo | hi;
}

float TexelCoordinate(float c, int32_t size)
{
    // Not a number would make the texel index undefined.
    if (!std::isfinite(c))
        return 0.0f;
    return std::fmin(c, kTintCoordinateLimit) * float(size);
}

int32_t TexelIndex(float f, int32_t size)
{
    const int32_t i = int32_t(std::trunc(f));
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
}
} // namespace

ColorRGBA ToColorBytes(const ColorRGBAf& color)
{
    // The comparisons are ordered so that a value that is not a number fails the first one and
    // gives 0; 0.5 gives 128.
    auto byte = [](float c) { return uint8_t((c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f) * 255.0f + 0.5f); };
    return ColorRGBA(byte(color.r), byte(color.g), byte(color.b), byte(color.a));
}

void ShapeTextureSampler::Init(const ShapeModule& shape)
{
    // Cleared first, so that each early return leaves the sampler inactive even if it was set up
    // before.
    pixels = nullptr;
    const Texture2D* texture = shape.m_CachedTexture;
    if (!texture)
        return;
    width = texture->GetDataWidth();
    height = texture->GetDataHeight();
    // A copy that does not match the texture's size is never read.
    if (width <= 0 || height <= 0 || shape.m_TexturePixels.size() != size_t(width) * size_t(height))
        return;
    pixels = &shape.m_TexturePixels;
    clipChannel = shape.m_TextureClipChannel & 3;
    // 0.5 becomes 128. A full 1 becomes 256, which is above every byte value and so clips every
    // texel.
    threshold = int32_t(shape.m_TextureClipThreshold * 256.0f);
    colorAffects = shape.m_TextureColorAffectsParticles;
    alphaAffects = shape.m_TextureAlphaAffectsParticles;
    bilinear = shape.m_TextureBilinearFiltering;
}

void ShapeTextureSampler::Fetch4(const float u[4], const float v[4], ColorRGBA out[4]) const
{
    const ColorRGBA* texels = pixels->data();
    for (int lane = 0; lane < 4; ++lane)
    {
        float fx = TexelCoordinate(u[lane], width);
        float fy = TexelCoordinate(v[lane], height);
        uint32_t texel;
        if (!bilinear)
        {
            texel = texels[TexelIndex(fx, width) + width * TexelIndex(fy, height)].GetUInt32();
        }
        else
        {
            // Texel centres lie at half coordinates. With width 4, u = 0.5 gives 2.0 and then 1.5,
            // so texels 1 and 2 are mixed with weight 127. Neighbours past the edge repeat the
            // last texel instead of wrapping round.
            fx = std::fmax(fx - 0.5f, 0.0f);
            fy = std::fmax(fy - 0.5f, 0.0f);
            const int32_t x0 = TexelIndex(fx, width), y0 = TexelIndex(fy, height);
            const uint32_t wx = uint32_t((fx - std::floor(fx)) * 255.0f);
            const uint32_t wy = uint32_t((fy - std::floor(fy)) * 255.0f);
            const int32_t x1 = x0 + 1 < width ? x0 + 1 : width - 1;
            const int32_t y1 = y0 + 1 < height ? y0 + 1 : height - 1;
            const uint32_t a = texels[x0 + width * y0].GetUInt32(), b = texels[x1 + width * y0].GetUInt32();
            const uint32_t c = texels[x0 + width * y1].GetUInt32(), d = texels[x1 + width * y1].GetUInt32();
            texel = MixPacked(MixPacked(a, b, wx), MixPacked(c, d, wx), wy);
        }
        // Tested on the filtered texel before the affect rules overwrite channels. A clipped texel
        // loses its alpha even when alphaAffects is off; otherwise a channel that must not tint
        // becomes 255, which leaves the particle's byte unchanged.
        if (int32_t((texel >> (8 * clipChannel)) & 0xFFu) < threshold)
        {
            texel &= 0x00FFFFFFu;
        }
        else
        {
            if (!colorAffects)
                texel |= 0x00FFFFFFu;
            if (!alphaAffects)
                texel |= 0xFF000000u;
        }
        out[lane] = ColorRGBA::FromUInt32(texel);
    }
}

void ShapeTextureSampler::Apply4(ParticleSystemParticles& particles, size_t first, const float u[4], const float v[4]) const
{
    ColorRGBA texels[4];
    Fetch4(u, v, texels);
    const size_t count = size_t(particles.count > 0 ? particles.count : 0);
    for (size_t lane = 0; lane < 4; ++lane)
    {
        const size_t i = first + lane;
        const ColorRGBA tinted = MultiplyColors(ColorRGBA::FromUInt32(particles.color[i]), texels[lane]);
        particles.color[i] = tinted.GetUInt32();
        // Lanes past the live count are tinted but not aged. The test is on the product, so a
        // faint particle can die on an unclipped texel: alpha 1 times 100 rounds to 0.
        if (threshold >= 1 && i < count && tinted.a == 0)
            particles.agePercent[i] = kTintDeadAge;
    }
}
