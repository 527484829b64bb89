#pragma once
// The face every drawable thing shows to culling and to the render-node
// queue: its transform and bounds, its lighting and sorting block, and the
// operation that writes its visible instance into a render node. The kinds
// of renderer live in the low six bits of the flags word.
#include <cstdint>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class MessageIdentifier;
class Object;
class RenderNodeQueue;
class PerThreadPageAllocator;
class RenderNodeMaterialRun;
struct RenderNode;
struct LightProbeContext;

// The sixteen kinds of renderer, numbered as the node queue's type table and
// the renderer flags word number them.
enum RendererKind : uint8_t
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 3,
    kRendererTilemap = 4,
    kRendererTrail = 5,
    kRendererLine = 6,
    kRendererParticleSystem = 7,
    kRendererBillboard = 8,
    kRendererSpriteMask = 9,
    kRendererSpriteShape = 10,
    kRendererVFX = 11,
    kRendererIntermediate = 12,
    kRendererBatchRendererGroup = 13,
    kRendererQuadTreeBatchedNode = 14,
    kRendererIntermediateInstancedBatched = 15,
};
constexpr int kRendererKindCount = 16;
// "MeshRenderer" ...; "Unknown" for values outside 0..15.
const char* GetRendererKindName(int kind);

// The object an instance id names when it is in memory, without loading; null for 0.
Object* ResolveLoadedObject(int32_t instanceID);

// Renderer flags word.
constexpr uint32_t kRendererKindMask = 0x3fu;
constexpr uint32_t kRendererShadowModeShift = 6;
constexpr uint32_t kRendererReceiveShadowsBit = 1u << 8;
// The renderer supplies last frame's vertex positions (its motion is drawn every frame).
constexpr uint32_t kRendererLastFramePositionsBit = 1u << 9;
// Bits 10-11: the motion-vector generation mode.
constexpr uint32_t kRendererMotionVectorShift = 10;
constexpr uint32_t kRendererVisibleBit = 1u << 12;
constexpr uint32_t kRendererReflectionProbeUsageShift = 13;
constexpr uint32_t kRendererLightProbeUsageShift = 15;
constexpr uint32_t kRendererLightProbeUsageMask = 7u << kRendererLightProbeUsageShift;
// Bits 13-17: both probe usages.
constexpr uint32_t kRendererProbeUsageMask = 0x1fu << kRendererReflectionProbeUsageShift;
constexpr uint32_t kRendererDynamicOccludeeBit = 1u << 18;

enum LightProbeUsage : uint32_t
{
    kLightProbeUsageOff = 0,
    kLightProbeUsageBlendProbes = 1,
    kLightProbeUsageProxyVolume = 2,
    kLightProbeUsageCustomIndex = 3,
};

// The lighting and sorting block; render nodes carry a copy (60 bytes).
struct RendererData
{
    // Both 0 unless the renderer is statically batched.
    uint16_t staticBatchFirstSubMesh = 0;
    uint16_t staticBatchSubMeshCount = 0;
    // Sorting order + sorting layer value x 65536 - 0x7fff8000.
    int32_t sortingKey = static_cast<int32_t>(0x80008000u);
    // Bits 12-31 sorting-group id (0xfffff none), bits 0-11 order in the group.
    uint32_t sortingGroup = 0xfffff000u;
    Vector4f lightmapScaleOffset = Vector4f(1, 1, 0, 0);
    Vector4f dynamicLightmapScaleOffset = Vector4f(1, 1, 0, 0);
    // 0xffff: none.
    uint16_t lightmapIndex = 0xffff;
    uint16_t dynamicLightmapIndex = 0xffff;
    uint32_t flags = 0;
    uint32_t renderingLayerMask = 1;
    int32_t rendererPriority = 0;

    uint32_t GetKind() const { return flags & kRendererKindMask; }
    uint32_t GetLightProbeUsage() const { return (flags & kRendererLightProbeUsageMask) >> kRendererLightProbeUsageShift; }
};
static_assert(sizeof(RendererData) == 60, "render nodes copy the block whole");

// The transform part copied into every node.
struct RendererTransformInfo
{
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    Matrix4x4f previousWorldMatrix = Matrix4x4f::identity;
    AABB worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    uint32_t transformType = 0;
    uint32_t transformChangeFrame = 0;
};

// What the node-queue preparation hands a renderer with the node to write.
struct RenderNodeAddContext
{
    // Low 16 bits the LOD fade fraction, bits 16-23 the fade mode.
    uint32_t lodFade = 0;
    uint32_t nodeIndex = 0;
    PerThreadPageAllocator* allocator = nullptr;
    // The scene's light probes (a LightProbeContext); null samples none.
    const void* lightingSnapshot = nullptr;
    // The material run of the builder's nodes; null takes each slot's material alone.
    RenderNodeMaterialRun* materials = nullptr;
};

// Construction values of the renderer data block's flags word, bits 6-18:
// shadow casting mode 1, receive shadows, motion vector mode 1, dynamic
// occludee, both probe usages 0.
constexpr uint32_t kRendererDefaultSettingsBits = 0x40540u;
constexpr uint32_t kRendererSettingsBitsMask = 0x7ffc0u;
constexpr uint32_t kNoSortingGroupID = 0xfffffu;

