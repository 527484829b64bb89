#include "Runtime/GfxDevice/opengles/ShadowCapsGLES.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferProbeGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLESFormats.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// True when a depth texture of the target, made as the shadow code makes its
// maps (optionally comparing against the stored depth), completes a framebuffer
// as its only attachment.
bool DepthTargetCompletes(ApiGLES& api, GLenum target, bool compare)
{
    const GLEntryPoints& gl = api.gl;
    uint32_t texture = CreateProbeTextureGLES(api, target);
    const GLenum faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    const GLenum firstFace = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : GL_TEXTURE_2D;
    const GLenum internalFormat = GetGraphicsCapsGLES().isES2 ? GL_DEPTH_COMPONENT : GL_DEPTH_COMPONENT24;
    for (GLenum face = 0; face < faces; ++face)
        gl.glTexImage2D(firstFace + face, 0, static_cast<GLint>(internalFormat), kProbeTextureSizeGLES, kProbeTextureSizeGLES, 0,
                        GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    if (compare)
    {
        gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return TextureCompletesFramebufferGLES(api, texture, firstFace, true);
}
} // namespace

void ProbeShadowCapsGLES(ApiGLES& api, GraphicsCaps& caps)
{
    const GLEntryPoints& gl = api.gl;
    const GraphicsCapsGLES& gles = GetGraphicsCapsGLES();
    // Shadow maps are render textures: the renderbuffer limit bounds them as any other.
    if (gles.maxRenderTextureSize > 0)
        caps.maxRenderTextureSize = gles.maxRenderTextureSize;
    if (!CanProbeFramebuffersGLES(gl))
        return;
    const bool depth = gles.hasDepthTexture && DepthTargetCompletes(api, GL_TEXTURE_2D, false);
    caps.hasDepthTexture = depth;
    caps.hasShadows = depth;
    // Comparison in the sampler: core on ES 3, an extension on ES 2.
    const bool compareSampling = !gles.isES2 || HasExtension(kGL_EXT_shadow_samplers);
    caps.hasNativeShadowMap = depth && compareSampling && DepthTargetCompletes(api, GL_TEXTURE_2D, true);
    // Comparison samplers filter linearly on every ES 3 device.
    caps.hasShadowSoftFilter = caps.hasNativeShadowMap;
    const bool depthCubes = !gles.isES2 || HasExtension(kGL_OES_depth_texture_cube_map);
    caps.depthCubeRenderTextures = depth && depthCubes && DepthTargetCompletes(api, GL_TEXTURE_CUBE_MAP, caps.hasNativeShadowMap);
    // The depth and shadow-map render textures are made and sampled as probed.
    constexpr uint32_t kDepthTargetUsage = kGLESUsageRender | kGLESUsageSample;
    uint32_t& depthUsage = caps.formatUsages[kGraphicsFormatDepthAuto];
    uint32_t& shadowUsage = caps.formatUsages[kGraphicsFormatShadowAuto];
    depthUsage = depth ? depthUsage | kDepthTargetUsage : depthUsage & ~kDepthTargetUsage;
    shadowUsage = caps.hasNativeShadowMap ? shadowUsage | kDepthTargetUsage : shadowUsage & ~kDepthTargetUsage;
}
