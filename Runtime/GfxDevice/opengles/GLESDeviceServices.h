#pragma once
// What device integrations outside the renderer (the built-in VR viewer) use
// of the OpenGL ES device: the calling thread's context, the device itself,
// and the object attached to a framebuffer they were handed.
#include <cstdint>

class GfxDeviceGLES;

// The marker GetCurrentEAGLContext answers when the thread has no context.
inline void* const kNoCurrentGLESContext = nullptr;

// The current context of the calling thread, else kNoCurrentGLESContext.
void* GetCurrentEAGLContext();
// The OpenGL ES device, null when none exists.
GfxDeviceGLES* GetGLESDevice();

struct GLESFramebufferAttachment
{
    int32_t objectType;   // GL_TEXTURE, GL_RENDERBUFFER or GL_NONE
    uint32_t target;      // the framebuffer target the query bound
    int32_t objectName;
};
// Binds the framebuffer of the context, reads the attachment's object type
// and name, and binds the previous framebuffer again.
GLESFramebufferAttachment QueryFramebufferAttachment(GfxDeviceGLES& device, uint32_t framebuffer, void* context, uint32_t attachment);
