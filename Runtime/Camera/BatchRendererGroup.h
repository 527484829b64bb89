#pragma once
// Batch renderer groups: code that draws many instances of a mesh with a
// material submits them as batches and culls the instances itself. Each
// registered group is one more renderer list of every culling pass (after the
// six fixed ones): its batches are renderers of type 13, and its culling
// callback (a native function, or its managed object's culling method)
// writes, per pass, which instances of each batch are visible. Every batch
// with visible instances becomes one render node that draws exactly those.
// Nothing in this build registers a group through scripts; the machinery runs
// with any number, zero included.
#include <atomic>
#include <cstdint>
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Graphics/RendererSceneNode.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/dynamic_array.h"

class BatchRendererGroup;
class InstancedMeshRenderer;
class Mesh;
class RenderNodeQueue;
class ShaderPropertySheet;
struct CullResults;

// One batch's instances in a pass (12 bytes): where they start in the
// group's instance numbering, how many there are, and how many the culling
// kept (-1 until it says).
struct BatchVisibilityRecord
{
    int32_t offset;
    int32_t instanceCount;
    int32_t visibleCount;
};

// What one group's culling reads and writes in one pass (all TempJobAlloc).
struct BatchRendererGroupCullingData
{
    // The group's culling jobs; none when it scheduled nothing.
    JobFence cullingFence;
    Plane* cullingPlanes;
    int32_t cullingPlaneCount;
    BatchVisibilityRecord* batchVisibility;
    // Room for every instance: a batch's visible instance indices start at its offset.
    int32_t* visibleIndices;
    int32_t batchCount;
    int32_t instanceCount;
};

// The groups' culling of one pass, shared by whoever still reads it (the
// culling output, a shadow view, a node queue): the last release frees it.
struct BatchRendererGroupCullingOutput
{
    uint32_t label;
    std::atomic<int32_t> refCount;
    // One per registry entry; zeroed for empty entries.
    dynamic_array<BatchRendererGroupCullingData> groups;
    // The pass's renderer lists once the groups' lists joined them.
    dynamic_array<RendererCullingList> rendererLists;
};

// A group's native culling: writes the visibility of its batches into the
// data (on workers when it likes) and returns the fence of the jobs it started.
using BatchRendererGroupCullingCallback = JobFence (*)(BatchRendererGroup& group, BatchRendererGroupCullingData& data,
                                                       const LODParameters& lodParameters);

class BatchRendererGroup
{
public:
    // Culled by a native function.
    explicit BatchRendererGroup(BatchRendererGroupCullingCallback callback, void* userData = nullptr);
    // Culled by the managed object's culling method (held by a strong handle).
    explicit BatchRendererGroup(ScriptingObjectPtr managedGroup);
    // Leaves the registry first.
    ~BatchRendererGroup();
    BatchRendererGroup(const BatchRendererGroup&) = delete;
    BatchRendererGroup& operator=(const BatchRendererGroup&) = delete;

    // A batch of instanceCount instances of the mesh's sub-mesh drawn with the
    // material (an instance id) on the layer, all inside bounds. The sheet
    // (one reference taken, may be null) holds the per-instance values, the
    // world matrices in "quarn_ObjectToWorldArray". The mesh must outlive
    // the batch. Returns the batch index; -1 when the batch renderer pool is
    // out of room.
    int32_t AddBatch(Mesh* mesh, int32_t subMesh, int32_t material, int32_t layer, const AABB& bounds, int32_t instanceCount,
                     ShaderPropertySheet* properties);

    BatchRendererGroupCullingCallback GetCullingCallback() const { return m_Callback; }
    void* GetUserData() const { return m_UserData; }
    ScriptingObjectPtr GetManagedGroup() const { return m_Managed.Resolve(); }
    int32_t GetBatchCount() const { return static_cast<int32_t>(m_InstanceCounts.size()); }
    const int32_t* GetInstanceCounts() const { return m_InstanceCounts.data(); }
    // The group's renderer list: one scene node and bounds per batch.
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    const InstancedMeshRenderer* GetBatchRenderer(int32_t batch) const { return m_Renderers[size_t(batch)]; }
    // The registry index; -1 while not registered.
    int32_t GetIndex() const { return m_Index; }

private:
    friend int32_t RegisterBatchRendererGroup(BatchRendererGroup& group);
    friend void UnregisterBatchRendererGroup(BatchRendererGroup& group);

    BatchRendererGroupCullingCallback m_Callback = nullptr;
    void* m_UserData = nullptr;
    ScriptingGCHandle m_Managed;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<int32_t> m_InstanceCounts;
    dynamic_array<InstancedMeshRenderer*> m_Renderers;
    int32_t m_Index = -1;
};

// The registry: entries of unregistered groups stay empty (null) until a new
// group takes the first of them; empty entries at the end go. Main thread.
int32_t RegisterBatchRendererGroup(BatchRendererGroup& group);
void UnregisterBatchRendererGroup(BatchRendererGroup& group);
BatchRendererGroup* const* GetBatchRendererGroups();
int32_t GetBatchRendererGroupCount();

// The groups' culling of one pass: null with an empty registry; otherwise a
// record per registry entry, and every group with batches and instances
// asked to cull them against the planes.
BatchRendererGroupCullingOutput* CullBatchRendererGroups(int32_t planeCount, const Plane* planes, const LODParameters& lodParameters);
// Copies the planes, numbers the group's instances batch after batch and
// makes room for their visible indices.
void SetupGroupCullingData(const BatchRendererGroup& group, const Plane* planes, int32_t planeCount, BatchRendererGroupCullingData& data);
// Waits for and clears every group's culling fence.
void SyncBatchRendererGroupJobs(BatchRendererGroupCullingOutput& output);
// Drops one reference; the last one waits for the jobs and frees the output.
void ReleaseBatchRendererGroupOutput(BatchRendererGroupCullingOutput* output);
// The queue releases the output (one reference handed over) when it is
// cleared. False, the reference dropped at once, when the queue has no free
// clean-up slot for the renderer type.
bool SetRenderNodeQueueCleanup(int rendererKind, RenderNodeQueue& queue, BatchRendererGroupCullingOutput* output);

// The scene culling pass: the groups culled into the results' output, and
// their lists added behind the fixed ones so that scene culling and the
// render-node queue see them.
void CullSceneBatchRendererGroups(CullResults& results);
