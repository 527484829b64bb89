#include "Runtime/GfxDevice/GraphicsCaps.h"
#include <cstring>
#include "Platform/Device/DeviceInfo.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCapsChangedCallbacks.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/FormatSupportQueries.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Initialised at compile time, so static constructors elsewhere can already read the defaults,
// whatever order they run in.
constinit GraphicsCaps gCaps;
int32_t gRequiredGLESLevel = 0;

bool IsGLES(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x;
}

// With "OpenGL ES 3.1", drivers "OpenGL ES" and version 3.0 the text ends "or OpenGL ES drivers
// only supports OpenGL 3.0".
core::string VersionRequired(const char* required, const char* drivers, const GraphicsCaps& caps)
{
    return Format("%s is required. Your GPU (%s) or %s drivers only supports OpenGL %i.%i", required, caps.rendererString, drivers,
                  caps.glesMajorVersion, caps.glesMinorVersion);
}

core::string VersionRequired(const char* required, const GraphicsCaps& caps)
{
    return VersionRequired(required, "OpenGL ES", caps);
}

bool IsInFormatList(uint32_t format, const uint32_t* begin, const uint32_t* end)
{
    for (const uint32_t* it = begin; it != end; ++it)
        if (*it == format)
            return true;
    return false;
}

template <size_t kCount>
bool IsInFormatList(uint32_t format, const uint32_t (&list)[kCount])
{
    return IsInFormatList(format, list, list + kCount);
}

// These lists hold GraphicsFormat numbers. They are searched linearly, so order is free, and none
// contains 0, so "no format" fails each lookup.
constexpr uint32_t kSetPixels32Formats[] = {1, 3, 4, 5, 7, 8, 54, 56, 57, 58, 59, 87, 88};
constexpr uint32_t kGetSetPixelsFormats[] = {1, 2, 3, 4, 5, 6, 7, 8, 21, 54, 87, 88, 66, 69, 45, 46, 48, 49, 50, 52, 89, 73};
constexpr uint32_t kReadPixelsFormats[] = {2, 3, 4, 6, 7, 8, 87, 88, 45, 21, 48, 52, 89};
constexpr uint32_t kReadPixelsOnGLESFormat = 69;
constexpr uint32_t kNoFormat = 0;

// The next format to try when one lacks a usage: the device's own stand-in,
// else the description's fallback.
uint32_t NextCompatibleFormat(const GraphicsCaps& caps, uint32_t format)
{
    // Indexes without a check: callers pass a format below kGraphicsCapsFormatCount.
    if (caps.compatibleFormats[format] != kNoFormat)
        return caps.compatibleFormats[format];
    return GetGraphicsFormatDesc(format).fallbackFormat;
}

bool HasUsageBit(const GraphicsCaps& caps, uint32_t format, int32_t usage)
{
    // The range tests come first because they guard both the array index and the shift; shifting a
    // 32-bit value by 32 or more is undefined.
    return format != kNoFormat && format < kGraphicsCapsFormatCount && usage >= 0 && usage < 32 &&
           (caps.formatUsages[format] & (1u << usage)) != 0;
}

// The description properties two interchangeable formats share.
constexpr uint32_t kComparedFlags = kFormatPropertyCompressed | kFormatPropertyPacked | kFormatPropertySRGB |
                                    kFormatPropertyNormalized | kFormatPropertyUnsigned | kFormatPropertySigned |
                                    kFormatPropertyInteger | kFormatPropertyFloat | kFormatPropertyDepth |
                                    kFormatPropertyStencil;

bool HaveSameDescription(const GraphicsFormatDesc& a, const GraphicsFormatDesc& b)
{
    return a.blockSize == b.blockSize && a.blockWidth == b.blockWidth && a.blockHeight == b.blockHeight &&
           a.blockDepth == b.blockDepth && a.colorComponents == b.colorComponents &&
           a.alphaComponents == b.alphaComponents && (a.flags & kComparedFlags) == (b.flags & kComparedFlags);
}
} // namespace

