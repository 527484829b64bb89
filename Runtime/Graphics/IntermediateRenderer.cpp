/*
 * Turns one-frame draw requests into render nodes and supplies the memory those requests live in.
 * A request is built in a block of its kind's pool, given its matrix, bounds and settings by
 * Initialize, and later asked to write itself into a node slot of a queue. The shared base method
 * fills the common part of the node, then each kind adds its own data and draw callback. What a
 * procedural draw needs is copied into the node, so its callback reads the node and not the
 * renderer. The pools must exist before the first request and outlast the last one.
 */
#include "Runtime/Graphics/IntermediateRenderer.h"
#include <cmath>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/AABBTransform.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// Sets the pool block size: with 320-byte bubbles a block is 320 * 64 = 20480 bytes.
constexpr uint32_t kIntermediateRenderersPerPoolBlock = 64;
constexpr float kIntermediateTransformTolerance = 1e-5f;
// Bits 6-12 of the flags word: shadow casting mode, the options, the visible bit.
constexpr uint32_t kIntermediateSettingsMask = 0x7fu << kRendererShadowModeShift;
constexpr uint32_t kIntermediateOptionShift = 8;

struct IntermediateRendererPool
{
    const char* name;
    uint32_t bubbleSize;
    MemoryPool* pool;
    uint32_t liveBlocks;
};

// Indexed by IntermediateRendererPoolKind, so the rows must keep the order of that enum. The names
// are also the keys that GetIntermediateRendererPoolInfo compares with.
IntermediateRendererPool gIntermediateRendererPools[kIntermediatePoolCount] = {
    {"MeshIntermediateRenderer", uint32_t(MeshIntermediateRenderer::kPoolBubbleSize), nullptr, 0},
    {"ProceduralIntermediateRenderer", uint32_t(ProceduralIntermediateRenderer::kPoolBubbleSize), nullptr, 0},
    {"ProceduralIndirectIntermediateRenderer", uint32_t(ProceduralIndirectIntermediateRenderer::kPoolBubbleSize), nullptr, 0},
};

// The pool hands out bubbles of exactly this constant's size, so a member added to the class or
// its bases may require raising the constant. The same holds for the two asserts below.
static_assert(sizeof(MeshIntermediateRenderer) <= MeshIntermediateRenderer::kPoolBubbleSize, "a mesh draw fits its pool's bubbles");
static_assert(sizeof(ProceduralIntermediateRenderer) <= ProceduralIntermediateRenderer::kPoolBubbleSize,
              "a procedural draw fits its pool's bubbles");
static_assert(sizeof(ProceduralIndirectIntermediateRenderer) <= ProceduralIndirectIntermediateRenderer::kPoolBubbleSize,
              "an indirect draw fits its pool's bubbles");
// Bubbles follow one another at their size from a 16-aligned block.
static_assert(alignof(ProceduralIntermediateRenderer) <= 8 && alignof(ProceduralIndirectIntermediateRenderer) <= 8 &&
                  alignof(MeshIntermediateRenderer) <= 8,
              "bubbles are 8-aligned");

void CreateIntermediateRendererPools(void*)
{
    for (IntermediateRendererPool& entry : gIntermediateRendererPools)
    {
        void* const memory = AllocateMemory(sizeof(MemoryPool), alignof(MemoryPool), kMemPoolAlloc, 0, "Runtime/Camera/IntermediateRenderer",
                                            __LINE__);
        // Placement new into labelled memory means that plain delete cannot be used on the pool:
        // the destroy function has to run the destructor and free the memory under the same label.
        entry.pool = new (memory) MemoryPool(kMemPoolAlloc, true, entry.name, entry.bubbleSize, entry.bubbleSize * kIntermediateRenderersPerPoolBlock, 16);
        entry.liveBlocks = 0;
    }
}

void DestroyIntermediateRendererPools(void*)
{
    for (IntermediateRendererPool& entry : gIntermediateRendererPools)
    {
        if (!entry.pool)
            continue;
        entry.pool->~MemoryPool();
        FreeMemory(entry.pool, kMemPoolAlloc);
        // A null pool is what the allocate and free functions test for, so after this they return
        // early instead of touching a destroyed pool.
        entry.pool = nullptr;
        entry.liveBlocks = 0;
    }
}

