// The OpenGL ES device's render targets: setting, binding before draws,
// clears and resolves through the frame buffer manager of the current context.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

void GfxDeviceGLES::PrepareRenderTargetForDraw() {}
