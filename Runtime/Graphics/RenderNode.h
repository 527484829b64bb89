#pragma once
// What a render loop knows of one renderer it draws: the prepared render
// node, and the queue of nodes of one culling pass with its pages, the
// clean-up work renderer types register, and the job fences of jobs that
// still write node data.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/LightProbeData.h"
#include "Runtime/Graphics/RenderNodeMaterials.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

class PageAllocator;
class RenderNodeQueue;
class ShaderPropertySheet;
class SharedMeshData;
struct SharedMaterialData;
struct RenderNode;
struct MeshSubMeshData;

// Transform-type bit: the world matrix mirrors (odd negative scale).
constexpr uint32_t kTransformOddNegativeScale = 1u << 2;

// Draws one node's sub-mesh itself (the path of everything that does not batch).
using RenderNodeDrawCallback = void (*)(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subMesh);
using RenderNodeBatchDrawCallback = void (*)(RenderNodeQueue& queue, const void* batch, const void* passResult);
// Called with (queue, node index) when the queue is cleared; releases the node's custom data.
using RenderNodeCleanupCallback = void (*)(RenderNodeQueue& queue, uint32_t nodeIndex);

// The renderer identity of sprite renderers' nodes.
constexpr uint8_t kRenderNodeSpriteRenderer = 1;

// Node kinds.
constexpr uint32_t kRenderNodeKindRenderer = 0;
constexpr uint32_t kRenderNodeKindCallback = 2;


// One geometry of a node that draws several (16 bytes).
struct RenderNodeGeometry
{
    SharedMeshData* mesh;
    // The mesh's first sub-mesh value << 1 (bit 0 kept clear).
    uint32_t subMeshInfo;
    uint32_t subMeshCount;
};

// The light probes a preparation samples: the scene's probe data, null without light probes.
struct LightProbeContext
{
    const LightProbeData* data = nullptr;
};

// Finds the cell holding the position starting from the hint tetrahedron;
// without probes or tetrahedra the index is -1 and the weights are not valid.
void InterpolateLightProbes(const LightProbeContext& probes, const Vector3f& position, int32_t hint, LightProbeCoordinates& out);

// The batching code's view of the renderer (kept beside the common block).
struct RenderNodeRendererData : RendererData
{
    // The single geometry (no reference of its own; geometry holds it).
    SharedMeshData* mesh = nullptr;
    // Extra vertex streams a renderer adds to its mesh (null when none).
    SharedMeshData* additionalStreams = nullptr;
    // Sprite renderers: colour and the two flips.
    float spriteColor[4] = {1, 1, 1, 1};
    uint8_t spriteFlip[2] = {0, 0};
};

struct RenderNode
{
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    Matrix4x4f previousWorldMatrix = Matrix4x4f::identity;
    AABB worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    uint32_t transformType = 0;
    uint32_t transformChangeFrame = 0;
    RenderNodeRendererData rendererData;
    uint32_t nodeKind = kRenderNodeKindRenderer;
    int32_t layer = 0;
    int32_t materialCount = 0;
    uint32_t meshValue = 0;
    uint16_t lodFade = 0;
    uint8_t lodFadeMode = 0;
    uint8_t lodMask = 0;
    float sortDistanceBias = 0;
    uint32_t subsetCount = 0;
    // One SharedMeshData, or (geometryInfo bit 0) an array of materialCount RenderNodeGeometry.
    void* geometry = nullptr;
    uint32_t geometryInfo = 0;
    uint32_t geometrySubMeshCount = 0;
    // -1 (0xffff): none.
    int16_t lightProbeProxyVolumeIndex = -1;
    int16_t lightProbeProxyVolumeSecond = 0;
    uint16_t canvasSubOrder = 0;
    int16_t reflectionProbeAnchorIndex = -1;
    int16_t reflectionProbeAnchorSecond = -1;
    AABB probeAnchorBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    LightProbeCoordinates lightProbeCoordinates;
    RenderNodeMaterial* materials = nullptr;
    void* customData = nullptr;
    RenderNodeDrawCallback drawCallback = nullptr;
    RenderNodeDrawCallback extraCallback = nullptr;
    RenderNodeBatchDrawCallback batchDrawCallback = nullptr;
    RenderNodeCleanupCallback cleanupCallback = nullptr;
    uint32_t nodeFlags = 0;
    uint32_t nodeValue = 0;
    int32_t instanceID = 0;
    const BaseRenderer* baseRenderer = nullptr;

    // Read by the batching code.
    // Equal for every node drawn from one mesh or one static batch.
    int32_t meshKey = 0;
    // Non-zero when the node belongs to a static batch.
    uint16_t staticBatchPieceCount = 0;
    uint32_t renderingLayerMask = 1;
    // The renderer's property block (null none); with per-sub-mesh blocks,
    // subMeshBlocks[subMesh - firstSubMeshBlock] instead.
    const ShaderPropertySheet* propertyBlock = nullptr;
    bool perSubMeshBlocks = false;
    int32_t firstSubMeshBlock = 0;
    const ShaderPropertySheet* const* subMeshBlocks = nullptr;
    int32_t subMeshBlockCount = 0;
    int32_t rendererInstanceID = 0;
    // Which kind of renderer prepared the node (kRenderNodeSpriteRenderer...).
    uint8_t drawCallbackIdentity = 0;

