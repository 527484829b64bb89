#pragma once
// How render nodes reach the materials of renderers: on the main thread a
// material is loaded and its shared data built when needed; on worker threads
// only materials already in memory with ready shared data are taken. A slot
// without a material gets the default material with render queue -1.
#include <cstdint>

struct RenderNodeMaterial;
struct SharedMaterialData;

enum RenderNodeMaterialState : int32_t
{
    kRenderNodeMaterialNotLoaded = 0,
    kRenderNodeMaterialNotReady = 1,
    kRenderNodeMaterialReady = 2,
};

// The material code behind the node fill. Tests put counted records in its place.
struct RenderNodeMaterialSource
{
    // Main thread: the material an instance id names (loaded when needed), its
    // shared data built with one reference and its custom render queue; null without one.
    SharedMaterialData* (*acquire)(int32_t materialInstanceID, int32_t& outCustomRenderQueue) = nullptr;
    // Any thread, nothing loaded or built: the state of the material an id names;
    // with takeReference and ready, its data with one reference and its queue.
    RenderNodeMaterialState (*lookUpLoaded)(int32_t materialInstanceID, bool takeReference, SharedMaterialData*& outData,
                                            int32_t& outCustomRenderQueue) = nullptr;
    // The default material's shared data with one reference: built on the main
    // thread, taken only when ready elsewhere (null then while it is not).
    SharedMaterialData* (*acquireDefault)(bool mainThread) = nullptr;
};
// A source with any empty entry restores the material code.
void SetRenderNodeMaterialSource(const RenderNodeMaterialSource& source);

// Main thread: the slot's material, else the default material with queue -1.
RenderNodeMaterial AcquireRenderNodeMaterial(int32_t materialInstanceID);
// Any thread: a loaded material (null data while not ready) with its queue, an
// unloaded or missing one the default material with queue -1.
RenderNodeMaterial AcquireLoadedRenderNodeMaterial(int32_t materialInstanceID);
// Any thread: 0 (an empty slot) and loaded materials with ready data are ready.
bool IsRenderNodeMaterialReady(int32_t materialInstanceID);
