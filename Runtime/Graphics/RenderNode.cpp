/*
 * Fills render nodes with counted references to meshes and property sheets, and gives those
 * references back when the queue is cleared. Arrays that belong to a node come from pages owned by
 * the queue's PageAllocator, handed out through PerThreadPageAllocator, so they live until the
 * next Clear. Jobs may still be writing nodes, which is why fences are gathered with AddDependency
 * and waited for in SyncDependencies before the nodes are torn down.
 */
#include "Runtime/Graphics/RenderNode.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
constexpr const char* kRenderNodeFile = "Runtime/Camera/RenderNodeQueue";

// Only reads the node: the queue drops it right after, and a clear that left
// thousands of dirty lines would have them written back or handed over to
// the core that writes the next nodes.
void ReleaseNodeReferences(const RenderNode& node)
{
    if (node.IsGeometryArray())
    {
        RenderNodeGeometry* const entries = static_cast<RenderNodeGeometry*>(node.geometry);
        // The array does not record its own length, so materialCount has to equal the count that
        // was given to SetSharedMeshData.
        for (int32_t i = 0; i < node.materialCount; ++i)
            if (entries[i].mesh)
                entries[i].mesh->Release();
    }
    else if (node.geometry)
        static_cast<SharedMeshData*>(node.geometry)->Release();
    for (int32_t i = 0; node.materials && i < node.materialCount; ++i)
        if (node.materials[i].data)
            node.materials[i].data->Release();
    // The node holds one reference on each of its sheets.
    if (node.perSubMeshBlocks)
    {
        for (int32_t i = 0; node.subMeshBlocks && i < node.subMeshBlockCount; ++i)
            if (node.subMeshBlocks[i])
                const_cast<ShaderPropertySheet*>(node.subMeshBlocks[i])->Release();
    }
    else if (node.propertyBlock)
        const_cast<ShaderPropertySheet*>(node.propertyBlock)->Release();
}
} // namespace

void InterpolateLightProbes(const LightProbeContext& probes, const Vector3f& position, int32_t hint, LightProbeCoordinates& out)
{
    // Reset before the early return, so a reused result cannot keep the valid flag of an earlier
    // position.
    out = LightProbeCoordinates();
    if (!probes.data || probes.data->GetTetrahedronCount() == 0)
        return;
    FindTetrahedron(*probes.data, position, hint, out);
    out.tetrahedronIndex = hint;
    out.isValid = 1;
}

const RenderNode& GetEmptyRenderNode()
{
    static const RenderNode sEmpty;
    return sEmpty;
}

void ResetRenderNodeLighting(RenderNode& node)
{
    node.rendererData.flags &= ~kRendererProbeUsageMask;
    node.lightProbeProxyVolumeIndex = -1;
    node.reflectionProbeAnchorIndex = -1;
}

// Overwrites the node's geometry without releasing it, so the node must not hold a reference yet.
// For several meshes the sub-mesh counts go into the entries and the node's own mesh and count are
// emptied; null meshes keep their place with a count of 0.
void RenderNode::SetSharedMeshData(SharedMeshData* const* meshes, uint32_t count, PerThreadPageAllocator& allocator, RenderNode& node)
{
    if (count > 1)
    {
        RenderNodeGeometry* const entries = static_cast<RenderNodeGeometry*>(allocator.Allocate(count * sizeof(RenderNodeGeometry)));
        node.geometry = entries;
        node.geometryInfo = 1;
        node.geometrySubMeshCount = 0;
        node.rendererData.mesh = nullptr;
        for (uint32_t i = 0; entries && i < count; ++i)
        {
            SharedMeshData* const mesh = meshes[i];
            entries[i] = {mesh, 0, 0};
            if (!mesh)
                continue;
            mesh->Retain();
            entries[i].subMeshCount = static_cast<uint32_t>(mesh->GetSubMeshes().size());
        }
        return;
    }
    SharedMeshData* const mesh = count == 1 ? meshes[0] : nullptr;
    if (mesh)
        mesh->Retain();
    SetHeldSharedMeshData(mesh, node);
}

void RenderNode::SetHeldSharedMeshData(SharedMeshData* mesh, RenderNode& node)
{
    node.geometry = mesh;
    node.geometryInfo = 0;
    node.rendererData.mesh = mesh;
    node.geometrySubMeshCount = mesh ? static_cast<uint32_t>(mesh->GetSubMeshes().size()) : 0;
}