class BaseRenderer
{
public:
    explicit BaseRenderer(RendererKind kind);
    virtual ~BaseRenderer() = default;
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Writes node context.nodeIndex; returns it, or -1 when nothing was written.
    virtual int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) = 0;
    // This renderer alone to its type's visibility callbacks, seen by the
    // current camera; nothing without one.
    virtual void InvokeVisibilityCallbacks();
    virtual int32_t GetLayer() const = 0;
    virtual int32_t GetMaterialCount() const = 0;
    // Instance id of the material in slot i (0 for an empty slot).
    virtual int32_t GetMaterial(int32_t slot) const = 0;
    // The combined mesh a statically batched renderer draws from; 0 for none.
    virtual int32_t GetStaticBatchMeshID() const { return 0; }
    // Sorting-group membership: one entry unless a renderer draws several groups.
    virtual int32_t GetSortingGroupEntryCount() const { return 1; }
    uint32_t GetSortingGroupID() const { return m_RendererData.sortingGroup >> 12; }
    // Keeps the low 20 bits of the id.
    void SetSortingGroupID(uint32_t id, int32_t entry = 0);
    uint32_t GetSortingGroupOrder() const { return m_RendererData.sortingGroup & 0xfffu; }
    // Keeps the low 12 bits of the order.
    void SetSortingGroupOrder(uint32_t order);
    // The sorting key in the low half, the sorting word in the high half.
    uint64_t GetSortingData() const;
    void SetSortingData(uint64_t value);

    // Whether worker threads may fill this renderer's materials: every
    // non-empty slot names a loaded material whose shared data is ready.
    bool AreMaterialsReady() const;

    // Renderer-scene side. A renderer belongs in the scene while it is enabled
    // and its game object active.
    virtual bool ShouldBeInRendererScene() const = 0;
    // The scene applies a queued add or removal through this: by default its
    // own refresh of the renderer's slot and node.
    virtual void UpdateRegistration(bool force);
    // Sets the visible flag; renderers with a game object also send "OnBecameVisible".
    virtual void BecameVisible() { m_RendererData.flags |= kRendererVisibleBit; }
    // Clears it; "OnBecameInvisible".
    virtual void BecameInvisible() { m_RendererData.flags &= ~kRendererVisibleBit; }
    bool IsVisibleInScene() const { return (m_RendererData.flags & kRendererVisibleBit) != 0; }
    // Sends a message to every component of the renderer's game object (nothing without one).
    virtual void SendMessageToGameObject(const MessageIdentifier& /*message*/) {}
    // OnWillRenderObject bit and LOD fields of the renderer's scene node; 0 by default.
    virtual uint32_t GetSceneNodeExtraFlags() const { return 0; }
    virtual uint8_t GetSceneNodeLODMask() const { return 0; }
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    void SetSceneHandle(int32_t handle) { m_SceneHandle = handle; }
    virtual int32_t GetRendererInstanceID() const { return 0; }

    RendererData& GetRendererData() { return m_RendererData; }
    const RendererData& GetRendererData() const { return m_RendererData; }
    RendererTransformInfo& GetTransformInfo() { return m_TransformInfo; }
    const RendererTransformInfo& GetTransformInfo() const { return m_TransformInfo; }
    RendererKind GetRendererKind() const { return static_cast<RendererKind>(m_RendererData.flags & kRendererKindMask); }
    uint32_t GetShadowCastingMode() const { return (m_RendererData.flags >> kRendererShadowModeShift) & 3u; }
    bool IsDynamicOccludee() const { return (m_RendererData.flags & kRendererDynamicOccludeeBit) != 0; }

    // The part of every node that comes from the renderer (LOD fade as in RenderNodeAddContext).
    static void FillRenderNodeCommon(const BaseRenderer& renderer, uint32_t lodFade, RenderNode& node);
    // Probe anchoring and light-probe sampling. hint: the tetrahedron to start
    // from (written back), or for custom usage the index stored as it is.
    static void FillRenderNodeLightingData(int32_t anchorInstanceID, int32_t& lightProbeHint, int32_t proxyVolumeIndex,
                                           const LightProbeContext& probes, RenderNode& node);
    // The material list; main thread (may load materials and build their data).
    static void FillRenderNodeMaterials(const BaseRenderer& renderer, PerThreadPageAllocator& allocator, RenderNode& node);
    // The material list on a worker thread, once AreMaterialsReady held: loads
    // and builds nothing; a slot without a loaded material gets the default one.
    static void FillRenderNodeMaterialsThreaded(const BaseRenderer& renderer, PerThreadPageAllocator& allocator, RenderNode& node);

private:
    RendererTransformInfo m_TransformInfo;
    RendererData m_RendererData;
    int32_t m_SceneHandle = -1;
};

// The lighting data of a node drawn for a renderer id (batches): its proxy volume
// is the one of the object the id names (-1 without); a null hint starts from no
// tetrahedron and is not written back.
void FillRenderNodeLightingDataForBatch(int32_t* lightProbeHint, int32_t anchorInstanceID, int32_t rendererInstanceID,
                                        const LightProbeContext& probes, RenderNode& node);
