#include "Runtime/Export/Graphics/SystemInfoBindings.h"
#include "PlatformDependent/iPhonePlayer/DeviceFacts.h"
#include "PlatformDependent/iPhonePlayer/DeviceUniqueIdentifier.h"
#include "PlatformDependent/iPhonePlayer/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/ShellCallbacks.h"
#include "PlatformDependent/iPhonePlayer/SystemInfo.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
constexpr int32_t kUsageSample = 0;
constexpr int32_t kUsageRender = 4;
constexpr int32_t kRenderTextureFormatNone = 29;
// The numeric-type and layout bits two compatible formats share.
constexpr uint32_t kComparedFlags = kFormatPropertyCompressed | kFormatPropertyPacked | kFormatPropertySRGB |
                                    kFormatPropertyNormalized | kFormatPropertyUnsigned | kFormatPropertySigned |
                                    kFormatPropertyInteger | kFormatPropertyFloat | kFormatPropertyDepth |
                                    kFormatPropertyStencil;

ScriptingStringPtr StringOrNull(const char* text)
{
    return text ? Scripting::NewString(text) : nullptr;
}

bool UsageBit(uint32_t format, int32_t usage)
{
    return GetGraphicsCaps().IsFormatSupported(format, usage);
}

bool IsSupportedFor(uint32_t format, int32_t usage)
{
    if (format == 0 || format >= kGraphicsFormatCount || !UsageBit(format, usage))
        return false;
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    if (usage >= 0 && usage <= 2)
        return UsageBit(format, kUsageSample) && desc.textureFormat != 0;
    if (usage == 4 || usage == 5 || (usage >= 9 && usage <= 14))
        return UsageBit(format, kUsageRender) &&
               (desc.renderTextureFormat != kRenderTextureFormatNone || GetGraphicsCaps().hasRenderTargetsOfAnyFormat);
    return true;
}

bool SameDescription(const GraphicsFormatDesc& a, const GraphicsFormatDesc& b)
{
    return a.blockSize == b.blockSize && a.blockWidth == b.blockWidth && a.blockHeight == b.blockHeight &&
           a.blockDepth == b.blockDepth && a.colorComponents == b.colorComponents &&
           a.alphaComponents == b.alphaComponents && (a.flags & kComparedFlags) == (b.flags & kComparedFlags);
}
} // namespace

ScriptingStringPtr SystemInfoBindings::GetOperatingSystem()
{
    return Scripting::NewString(systeminfo::GetOperatingSystemString().c_str());
}

int32_t SystemInfoBindings::GetOperatingSystemFamily()
{
    return 0;
}

ScriptingStringPtr SystemInfoBindings::GetDeviceUniqueIdentifier()
{
    return StringOrNull(::GetDeviceUniqueIdentifier());
}

ScriptingStringPtr SystemInfoBindings::GetDeviceName()
{
    return StringOrNull(::GetDeviceName());
}

ScriptingStringPtr SystemInfoBindings::GetDeviceModel()
{
    return StringOrNull(::GetDeviceModel());
}

int32_t SystemInfoBindings::GetDeviceType()
{
    return 1;
}

bool SystemInfoBindings::SupportsTextureFormatNative(int32_t textureFormat)
{
    const uint32_t format = ::GetGraphicsFormat(textureFormat, false);
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    // Uncompressed integer formats may be met by a compatible one; compressed and float formats must be supported themselves.
    const bool mayFallBack = !(desc.flags & (kFormatPropertyCompressed | kFormatPropertyFloat));
    return GetGraphicsCaps().IsFormatSupported(format, kUsageSample, mayFallBack ? 1 : 0);
}

bool SystemInfoBindings::IsFormatSupported(int32_t format, int32_t usage)
{
    return IsSupportedFor(uint32_t(format), usage);
}

int32_t SystemInfoBindings::GetCompatibleFormat(int32_t format, int32_t usage)
{
    const uint32_t requested = uint32_t(format) < kGraphicsFormatCount ? uint32_t(format) : 0;
    if (IsSupportedFor(requested, usage))
        return int32_t(requested);
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(requested);
    if (!(desc.flags & kFormatPropertyCompressed))
        for (uint32_t candidate = 0; candidate < kGraphicsFormatCount; ++candidate)
        {
            const GraphicsFormatDesc& other = GetGraphicsFormatDesc(candidate);
            const bool lowAlphaAllowed = !(other.flags & kFormatPropertyLowPrecisionAlpha) || (desc.flags & kFormatPropertyLowPrecisionAlpha);
            if (IsSupportedFor(candidate, usage) && SameDescription(desc, other) && lowAlphaAllowed)
                return int32_t(candidate);
        }
    const uint32_t fallback = GetGraphicsCaps().FindCompatibleFormat(requested, usage);
    return IsSupportedFor(fallback, usage) ? int32_t(fallback) : 0;
}

int32_t SystemInfoBindings::GetGraphicsFormat(int32_t defaultFormat)
{
    return int32_t(GetGraphicsCaps().GetDefaultFormat(defaultFormat));
}

void DisplayBindings::GetRenderingExtImpl(void* nativeDisplay, int32_t* width, int32_t* height)
{
    *width = 0;
    *height = 0;
    QueryDisplayRenderingResolution(static_cast<ShellScreen*>(nativeDisplay), width, height);
}

void DisplayBindings::GetSystemExtImpl(void* nativeDisplay, int32_t* width, int32_t* height)
{
    *width = 0;
    *height = 0;
    QueryDisplaySystemResolution(static_cast<ShellScreen*>(nativeDisplay), width, height);
}

int32_t DisplayBindings::RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY)
{
    *relativeX = x;
    *relativeY = y;
    return EngineRelativeMouseAt(nullptr, relativeX, relativeY);
}