GraphicsCaps& GetGraphicsCaps()
{
    return gCaps;
}

bool GraphicsCaps::IsFormatSupported(uint32_t format, int32_t usage, int32_t mode) const
{
    if (format == kNoFormat || format >= kGraphicsCapsFormatCount || usage < 0 || usage >= 32)
        return false;
    if (HasUsageBit(*this, format, usage))
        return true;
    return mode == 1 && FindCompatibleFormat(format, usage) != kNoFormat;
}

uint32_t GraphicsCaps::FindCompatibleFormat(uint32_t format, int32_t usage) const
{
    if (format == kNoFormat || format >= kGraphicsCapsFormatCount)
        return kNoFormat;
    if (HasUsageBit(*this, format, usage))
        return format;
    // A chain may loop anywhere (A -> B -> C -> B), not only back to its start.
    bool visited[kGraphicsCapsFormatCount] = {};
    // Marking the start makes a format that links to itself end at the first step. In A -> B -> C
    // -> B, B and C are marked in turn and the second B returns 0; without the marks the loop
    // would never end.
    visited[format] = true;
    for (uint32_t next = NextCompatibleFormat(*this, format); next != kNoFormat && next < kGraphicsCapsFormatCount;
         next = NextCompatibleFormat(*this, next))
    {
        if (visited[next])
            return kNoFormat;
        if (HasUsageBit(*this, next, usage))
            return next;
        visited[next] = true;
    }
    return kNoFormat;
}

uint32_t GraphicsCaps::GetCompatibleFormat(uint32_t format, int32_t usage) const
{
    // Out-of-range values become 0 here, so the description lookup below gets a valid index.
    const uint32_t requested = format < kGraphicsCapsFormatCount ? format : kNoFormat;
    if (IsFormatUsableOnDevice(*this, requested, usage))
        return requested;
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(requested);
    // Compressed formats skip the scan and go straight to the fallback chain.
    if (!(desc.flags & kFormatPropertyCompressed))
    {
        // Candidates are tried in ascending order, so the lowest matching number wins.
        for (uint32_t candidate = 1; candidate < kGraphicsCapsFormatCount; ++candidate)
        {
            const GraphicsFormatDesc& other = GetGraphicsFormatDesc(candidate);
            // A low-precision alpha never stands in for a format that keeps its alpha.
            const bool alphaKept = !(other.flags & kFormatPropertyLowPrecisionAlpha) || (desc.flags & kFormatPropertyLowPrecisionAlpha);
            if (alphaKept && HaveSameDescription(desc, other) && IsFormatUsableOnDevice(*this, candidate, usage))
                return candidate;
        }
    }
    const uint32_t fallback = FindCompatibleFormat(requested, usage);
    // The chain walk tests only the usage mask, so its result must still pass the device test.
    // Only the first match on the chain is tried; if that is refused, the answer is 0.
    return IsFormatUsableOnDevice(*this, fallback, usage) ? fallback : kNoFormat;
}

uint32_t GraphicsCaps::GetDefaultFormat(int32_t formatClass) const
{
    return formatClass >= 0 && formatClass < kDefaultFormatClassCount ? defaultFormats[formatClass] : kNoFormat;
}

// Only the first byte of each string is cleared; numbers, flags and format tables keep their
// values.
void GraphicsCaps::ClearStrings()
{
    rendererString[0] = '\0';
    vendorString[0] = '\0';
    driverVersionString[0] = '\0';
    apiVersionString[0] = '\0';
    fixedVersionString[0] = '\0';
}

void GraphicsCaps::UpdateRenderPathSupport()
{
    UpdateRenderPathSupport(GetPhysicalMemoryMB());
}

