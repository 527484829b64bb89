/*
 * Ties a renderer to the mesh it draws and to an optional second mesh of vertex streams, and turns
 * the pair into render nodes. The setters and AwakeFromLoad end in UpdateCachedMesh, which
 * resolves both references to raw pointers and links a user node into each mesh. The meshes'
 * messages come back to the callbacks registered here, which refresh the local bounds or drop the
 * pointers. Bounds and nodes are built from the cached pointers alone, so these must be refreshed
 * after a reference changes and forgotten when a mesh is deleted.
 */
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include <atomic>
#include <cmath>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/Mesh/MeshRendererNodes.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/RendererTransformUpdate.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gMeshRendererType;
std::atomic<int32_t> gRegisteredMeshRenderers{0};

void MeshRendererMeshChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->UpdateLocalAABB();
}

void MeshRendererMeshDeleted(Object* receiver, int32_t, MessageData&)
{
    // Both pointers are dropped before the bounds are computed, so UpdateLocalAABB takes its
    // no-mesh path and stores a zero box instead of reading the mesh being deleted.
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(receiver);
    renderer.ForgetCachedMeshes();
    renderer.UpdateLocalAABB();
}

void InitializeMeshRendererClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&gMeshRendererType, kOnDidModifyMesh, &MeshRendererMeshChanged, nullptr);
    handler.RegisterMessageCallback(&gMeshRendererType, kOnDidModifyMeshBounds, &MeshRendererMeshChanged, nullptr);
    handler.RegisterMessageCallback(&gMeshRendererType, kOnDidModifyMeshDelete, &MeshRendererMeshDeleted, nullptr);
    RegisterStandardRendererTransformUpdate(kRendererMesh);
    RegisterMeshRendererNodePreparation();
}

void CleanupMeshRendererClass()
{
    UnregisterMeshRendererNodePreparation();
    GetRendererUpdateManager().UnregisterRendererKind(kRendererMesh);
}

// Relinks the user node into the new mesh's users (at the tail: users hear
// messages in the order they attached).
void RelinkMeshUser(MeshUserNode& node, Mesh* mesh)
{
    // A node sits in one list at a time, so it leaves the old mesh's users before joining the new
    // ones; with a null mesh it stays unlinked.
    if (node.IsInList())
        node.RemoveFromList();
    if (mesh)
        mesh->AddObjectUser(node);
}

// Sub-meshes past the mesh's last are skipped: first 2 and count 3 on a mesh of 4 joins sub-meshes
// 2 and 3. Boxes are joined by their corners, so x ranges 0 to 2 and 4 to 6 give center 3 and
// extent 3.
AABB UnionOfSubMeshBounds(const Mesh& mesh, uint32_t first, uint32_t count)
{
    Vector3f lo(INFINITY, INFINITY, INFINITY);
    Vector3f hi(-INFINITY, -INFINITY, -INFINITY);
    const int32_t subMeshCount = mesh.GetSubMeshCount();
    for (uint32_t i = first; i < first + count && int32_t(i) < subMeshCount; ++i)
    {
        const AABB& box = mesh.GetSubMesh(int32_t(i)).localAABB;
        const Vector3f a = box.m_Center - box.m_Extent;
        const Vector3f b = box.m_Center + box.m_Extent;
        lo = Vector3f(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
        hi = Vector3f(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
    }
    // Still inverted when no sub-mesh was in range; adding the two infinities would put NaN in the
    // center.
    if (lo.x > hi.x)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}
} // namespace

MeshRenderer::MeshRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, mode, kRendererMesh)
{
}

QUARN_IMPLEMENT_CLASS(MeshRenderer, Renderer, 23, .initializeClass = &InitializeMeshRendererClass,
                      .cleanupClass = &CleanupMeshRendererClass)

int32_t MeshRenderer::GetRegisteredCount()
{
    return gRegisteredMeshRenderers.load(std::memory_order_relaxed);
}

void MeshRenderer::CleanupBeforeDelete()
{
    // Unlinked before the base cleanup, so neither mesh keeps a user node inside a renderer that
    // is going away.
    if (m_MeshUser.IsInList())
        m_MeshUser.RemoveFromList();
    if (m_VertexStreamsUser.IsInList())
        m_VertexStreamsUser.RemoveFromList();
    Renderer::CleanupBeforeDelete();
}

