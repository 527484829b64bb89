#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/LightRules.h"
#include "Runtime/Camera/LightUtilities.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Math/ColorConversion.h"

namespace
{
constexpr float kLightDegreesToRadians = 2.0f * 3.14159265358979f / 360.0f;

// Comparisons that a NaN fails: it counts as below the range, like any bad value.
float AtLeastOrLow(float value, float low)
{
    return value >= low ? value : low;
}
} // namespace

float DefaultInnerSpotAngle(float spotAngle)
{
    return 2.0f * std::atan(0.71875f * std::tan(spotAngle * 0.5f * kLightDegreesToRadians)) / kLightDegreesToRadians;
}

void ClampLightSettings(LightSettings& s)
{
    s.type = std::clamp(s.type, static_cast<int32_t>(kLightSpot), static_cast<int32_t>(kLightDisc));
    if (s.lightmapping != kLightBakeMixed && s.lightmapping != kLightBakeFullyBaked && s.lightmapping != kLightBakeRealtimeOnly)
        s.lightmapping = kLightBakeRealtimeOnly;
    if (s.type == kLightDisc)
        s.lightmapping = kLightBakeFullyBaked;
    s.range = AtLeastOrLow(s.range, 0.0f);
    s.intensity = AtLeastOrLow(s.intensity, 0.0f);
    s.areaSize.x = AtLeastOrLow(s.areaSize.x, 0.0f);
    s.areaSize.y = AtLeastOrLow(s.areaSize.y, 0.0f);
    s.spotAngle = std::min(AtLeastOrLow(s.spotAngle, 1.0f), 179.0f);
    s.innerSpotAngle = std::min(AtLeastOrLow(s.innerSpotAngle, 0.0f), s.spotAngle);
    if (s.cookieSize < 0.0f)
        s.cookieSize = 0.0f;
    ShadowSettings& shadows = s.shadows;
    shadows.bias = std::min(AtLeastOrLow(shadows.bias, 0.0f), 10.0f);
    shadows.normalBias = std::min(AtLeastOrLow(shadows.normalBias, 0.0f), 3.0f);
    shadows.strength = std::min(AtLeastOrLow(shadows.strength, 0.0f), 1.0f);
    const float nearest = std::min(s.range * 0.01f, 0.1f);
    shadows.nearPlane = shadows.nearPlane < nearest ? nearest : std::min(shadows.nearPlane, 10.0f);
    if (s.bounceIntensity < 0.0f)
        s.bounceIntensity = 0.0f;
}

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
    const float half = s.spotAngle * 0.5f * kLightDegreesToRadians;
    s.cotanHalfSpotAngle = std::cos(half) / std::sin(half);
    s.invCosHalfSpotAngle = 1.0f / std::cos(half);
    // The area range first: the shader data of area lights carries it.
    if (s.type == kLightDisc)
        s.areaRange = s.range + s.areaSize.x * 0.5f;
    else if (s.type == kLightRectangle)
        s.areaRange = s.range + std::sqrt(s.areaSize.x * s.areaSize.x + s.areaSize.y * s.areaSize.y) * 0.5f;
    SetupLightShaderData(s, colorSpace);
}

float RectangleLightRangeFromIntensity(float intensity, const Vector2f& areaSize)
{
    if (intensity == 0.0f)
        return 0.0f;
    // Below 0.005 the old falloff never reached the threshold: no range rather than NaN.
    const float reach = std::max(intensity / 0.005f - 1.0f, 0.0f);
    return std::sqrt(reach) * std::max(areaSize.x, areaSize.y) * 0.5f;
}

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
    out.isBaked = true;
}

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