void RenderNode::SetCustomProperties(ShaderPropertySheet* const* sheets, uint32_t count, int32_t firstSubMeshBlock,
                                     PerThreadPageAllocator& allocator, RenderNode& node)
{
    // Emptied first, so a failed page allocation leaves a node without blocks instead of one with
    // leftovers.
    node.propertyBlock = nullptr;
    node.subMeshBlocks = nullptr;
    node.subMeshBlockCount = 0;
    node.perSubMeshBlocks = false;
    node.firstSubMeshBlock = firstSubMeshBlock;
    if (count <= 1)
    {
        node.propertyBlock = count == 1 ? sheets[0] : nullptr;
        if (sheets && count == 1 && sheets[0])
            sheets[0]->AddRef();
        return;
    }
    auto* const entries = static_cast<const ShaderPropertySheet**>(allocator.Allocate(count * sizeof(ShaderPropertySheet*)));
    if (!entries)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        entries[i] = sheets[i];
        if (sheets[i])
            sheets[i]->AddRef();
    }
    node.subMeshBlocks = entries;
    node.subMeshBlockCount = static_cast<int32_t>(count);
    // Set once the array is complete. With firstSubMeshBlock 2 and three sheets, GetPropertyBlock
    // maps sub-meshes 2 to 4 to entries 0 to 2 and gives null for sub-mesh 5.
    node.perSubMeshBlocks = true;
}

RenderNodeQueue::RenderNodeQueue(MemLabelId label) : m_Label(label), m_Nodes(label), m_Dependencies(kMemDynamicArray)
{
    void* const memory = AllocateMemory(sizeof(PageAllocator), alignof(PageAllocator), label, kAllocateOptionNone, kRenderNodeFile, __LINE__);
    m_Allocator = new (memory) PageAllocator("RenderNodeQueue", label);
}

RenderNodeQueue::~RenderNodeQueue()
{
    // Comes first, since a running job could otherwise write into nodes and pages that Clear is
    // freeing. Clear does not wait by itself.
    SyncDependencies();
    Clear(false);
    m_Allocator->~PageAllocator();
    FreeMemory(m_Allocator, m_Label);
}

void RenderNodeQueue::Clear(bool keepStorage)
{
    for (uint32_t i = 0; i < m_Nodes.size(); ++i)
    {
        // The callback runs while the node's references and pages are still alive, so it can read
        // both.
        if (m_Nodes[i].cleanupCallback)
            m_Nodes[i].cleanupCallback(*this, i);
        ReleaseNodeReferences(m_Nodes[i]);
    }
    if (keepStorage)
        m_Nodes.clear();
    else
        m_Nodes.clear_dealloc();
    // The nodes' arrays lie in these pages, so this has to follow the release loop. A
    // PerThreadPageAllocator that still points at one of them must not be used after this.
    m_Allocator->ReleaseAll();
    m_UsedCount = 0;
    m_ProjectorNodeCount = 0;
    for (auto& row : m_CleanupSlots)
        for (CleanupSlot& slot : row)
        {
            // By now nodes and pages are gone, so a slot function can rely on its userData only if
            // that lives elsewhere.
            if (slot.function)
                slot.function(*this, slot.userData);
            slot = {};
        }
}

void RenderNodeQueue::AddDependency(const JobFence& fence)
{
    if (fence.NamesGroup())
        m_Dependencies.push_back(fence);
}

void RenderNodeQueue::SyncDependencies()
{
    if (!m_Dependencies.empty())
        SyncFences(m_Dependencies.data(), static_cast<int>(m_Dependencies.size()));
    m_Dependencies.clear();
}

bool RenderNodeQueue::AddCleanupSlot(int rendererKind, RenderNodeQueueCleanupFunction function, void* userData)
{
    // A null function is what marks a slot as free, so it cannot be registered. Registering the
    // same function twice takes two slots and gets two calls.
    if (rendererKind < 0 || rendererKind >= kRendererKindCount || !function)
        return false;
    for (CleanupSlot& slot : m_CleanupSlots[rendererKind])
        if (!slot.function)
        {
            slot = {function, userData};
            return true;
        }
    return false;
}

void* PerThreadPageAllocator::AllocateFromNewPage(uint32_t rounded)
{
    // The unused tail of the previous page is given up. A request of 40 bytes opens a 32,768 byte
    // page with 40 used; one of 40,000 gets a page of just that size, already full, so the next
    // request opens another.
    const uint32_t pageSize = rounded > kPageSize ? rounded : kPageSize;
    m_Page = m_Allocator ? static_cast<uint8_t*>(m_Allocator->Allocate(pageSize)) : nullptr;
    m_Used = 0;
    // A size of 0 together with the null page makes the next Allocate try for a new page again.
    m_PageSize = m_Page ? pageSize : 0;
    if (!m_Page)
        return nullptr;
    m_Used = rounded;
    return m_Page;
}
