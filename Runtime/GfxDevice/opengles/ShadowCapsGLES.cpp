#include "Runtime/GfxDevice/opengles/ShadowCapsGLES.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLESFormats.h"
#include "Runtime/Graphics/RenderTextureDesc.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
constexpr GLsizei kProbeSize = 16;

// True when a depth texture of the target, made as the shadow code makes its
// maps (optionally comparing against the stored depth), completes a framebuffer
// as its only attachment.
bool DepthTargetCompletes(ApiGLES& api, GLenum target, bool compare)
{
    const GLEntryPoints& gl = api.gl;
    uint32_t texture = api.CreateTexture();
    api.BindTextureOnActiveUnit(texture, target);
    const GLenum faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    const GLenum firstFace = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : GL_TEXTURE_2D;
    const GLenum internalFormat = GetGraphicsCapsGLES().isES2 ? GL_DEPTH_COMPONENT : GL_DEPTH_COMPONENT24;
    for (GLenum face = 0; face < faces; ++face)
        gl.glTexImage2D(firstFace + face, 0, static_cast<GLint>(internalFormat), kProbeSize, kProbeSize, 0, GL_DEPTH_COMPONENT,
                        GL_UNSIGNED_INT, nullptr);
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (compare)
    {
        gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    const bool accepted = !gl.glGetError || gl.glGetError() == GL_NO_ERROR;

    GLESObjectPair framebuffer = api.CreateFramebuffer();
    api.BindFramebuffer(kGLESFramebufferDraw, framebuffer);
    gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, firstFace, texture, 0);
    // A framebuffer without colour needs its draw buffer off on ES 3.
    if (gl.glDrawBuffers)
    {
        const GLenum none = GL_NONE;
        gl.glDrawBuffers(1, &none);
    }
    const bool complete = accepted && gl.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, firstFace, 0, 0);
    api.DeleteFramebuffer(framebuffer);
    api.DeleteTexture(texture);
    if (gl.glGetError)
        while (gl.glGetError() != GL_NO_ERROR)
        {
        }
    return complete;
}
} // namespace

void ProbeShadowCapsGLES(ApiGLES& api, GraphicsCaps& caps)
{
    const GLEntryPoints& gl = api.gl;
    const GraphicsCapsGLES& gles = GetGraphicsCapsGLES();
    // Shadow maps are render textures: the renderbuffer limit bounds them as any other.
    if (gles.maxRenderTextureSize > 0)
        caps.maxRenderTextureSize = gles.maxRenderTextureSize;
    if (!gl.glGenTextures || !gl.glTexImage2D || !gl.glTexParameteri || !gl.glGenFramebuffers || !gl.glFramebufferTexture2D ||
        !gl.glCheckFramebufferStatus || !gl.glBindFramebuffer)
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
