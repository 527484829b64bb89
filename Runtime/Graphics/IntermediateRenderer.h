#pragma once
// A renderer that lives for the frame it was submitted in: a draw request
// (a mesh, or a procedural draw, with a material and a matrix) held in an
// IntermediateRenderers list and culled and drawn like any renderer. It is no
// component: the list that holds it destroys it. The three kinds come from
// their own memory pools, made at start-up and freed at shutdown.
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/BaseRenderer.h"

class Mesh;
class SharedMeshData;
struct GfxBuffer;

// Option bits of IntermediateRenderer::Initialize; they land in bits 8-11 of
// the renderer flags word.
constexpr uint32_t kIntermediateReceiveShadows = 1u << 0;
constexpr uint32_t kIntermediateMotionVectorShift = 2;
constexpr uint32_t kIntermediateOptionMask = 0xfu;

class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer();
    // Drops the reference on the mesh data.
    ~IntermediateRenderer() override;

    // Layers of 32 and above become 0; local bounds with an infinite or NaN
    // value become the zero box (local and world), so the renderer is culled
    // as a point at the origin.
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, int32_t material, int32_t layer, uint32_t shadowCastingMode,
                    uint32_t options);

    // The mesh data drawn (one reference taken; null for procedural draws).
    void SetSharedMeshData(SharedMeshData* mesh);
    SharedMeshData* GetSharedMeshData() const { return m_Mesh; }

    // The common node: renderer part, the mesh data as its only geometry, no
    // probes, the one material; no callbacks of its own.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) override;
    int32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 1; }
    int32_t GetMaterial(int32_t /*slot*/) const override { return m_Material; }
    // Held by a list, never by the renderer scene's slots.
    bool ShouldBeInRendererScene() const override { return false; }

private:
    SharedMeshData* m_Mesh = nullptr;
    int32_t m_Material = 0;
    int32_t m_Layer = 0;
};

// The pools of the three kinds. Blocks are null without pools (before
// start-up, after shutdown). Main thread only.
enum IntermediateRendererPoolKind : int32_t
{
    kMeshIntermediatePool = 0,
    kProceduralIntermediatePool = 1,
    kProceduralIndirectIntermediatePool = 2,
    kIntermediatePoolCount = 3,
};
void* AllocateIntermediateRendererBlock(int32_t pool, size_t size);
void FreeIntermediateRendererBlock(int32_t pool, void* block);

// A kind of intermediate renderer whose objects live in pool Pool.
template <int32_t Pool>
class PooledIntermediateRenderer : public IntermediateRenderer
{
public:
    static void* operator new(size_t size) noexcept { return AllocateIntermediateRendererBlock(Pool, size); }
    static void operator delete(void* block) { FreeIntermediateRendererBlock(Pool, block); }
};

// A mesh's sub-mesh (clamped when drawn), drawn while the mesh lives.
class MeshIntermediateRenderer : public PooledIntermediateRenderer<kMeshIntermediatePool>
{
public:
    static constexpr size_t kPoolBubbleSize = 320;

    // Null (as for every kind) when the pool cannot give a block.
    static MeshIntermediateRenderer* Create(Mesh& mesh, int32_t subMesh);

    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) override;
    int32_t GetMeshInstanceID() const { return m_MeshInstanceID; }
    int32_t GetSubMeshIndex() const { return m_SubMeshIndex; }

private:
    MeshIntermediateRenderer(Mesh& mesh, int32_t subMesh);

    int32_t m_MeshInstanceID;
    int32_t m_SubMeshIndex;
};

// Vertex and instance counts for DrawProcedural.
class ProceduralIntermediateRenderer : public PooledIntermediateRenderer<kProceduralIntermediatePool>
{
public:
    static constexpr size_t kPoolBubbleSize = 328;

    static ProceduralIntermediateRenderer* Create(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount);

    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) override;

private:
    ProceduralIntermediateRenderer(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount);

    GfxPrimitiveType m_Topology;
    int32_t m_VertexCount;
    int32_t m_InstanceCount;
};

// A compute buffer (by id, looked up when the node is made) of indirect-draw
// arguments for DrawProceduralIndirect.
class ProceduralIndirectIntermediateRenderer : public PooledIntermediateRenderer<kProceduralIndirectIntermediatePool>
{
public:
    static constexpr size_t kPoolBubbleSize = 336;

    static ProceduralIndirectIntermediateRenderer* Create(GfxPrimitiveType topology, uint32_t argumentsBufferID, uint32_t argumentsOffset);

    // -1 (nothing drawn) once the arguments buffer is gone.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) override;

private:
    ProceduralIndirectIntermediateRenderer(GfxPrimitiveType topology, uint32_t argumentsBufferID, uint32_t argumentsOffset);

    GfxPrimitiveType m_Topology;
    uint32_t m_ArgumentsBufferID;
    uint32_t m_ArgumentsOffset;
};

// Bubble size and blocks handed out of a pool: "MeshIntermediateRenderer",
// "ProceduralIntermediateRenderer" or "ProceduralIndirectIntermediateRenderer";
// 0 for another name or without pools.
struct IntermediateRendererPoolInfo
{
    uint32_t bubbleSize = 0;
    uint32_t liveBlocks = 0;
};
IntermediateRendererPoolInfo GetIntermediateRendererPoolInfo(const char* name);