bool AreAllFinite(const Vector3f& value)
{
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

// The node's custom data, from the queue's pages (freed with them).
template <class T>
T* AllocateIntermediateNodeData(const RenderNodeAddContext& context, const T& value)
{
    // Nothing here runs the destructor of T, so T should be a plain value type like the two
    // structs below. A failed page allocation gives null, which the procedural draw callbacks
    // check for.
    void* const memory = context.allocator->Allocate(sizeof(T));
    return memory ? new (memory) T(value) : nullptr;
}

struct ProceduralNodeData
{
    GfxPrimitiveType topology;
    int32_t vertexCount;
    int32_t instanceCount;
};

struct ProceduralIndirectNodeData
{
    GfxPrimitiveType topology;
    GfxBuffer* arguments;
    uint32_t argumentsOffset;
};

// Runs when the queue is drawn, with only the node to go by. Null data means that the copy could
// not be allocated when the node was made, and the draw is skipped.
void DrawProceduralNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t /*channelMask*/, int32_t /*subMesh*/)
{
    const ProceduralNodeData* const data = static_cast<const ProceduralNodeData*>(nodes[nodeIndex].customData);
    if (data)
        DrawProcedural(data->topology, data->vertexCount, data->instanceCount);
}

void DrawProceduralIndirectNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t /*channelMask*/, int32_t /*subMesh*/)
{
    const ProceduralIndirectNodeData* const data = static_cast<const ProceduralIndirectNodeData*>(nodes[nodeIndex].customData);
    if (data)
        DrawProceduralIndirect(data->topology, data->arguments, data->argumentsOffset);
}
} // namespace

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererIntermediate)
{
}

IntermediateRenderer::~IntermediateRenderer()
{
    // Passing null releases the held reference and takes no new one.
    SetSharedMeshData(nullptr);
}

void IntermediateRenderer::SetSharedMeshData(SharedMeshData* mesh)
{
    // Retain comes before Release so that setting the mesh data already held cannot drop its last
    // reference in between and leave a dangling pointer.
    if (mesh)
        mesh->Retain();
    if (m_Mesh)
        m_Mesh->Release();
    m_Mesh = mesh;
}

// Call this before the renderer goes into an IntermediateRenderers list: AddRenderer copies the
// layer, shadow mode and world bounds, so later changes here would not reach the culling arrays.
void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, int32_t material, int32_t layer,
                                      uint32_t shadowCastingMode, uint32_t options)
{
    m_Material = material;
    // Negative layers fall back to 0 as well as those that are too large.
    m_Layer = layer >= 0 && layer < int32_t(GameObject::kMaxLayers) ? layer : 0;

    uint32_t& flags = GetRendererData().flags;
    // The old settings are cleared first, so a second call replaces them and does not mix with
    // them, while flag bits outside the mask stay as they were. Shadow mode 1 with options 5 gives
    // 0x40 for the mode, 0x500 for the options and 0x1000 for the visible bit, 0x1540 in all.
    flags &= ~kIntermediateSettingsMask;
    flags |= (shadowCastingMode & 3u) << kRendererShadowModeShift;
    flags |= (options & kIntermediateOptionMask) << kIntermediateOptionShift;
    flags |= kRendererVisibleBit;

    RendererTransformInfo& transform = GetTransformInfo();
    transform.worldMatrix = matrix;
    // A request has no earlier frame to take a matrix from, so both matrices are the same and
    // their difference shows no movement.
    transform.previousWorldMatrix = matrix;
    transform.transformType = ComputeTransformType(matrix, kIntermediateTransformTolerance);
    // One infinite or NaN component in either the center or the extent rejects the whole box,
    // before TransformAABB could spread it into the world bounds.
    if (AreAllFinite(localBounds.m_Center) && AreAllFinite(localBounds.m_Extent))
    {
        transform.localAABB = localBounds;
        TransformAABB(localBounds, matrix, transform.worldAABB);
    }
    else
    {
        transform.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        transform.worldAABB = transform.localAABB;
    }
}

