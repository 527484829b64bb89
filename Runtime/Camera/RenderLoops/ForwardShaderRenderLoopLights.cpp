// The forward loop's per-object light blocks packed into one byte array,
// and the neighbours it reads through one function each.
#include <cmath>
#include <cstring>
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoopData.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/GlobalShaderState.h"

namespace
{
// The tolerance is absolute, so fades and strengths that differ only by rounding still compare as
// equal.
constexpr float kForwardBlockEpsilon = 1e-6f;

// A NaN on either side makes the test false, so such values count as different.
bool ForwardNearlyEqual(float a, float b)
{
    return std::fabs(a - b) <= kForwardBlockEpsilon;
}

// Fails when the header does not fit at the offset, and also when the light tail it announces
// would run past the array. In the second case the header has already been filled, so callers go
// by the return value.
bool ReadForwardHeader(const dynamic_array<uint8_t>& blocks, uint32_t offset, ForwardPackedLightsHeader& header)
{
    // The offset is tested first because the subtraction is unsigned and would wrap for an offset
    // beyond the end.
    if (offset > blocks.size() || blocks.size() - offset < sizeof(header))
        return false;
    // Copying the bytes out, instead of casting the pointer, means the offset needs no particular
    // alignment.
    std::memcpy(&header, blocks.data() + offset, sizeof(header));
    // Each light takes an index and a strength, 8 bytes together, so a count of 3 needs 24 bytes
    // after the header. Widening to size_t first keeps the product from wrapping at 32 bits where
    // size_t is wider.
    const size_t tail = size_t(header.lightCount) * (sizeof(int32_t) + sizeof(float));
    return blocks.size() - offset - sizeof(header) >= tail;
}
} // namespace

// Packs a block as header, then the light indices, then the strengths. The block starts at the
// array's size before the call, and that is the offset the readers need.
void AppendForwardLightsBlock(const ForwardLightsBlock& block, dynamic_array<uint8_t>& blocks)
{
    ForwardPackedLightsHeader header;
    for (int i = 0; i < SphericalHarmonicsL2::kShaderVectorCount; ++i)
        header.sh[i] = block.sh[i];
    header.probeMode = block.lightProbeMode;
    header.mainLight = block.mainLight;
    header.mainLightStrength = block.mainLightOcclusion;
    header.pixelLightCount = block.pixelLightCount;
    header.vertexLightCount = block.vertexLightCount;
    header.lastPixelLightFade = block.pixelFade;
    header.lastVertexLightFade = block.vertexFade;
    header.lightCount = static_cast<uint32_t>(block.lights.size());
    const size_t start = blocks.size();
    const size_t lightBytes = block.lights.size() * sizeof(int32_t);
    // Indices and strengths have the same element size, hence twice lightBytes. The new bytes are
    // uninitialized and the storage may move, so the write pointer is taken only after this.
    blocks.resize_uninitialized(start + sizeof(header) + 2 * lightBytes);
    uint8_t* out = blocks.data() + start;
    std::memcpy(out, &header, sizeof(header));
    // A block without lights is just its header, and memcpy is never handed the data pointer of an
    // empty list.
    if (lightBytes == 0)
        return;
    std::memcpy(out + sizeof(header), block.lights.data(), lightBytes);
    // One strength per light; a shorter list counts as full strength.
    for (size_t i = 0; i < block.lights.size(); ++i)
    {
        const float strength = i < block.occlusion.size() ? block.occlusion[i] : 1.0f;
        std::memcpy(out + sizeof(header) + lightBytes + i * sizeof(float), &strength, sizeof(float));
    }
}

// Undoes AppendForwardLightsBlock. On failure the output is reset to a default block, so nothing
// from an earlier read stays in it.
bool ReadForwardLightsBlock(const dynamic_array<uint8_t>& blocks, uint32_t offset, ForwardLightsBlock& out)
{
    ForwardPackedLightsHeader header;
    if (!ReadForwardHeader(blocks, offset, header))
    {
        out = ForwardLightsBlock();
        return false;
    }
    for (int i = 0; i < SphericalHarmonicsL2::kShaderVectorCount; ++i)
        out.sh[i] = header.sh[i];
    out.lightProbeMode = header.probeMode;
    out.mainLight = header.mainLight;
    out.mainLightOcclusion = header.mainLightStrength;
    out.pixelLightCount = header.pixelLightCount;
    out.vertexLightCount = header.vertexLightCount;
    out.pixelFade = header.lastPixelLightFade;
    out.vertexFade = header.lastVertexLightFade;
    // Both lists get the header's length, so each light has a strength after reading even if the
    // block was written from a shorter occlusion list.
    out.lights.resize(header.lightCount);
    out.occlusion.resize(header.lightCount);
    const uint8_t* tail = blocks.data() + offset + sizeof(header);
    if (header.lightCount != 0)
    {
        std::memcpy(out.lights.data(), tail, header.lightCount * sizeof(int32_t));
        std::memcpy(out.occlusion.data(), tail + header.lightCount * sizeof(int32_t), header.lightCount * sizeof(float));
    }
    return true;
}

// Light indices must match exactly and in the same order, while fades and strengths may differ by
// the tolerance. Equal offsets return true before anything is read.
bool ForwardLightsBlocksEqual(const dynamic_array<uint8_t>& blocks, uint32_t a, uint32_t b)
{
    if (a == b)
        return true;
    ForwardPackedLightsHeader x, y;
    if (!ReadForwardHeader(blocks, a, x) || !ReadForwardHeader(blocks, b, y))
        return false;
    // The light counts must agree before the tails are compared, because x.lightCount then sizes
    // the reads from both blocks.
    if (x.mainLight != y.mainLight || x.pixelLightCount != y.pixelLightCount || x.vertexLightCount != y.vertexLightCount ||
        x.lightCount != y.lightCount || std::memcmp(&x.probeMode, &y.probeMode, sizeof(x.probeMode)) != 0 ||
        !ForwardNearlyEqual(x.lastPixelLightFade, y.lastPixelLightFade) || !ForwardNearlyEqual(x.lastVertexLightFade, y.lastVertexLightFade))
        return false;
    const uint8_t* tailA = blocks.data() + a + sizeof(x);
    const uint8_t* tailB = blocks.data() + b + sizeof(y);
    const size_t lightBytes = size_t(x.lightCount) * sizeof(int32_t);
    if (std::memcmp(tailA, tailB, lightBytes) != 0)
        return false;
    // Strengths are compared one by one, since a byte comparison would reject values within the
    // tolerance.
    for (uint32_t i = 0; i < x.lightCount; ++i)
    {
        float sa, sb;
        std::memcpy(&sa, tailA + lightBytes + i * sizeof(float), sizeof(float));
        std::memcpy(&sb, tailB + lightBytes + i * sizeof(float), sizeof(float));
        if (!ForwardNearlyEqual(sa, sb))
            return false;
    }
    return true;
}

// Without a spot cookie the field keeps the value its default construction gave it.
ForwardRenderSettings GetForwardRenderSettings()
{
    ForwardRenderSettings settings;
    settings.ambientProbe = GetRenderSettingsAmbientProbe();
    if (const Texture2D* cookie = GetRenderSettingsSpotCookie())
        settings.spotCookie = int32_t(cookie->GetTextureID());
    return settings;
}

void ApplyForwardFogAndAmbient(GfxDevice& device)
{
    if (ShaderPassContext* context = GetShaderPassContext())
        SetupRenderSettingsFogAndAmbient(device, *context);
}
