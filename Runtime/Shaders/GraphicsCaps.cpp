/*
 * Holds the one global record of device capabilities and answers questions about it. Format
 * queries test a bit per usage and can fall back on a compatible format. CheckGPUSupport compares
 * a record with the project's needs and returns the text of the first failed requirement, or an
 * empty string.
 */
#include "Runtime/Shaders/GraphicsCaps.h"
#include <cstdio>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/Format.h"

namespace
{
constinit GraphicsCaps gCaps;
int32_t gRequiredGLESLevel = 0;

bool IsGLES(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x;
}

core::string VersionRequired(const char* required, const GraphicsCaps& caps)
{
    return Format("%s is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", required, caps.rendererString,
                  caps.glesMajorVersion, caps.glesMinorVersion);
}
} // namespace

GraphicsCaps& GetGraphicsCaps()
{
    return gCaps;
}

bool GraphicsCaps::IsFormatSupported(uint32_t format, int32_t usage, int32_t mode) const
{
    // The upper bound on usage also keeps the shift below within 32 bits.
    if (format == 0 || format >= kGraphicsCapsFormatCount || usage < 0 || usage >= 32)
        return false;
    if (formatUsages[format] & (1u << usage))
        return true;
    // Mode 1 tries one substitute and does not follow the chain further: the substitute must have
    // the usage bit itself.
    const uint32_t compatible = mode == 1 ? FindCompatibleFormat(format, usage) : 0;
    return compatible != 0 && compatible != format && compatible < kGraphicsCapsFormatCount &&
           (formatUsages[compatible] & (1u << usage)) != 0;
}

uint32_t GraphicsCaps::FindCompatibleFormat(uint32_t format, int32_t /*usage*/) const
{
    return format < kGraphicsCapsFormatCount ? compatibleFormats[format] : 0;
}

uint32_t GraphicsCaps::GetDefaultFormat(int32_t formatClass) const
{
    return formatClass >= 0 && formatClass < kDefaultFormatClassCount ? defaultFormats[formatClass] : 0;
}

void SetGraphicsCapsRendererString(GraphicsCaps& caps, const char* name)
{
    snprintf(caps.rendererString, sizeof(caps.rendererString), "%s", name ? name : "");
}

void ResetGraphicsCapsForTests()
{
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
    // Linear rendering is checked before the renderer is looked at, so it applies beyond OpenGL
    // ES; the null renderer is exempt.
    if (!caps.hasSRGBReadWrite && caps.renderer != kGfxRendererNull && activeColorSpace == 1)
        return Format("Your GPU (%s) or driver doesn't support linear rendering", caps.rendererString);
    if (!IsGLES(caps.renderer))
        return core::string(kMemTempAlloc);
    // Packs the version into one number so it compares as a whole: 3.1 becomes 31, which passes
    // level 2 (30) and fails level 5 (32).
    const int32_t version = caps.glesMajorVersion * 10 + caps.glesMinorVersion;
    switch (requiredGLESLevel)
    {
        case 1:
            if (version < 20)
                return VersionRequired("OpenGL ES 2.0", caps);
            break;
        case 2:
            // Version 0 means no driver version is known, so this message leaves the number out.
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
        default: break;
    }
    return core::string(kMemTempAlloc);
}