void GraphicsCaps::UpdateRenderPathSupport(uint32_t physicalMemoryMB)
{
    const bool capable = (shaderCaps & kShaderCapsDeferredRenderPaths) != 0 && hasDepthTexture;
    // 449 MB fails, 450 MB passes, and so does an unknown size of 0.
    const bool enoughMemory = physicalMemoryMB == 0 || physicalMemoryMB >= kDeferredRenderingMinimumMemoryMB;
    hasDeferredLighting = capable && enoughMemory;
    // A capable device with one render target gets deferred lighting but not shading.
    hasDeferredShading = capable && enoughMemory && maxMRTs > 3;
    // Called after both flags are stored, so listeners reading this record see the new values. It
    // runs on every update, even when neither flag changed.
    GetGraphicsCapsChangedCallbacks().Invoke(0);
}

void SetGraphicsCapsRendererString(GraphicsCaps& caps, const char* name)
{
    // A longer name is cut to the field. A plain copy, since a formatted one
    // warns of that cut wherever a caller's longer buffer shares its unit.
    const char* const text = name ? name : "";
    // The limit of 127 characters leaves room for the terminator in the 128-byte field. The name
    // must not point into that field, since memcpy needs separate ranges.
    const size_t length = strnlen(text, sizeof(caps.rendererString) - 1);
    memcpy(caps.rendererString, text, length);
    caps.rendererString[length] = '\0';
}

void ResetGraphicsCapsForTests()
{
    // Overwrites the record in place, so references from GetGraphicsCaps stay valid. Capability
    // listeners are not called.
    GetGraphicsCaps() = GraphicsCaps();
    gRequiredGLESLevel = 0;
}

int32_t GetRequiredGLESLevel()
{
    return gRequiredGLESLevel;
}

void SetRequiredGLESLevelForTests(int32_t level)
{
    gRequiredGLESLevel = level;
}

core::string CheckGPUSupport(const GraphicsCaps& caps, int32_t requiredGLESLevel, int32_t activeColorSpace)
{
    // Comes before the version tests and applies to every renderer except the null one; colour
    // space 1 is linear.
    if (!caps.hasSRGBReadWrite && caps.renderer != kGfxRendererNull && activeColorSpace == 1)
        return Format("Your GPU (%s) or driver doesn't support linear rendering", caps.rendererString);
    // Packs major and minor into one number, 3.1 becoming 31, which orders correctly while the
    // minor version is a single digit.
    const int32_t version = caps.glesMajorVersion * 10 + caps.glesMinorVersion;
    // Desktop OpenGL has its own fixed minimum and ignores the required ES level.
    if (caps.renderer == kGfxRendererOpenGLCore)
        return version < 32 ? VersionRequired("OpenGL 3.2", "OpenGL", caps) : core::string(kMemTempAlloc);
    if (!IsGLES(caps.renderer))
        return core::string(kMemTempAlloc);
    switch (requiredGLESLevel)
    {
        case 1:
            if (version < 20)
                return VersionRequired("OpenGL ES 2.0", caps);
            break;
        case 2:
            // Version 0.0 gives no useful number to quote, so this case gets a message without
            // one.
            if (version == 0)
                return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", caps.rendererString);
            if (version < 30)
                return VersionRequired("OpenGL ES 3.0", caps);
            break;
        case 3:
        case 4:
            if (version < 31)
                return VersionRequired("OpenGL ES 3.1", caps);
            break;
        case 5:
            if (version < 32)
                return VersionRequired("OpenGL ES 3.2", caps);
            break;
        // Level 0 and unlisted levels require nothing.
        default: break;
    }
    return core::string(kMemTempAlloc);
}

bool IsSetPixels32Format(uint32_t format)
{
    return IsInFormatList(format, kSetPixels32Formats);
}

bool IsGetSetPixelsFormat(uint32_t format)
{
    return IsInFormatList(format, kGetSetPixelsFormats);
}

bool IsGetPixelsFormat(uint32_t format)
{
    return IsGetSetPixelsFormat(format) || (format != kNoFormat && IsCompressedFormat(format));
}

bool IsReadPixelsFormat(const GraphicsCaps& caps, uint32_t format)
{
    return IsInFormatList(format, kReadPixelsFormats) || (format == kReadPixelsOnGLESFormat && IsGLES(caps.renderer));
}
