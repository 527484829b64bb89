/*
 * Finds the framebuffer registered for the back buffer's colour surface, binds it for reading and
 * copies its pixels out, leaving it bound.
 */
#include "tests/Support/GLESBackBufferReadback.h"
#include <GLES3/gl3.h>

bool ReadGLESBackBuffer(GfxDeviceGLES& device, GLESBackBufferPixels& pixels)
{
    pixels = GLESBackBufferPixels();
    const RenderSurfaceBase* color = device.GetBackBufferColor();
    const GLESFramebufferRegistration* registration = color ? device.FindFramebuffer(color) : nullptr;
    if (!registration || color->width == 0 || color->height == 0)
        return false;
    device.BindFramebuffer(kGLESReadFramebuffer, registration->framebuffer, device.GetCurrentContext());
    pixels.width = color->width;
    pixels.height = color->height;
    pixels.rgba.resize(size_t(color->width) * color->height * 4);
    // Pixels take 4 bytes, so this alignment adds no row padding: a width of 3 gives 12 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, color->width, color->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.data());
    return true;
}
