/*
 * Turns material ids into shared data and a render queue through a replaceable table of three
 * functions. One acquire path may load and build, the other takes what is already ready, and both
 * fall back on the default material. RenderNodeMaterialRun calls them when the id changes and
 * merely counts repeats, which Flush later pays for with a single Retain.
 */
#include "Runtime/Graphics/RenderNodeMaterials.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"

namespace
{
SharedMaterialData* AcquireMaterialData(int32_t materialInstanceID, int32_t& outCustomRenderQueue)
{
    Material* const material = PPtr<Material>::FromInstanceID(materialInstanceID).Resolve();
    if (!material)
        return nullptr;
    // Written only once the id resolves, so otherwise the caller's initial -1 stays.
    outCustomRenderQueue = material->GetCustomRenderQueue();
    return material->AcquireSharedData();
}

RenderNodeMaterialState LookUpLoadedMaterial(int32_t materialInstanceID, bool takeReference, SharedMaterialData*& outData,
                                             int32_t& outCustomRenderQueue)
{
    outData = nullptr;
    const Object* const object = ResolveLoadedObject(materialInstanceID);
    if (!object || !object->Is<Material>())
        return kRenderNodeMaterialNotLoaded;
    const Material& material = *static_cast<const Material*>(object);
    outCustomRenderQueue = material.GetCustomRenderQueue();
    if (!takeReference)
        return material.IsSharedDataReady() ? kRenderNodeMaterialReady : kRenderNodeMaterialNotReady;
    // The acquire itself decides readiness, so the state returned always agrees with outData.
    outData = material.AcquireSharedDataIfReady();
    return outData ? kRenderNodeMaterialReady : kRenderNodeMaterialNotReady;
}

SharedMaterialData* AcquireDefaultMaterialData(bool mainThread)
{
    if (!mainThread)
        return Material::AcquireDefaultSharedDataIfReady();
    Material* const material = Material::GetDefaultMaterial();
    return material ? material->AcquireSharedData() : nullptr;
}

const RenderNodeMaterialSource kMaterialCodeSource = {&AcquireMaterialData, &LookUpLoadedMaterial, &AcquireDefaultMaterialData};
RenderNodeMaterialSource gRenderNodeMaterialSource = kMaterialCodeSource;
} // namespace

void SetRenderNodeMaterialSource(const RenderNodeMaterialSource& source)
{
    const bool complete = source.acquire && source.lookUpLoaded && source.acquireDefault;
    gRenderNodeMaterialSource = complete ? source : kMaterialCodeSource;
}

RenderNodeMaterial AcquireRenderNodeMaterial(int32_t materialInstanceID)
{
    int32_t queue = -1;
    if (materialInstanceID != 0)
        if (SharedMaterialData* const data = gRenderNodeMaterialSource.acquire(materialInstanceID, queue))
            return {data, queue};
    return {gRenderNodeMaterialSource.acquireDefault(true), -1};
}

RenderNodeMaterial AcquireLoadedRenderNodeMaterial(int32_t materialInstanceID)
{
    SharedMaterialData* data = nullptr;
    int32_t queue = -1;
    // A loaded material that is not ready keeps its own queue with null data; only an unloaded one
    // gets the default.
    if (gRenderNodeMaterialSource.lookUpLoaded(materialInstanceID, true, data, queue) != kRenderNodeMaterialNotLoaded)
        return {data, queue};
    return {gRenderNodeMaterialSource.acquireDefault(false), -1};
}

bool IsRenderNodeMaterialReady(int32_t materialInstanceID)
{
    if (materialInstanceID == 0)
        return true;
    SharedMaterialData* unused = nullptr;
    int32_t queue = -1;
    return gRenderNodeMaterialSource.lookUpLoaded(materialInstanceID, false, unused, queue) == kRenderNodeMaterialReady;
}

RenderNodeMaterial RenderNodeMaterialRun::AcquireAnother(int32_t materialInstanceID)
{
    // Must run before m_Data changes, because the pending count belongs to the old material.
    Flush();
    m_SingleEntry = nullptr;
    const RenderNodeMaterial entry =
        m_MainThread ? AcquireRenderNodeMaterial(materialInstanceID) : AcquireLoadedRenderNodeMaterial(materialInstanceID);
    m_HasEntry = true;
    m_InstanceID = materialInstanceID;
    // The reference acquired here covers the first node. With id 7 on three nodes, the next two
    // raise the pending count to 2 and Flush retains 2, making 3.
    m_Data = entry.data;
    m_CustomRenderQueue = entry.customRenderQueue;
    return entry;
}

RenderNodeMaterial* RenderNodeMaterialRun::AcquireSingle(int32_t materialInstanceID, PerThreadPageAllocator& allocator)
{
    // A non-null list always belongs to m_InstanceID, since AcquireAnother clears it on every
    // change.
    if (m_SingleEntry && materialInstanceID == m_InstanceID)
    {
        if (m_Data)
            ++m_PendingReferences;
        return m_SingleEntry;
    }
    // Allocated before acquiring, so a failed allocation leaves no reference taken or counted.
    RenderNodeMaterial* const entry = static_cast<RenderNodeMaterial*>(allocator.Allocate(sizeof(RenderNodeMaterial)));
    if (!entry)
        return nullptr;
    *entry = Acquire(materialInstanceID);
    m_SingleEntry = entry;
    return entry;
}

void RenderNodeMaterialRun::Flush()
{
    // A non-zero count implies m_Data is set, as both places that count check it first.
    if (m_PendingReferences != 0)
        m_Data->Retain(m_PendingReferences);
    // Reset so that a later Flush, such as the destructor's, does not take the same references
    // twice.
    m_PendingReferences = 0;
}
