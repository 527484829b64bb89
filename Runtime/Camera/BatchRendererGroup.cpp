/*
 * Keeps the registry of batch renderer groups, culls them for a pass and joins their batches to
 * the scene's renderer lists. A group stores its batches in parallel arrays; for a pass, their
 * counts become records with offsets, and a native callback or the managed method fills in
 * visibility and may leave a fence. The pass output owns those arrays and is reference counted,
 * and its last release waits for the fences before freeing them. List order follows registry order
 * behind the fixed lists, so the registry must not change between culling the groups and joining
 * their lists.
 */
#include "Runtime/Camera/BatchRendererGroup.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/InstancedMeshRenderer.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
const char kBatchRendererGroupSource[] = "Runtime/Camera/BatchRendererGroup";
constexpr uint32_t kInstancedMeshRendererPoolBlockSize = 32 * 1024;

// Both pointers are null until the static initialiser has run and again after clean-up; in that
// state registering returns -1, the group count is 0 and no batch renderer can be created.
dynamic_array<BatchRendererGroup*>* gBatchRendererGroups = nullptr;
MemoryPool* gInstancedMeshRendererPool = nullptr;

// The culling request and result as the managed culling method reads them.
struct ManagedLODParameters
{
    int32_t isOrthographic;
    Vector3f cameraPosition;
    float fieldOfView;
    float orthoSize;
    int32_t cameraPixelHeight;
};

struct ManagedCullingRequest
{
    // The pointers refer to the pass's own arrays, not copies, so what the managed method writes
    // lands directly in the group's culling data.
    Plane* cullingPlanes;
    int32_t cullingPlaneCount;
    BatchVisibilityRecord* batchVisibility;
    int32_t batchVisibilityCount;
    int32_t* visibleIndices;
    // The capacity of visibleIndices, which is the total instance count of the group, not the
    // number found visible.
    int32_t visibleIndexCount;
    ManagedLODParameters lodParameters;
};

// A managed job handle is a fence: its group and version.
struct ManagedCullingOutput
{
    JobFence cullingJobsFence;
};

void InvokeManagedCulling(ScriptingObjectPtr group, BatchRendererGroupCullingData& data, const LODParameters& lod)
{
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    // Without an object or the managed method nothing is called: the fence stays zeroed and each
    // batch keeps its visible count of -1.
    if (!group || !core || !core->BatchRendererGroup_InvokeOnPerformCulling)
        return;
    ManagedCullingRequest request{data.cullingPlanes,
                                  data.cullingPlaneCount,
                                  data.batchVisibility,
                                  data.batchCount,
                                  data.visibleIndices,
                                  data.instanceCount,
                                  {lod.isOrthographic ? 1 : 0, lod.cameraPosition, lod.fieldOfView, lod.orthoSize, lod.cameraPixelHeight}};
    // Zeroed first, so a method that throws before writing its result leaves an empty fence rather
    // than a random one.
    ManagedCullingOutput output{};
    ScriptingExceptionPtr exception = nullptr;
    CoreScriptingInvokers::BatchRendererGroup_InvokeOnPerformCulling(group, &request, &output, &exception);
    if (exception)
        GetScriptingInvoker().LogException(exception);
    // Taken over even after an exception, so that a fence written before the throw is still waited
    // for when the output is released.
    data.cullingFence = output.cullingJobsFence;
}

// Gives raw storage without running constructors; the caller fills the elements. A count of zero
// or less gives null, which FreeCullingArray accepts.
template <class T>
T* AllocateCullingArray(int32_t count)
{
    if (count <= 0)
        return nullptr;
    return static_cast<T*>(AllocateMemory(sizeof(T) * size_t(count), alignof(T), kMemTempJobAlloc, 0, kBatchRendererGroupSource, __LINE__));
}

void FreeCullingArray(void* memory)
{
    if (memory)
        FreeMemory(memory, kMemTempJobAlloc);
}