int32_t IntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context)
{
    // The slot is chosen by the caller through context.nodeIndex and must already exist in the
    // queue. The same index is returned to report success.
    RenderNode& node = queue.GetNodes()[context.nodeIndex];
    FillRenderNodeCommon(*this, context.lodFade, node);
    // The node setter takes an array of mesh pointers, so a local variable serves as an array of
    // one. Without mesh data, as in procedural draws, the count passed is 0.
    SharedMeshData* const mesh = m_Mesh;
    RenderNode::SetSharedMeshData(&mesh, mesh ? 1 : 0, *context.allocator, node);
    node.lodMask = 0;
    node.instanceID = 0;
    ResetRenderNodeLighting(node);
    FillRenderNodeMaterials(*this, *context.allocator, node);
    // Every callback and the custom data are reset here because the slot is not assumed to be
    // blank. Derived kinds must therefore call this method first and set their own values
    // afterwards, or these lines would wipe them.
    node.customData = nullptr;
    node.drawCallback = nullptr;
    node.extraCallback = nullptr;
    node.batchDrawCallback = nullptr;
    node.cleanupCallback = nullptr;
    node.nodeFlags = 0;
    node.nodeValue = 0;
    return int32_t(context.nodeIndex);
}

// Mesh draws.

MeshIntermediateRenderer::MeshIntermediateRenderer(Mesh& mesh, int32_t subMesh)
    : m_MeshInstanceID(mesh.GetInstanceID()), m_SubMeshIndex(subMesh < 0 ? 0 : subMesh)
{
    // The base class takes its own reference on the mesh data, separate from the mesh object,
    // which is remembered only by instance id and looked up again when the node is made.
    SetSharedMeshData(mesh.GetSharedMeshData());
    // The render loops draw sub-mesh "first + slot" of the one material slot.
    GetRendererData().staticBatchFirstSubMesh = uint16_t(m_SubMeshIndex < 0xffff ? m_SubMeshIndex : 0xffff);
}

MeshIntermediateRenderer* MeshIntermediateRenderer::Create(Mesh& mesh, int32_t subMesh)
{
    // The class's operator new is noexcept, so when the pool returns null the language skips the
    // constructor and this expression is null.
    return new MeshIntermediateRenderer(mesh, subMesh);
}

int32_t MeshIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context)
{
    // The request outlives nothing: a mesh destroyed since has no buffers to draw.
    Object* const object = ResolveLoadedObject(m_MeshInstanceID);
    // The id may resolve to nothing or to an object of another type, so the type is tested before
    // the cast. Returning here, ahead of the base call, leaves the node slot unwritten.
    if (!object || !object->Is<Mesh>())
        return -1;
    Mesh& mesh = *static_cast<Mesh*>(object);
    // Pending vertex or index changes are turned into GPU buffers before the node data is filled
    // from the mesh below.
    if (mesh.GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty))
        mesh.CreateGpuBuffers();
    const int32_t index = IntermediateRenderer::AddAsRenderNode(queue, context);
    RenderNode& node = queue.GetNodes()[context.nodeIndex];
    // Set after the base call, like the data and callbacks below, because the base method writes
    // the common part of this same node.
    node.meshValue = mesh.GetMeshID();
    void* const memory = context.allocator->Allocate(sizeof(MeshRenderNodeData));
    MeshRenderNodeData* const data = memory ? new (memory) MeshRenderNodeData() : nullptr;
    if (data)
        FillMeshRenderNodeData(*data, mesh, nullptr);
    node.customData = data;
    node.drawCallback = &DrawMeshNode;
    node.cleanupCallback = &CleanupMeshNode;
    return index;
}

// Procedural draws.

ProceduralIntermediateRenderer::ProceduralIntermediateRenderer(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount)
    : m_Topology(topology), m_VertexCount(vertexCount), m_InstanceCount(instanceCount)
{
}

ProceduralIntermediateRenderer* ProceduralIntermediateRenderer::Create(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount)
{
    return new ProceduralIntermediateRenderer(topology, vertexCount, instanceCount);
}

