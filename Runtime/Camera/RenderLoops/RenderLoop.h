#pragma once
// The render-loop state a camera keeps for its whole life: its image
// filters and the context of the render in progress. The forward, deferred
// and legacy loops come later; until then one loop clears the camera, draws
// its skybox and then every visible renderer's nodes in render-queue order,
// and tests read what it was asked to do.
#include <cstdint>
#include "Runtime/Camera/ImageFilters.h"

class Camera;
class PersistentShadowMaps;
class Shader;
struct CullingOutput;
struct CullResults;
struct SceneCullingParameters;
struct ShaderPassContext;

// One camera render: which camera, which culled scene.
struct RenderLoopContext
{
    Camera* camera = nullptr;
    const void* sharedRendererScene = nullptr;
};

struct RenderLoop
{
    // Null between renders.
    RenderLoopContext* context = nullptr;
    ImageFilters imageFilters;
};

RenderLoop* CreateRenderLoop();
// Also drops a context still held.
void DeleteRenderLoop(RenderLoop* loop);
// A context for the camera's render of the culled scene, replacing a previous one.
void CreateRenderLoopContext(Camera& camera, const void* sharedRendererScene, RenderLoop& loop);
// Lets go of the context (and through it the culled scene); nothing without one.
void ReleaseRenderLoopContext(RenderLoop& loop);

// Draws the culled scene of the context's camera: the camera's clear, its
// skybox, then the visible renderers (DrawCulledRenderers, with the results'
// replacement shader when they carry one). Every rendering path draws so for
// now. Without a context or a graphics device it only records the call.
void DoRenderLoop(RenderLoop& loop, int32_t renderingPath, CullResults& results, PersistentShadowMaps* shadowMaps);

// The visible renderers of a culling pass turned into render nodes, and every
// material slot of every node drawn in render-queue order (the slot's custom
// queue, else its shader's; equal queues keep node and slot order): pass 0 of
// the slot's shader, or of the replacement shader when one is given, applied
// with the slot's material data, then the node's single-draw callback with
// the slot as sub-mesh under the node's world matrix. Slots without ready
// material data, and shaders without a pass, draw nothing. The replacement
// and depth passes draw through here.
void DrawCulledRenderers(const CullingOutput& output, const SceneCullingParameters& parameters, ShaderPassContext& context,
                         Shader* replacementShader);

// The camera events, by index.
enum CameraEvent : int32_t
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterEverything = 20,
    kCameraEventBeforeHaloAndLensFlares = 23,
    kCameraEventAfterHaloAndLensFlares = 24,
};
// Runs the command buffers the camera has at the event (none can be attached
// until command buffers exist).
void FireCameraEvent(Camera& camera, int32_t event);
// The final image effects: events 18 and 19 around the camera's filters
// (which run once image effects exist).
void RenderFinalImageEffects(Camera& camera);
// The legacy GUI layer's draw of the elements on the culling mask into the
// pixel rectangle (the elements draw once the GUI renderer exists).
void DrawGUILayer(Camera& camera, uint32_t cullingMask, int32_t x, int32_t y, int32_t width, int32_t height);

// What the render loops were asked, in order (tests).
struct RenderLoopCall
{
    enum Kind : int32_t
    {
        kCreateContext,
        kDoRenderLoop,
        kCameraEvent,
        kGUILayer,
    };
    Kind kind;
    const Camera* camera;
    int32_t renderingPath;
    const PersistentShadowMaps* shadowMaps;
    // The event of kCameraEvent; -1 otherwise.
    int32_t event = -1;
};
using RenderLoopListener = void (*)(const RenderLoopCall& call);
// Null stops recording.
void SetRenderLoopListener(RenderLoopListener listener);
