/*
 * Gives code outside the renderer a narrow way to the thread's EGL context, the live GL device and
 * a framebuffer's attachment. The attachment query goes through the device's ApiGLES, so the
 * caller passes in the device it got here.
 */
#include "Runtime/GfxDevice/opengles/GLESDeviceServices.h"
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

void* GetCurrentEAGLContext()
{
    using CurrentContextFn = void* (*)();
    // Looked up on each call: the entry points may change with the loaded GL.
    const auto current = reinterpret_cast<CurrentContextFn>(GetGLProcAddress("eglGetCurrentContext"));
    void* context = current ? current() : nullptr;
    return context ? context : kNoCurrentGLESContext;
}

GfxDeviceGLES* GetGLESDevice()
{
    return GetInitializedGfxDeviceGLES();
}

GLESFramebufferAttachment QueryFramebufferAttachment(GfxDeviceGLES& device, uint32_t framebuffer, void* context, uint32_t attachment)
{
    const GLESObjectPair pair{framebuffer, static_cast<GLESContextHandle>(reinterpret_cast<uintptr_t>(context))};
    ApiGLES& api = device.GetApi();
    // ES 2.0 has only the combined GL_FRAMEBUFFER target; separate draw and read targets came with
    // ES 3.0.
    GLESFramebufferAttachment result = {0, api.capsGLES->level == kGLESLevelES20 ? uint32_t(GL_FRAMEBUFFER) : uint32_t(GL_DRAW_FRAMEBUFFER), 0};
    api.GetFramebufferAttachment(pair, attachment, result.objectType, result.objectName);
    return result;
}
