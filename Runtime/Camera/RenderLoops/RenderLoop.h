#pragma once
// The render-loop state a camera keeps for its whole life: its image
// filters and the context of the render in progress. The forward, deferred
// and legacy loops come later; until then one loop clears the camera, draws
// its skybox and then every visible renderer's nodes in render-queue order,
// and tests read what it was asked to do.
#include <cstdint>
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class PersistentShadowMaps;
class RenderNodeQueue;
struct CullResults;
struct RectInt;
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

// The order the nodes of a culled scene draw in: by the render queue of their
// first material slot (the slot's custom queue, else its shader's; nodes
// without slots at the default queue), equal queues in node order.
void SortRenderNodesByQueue(const RenderNodeQueue& nodes, dynamic_array<uint32_t>& order);

// Draws the culled scene of the context's camera: the camera's clear, its
// skybox, then every node of the shared renderer scene in its order, each
// material slot with pass 0 (of the replacement shader when the scene has
// one). Every rendering path draws so for now. Without a context, a shared
// renderer scene or a graphics device it only records the call.
void DoRenderLoop(RenderLoop& loop, int32_t renderingPath, CullResults& results, PersistentShadowMaps* shadowMaps);

// The final image effects: events 18 and 19 around the camera's filters
// (which run once image effects exist).
void RenderFinalImageEffects(Camera& camera, ShaderPassContext& context);
// The legacy GUI layer's draw of the elements on the culling mask into the
// pixel rectangle (the elements draw once the GUI renderer exists).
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
