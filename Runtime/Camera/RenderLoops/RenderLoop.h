#pragma once
// The render-loop state a camera keeps for its whole life: its image
// filters and the context of the render in progress (RenderLoopPrivate.h),
// the driver that draws a culled camera, and what tests read of the calls.
#include <cstdint>
#include "Runtime/Kavex/ImageFilters.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class PersistentShadowMaps;
class RenderNodeQueue;
struct CullResults;
struct RectInt;
struct RenderLoopContext;
struct ShaderPassContext;
struct SharedRendererScene;

struct RenderLoop
{
    // Null between renders.
    RenderLoopContext* context = nullptr;
    ImageFilters imageFilters;
};

RenderLoop* CreateRenderLoop();
// Also drops a context still held.
void DeleteRenderLoop(RenderLoop* loop);
// A context for the camera's render of the culled scene (one reference on
// the scene), replacing a previous one; none without a scene.
void CreateRenderLoopContext(Camera& camera, SharedRendererScene* scene, RenderLoop& loop);
// Drops the loop's reference on the context (the last one frees it and lets
// go of the scene) and empties the slot; nothing without one.
void ReleaseRenderLoopContext(RenderLoop& loop);

// Draws the culled scene of the context's camera: the opaque and
// transparent lists built from the scene's nodes, the opaque list through
// the path (3 deferred shading, 2 deferred lighting, else forward), then the
// skybox, motion vectors, halos and opaque image effects, then the
// transparent list. Open markers end and the wireframe flag goes back on
// every exit. Without a context or a graphics device it only records the call.
void DoRenderLoop(RenderLoop& loop, int32_t renderingPath, CullResults& results, PersistentShadowMaps* shadowMaps);

// The final image effects: events 18 and 19 around the camera's filters
// (which run once image effects exist).
void RenderFinalImageEffects(Camera& camera, ShaderPassContext& context);
// Tells the listener that the camera draws its legacy GUI layer (the
// elements themselves draw through GUILayer::RenderGUILayer).
void DrawGUILayer(Camera& camera, uint32_t cullingMask, const RectInt& pixelRect);

// What the render loops were asked, in order (tests).
struct RenderLoopCall
{
    enum Kind : int32_t
    {
        kCreateContext,
        kDoRenderLoop,
        kGUILayer,
    };
    Kind kind;
    const Camera* camera;
    int32_t renderingPath;
    const PersistentShadowMaps* shadowMaps;
};
using RenderLoopListener = void (*)(const RenderLoopCall& call);
// Null stops recording.
void SetRenderLoopListener(RenderLoopListener listener);
void NotifyRenderLoopListener(RenderLoopCall::Kind kind, const Camera* camera, int32_t renderingPath, const PersistentShadowMaps* shadowMaps);
