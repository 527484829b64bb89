#pragma once
// The rules a light's record follows: the clamps of its consistency check,
// the values it derives after every change, and how older stored forms map
// onto the current one.
#include <cstdint>
#include "Runtime/Graphics/SharedLightData.h"

// Type, bake type, ranges, angles, shadow values and bounce intensity held in
// their ranges; a NaN counts as below its range.
void ClampLightSettings(LightSettings& settings);
// Linear, intensity applied; the colour temperature tints it only with linear intensity.
ColorRGBAf ComputeLightFinalColor(const LightSettings& settings, bool useLinearIntensity);
// The range plus half the area's extent for the two area types; other types keep theirs.
void UpdateLightAreaRange(LightSettings& settings);
// Final colour, half-angle values, shader data and the area bounding range.
void PrecalculateLightSettings(LightSettings& settings, bool useLinearIntensity, int32_t colorSpace);
// The range older rectangle lights had from their intensity.
float RectangleLightRangeFromIntensity(float intensity, const Vector2f& areaSize);
// The baking output of the first stored form: a mask of bake bits.
void ApplyLegacyBakeMask(LightBakingOutput& out, int32_t mask);
// The baking output of forms that only knew whether the light was lightmapped.
void ApplyLegacyLightmapped(LightBakingOutput& out, bool lightmapped);