// Adapts the release to the queue's clean-up signature; userData is the output whose reference was
// handed over in SetRenderNodeQueueCleanup.
void ReleaseOutputSlot(RenderNodeQueue&, void* userData)
{
    ReleaseBatchRendererGroupOutput(static_cast<BatchRendererGroupCullingOutput*>(userData));
}

void InitializeBatchRendererGroups(void*)
{
    void* registry = AllocateMemory(sizeof(dynamic_array<BatchRendererGroup*>), alignof(dynamic_array<BatchRendererGroup*>), kMemRenderer, 0,
                                    kBatchRendererGroupSource, __LINE__);
    // Built in place in memory from the memory manager, so the clean-up has to call the destructor
    // by hand and then free with the same label.
    gBatchRendererGroups = new (registry) dynamic_array<BatchRendererGroup*>(kMemRenderer);
    void* pool = AllocateMemory(sizeof(MemoryPool), alignof(MemoryPool), kMemPoolAlloc, 0, kBatchRendererGroupSource, __LINE__);
    gInstancedMeshRendererPool =
        new (pool) MemoryPool(kMemPoolAlloc, true, "InstancedMeshRenderer", kInstancedMeshRendererBubbleSize, kInstancedMeshRendererPoolBlockSize);
}

void CleanupBatchRendererGroups(void*)
{
    if (gBatchRendererGroups)
    {
        gBatchRendererGroups->~dynamic_array<BatchRendererGroup*>();
        FreeMemory(gBatchRendererGroups, kMemRenderer);
        gBatchRendererGroups = nullptr;
    }
    if (gInstancedMeshRendererPool)
    {
        gInstancedMeshRendererPool->~MemoryPool();
        FreeMemory(gInstancedMeshRendererPool, kMemPoolAlloc);
        gInstancedMeshRendererPool = nullptr;
    }
}
} // namespace

// ---- Batch renderers ----------------------------------------------------------------------

static_assert(sizeof(InstancedMeshRenderer) <= kInstancedMeshRendererBubbleSize, "batch renderers fit the pool's bubbles");

InstancedMeshRenderer::InstancedMeshRenderer(Mesh* mesh, int32_t subMesh, int32_t material, int32_t layer, ShaderPropertySheet* properties,
                                             int32_t groupIndex, int32_t batchIndex)
    : BaseRenderer(kRendererBatchRendererGroup), m_Mesh(mesh), m_SubMesh(subMesh), m_Material(material), m_Layer(layer),
      m_Properties(properties), m_GroupIndex(groupIndex), m_BatchIndex(batchIndex)
{
    // The renderer holds its own reference to the sheet, given back in the destructor, so the
    // caller may drop its reference after adding the batch.
    if (m_Properties)
        m_Properties->AddRef();
}

InstancedMeshRenderer::~InstancedMeshRenderer()
{
    if (m_Properties)
        m_Properties->Release();
}

InstancedMeshRenderer* NewInstancedMeshRenderer(Mesh* mesh, int32_t subMesh, int32_t material, int32_t layer, ShaderPropertySheet* properties,
                                                int32_t groupIndex, int32_t batchIndex)
{
    // A missing or full pool gives null before the constructor runs, so a failed call takes no
    // reference on the sheet.
    void* memory = gInstancedMeshRendererPool ? gInstancedMeshRendererPool->Allocate(sizeof(InstancedMeshRenderer)) : nullptr;
    return memory ? new (memory) InstancedMeshRenderer(mesh, subMesh, material, layer, properties, groupIndex, batchIndex) : nullptr;
}

void DeleteInstancedMeshRenderer(InstancedMeshRenderer* renderer)
{
    if (!renderer)
        return;
    // The pool handles bare storage, so the destructor runs here first to release the property
    // sheet.
    renderer->~InstancedMeshRenderer();
    if (gInstancedMeshRendererPool)
        gInstancedMeshRendererPool->Deallocate(renderer);
}

// ---- Groups and the registry ------------------------------------------------------------

