#pragma once
// The road one culled camera travels to be drawn (Camera::Render and the
// standalone renders in Camera.h): the perform-render functor that draws the
// culled scene, the scene preparation before every camera render and the
// device state a standalone render saves and puts back. The camera loop
// renders through it (CameraRenderCalls.h).
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class Camera;
class CameraStackRenderingState;
struct CullResults;

// What draws a camera's culled scene inside its render.
class CameraPerformRender
{
public:
    virtual void Perform(Camera* camera, int32_t renderingPath, CullResults* results) = 0;
    virtual ~CameraPerformRender() = default;
};

// DoRenderLoop with the camera's render-loop state, the results' rendering
// path and the camera's shadow-map cache; nothing for a null camera or
// results. One instance, made on first use.
CameraPerformRender& GetDefaultPerformRenderFunction();

// Called with the camera at fixed points of its render (pre-flare, post-render).
using CameraRenderCallback = void (*)(Camera& camera);

// Before every camera render: the renderer update manager brings the
// renderers' bounds up to date (no particle module, lights or proxy volumes
// need it in this build).
void UpdateSceneBeforeCameraRender();

// The canvases' updates and geometry that a camera drawn outside the camera loop needs.
void RunCameraStandaloneFrameHooks(Camera& camera);

// The device and render-manager state around a standalone render.
struct SavedCameraRenderState
{
    RectInt viewport;
    RectInt scissor;
    bool scissorEnabled = false;
    int32_t activeTextureID = 0;
    bool sRGBWrite = false;
    int32_t currentCameraID = 0;
    CameraStackRenderingState* currentCameraState = nullptr;
    Matrix4x4f world = Matrix4x4f::identity;
    Matrix4x4f view = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    int32_t depthTextureID = 0;
    int32_t depthTextureDimension = 0;
    int32_t depthNormalsTextureID = 0;
    int32_t depthNormalsTextureDimension = 0;
};
void SaveRenderState(SavedCameraRenderState& state);
// The saved camera becomes current again (and sets up its render again when
// it still exists), then the target, sRGB write, viewport, scissor,
// matrices and the two depth textures go back.
void RestoreRenderState(const SavedCameraRenderState& state);
