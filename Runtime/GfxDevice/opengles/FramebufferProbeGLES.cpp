/*
 * Finds out whether a texture format can be rendered to by attaching a texture to a scratch
 * framebuffer and asking the driver if it is complete. The caller checks the entry points, creates
 * the probe texture, gives it storage in the format under test, and then asks for the verdict,
 * which also deletes the texture.
 */
#include "Runtime/GfxDevice/opengles/FramebufferProbeGLES.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

namespace
{
bool AttachmentCompletes(ApiGLES& api, uint32_t texture, GLenum textureTarget, bool depth)
{
    const GLEntryPoints& gl = api.gl;
    const GLenum attachment = depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0;
    GLESObjectPair framebuffer = api.CreateFramebuffer();
    api.BindFramebuffer(kGLESFramebufferDraw, framebuffer);
    gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, textureTarget, texture, 0);
    // A framebuffer without colour needs its draw buffer off on ES 3.
    if (depth && gl.glDrawBuffers)
    {
        const GLenum none = GL_NONE;
        gl.glDrawBuffers(1, &none);
    }
    const bool complete = gl.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Detached before the framebuffer is deleted, so the texture is no longer attached when the
    // caller deletes it.
    gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, textureTarget, 0, 0);
    api.DeleteFramebuffer(framebuffer);
    return complete;
}
} // namespace

bool CanProbeFramebuffersGLES(const GLEntryPoints& gl)
{
    return gl.glGenTextures && gl.glTexImage2D && gl.glTexParameteri && gl.glGenFramebuffers && gl.glFramebufferTexture2D &&
           gl.glCheckFramebufferStatus && gl.glBindFramebuffer;
}

uint32_t CreateProbeTextureGLES(ApiGLES& api, GLenum target)
{
    uint32_t texture = api.CreateTexture();
    api.BindTextureOnActiveUnit(texture, target);
    // Nearest filtering needs no mip levels, so a texture with only level 0 is usable.
    api.gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    api.gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

// Consumes the texture whatever the result; the caller must not use it afterwards.
bool TextureCompletesFramebufferGLES(ApiGLES& api, uint32_t& texture, GLenum textureTarget, bool depth)
{
    const GLEntryPoints& gl = api.gl;
    // An error still pending from the texture's creation counts as a refusal, and the framebuffer
    // test is skipped.
    const bool accepted = !gl.glGetError || gl.glGetError() == GL_NO_ERROR;
    const bool complete = accepted && AttachmentCompletes(api, texture, textureTarget, depth);
    api.DeleteTexture(texture);
    // A refused format may leave errors behind.
    if (gl.glGetError)
        while (gl.glGetError() != GL_NO_ERROR)
        {
        }
    return complete;
}