BatchRendererGroup::BatchRendererGroup(BatchRendererGroupCullingCallback callback, void* userData)
    : m_Callback(callback), m_UserData(userData), m_Nodes(kMemRenderer), m_Bounds(kMemRenderer), m_InstanceCounts(kMemRenderer),
      m_Renderers(kMemRenderer)
{
}

// m_Callback stays null, and that is what sends this group down the managed branch in
// CullBatchRendererGroups.
BatchRendererGroup::BatchRendererGroup(ScriptingObjectPtr managedGroup)
    : m_Nodes(kMemRenderer), m_Bounds(kMemRenderer), m_InstanceCounts(kMemRenderer), m_Renderers(kMemRenderer)
{
    m_Managed.AcquireStrong(managedGroup);
}

BatchRendererGroup::~BatchRendererGroup()
{
    // Must come before the renderers are deleted, because unregistering writes the index -1 into
    // each of them.
    UnregisterBatchRendererGroup(*this);
    for (InstancedMeshRenderer* renderer : m_Renderers)
        DeleteInstancedMeshRenderer(renderer);
    m_Managed.ReleaseAndClear();
}

int32_t BatchRendererGroup::AddBatch(Mesh* mesh, int32_t subMesh, int32_t material, int32_t layer, const AABB& bounds, int32_t instanceCount,
                                     ShaderPropertySheet* properties)
{
    // The index is read before anything is appended, so it equals the position the new entries get
    // in all four arrays. These arrays must stay the same length, since culling pairs them by
    // batch index.
    const int32_t batch = GetBatchCount();
    InstancedMeshRenderer* renderer = NewInstancedMeshRenderer(mesh, subMesh, material, layer, properties, m_Index, batch);
    // Leaving before the first push_back keeps the arrays in step when no renderer could be made.
    if (!renderer)
        return -1;
    renderer->GetTransformInfo().worldAABB = bounds;
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
    // A negative count is stored as 0; the batch still takes an index but adds nothing to the
    // numbering of instances.
    m_InstanceCounts.push_back(instanceCount > 0 ? instanceCount : 0);
    m_Renderers.push_back(renderer);
    return batch;
}

int32_t RegisterBatchRendererGroup(BatchRendererGroup& group)
{
    if (!gBatchRendererGroups)
        return -1;
    // Registering twice is harmless: the group keeps its index and gets no second entry.
    if (group.m_Index >= 0)
        return group.m_Index;
    dynamic_array<BatchRendererGroup*>& groups = *gBatchRendererGroups;
    // Finds the first empty entry, or the end. With entries A, null, B a new group gets index 1;
    // with A, B it is appended as index 2.
    int32_t index = 0;
    while (index < static_cast<int32_t>(groups.size()) && groups[size_t(index)])
        ++index;
    if (index == static_cast<int32_t>(groups.size()))
        groups.push_back(&group);
    else
        groups[size_t(index)] = &group;
    group.m_Index = index;
    // Batches added before registration carry the index -1, so they are brought up to date here;
    // later ones read m_Index in AddBatch.
    for (InstancedMeshRenderer* renderer : group.m_Renderers)
        renderer->SetGroupIndex(index);
    return index;
}

void UnregisterBatchRendererGroup(BatchRendererGroup& group)
{
    if (!gBatchRendererGroups || group.m_Index < 0)
        return;
    dynamic_array<BatchRendererGroup*>& groups = *gBatchRendererGroups;
    // The entry is emptied, not erased, so the other groups keep their indices. With A, null, B,
    // removing B then trims two entries and leaves just A.
    groups[size_t(group.m_Index)] = nullptr;
    // Empty entries at the end would only cost every pass a list.
    while (!groups.empty() && !groups.back())
        groups.pop_back();
    group.m_Index = -1;
    for (InstancedMeshRenderer* renderer : group.m_Renderers)
        renderer->SetGroupIndex(-1);
}

BatchRendererGroup* const* GetBatchRendererGroups()
{
    // Entries may be null, so callers check each one. The pointer is into the array itself and may
    // go stale when a group is registered.
    return gBatchRendererGroups ? gBatchRendererGroups->data() : nullptr;
}