int32_t ProceduralIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context)
{
    const int32_t index = IntermediateRenderer::AddAsRenderNode(queue, context);
    RenderNode& node = queue.GetNodes()[context.nodeIndex];
    // The topology and counts are copied by value into queue memory, so drawing the node does not
    // depend on this renderer still being alive.
    node.customData = AllocateIntermediateNodeData(context, ProceduralNodeData{m_Topology, m_VertexCount, m_InstanceCount});
    node.drawCallback = &DrawProceduralNode;
    return index;
}

ProceduralIndirectIntermediateRenderer::ProceduralIndirectIntermediateRenderer(GfxPrimitiveType topology, uint32_t argumentsBufferID,
                                                                               uint32_t argumentsOffset)
    : m_Topology(topology), m_ArgumentsBufferID(argumentsBufferID), m_ArgumentsOffset(argumentsOffset)
{
}

ProceduralIndirectIntermediateRenderer* ProceduralIndirectIntermediateRenderer::Create(GfxPrimitiveType topology, uint32_t argumentsBufferID,
                                                                                       uint32_t argumentsOffset)
{
    return new ProceduralIndirectIntermediateRenderer(topology, argumentsBufferID, argumentsOffset);
}

int32_t ProceduralIndirectIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context)
{
    // Looked up here, on the main thread: the draw itself may run on the render thread.
    const ComputeBuffer* const buffer = ComputeBuffer::FindByID(m_ArgumentsBufferID);
    // Both a missing compute buffer and one without a GPU buffer end the request here, before the
    // base call writes to the slot.
    if (!buffer || !buffer->GetBuffer())
        return -1;
    const int32_t index = IntermediateRenderer::AddAsRenderNode(queue, context);
    RenderNode& node = queue.GetNodes()[context.nodeIndex];
    // The node holds the GPU buffer pointer itself, not the id, so the draw callback needs no
    // lookup of its own.
    node.customData = AllocateIntermediateNodeData(context, ProceduralIndirectNodeData{m_Topology, buffer->GetBuffer(), m_ArgumentsOffset});
    node.drawCallback = &DrawProceduralIndirectNode;
    return index;
}

void* AllocateIntermediateRendererBlock(int32_t pool, size_t size)
{
    // Null is an expected result: Create passes it on to its caller, who has to test for it.
    if (pool < 0 || pool >= kIntermediatePoolCount || !gIntermediateRendererPools[pool].pool)
        return nullptr;
    IntermediateRendererPool& entry = gIntermediateRendererPools[pool];
    void* const block = entry.pool->Allocate(size);
    // Only successful allocations are counted, so that the decrement in the free function balances
    // each one.
    if (block)
        ++entry.liveBlocks;
    return block;
}

void FreeIntermediateRendererBlock(int32_t pool, void* block)
{
    // The null block test comes before the counter is touched. The pool index must be the one that
    // the block was allocated with, which PooledIntermediateRenderer ensures through its template
    // argument.
    if (pool < 0 || pool >= kIntermediatePoolCount || !block || !gIntermediateRendererPools[pool].pool)
        return;
    IntermediateRendererPool& entry = gIntermediateRendererPools[pool];
    entry.pool->Deallocate(block);
    --entry.liveBlocks;
}

IntermediateRendererPoolInfo GetIntermediateRendererPoolInfo(const char* name)
{
    IntermediateRendererPoolInfo info;
    for (const IntermediateRendererPool& entry : gIntermediateRendererPools)
    {
        // A null name matches no entry, and the result then keeps its zero defaults.
        if (!name || std::strcmp(name, entry.name) != 0 || !entry.pool)
            continue;
        info.bubbleSize = entry.pool->GetBubbleSize();
        info.liveBlocks = entry.liveBlocks;
    }
    return info;
}

// Before the renderer scene (order 0) at start-up and after it at shutdown:
// the scene's list destroys its renderers into these pools.
static StaticInitCleanupEntry gIntermediateRendererPoolsStaticInit(&CreateIntermediateRendererPools, &DestroyIntermediateRendererPools, -1);
