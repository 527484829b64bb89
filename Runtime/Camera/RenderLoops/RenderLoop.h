#pragma once
// The render-loop state a camera keeps for its whole life: its image
// filters and the context of the render in progress. The forward, deferred
// and legacy loops that draw a culled scene come later; until then a render
// loop records what it was asked to draw, and tests read the records.
#include <cstdint>
#include "Runtime/Camera/ImageFilters.h"

class Camera;
class PersistentShadowMaps;
struct CullResults;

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

// Draws the culled scene by the rendering path (3 deferred shading, 2
// legacy deferred lighting, forward otherwise). Records the call.
void DoRenderLoop(RenderLoop& loop, int32_t renderingPath, CullResults& results, PersistentShadowMaps* shadowMaps);

// What the render loops were asked, in order (tests).
struct RenderLoopCall
{
    enum Kind : int32_t
    {
        kCreateContext,
        kDoRenderLoop,
    };
    Kind kind;
    const Camera* camera;
    int32_t renderingPath;
    const PersistentShadowMaps* shadowMaps;
};
using RenderLoopListener = void (*)(const RenderLoopCall& call);
// Null stops recording.
void SetRenderLoopListener(RenderLoopListener listener);
