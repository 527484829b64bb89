#pragma once
// Asking the driver whether a texture can be rendered to: attach it alone to
// a fresh framebuffer and read the framebuffer's status. The capability
// probes of the context use it for depth, shadow-map and colour formats.
#include <cstdint>
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"

class ApiGLES;

// The width and height of the textures probed.
inline constexpr GLsizei kProbeTextureSizeGLES = 16;

// Whether the context has the calls the probes make.
bool CanProbeFramebuffersGLES(const GLEntryPoints& gl);
// A texture bound on the active unit at the target, filtering nearest (so it
// is complete with one level); its image is the caller's to make.
uint32_t CreateProbeTextureGLES(ApiGLES& api, GLenum target);
// Whether the texture just made (level 0 at textureTarget, a 2D target or a
// cube face) was accepted without error and completes a framebuffer as its
// only attachment: depth, else colour 0. The texture and the framebuffer are
// deleted, the bindings are back at 0 and the error queue is empty after.
bool TextureCompletesFramebufferGLES(ApiGLES& api, uint32_t& texture, GLenum textureTarget, bool depth);
