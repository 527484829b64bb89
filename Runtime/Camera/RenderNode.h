#pragma once
// What a render loop knows of one renderer it draws: the prepared render
// node, and the queue of nodes of one camera pass with the job fences that
// must complete before the queue is released (jobs read its nodes).
#include <cstdint>
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShaderPropertySheet;
class SharedMeshData;
struct RenderNode;
struct MeshSubMeshData;

// Transform-type bit: the world matrix mirrors (odd negative scale).
constexpr uint32_t kTransformOddNegativeScale = 1u << 2;

// Draws one node's sub-mesh itself (the path of everything that does not batch).
using RenderNodeDrawCallback = void (*)(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subMesh);

// The renderer identity of sprite renderers' nodes.
constexpr uint8_t kRenderNodeSpriteRenderer = 1;

struct RenderNodeRendererData
{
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
    uint32_t transformType = 0;
    // Equal for every node drawn from one mesh or one static batch.
    int32_t meshKey = 0;
    // Non-zero when the node belongs to a static batch.
    uint16_t staticBatchPieceCount = 0;
    uint32_t renderingLayerMask = 1;
    uint16_t lodFade = 0;
    uint8_t lodFadeMode = 0;
    // The renderer's property block (null none); with per-sub-mesh blocks,
    // subMeshBlocks[subMesh - firstSubMeshBlock] instead.
    const ShaderPropertySheet* propertyBlock = nullptr;
    bool perSubMeshBlocks = false;
    int32_t firstSubMeshBlock = 0;
    const ShaderPropertySheet* const* subMeshBlocks = nullptr;
    int32_t subMeshBlockCount = 0;
    int32_t rendererInstanceID = 0;
    RenderNodeRendererData rendererData;
    RenderNodeDrawCallback drawCallback = nullptr;
    // Which kind of renderer prepared the node (kRenderNodeSpriteRenderer...).
    uint8_t drawCallbackIdentity = 0;

    // The property block that applies to a sub-mesh (null none).
    const ShaderPropertySheet* GetPropertyBlock(int32_t subMesh) const
    {
        if (!perSubMeshBlocks)
            return propertyBlock;
        const int32_t index = subMesh - firstSubMeshBlock;
        return subMeshBlocks && index >= 0 && index < subMeshBlockCount ? subMeshBlocks[index] : nullptr;
    }
    bool IsSpriteRenderer() const { return drawCallbackIdentity == kRenderNodeSpriteRenderer; }
};

class RenderNodeQueue
{
public:
    RenderNodeQueue();
    // Waits for the pending fences.
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    dynamic_array<RenderNode>& GetNodes() { return m_Nodes; }
    const RenderNode* GetNodeData() const { return m_Nodes.data(); }
    size_t GetNodeCount() const { return m_Nodes.size(); }

    // A job that reads the queue's nodes: waited for before the queue goes.
    void AddJobFence(const JobFence& fence);
    size_t GetPendingFenceCount() const { return m_PendingFences.size(); }
    void SyncPendingFences();

private:
    dynamic_array<RenderNode> m_Nodes;
    dynamic_array<JobFence> m_PendingFences;
};