void MeshRenderer::AwakeFromLoad(int32_t mode)
{
    Renderer::AwakeFromLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::AddToReflectionProbeAnchors()
{
    Renderer::AddToReflectionProbeAnchors();
    gRegisteredMeshRenderers.fetch_add(1, std::memory_order_relaxed);
}

void MeshRenderer::RemoveFromReflectionProbeAnchors()
{
    gRegisteredMeshRenderers.fetch_sub(1, std::memory_order_relaxed);
    Renderer::RemoveFromReflectionProbeAnchors();
}

void MeshRenderer::SetSharedMesh(int32_t meshInstanceID)
{
    m_Mesh = PPtr<Mesh>::FromInstanceID(meshInstanceID);
    UpdateCachedMesh();
}

void MeshRenderer::SetAdditionalVertexStreams(PPtr<Mesh> mesh)
{
    m_AdditionalVertexStreams = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* const mesh = m_Mesh.Resolve();
    if (mesh != m_CachedMesh)
    {
        // The batch info names a sub-mesh range of the old mesh, so it goes when that mesh is
        // replaced. With no mesh cached yet, as on the first resolve, it is kept.
        if (m_CachedMesh)
            ClearStaticBatchInfo();
        m_CachedMesh = mesh;
        RelinkMeshUser(m_MeshUser, mesh);
    }
    Mesh* const streams = m_AdditionalVertexStreams.Resolve();
    if (streams != m_CachedVertexStreams)
    {
        m_CachedVertexStreams = streams;
        RelinkMeshUser(m_VertexStreamsUser, streams);
    }
    UpdateLocalAABB();
}

void MeshRenderer::ForgetCachedMeshes()
{
    m_CachedMesh = nullptr;
    m_CachedVertexStreams = nullptr;
}

void MeshRenderer::UpdateLocalAABB()
{
    AABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (m_CachedMesh)
    {
        const RendererData& data = GetRendererData();
        // A batch count of 0 takes the whole mesh. A single sub-mesh that lies outside the mesh
        // falls through to the union, which then finds nothing and returns a zero box.
        if (data.staticBatchSubMeshCount == 0)
            bounds = m_CachedMesh->GetBounds();
        else if (data.staticBatchSubMeshCount == 1 && data.staticBatchFirstSubMesh < m_CachedMesh->GetSubMeshCount())
            bounds = m_CachedMesh->GetSubMesh(data.staticBatchFirstSubMesh).localAABB;
        else
            bounds = UnionOfSubMeshBounds(*m_CachedMesh, data.staticBatchFirstSubMesh, data.staticBatchSubMeshCount);
    }
    SetLocalAABB(bounds);
    BoundsChanged();
}

int32_t MeshRenderer::GetStaticBatchMeshID() const
{
    return m_CachedMesh && IsStaticallyBatched() ? m_CachedMesh->GetInstanceID() : 0;
}

void MeshRenderer::FillMeshNode(RenderNode& node, PerThreadPageAllocator& allocator, bool withVertexStreams)
{
    // The mesh is dereferenced unchecked, so callers need a cached mesh, as AddAsRenderNode makes
    // sure of first.
    FillMeshRenderNode(node, *m_CachedMesh, withVertexStreams ? m_CachedVertexStreams : nullptr, allocator);
}

int32_t MeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context)
{
    if (!m_CachedMesh)
        return -1;
    // Pending vertex or index changes are uploaded before the node is filled, because the node's
    // buffer set is taken from the meshes at that point.
    if (m_CachedMesh->GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty))
        m_CachedMesh->CreateGpuBuffers();
    if (m_CachedVertexStreams && (m_CachedVertexStreams->GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)))
        m_CachedVertexStreams->CreateGpuBuffers();
    RenderNode& node = queue.GetNodes()[context.nodeIndex];
    FillRendererNode(node, context, false, true);
    FillMeshNode(node, *context.allocator, true);
    return int32_t(context.nodeIndex);
}

template <class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    // m_Mesh is not transferred here: it arrives through SetSharedMesh.
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", kHideInEditorMask);
}

IMPLEMENT_OBJECT_TRANSFER(MeshRenderer)
