/*
 * Keeps a light's settings within valid ranges and derives from them the values that rendering
 * reads, such as the final colour, spot angle terms and area range. The free functions work on
 * plain LightSettings, and the class methods wrap them with what the shared block adds: cookie
 * lookup, matrices and an owned buffer of extra data. Clamp before precalculating, since the spot
 * angle terms divide by the sine and cosine of the half angle. Later changes to the settings need
 * another precalculation, as derived values are stored.
 */
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/LightRules.h"
#include "Runtime/Camera/LightUtilities.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSharedLightSourceFile[] = "Runtime/Camera/SharedLightData";

// Comparisons that a NaN fails: it counts as below the range, like any bad value.
float AtLeastOrLow(float value, float low)
{
    return value >= low ? value : low;
}
} // namespace

SharedLightData::SharedLightData(MemLabelId label) : ThreadSharedObject(label) {}

// The copy gets an extra data buffer of its own, because each destructor frees the one it holds.
SharedLightData::SharedLightData(MemLabelId label, const SharedLightData& other) : ThreadSharedObject(label), LightSettings(other)
{
    m_LightEvents.CopyFrom(other.m_LightEvents);
    SetExtraData(other.m_ExtraData);
}

SharedLightData::~SharedLightData()
{
    FreeExtraData();
}

void SharedLightData::FreeExtraData()
{
    if (m_ExtraData)
        FreeMemory(m_ExtraData, GetLabel());
    m_ExtraData = nullptr;
}

// Copies kExtraDataSize bytes, so the source must be at least that long. Null drops the buffer,
// and an existing buffer is reused.
void SharedLightData::SetExtraData(const void* source)
{
    if (!source)
    {
        FreeExtraData();
        return;
    }
    if (!m_ExtraData)
        m_ExtraData = AllocateMemory(kExtraDataSize, alignof(std::max_align_t), GetLabel(), 0, kSharedLightSourceFile, __LINE__);
    if (m_ExtraData)
        std::memcpy(m_ExtraData, source, kExtraDataSize);
}

void SharedLightData::Reset()
{
    LightSettings defaults;
    defaults.instanceID = instanceID;
    defaults.localToWorld = localToWorld;
    defaults.worldToLocal = worldToLocal;
    defaults.sceneCullingMask = sceneCullingMask;
    // Assigns only the settings part, leaving the shared object base and the light events
    // untouched. The identity, matrices and culling mask saved above survive.
    static_cast<LightSettings&>(*this) = defaults;
    innerSpotAngle = GetDefaultInnerSpotAngle(spotAngle);
    FreeExtraData();
    UpdateAreaBoundingRange();
}

void SharedLightData::CheckConsistency()
{
    if (const Texture* texture = dynamic_cast<Texture*>(ResolvePPtrInstanceID(cookie)))
    {
        const bool cube = texture->GetTextureDimension() == kTexDimCube;
        // Point lights need a cube cookie and other types must not have one, so a mismatch either
        // way clears it. An id that resolves to no texture never gets here and is kept.
        if ((type == kLightPoint) != cube)
            cookie = 0;
        else if (type == kLightSpot && texture->GetDataWidth() != texture->GetDataHeight())
        {
            LogEntry entry = MakeLogEntry("Spotlight cookies must be square (width and height must be equal)", kLogModeError, kSharedLightSourceFile,
                                          __LINE__);
            entry.instanceID = instanceID;
            SubmitLogEntry(entry);
            cookie = 0;
        }
    }
    ClampLightSettings(*this);
}

void SharedLightData::SetMatrices(Transform& transform)
{
    localToWorld = transform.GetLocalToWorldMatrixNoScale();
    worldToLocal = transform.GetWorldToLocalMatrixNoScale();
}

void SharedLightData::UpdateCookieBinding()
{
    // Cleared first so that a removed cookie leaves no old texture id or size behind.
    cookieTexture = LightCookieDescription();
    const Texture* texture = dynamic_cast<Texture*>(ResolvePPtrInstanceID(cookie));
    hasCookie = texture != nullptr;
    if (!texture)
        return;
    cookieTexture.textureID = texture->GetTextureID();
    cookieTexture.dimension = texture->GetTextureDimension();
    cookieTexture.width = texture->GetDataWidth();
    cookieTexture.height = texture->GetDataHeight();
}

