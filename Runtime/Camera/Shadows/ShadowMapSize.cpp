// The size of a light's shadow map, its cascades and split distances, and
// whether shadows are drawn at all.
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Shadows/ShadowMapSetup.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr int32_t kMinLocalShadowMapSize = 16;
constexpr int32_t kMinDirectionalShadowMapSize = 32;
constexpr int32_t kOtherLightShadowMapSize = 128;
// Devices with at least this much video memory get twice the size limits for maps without a custom
// resolution.
constexpr int32_t kLargeVideoMemoryMB = 480;
constexpr float kDirectionalScreenScale = 3.8f;
constexpr float kSpotScreenScale = 2.0f;
constexpr float kCascadeDistanceGrowth = 1.01f;
constexpr int32_t kMaxShadowCascadeCount = 4;

// The smallest power of two not below n (n at least 1 and at most 2^30).
int32_t NextShadowMapPowerOfTwo(int32_t n)
{
    // Taking one off first keeps an exact power as it is: 1024 becomes 1023, its bits fill to
    // 1023, and adding one gives 1024 again. 1025 becomes 1024, fills to 2047 and gives 2048.
    uint32_t v = static_cast<uint32_t>(n) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int32_t>(v + 1u);
}

// A texel count from a screen measure; anything past the largest map (or not a number) reads as the largest.
int32_t ShadowTexelsFromScreen(float value)
{
    // Negated so that NaN lands here too; it gives 0, which ends as the minimum size. Large values
    // are caught before the cast because converting a float outside the int range is undefined.
    if (!(value < static_cast<float>(kMaxShadowMapSize)))
        return std::isnan(value) ? 0 : kMaxShadowMapSize;
    return value > 0.0f ? static_cast<int32_t>(value) : 0;
}
} // namespace

// A custom resolution is held only by the device and kMaxShadowMapSize, not by the video memory
// limits.
int32_t GetMaxShadowMapSize(int32_t lightType, int32_t customResolution, int32_t resolutionShift)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool largeMemory = caps.videoMemoryMB >= kLargeVideoMemoryMB;
    switch (lightType)
    {
    case kLightSpot:
    {
        const int32_t cap = std::min(caps.maxRenderTextureSize, kMaxShadowMapSize);
        return customResolution > 0 ? cap : std::min(largeMemory ? 2048 : 1024, cap);
    }
    case kLightDirectional:
    {
        const int32_t cap = std::min(caps.maxRenderTextureSize, kMaxShadowMapSize);
        if (customResolution > 0)
            return cap;
        // Only an unshifted directional map gets the higher limit; any shift halves it.
        const int32_t limit = resolutionShift == 0 ? (largeMemory ? 4096 : 2048) : (largeMemory ? 2048 : 1024);
        return std::min(limit, cap);
    }
    case kLightPoint:
    {
        const int32_t cap = std::min(caps.maxCubeMapSize, kMaxShadowMapSize);
        return customResolution > 0 ? cap : std::min(largeMemory ? 1024 : 512, cap);
    }
    // Other types get the general limit without asking the device.
    default: return kMaxShadowMapSize;
    }
}

int32_t CalculateShadowMapSize(const ShadowCullData& camera, int32_t lightType, const Vector2f& lightScreenSize, int32_t resolutionShift,
                               int32_t customResolution)
{
    // A stored resolution past the highest setting reads as the highest: the shift never goes below 0.
    const int32_t shift = std::clamp(resolutionShift, 0, 30);
    int32_t size = 0;
    // A custom resolution ignores both the screen size and the shift.
    if (customResolution >= 1)
        // Clamped first: a value from data near the top of the int range would overflow the rounding.
        size = NextShadowMapPowerOfTwo(std::min(customResolution, kMaxShadowMapSize));
    else
    {
        const float width = static_cast<float>(camera.viewportWidth);
        const float height = static_cast<float>(camera.viewportHeight);
        // The light's larger side in pixels. A spot light covering half of a 1920x1080 view each
        // way gives 960, doubled to 1920, rounded to 2048, and 1024 after a shift of 1.
        const float screen = std::max(lightScreenSize.x * width, lightScreenSize.y * height);
        int32_t texels = 0;
        switch (lightType)
        {
        case kLightSpot: texels = ShadowTexelsFromScreen(screen * kSpotScreenScale); break;
        case kLightPoint: texels = ShadowTexelsFromScreen(screen); break;
        case kLightDirectional:
            // Uses the whole viewport and not the light's rectangle. At 1920x1080 this is about
            // 7296, rounded to 8192 and then held to 4096 or less at shift 0.
            texels = ShadowTexelsFromScreen(static_cast<float>(std::max(camera.viewportWidth, camera.viewportHeight)) * kDirectionalScreenScale);
            break;
        // Returned at once, past the shift, the minimum and the limit.
        default: return kOtherLightShadowMapSize;
        }
        // Rounding comes before the shift, so the result stays a power of two, or drops to 0 and
        // is raised to the minimum below.
        size = texels > 0 ? NextShadowMapPowerOfTwo(texels) >> shift : 0;
    }
    const int32_t minimum = lightType == kLightDirectional ? kMinDirectionalShadowMapSize : kMinLocalShadowMapSize;
    if (size < minimum)
        return minimum;
    return std::min(size, GetMaxShadowMapSize(lightType, customResolution, shift));
}