int32_t GetBatchRendererGroupCount()
{
    return gBatchRendererGroups ? static_cast<int32_t>(gBatchRendererGroups->size()) : 0;
}

// ---- Culling ----------------------------------------------------------------------------

void SetupGroupCullingData(const BatchRendererGroup& group, const Plane* planes, int32_t planeCount, BatchRendererGroupCullingData& data)
{
    data.cullingPlaneCount = planeCount > 0 ? planeCount : 0;
    data.cullingPlanes = AllocateCullingArray<Plane>(data.cullingPlaneCount);
    for (int32_t i = 0; i < data.cullingPlaneCount; ++i)
        data.cullingPlanes[i] = planes[i];
    data.batchCount = group.GetBatchCount();
    data.batchVisibility = AllocateCullingArray<BatchVisibilityRecord>(data.batchCount);
    const int32_t* counts = group.GetInstanceCounts();
    // Running sum of the instance counts. Counts of 3, 0 and 5 give offsets 0, 3 and 3 and a total
    // of 8, so each batch has its own range in visibleIndices and workers can write different
    // batches without overlap.
    int32_t first = 0;
    for (int32_t batch = 0; batch < data.batchCount; ++batch)
    {
        data.batchVisibility[batch] = BatchVisibilityRecord{first, counts[batch], -1};
        first += counts[batch];
    }
    data.instanceCount = first;
    data.visibleIndices = AllocateCullingArray<int32_t>(first);
}

BatchRendererGroupCullingOutput* CullBatchRendererGroups(int32_t planeCount, const Plane* planes, const LODParameters& lodParameters)
{
    const int32_t groupCount = GetBatchRendererGroupCount();
    if (groupCount == 0)
        return nullptr;
    void* memory = AllocateMemory(sizeof(BatchRendererGroupCullingOutput), alignof(BatchRendererGroupCullingOutput), kMemTempJobAlloc, 0,
                                  kBatchRendererGroupSource, __LINE__);
    if (!memory)
        return nullptr;
    // The count starts at 1: that reference belongs to the caller, who must release it or hand it
    // on.
    BatchRendererGroupCullingOutput* output = new (memory)
        BatchRendererGroupCullingOutput{static_cast<uint32_t>(kMemTempJobAlloc.identifier), {1}, dynamic_array<BatchRendererGroupCullingData>(kMemTempJobAlloc),
                                        dynamic_array<RendererCullingList>(kMemTempJobAlloc)};
    // Zeroed records keep null arrays and an empty fence, so entries skipped below can still go
    // through the sync and free loops.
    output->groups.resize_zeroed(size_t(groupCount));
    BatchRendererGroup* const* groups = GetBatchRendererGroups();
    for (int32_t i = 0; i < groupCount; ++i)
    {
        BatchRendererGroup* group = groups[i];
        if (!group)
            continue;
        BatchRendererGroupCullingData& data = output->groups[size_t(i)];
        SetupGroupCullingData(*group, planes, planeCount, data);
        if (BatchRendererGroupCullingCallback callback = group->GetCullingCallback())
        {
            // With no instances there is nothing to decide, so the native callback is not called
            // and the fence stays empty.
            if (data.batchCount > 0 && data.instanceCount > 0)
                data.cullingFence = callback(*group, data, lodParameters);
        }
        else
            InvokeManagedCulling(group->GetManagedGroup(), data, lodParameters);
    }
    return output;
}

void SyncBatchRendererGroupJobs(BatchRendererGroupCullingOutput& output)
{
    for (BatchRendererGroupCullingData& data : output.groups)
        SyncFence(data.cullingFence);
}