void SharedLightData::UpdateFinalColor(bool useLinearIntensity)
{
    finalColor = ComputeLightFinalColor(*this, useLinearIntensity);
}

void SharedLightData::Precalc()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    // Without graphics settings, linear intensity counts as off.
    PrecalculateLightSettings(*this, settings && settings->GetLightsUseLinearIntensity(), GetActiveColorSpace());
}

void SharedLightData::UpdateAreaBoundingRange()
{
    UpdateLightAreaRange(*this);
}

float GetDefaultInnerSpotAngle(float spotAngle)
{
    // Scales the tangent of the half angle, not the angle itself, so the inner cone's radius is
    // 0.71875 of the outer one at the same distance. A spot angle of 60 gives about 45.1.
    return 2.0f * std::atan(0.71875f * std::tan(spotAngle * 0.5f * kDegreesToRadians)) / kDegreesToRadians;
}

void ClampLightSettings(LightSettings& s)
{
    s.type = std::clamp(s.type, static_cast<int32_t>(kLightSpot), static_cast<int32_t>(kLightDisc));
    if (s.lightmapping != kLightBakeMixed && s.lightmapping != kLightBakeFullyBaked && s.lightmapping != kLightBakeRealtimeOnly)
        s.lightmapping = kLightBakeRealtimeOnly;
    // Must follow the check above, as a disc light is fully baked whatever mode was chosen.
    if (s.type == kLightDisc)
        s.lightmapping = kLightBakeFullyBaked;
    s.range = AtLeastOrLow(s.range, 0.0f);
    s.intensity = AtLeastOrLow(s.intensity, 0.0f);
    s.areaSize.x = AtLeastOrLow(s.areaSize.x, 0.0f);
    s.areaSize.y = AtLeastOrLow(s.areaSize.y, 0.0f);
    s.spotAngle = std::min(AtLeastOrLow(s.spotAngle, 1.0f), 179.0f);
    // Relies on spotAngle being clamped already, so the inner cone never exceeds the outer one.
    s.innerSpotAngle = std::min(AtLeastOrLow(s.innerSpotAngle, 0.0f), s.spotAngle);
    if (s.cookieSize < 0.0f)
        s.cookieSize = 0.0f;
    ShadowSettings& shadows = s.shadows;
    shadows.bias = std::min(AtLeastOrLow(shadows.bias, 0.0f), 10.0f);
    shadows.normalBias = std::min(AtLeastOrLow(shadows.normalBias, 0.0f), 3.0f);
    shadows.strength = std::min(AtLeastOrLow(shadows.strength, 0.0f), 1.0f);
    // Uses the clamped range: range 5 gives a floor of 0.05, so a near plane of 0.02 rises to
    // 0.05, while one of 20 drops to 10.
    const float nearest = std::min(s.range * 0.01f, 0.1f);
    shadows.nearPlane = shadows.nearPlane < nearest ? nearest : std::min(shadows.nearPlane, 10.0f);
    if (s.bounceIntensity < 0.0f)
        s.bounceIntensity = 0.0f;
}

// The two modes differ in when intensity applies: linear mode converts the colour and then scales
// it, the other scales first and converts the product. A channel of 0.5 at intensity 2 gives about
// 0.43 in the first, with a white tint, and 1 in the second. Colour temperature counts only in
// linear mode, and alpha is not converted.
ColorRGBAf ComputeLightFinalColor(const LightSettings& s, bool useLinearIntensity)
{
    const ColorRGBAf& c = s.color;
    if (useLinearIntensity)
    {
        const ColorRGBAf tint = s.useColorTemperature ? CorrelatedColorTemperatureToRGB(s.colorTemperature) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        return ColorRGBAf(tint.r * GammaToLinearSpace(c.r) * s.intensity, tint.g * GammaToLinearSpace(c.g) * s.intensity,
                          tint.b * GammaToLinearSpace(c.b) * s.intensity, tint.a * c.a * s.intensity);
    }
    return ColorRGBAf(GammaToLinearSpace(c.r * s.intensity), GammaToLinearSpace(c.g * s.intensity), GammaToLinearSpace(c.b * s.intensity),
                      c.a * s.intensity);
}