int32_t GetShadowResolutionShift(const SharedLightData& light, const QualityLevel& quality)
{
    const int32_t resolution = light.shadows.resolution == -1 ? quality.shadowResolution : light.shadows.resolution;
    // Each step down in the setting halves the side: 3 gives shift 0, 0 gives shift 3, an eighth.
    return 3 - resolution;
}

Vector2f GetLightScreenSize(const VisibleLight& light, bool stereo)
{
    Vector2f size(light.screenRects[0].width, light.screenRects[0].height);
    if (stereo)
    {
        // Each axis is taken on its own, so the width may come from one eye and the height from
        // the other.
        size.x = std::max(size.x, light.screenRects[1].width);
        size.y = std::max(size.y, light.screenRects[1].height);
    }
    return size;
}

int32_t CalculateShadowCascades(const ShadowCullData& camera, int32_t lightType, bool useCascadedShadowMaps, const QualityLevel& quality,
                                float distances[5], float ratios[5])
{
    const float start = camera.nearClip;
    const float end = camera.shadowDistance;
    int32_t count = 1;
    // Both arrays need five entries, one more than the largest cascade count.
    for (int32_t i = 0; i <= kMaxShadowCascadeCount; ++i)
        distances[i] = ratios[i] = 0.0f;
    // Orthographic cameras and local lights keep one cascade. The clamp also keeps every index
    // below within the arrays.
    if (lightType == kLightDirectional && !camera.isOrthographic && useCascadedShadowMaps)
        count = std::clamp(quality.shadowCascades, 1, kMaxShadowCascadeCount);
    distances[0] = start;
    ratios[0] = 0.0f;
    ratios[count] = 1.0f;
    if (count == 4)
        for (int32_t i = 0; i < 3; ++i)
            ratios[i + 1] = quality.shadowCascade4Split[i];
    else if (count == 2)
        ratios[1] = quality.shadowCascade2Split;
    // Ratios are fractions of the range from near plane to shadow distance. With 1, 101 and ratios
    // 0.1, 0.3, 0.5, the distances are 1, 11, 31, 51 and 101.
    for (int32_t i = 1; i < count; ++i)
        distances[i] = start + (end - start) * ratios[i];
    distances[count] = end;
    // Unused entries continue past the end by 1% each, so they still increase: two cascades ending
    // at 100 leave 101 and 102.01.
    for (int32_t i = count + 1; i <= kMaxShadowCascadeCount; ++i)
    {
        distances[i] = distances[i - 1] * kCascadeDistanceGrowth;
        ratios[i] = ratios[i - 1] * kCascadeDistanceGrowth;
    }
    return count;
}

bool ShadowsSupported()
{
    return GetGraphicsCaps().hasShadows;
}

bool ShadowsEnabled(bool requirePositiveDistance)
{
    const QualitySettings* settings = GetQualitySettings();
    // Falls back to a default level when no quality settings exist.
    const QualityLevel level = settings ? settings->GetCurrent() : GetFallbackQualityLevel();
    return ShadowsSupported() && level.shadows != 0 && (level.shadowDistance > 0.0f || !requirePositiveDistance);
}

bool SoftShadowsEnabled(int32_t qualityShadows, float shadowDistance)
{
    // Level 1 has shadows but only hard ones, so soft shadows need a value above it.
    return !GetGraphicsCaps().noSoftShadows && qualityShadows > 1 && shadowDistance > 0.0f;
}