void ReleaseBatchRendererGroupOutput(BatchRendererGroupCullingOutput* output)
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder. The
    // acquire-release order makes the other holders' earlier work visible to the thread that
    // frees.
    if (!output || output->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Jobs may still be reading the planes or writing the visibility arrays, so they must finish
    // before the arrays are freed.
    SyncBatchRendererGroupJobs(*output);
    for (BatchRendererGroupCullingData& data : output->groups)
    {
        FreeCullingArray(data.cullingPlanes);
        FreeCullingArray(data.batchVisibility);
        FreeCullingArray(data.visibleIndices);
    }
    // Copied out first, because the label lives inside the object that the next line destroys.
    const MemLabelId label{static_cast<int32_t>(output->label)};
    output->~BatchRendererGroupCullingOutput();
    FreeMemory(output, label);
}

// The caller gives up its reference whatever the result; on false it must not touch the output
// again unless it holds another.
bool SetRenderNodeQueueCleanup(int rendererKind, RenderNodeQueue& queue, BatchRendererGroupCullingOutput* output)
{
    // A queue without a free slot could not give the reference back: it never takes it.
    if (queue.AddCleanupSlot(rendererKind, &ReleaseOutputSlot, output))
        return true;
    ReleaseBatchRendererGroupOutput(output);
    return false;
}

void CullSceneBatchRendererGroups(CullResults& results)
{
    SceneCullingParameters& parameters = results.sceneCullParameters;
    CullingOutput& culling = results.sceneCullingOutput;
    BatchRendererGroupCullingOutput* output =
        CullBatchRendererGroups(parameters.cullingPlaneCount, parameters.cullingPlanes, parameters.lodParameters);
    // Stored before the null check, so an empty registry also leaves a definite null in the
    // results. Otherwise the results now hold the first reference.
    culling.batchRendererGroupOutput = output;
    if (!output)
        return;

    // The fixed lists, then one per registry entry (empty for an empty entry).
    const int32_t fixedCount = parameters.rendererListCount;
    // Six fixed lists and two registry entries, for example, give eight lists, and the group at
    // registry index 1 gets list 7.
    const int32_t listCount = fixedCount + static_cast<int32_t>(output->groups.size());
    output->rendererLists.resize_zeroed(size_t(listCount));
    for (int32_t i = 0; i < fixedCount; ++i)
        output->rendererLists[size_t(i)] = parameters.rendererLists[i];
    BatchRendererGroup* const* groups = GetBatchRendererGroups();
    // Null entries keep their zeroed list with count 0, so a list's position minus fixedCount
    // remains the registry index.
    for (size_t g = 0; g < output->groups.size(); ++g)
        if (const BatchRendererGroup* group = groups[g])
            output->rendererLists[size_t(fixedCount) + g] = {group->GetBounds(), group->GetNodes(), static_cast<uint32_t>(group->GetBatchCount())};

    IndexList* visible = static_cast<IndexList*>(
        AllocateMemory(sizeof(IndexList) * size_t(listCount), alignof(IndexList), kMemTempJobAlloc, 0, kBatchRendererGroupSource, __LINE__));
    if (!visible)
        return;
    for (int32_t i = 0; i < listCount; ++i)
    {
        new (&visible[i]) IndexList();
        // Index lists that already exist for the fixed part are carried over; the others get room
        // for as many indices as their renderer list has entries.
        if (i < fixedCount && i < culling.listCount)
            visible[i] = culling.visible[i];
        else
            visible[i].Allocate(output->rendererLists[size_t(i)].count);
    }
    // Old lists beyond the fixed part were not carried over, so their storage is freed here. The
    // earlier ones must not be, as the new array has taken them on.
    for (int32_t i = fixedCount; i < culling.listCount; ++i)
        culling.visible[i].Free();
    if (culling.visible)
        FreeMemory(culling.visible, kMemTempJobAlloc);
    culling.visible = visible;
    culling.listCount = listCount;
    // Now points into the output, so these parameters may be read only while a reference to the
    // output is held.
    parameters.rendererLists = output->rendererLists.data();
    parameters.rendererListCount = listCount;
}

// Constructing this entry passes on the pair of functions that create and destroy the registry and
// the pool.
static StaticInitCleanupEntry gBatchRendererGroupStaticInit(&InitializeBatchRendererGroups, &CleanupBatchRendererGroups, 0);