    bool IsGeometryArray() const { return (geometryInfo & 1u) != 0; }
    // The property block that applies to a sub-mesh (null none).
    const ShaderPropertySheet* GetPropertyBlock(int32_t subMesh) const
    {
        if (!perSubMeshBlocks)
            return propertyBlock;
        const int32_t index = subMesh - firstSubMeshBlock;
        return subMeshBlocks && index >= 0 && index < subMeshBlockCount ? subMeshBlocks[index] : nullptr;
    }
    bool IsSpriteRenderer() const { return drawCallbackIdentity == kRenderNodeSpriteRenderer; }

    // One mesh inline, several as a page array of count entries; one reference per non-null mesh.
    static void SetSharedMeshData(SharedMeshData* const* meshes, uint32_t count, PerThreadPageAllocator& allocator, RenderNode& node);
    // One mesh inline (or none) whose reference the caller gives the node.
    static void SetHeldSharedMeshData(SharedMeshData* mesh, RenderNode& node);
    // The renderer's property sheets, one reference each: a single sheet as the
    // node's block, several (one per material slot, sub-mesh firstSubMeshBlock
    // onwards) copied into a page array. Null entries stay null.
    static void SetCustomProperties(ShaderPropertySheet* const* sheets, uint32_t count, int32_t firstSubMeshBlock,
                                    PerThreadPageAllocator& allocator, RenderNode& node);
};

// A node as it is made, to copy from.
const RenderNode& GetEmptyRenderNode();

// Clears bits 13-17 of the node's flags and sets the proxy-volume and anchor indices to -1.
void ResetRenderNodeLighting(RenderNode& node);

// A clean-up slot a renderer type registers on one queue for one preparation.
using RenderNodeQueueCleanupFunction = void (*)(RenderNodeQueue& queue, void* userData);

class RenderNodeQueue
{
public:
    static constexpr int kCleanupSlotsPerType = 7;

    explicit RenderNodeQueue(MemLabelId label = kMemTempJobAlloc);
    // Waits for the dependencies, clears, frees pages and arrays.
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    dynamic_array<RenderNode>& GetNodes() { return m_Nodes; }
    const RenderNode* GetNodeData() const { return m_Nodes.data(); }
    size_t GetNodeCount() const { return m_Nodes.size(); }
    PageAllocator& GetAllocator() { return *m_Allocator; }
    MemLabelId GetLabel() const { return m_Label; }

    uint32_t GetUsedCount() const { return m_UsedCount; }
    void SetUsedCount(uint32_t count) { m_UsedCount = count; }
    uint32_t GetProjectorNodeCount() const { return m_ProjectorNodeCount; }
    void SetProjectorNodeCount(uint32_t count) { m_ProjectorNodeCount = count; }

    // Runs each node's clean-up, drops its geometry and material references,
    // empties the nodes (keeping their storage when asked), frees every page
    // and calls each set clean-up slot once.
    void Clear(bool keepStorage);

    // A job that still writes node data: waited for before drawing.
    void AddDependency(const JobFence& fence);
    size_t GetDependencyCount() const { return m_Dependencies.size(); }
    void SyncDependencies();

    // False (nothing stored) when the type's seven slots are taken.
    bool AddCleanupSlot(int rendererKind, RenderNodeQueueCleanupFunction function, void* userData);

private:
    struct CleanupSlot
    {
        RenderNodeQueueCleanupFunction function;
        void* userData;
    };

    MemLabelId m_Label;
    dynamic_array<RenderNode> m_Nodes;
    PageAllocator* m_Allocator;
    uint32_t m_UsedCount = 0;
    uint32_t m_ProjectorNodeCount = 0;
    dynamic_array<JobFence> m_Dependencies;
    CleanupSlot m_CleanupSlots[kRendererKindCount][kCleanupSlotsPerType] = {};
};

// Per-block bump allocation on a queue's pages: sizes round up to 8; a new
// page is 32 KB, or the rounded size itself from 32,776 bytes.
class PerThreadPageAllocator
{
public:
    static constexpr uint32_t kPageSize = 0x8000;

    PerThreadPageAllocator() = default;
    explicit PerThreadPageAllocator(PageAllocator& allocator) : m_Allocator(&allocator) {}
    void SetPageAllocator(PageAllocator& allocator) { m_Allocator = &allocator; }

    // Null (an error logged by the page allocator) when no page can be had.
    void* Allocate(uint32_t size)
    {
        const uint32_t rounded = (size + 7u) & ~7u;
        if (!m_Page || m_PageSize - m_Used < rounded)
            return AllocateFromNewPage(rounded);
        void* const result = m_Page + m_Used;
        m_Used += rounded;
        return result;
    }
    uint32_t GetUsed() const { return m_Used; }
    uint32_t GetPageSize() const { return m_PageSize; }

private:
    void* AllocateFromNewPage(uint32_t rounded);

    PageAllocator* m_Allocator = nullptr;
    uint8_t* m_Page = nullptr;
    uint32_t m_Used = 0;
    uint32_t m_PageSize = 0;
};
