#include "Modules/QuarnAnalytics/Public/CoreStats/DeviceInfoFlags.h"
#include <cstring>
#include "Modules/QuarnAnalytics/Public/CoreStats/DeviceIdentity.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxThreadingMode.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/SystemLanguageCode.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace
{
constexpr uint32_t FlagBit(int index, bool set)
{
    return set ? (1u << index) : 0u;
}

// The lower bit of the pair is always set, the upper one carries the value.
constexpr uint32_t FlagPair(int lowerIndex, bool value)
{
    return FlagBit(lowerIndex, true) | FlagBit(lowerIndex + 1, value);
}

struct DeviceFormatBit
{
    int bit;
    uint32_t format;
};

uint32_t DeviceFormatBits(const GraphicsCaps& caps, const DeviceFormatBit* bits, size_t count, int32_t usage)
{
    uint32_t flags = 0;
    for (size_t i = 0; i < count; ++i)
        flags |= FlagBit(bits[i].bit, caps.IsFormatSupported(bits[i].format, usage));
    return flags;
}

constexpr uint32_t kDeviceInfoDepthFormat = 46;
} // namespace

uint32_t GetSensorFlags()
{
    return FlagBit(0, IsGyroAvailable()) | FlagBit(1, PlatformHasDeviceCapabilityBit1()) | FlagBit(2, PlatformHasDeviceCapabilityBit2()) |
           FlagBit(4, IsMultiTouchEnabled()) | FlagBit(5, IsIPhoneModel()) | FlagBit(6, IsTouchPressureSupported()) | FlagBit(7, true);
}

uint32_t GetDeviceFlags(const GraphicsCaps& caps)
{
    return FlagBit(6, true) | FlagBit(11, true) | FlagBit(30, true) | FlagBit(31, true) | FlagBit(24, caps.hasNativeShadowMap) |
           FlagBit(25, caps.hasDepthTexture);
}

uint32_t GetTextureFormatFlags(const GraphicsCaps& caps)
{
    static const DeviceFormatBit kBits[] = {{1, 101}, {2, 113}, {3, 118}, {5, 124}, {6, 136}, {7, 52}, {8, 48}, {9, 49}};
    return FlagBit(0, true) | FlagBit(4, true) | DeviceFormatBits(caps, kBits, sizeof(kBits) / sizeof(kBits[0]), FormatUsage::kSample);
}

uint32_t GetRenderTargetFlags(const GraphicsCaps& caps)
{
    static const DeviceFormatBit kBits[] = {{1, 142}, {2, 143}, {3, 48}, {4, 52}, {5, 75}, {6, 49}, {7, kDeviceInfoDepthFormat}};
    return FlagBit(0, true) | DeviceFormatBits(caps, kBits, sizeof(kBits) / sizeof(kBits[0]), FormatUsage::kRender) |
           FlagBit(8, caps.hasRenderTargetsOfAnyFormat);
}

uint32_t GetGraphicsFeatureFlags(const GraphicsCaps& caps, const GraphicsFeatureState& state)
{
    const bool shadows = state.buildHasShadows && caps.hasShadows;
    return FlagPair(0, caps.hasInstancing) | FlagBit(2, caps.hasSRGBReadWrite) | FlagBit(3, caps.hasDeferredLighting) |
           FlagPair(4, caps.hasMultiSample) | FlagBit(6, caps.has3DTexture) | FlagBit(7, caps.hasTextureArrays) |
           FlagBit(8, caps.hasCubeArrayTextures) | FlagBit(9, (caps.shaderCaps & kShaderCapsCompute) != 0) | FlagBit(10, caps.hasGPUFences) |
           FlagPair(11, caps.hasAsyncReadback) | FlagBit(13, caps.hasNativeRenderPass) |
           FlagPair(14, state.threadingMode == kGfxThreadingModeThreaded) | FlagBit(16, caps.hasRenderToDepthTexture) |
           FlagBit(17, caps.hasMipStreaming) |
           FlagPair(18, state.deviceRunning && caps.IsFormatSupported(kDeviceInfoDepthFormat, FormatUsage::kRender)) |
           FlagBit(20, caps.hasIndirectDraw) | FlagBit(21, !caps.hasBlendMinMax) | FlagBit(22, shadows && caps.hasShadowSoftFilter);
}

GraphicsFeatureState GetCurrentGraphicsFeatureState()
{
    GraphicsFeatureState state;
    state.threadingMode = GetGfxThreadingMode();
    state.deviceRunning = IsGfxDeviceCreated();
    const BuildSettings* settings = GetBuildSettingsPtr();
    state.buildHasShadows = settings && settings->HasShadows();
    return state;
}

core::string GetGraphicsVersionText(const char* version, const char* driver)
{
    core::string text(version ? version : "");
    if (!driver || !*driver)
        return text;
    const char* found = std::strstr(text.c_str(), driver);
    if (!found || found - text.c_str() < 2)
        return text;
    const size_t position = static_cast<size_t>(found - text.c_str());
    return core::string(text.c_str(), position - 1) + core::string(found + std::strlen(driver));
}

core::string GetGraphicsVersionText(const GraphicsCaps& caps)
{
    return GetGraphicsVersionText(caps.apiVersionString, caps.driverVersionString);
}
} // namespace Analytics
} // namespace QuarnEngine
