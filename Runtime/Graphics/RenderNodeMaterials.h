#pragma once
// How render nodes reach the materials of renderers: on the main thread a
// material is loaded and its shared data built when needed; on worker threads
// only materials already in memory with ready shared data are taken. A slot
// without a material gets the default material with render queue -1.
#include <cstdint>

class PerThreadPageAllocator;
struct SharedMaterialData;

// One material slot of a node: the material's shared data (one reference
// held; null when the material was loaded but not ready) and its custom render
// queue (-1 for the default material that stands in for a missing one).
struct RenderNodeMaterial
{
    SharedMaterialData* data;
    int32_t customRenderQueue;
};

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

// The material entries of a run of nodes one builder writes: a slot naming
// the material the slot before it named reuses that entry, and the
// references the run's nodes hold on it are taken together when the run
// moves to another material or ends. Nothing a run hands out may be
// released before the run ends.
class RenderNodeMaterialRun
{
public:
    explicit RenderNodeMaterialRun(bool mainThread) : m_MainThread(mainThread) {}
    ~RenderNodeMaterialRun() { Flush(); }
    RenderNodeMaterialRun(const RenderNodeMaterialRun&) = delete;
    RenderNodeMaterialRun& operator=(const RenderNodeMaterialRun&) = delete;

    // AcquireRenderNodeMaterial on the main thread, AcquireLoadedRenderNodeMaterial elsewhere.
    RenderNodeMaterial Acquire(int32_t materialInstanceID)
    {
        if (!m_HasEntry || materialInstanceID != m_InstanceID)
            return AcquireAnother(materialInstanceID);
        if (m_Data)
            ++m_PendingReferences;
        return {m_Data, m_CustomRenderQueue};
    }
    // The one-entry list of a node with a single slot: the list the run made
    // last when it names the same material (the nodes share it, one
    // reference each), else a new one from the allocator. Null when no page
    // memory could be had.
    RenderNodeMaterial* AcquireSingle(int32_t materialInstanceID, PerThreadPageAllocator& allocator);
    // Takes the references counted so far.
    void Flush();

private:
    RenderNodeMaterial AcquireAnother(int32_t materialInstanceID);

    bool m_MainThread;
    bool m_HasEntry = false;
    int32_t m_InstanceID = 0;
    SharedMaterialData* m_Data = nullptr;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_PendingReferences = 0;
    // The single-slot list of the current entry, null until one is made.
    RenderNodeMaterial* m_SingleEntry = nullptr;
};
