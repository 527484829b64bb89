#pragma once
// The camera the render manager draws with, as the graphics objects ask it:
// the current camera (null for none), whether it is rendering, its viewport
// on the screen and within its target, and its built-in render targets. The
// render manager registers the table when the program starts; without it
// there is no current camera.
#include <cstdint>
#include "Runtime/Math/Rect.h"

class Camera;
class RenderTexture;

struct CurrentViewCallbacks
{
    const Camera* (*currentCamera)() = nullptr;
    bool (*isRendering)(const Camera& camera) = nullptr;
    Rectf (*screenViewportRect)(const Camera& camera) = nullptr;
    Rectf (*normalizedViewportRectForTarget)(const Camera& camera) = nullptr;
    RenderTexture* (*builtinRenderTexture)(const Camera& camera, int32_t type) = nullptr;
};
// Copied.
void RegisterCurrentView(const CurrentViewCallbacks& callbacks);

const Camera* GetCurrentViewCamera();
// The answers of a camera GetCurrentViewCamera gave.
bool IsCurrentViewRendering(const Camera& camera);
Rectf GetCurrentViewScreenRect(const Camera& camera);
Rectf GetCurrentViewTargetRect(const Camera& camera);
RenderTexture* GetCurrentViewBuiltinTarget(const Camera& camera, int32_t type);