void PrecalculateLightSettings(LightSettings& s, bool useLinearIntensity, int32_t colorSpace)
{
    s.finalColor = ComputeLightFinalColor(s, useLinearIntensity);
    // At a spot angle of 90 the half angle is 45 degrees, giving a cotangent of 1 and an inverse
    // cosine of about 1.414.
    const float half = s.spotAngle * 0.5f * kDegreesToRadians;
    s.cotanHalfSpotAngle = std::cos(half) / std::sin(half);
    s.invCosHalfSpotAngle = 1.0f / std::cos(half);
    // The area range first: the shader data of area lights carries it.
    UpdateLightAreaRange(s);
    SetupLightShaderData(s, colorSpace);
}

// Extends the range, measured from the centre, by half the shape's extent: a 3 by 4 rectangle with
// range 10 gives 12.5. Other light types keep their stored areaRange.
void UpdateLightAreaRange(LightSettings& s)
{
    if (s.type == kLightDisc)
        s.areaRange = s.range + s.areaSize.x * 0.5f;
    else if (s.type == kLightRectangle)
        s.areaRange = s.range + std::sqrt(s.areaSize.x * s.areaSize.x + s.areaSize.y * s.areaSize.y) * 0.5f;
}

float RectangleLightRangeFromIntensity(float intensity, const Vector2f& areaSize)
{
    if (intensity == 0.0f)
        return 0.0f;
    // Below 0.005 the old falloff never reached the threshold: no range rather than NaN.
    const float reach = std::max(intensity / 0.005f - 1.0f, 0.0f);
    // Intensity 0.505 gives a reach of 100, whose root 10 times half the longer side of a 4 by 2
    // light makes a range of 20.
    return std::sqrt(reach) * std::max(areaSize.x, areaSize.y) * 0.5f;
}

// The lowest set bit of the first four decides, so mask 6 takes the branch for 2. Bit 17 matters
// only together with bit 0. The mixed mode is written only for mixed results and otherwise keeps
// its old value.
void ApplyLegacyBakeMask(LightBakingOutput& out, int32_t mask)
{
    out.probeOcclusionLightIndex = -1;
    out.occlusionMaskChannel = -1;
    out.lightmapBakeType = kLightBakeRealtimeOnly;
    out.isBaked = false;
    if (mask & 1)
    {
        if (mask & (1 << 17))
        {
            out.lightmapBakeType = kLightBakeMixed;
            out.mixedLightingMode = 0;
        }
        else
            out.lightmapBakeType = kLightBakeRealtimeOnly;
    }
    else if (mask & 2)
        out.lightmapBakeType = kLightBakeFullyBaked;
    else if (mask & 4)
    {
        out.lightmapBakeType = kLightBakeMixed;
        out.mixedLightingMode = 1;
    }
    else if (mask & 8)
    {
        out.lightmapBakeType = kLightBakeMixed;
        out.mixedLightingMode = 2;
    }
    else
        return;
    // Also reached for mask 1 alone, which therefore reads as realtime only yet has isBaked set.
    out.isBaked = true;
}

// When lightmapped is true, mixedLightingMode keeps whatever value it had.
void ApplyLegacyLightmapped(LightBakingOutput& out, bool lightmapped)
{
    out.probeOcclusionLightIndex = -1;
    out.occlusionMaskChannel = -1;
    if (lightmapped)
    {
        out.lightmapBakeType = kLightBakeFullyBaked;
        out.isBaked = true;
        return;
    }
    out.lightmapBakeType = kLightBakeRealtimeOnly;
    out.mixedLightingMode = 2;
    out.isBaked = false;
}
