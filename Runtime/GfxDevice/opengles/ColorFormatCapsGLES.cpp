/*
 * Asks the driver which half and float colour formats it can render to, by attaching a small
 * texture of each to a framebuffer, and corrects the usage bits in the capabilities to match. The
 * default HDR format is chosen last, since the choice reads the corrected capabilities.
 */
#include "Runtime/GfxDevice/opengles/ColorFormatCapsGLES.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferProbeGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLESFormats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Half R to RGBA, float R to RGBA, then the packed 11-11-10 float format.
constexpr uint32_t kProbedFormats[] = {45, 46, 47, 48, 49, 50, 51, 52, 74};
// These bits go together when a probe fails, because blending, read-back and multisampling mean
// nothing for a format that cannot be a colour target. The sample bit is left out and so survives.
constexpr uint32_t kRenderDependentUsage = kGLESUsageRender | kGLESUsageBlend | kGLESUsageReadPixels | kGLESUsageMSAA2x |
                                           kGLESUsageMSAA4x | kGLESUsageMSAA8x | kGLESUsageMSAA16x;

// A texture made as render textures are (level 0, the format's GL triple).
bool ColorTargetCompletes(ApiGLES& api, const GLESFormatTranslation& format)
{
    uint32_t texture = CreateProbeTextureGLES(api, GL_TEXTURE_2D);
    api.gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internalFormat), kProbeTextureSizeGLES, kProbeTextureSizeGLES, 0,
                        format.externalFormat, format.type, nullptr);
    return TextureCompletesFramebufferGLES(api, texture, GL_TEXTURE_2D, false);
}
} // namespace

void ProbeColorFormatCapsGLES(ApiGLES& api, GraphicsCaps& caps)
{
    const GLEntryPoints& gl = api.gl;
    if (!CanProbeFramebuffersGLES(gl))
        return;
    const bool clamped = GetGraphicsCapsGLES().forceClamped;
    for (const uint32_t format : kProbedFormats)
    {
        uint32_t& usage = caps.formatUsages[format];
        const GLESFormatTranslation& translation = api.translate.GetFormat(format);
        // A format without the sample bit or a GL translation is not probed, so its bits stay as
        // they were.
        if (!(usage & kGLESUsageSample) || translation.internalFormat == 0)
            continue;
        if (ColorTargetCompletes(api, translation))
        {
            if (!clamped)
                usage |= kGLESUsageRender;
        }
        else
            usage &= ~kRenderDependentUsage;
    }
    caps.defaultFormats[kDefaultFormatHDR] = SelectDefaultHDRFormatGLES(caps);
}
