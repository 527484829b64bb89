/*
 * Forwards questions about the current camera through one table of function pointers, which
 * registration replaces as a whole.
 */
#include "Runtime/Graphics/CurrentView.h"

namespace
{
// Constant-initialised, so no later static initialiser can overwrite a table registered early.
constinit CurrentViewCallbacks gCurrentView;
}

void RegisterCurrentView(const CurrentViewCallbacks& callbacks)
{
    gCurrentView = callbacks;
}

const Camera* GetCurrentViewCamera()
{
    return gCurrentView.currentCamera ? gCurrentView.currentCamera() : nullptr;
}

bool IsCurrentViewRendering(const Camera& camera)
{
    return gCurrentView.isRendering(camera);
}

Rectf GetCurrentViewScreenRect(const Camera& camera)
{
    return gCurrentView.screenViewportRect(camera);
}

Rectf GetCurrentViewTargetRect(const Camera& camera)
{
    return gCurrentView.normalizedViewportRectForTarget(camera);
}

RenderTexture* GetCurrentViewBuiltinTarget(const Camera& camera, int32_t type)
{
    return gCurrentView.builtinRenderTexture(camera, type);
}
