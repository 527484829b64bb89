#pragma once
// The base of every component that draws (class 25): its material slots and
// custom property sheets, the shadow, probe, lightmap and motion-vector
// settings, sorting, static batching and the world matrix and bounds the
// renderer scene culls against. A renderer has a node in the renderer scene
// exactly while it is enabled, rendering is allowed and its game object is
// active; through BaseRenderer it turns itself into render nodes for the
// cameras that see it.
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Utilities/dynamic_array.h"

class Material;
struct RenderNodeGeometryPart;
class ShaderPropertySheet;
struct LODGroupDescription;
class Transform;

// The low two bits of a shadow-casting mode are stored (0 off .. 3 shadows only).
enum ShadowCastingMode : int32_t
{
    kShadowCastingOff = 0,
    kShadowCastingOn = 1,
    kShadowCastingTwoSided = 2,
    kShadowCastingShadowsOnly = 3,
};

class Renderer : public Component, public BaseRenderer
{
public:
    // The hierarchy-change system of renderers' transforms: a new parent resets sorting groups.
    static constexpr const char* kSystemParentHierarchy = "Renderer::kSystemParentHierarchy";

    Renderer(MemLabelId label, ObjectCreationMode mode, RendererKind kind);
    // Releases the custom property sheets.
    ~Renderer() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    // The class hooks: message handlers, the parent-hierarchy system and the
    // bounds provider; the hidden identity transform; their clean-up.
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    void CheckConsistency() override;
    void AfterReset() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int32_t mode) override;
    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    // BaseRenderer.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) override;
    int32_t GetLayer() const final;
    int32_t GetMaterialCount() const final { return static_cast<int32_t>(m_Materials.size()); }
    // 0 for a slot out of range.
    int32_t GetMaterial(int32_t slot) const final;
    bool ShouldBeInRendererScene() const override;
    void UpdateRegistration(bool force) override;
    // Flag bit 12, the object's event callbacks (kind 0), then "OnBecameVisible".
    void BecameVisible() override;
    // Clears bit 12, "OnBecameInvisible", then the event callbacks (kind 1).
    void BecameInvisible() override;
    void SendMessageToGameObject(const MessageIdentifier& message) override;
    // The LOD group's record index with the OnWillRenderObject bit.
    uint32_t GetSceneNodeExtraFlags() const override;
    // The LODs of the renderer's group that list it.
    uint8_t GetSceneNodeLODMask() const override;
    int32_t GetRendererInstanceID() const override { return GetInstanceID(); }
    // Asks for what filling a node reads beyond the renderer itself (its
    // game object, for the layer, and its material slots), for builders that
    // work a few renderers ahead.
    void PrefetchNodeSources() const;
    // What FillRendererNode writes on an empty node followed by the geometry
    // part, every field written once and in the node's order, so the slot may
    // be raw memory. The context must carry a material run.
    void WriteBatchedRenderNode(RenderNode& node, const RenderNodeAddContext& context, const RenderNodeGeometryPart& geometry,
                                bool withLighting);

    // Material slots. A slot past the count is refused with an error.
    virtual void SetMaterial(int32_t instanceID, int32_t slot);
    // New slots are empty; the per-material sheets follow the count and the
    // static batch range is clamped to it.
    void SetMaterialCount(int32_t count);
    // The slot's material resolved; null for an empty, missing or out-of-range slot.
    Material* ResolveMaterial(int32_t slot) const;
    // The slot's material as an instance owned by this renderer, made on
    // demand; the list grows to slot + 1 for a new instance.
    Material* GetOrCreateMaterialInstance(int32_t slot, bool dontLogEditMode);

    // Custom properties: the renderer-wide sheet (copied first when shared)
    // and one sheet per material slot (null entries use the renderer-wide one).
    ShaderPropertySheet* GetCustomPropertiesForWriting();
    // The renderer-wide sheet as it is; null until something was written.
    const ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }
    // Null for a slot out of range.
    ShaderPropertySheet* GetPerMaterialCustomPropertiesForWriting(int32_t slot);
    int32_t GetPerMaterialCustomPropertyCount() const { return static_cast<int32_t>(m_PerMaterialCustomProperties.size()); }

    // Flags word: bits 6-7 the shadow-casting mode, bit 8 receive shadows.
    uint32_t GetFlags() const { return GetRendererData().flags; }
    void SetShadowCastingMode(int32_t mode);
    void SetReceiveShadows(bool receive);
    bool GetReceiveShadows() const { return (GetFlags() & kRendererReceiveShadowsBit) != 0; }

    // The layer value is relative to the default sorting layer.
    int16_t GetSortingLayerValue() const { return m_SortingLayer; }
    void SetSortingLayerValue(int16_t value);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    // Nothing happens for the current value.
    void SetSortingOrder(int16_t order);
    // The unique id of the renderer's sorting layer; 0 when no layer has its value.
    uint32_t GetSortingLayerID() const;
    // The key from the layer value and order; then sorting-group membership
    // unless force is clear and the renderer is in no group.
    void UpdateSortingKey(bool force);

    void SetRenderingAllowed(bool allowed);
    bool IsRenderingAllowed() const { return m_RenderingAllowed; }

    // Static batching: the sub-mesh range of a combined mesh and its root.
    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount);
    void ClearStaticBatchInfo();
    bool IsStaticallyBatched() const { return GetRendererData().staticBatchSubMeshCount != 0; }
    // Whether the game object may be combined into a static batch (and its
    // mesh with it). This build batches nothing statically: no.
    virtual bool CanBePartOfStaticBatch() const { return false; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    // The game object's transform, or when statically batched the batch root
    // (the identity transform when it is missing). Resolves without loading.
    Transform* GetRenderingTransform() const;

    // The LOD group that lists the renderer (its owner keeps it), or null;
    // the scene node takes the group's record and the renderer's LODs.
    void SetLODGroup(LODGroupDescription* group);
    LODGroupDescription* GetLODGroup() const { return m_LODGroup; }

    void SetProbeAnchor(PPtr<Transform> anchor) { m_ProbeAnchor = anchor; }
    PPtr<Transform> GetProbeAnchor() const { return m_ProbeAnchor; }
    // The object whose light-probe proxy volume the renderer samples when its own game object has none.
    void SetLightProbeVolumeOverride(PPtr<GameObject> object) { m_LightProbeVolumeOverride = object; }
    PPtr<GameObject> GetLightProbeVolumeOverride() const { return m_LightProbeVolumeOverride; }

    // The renderer scene's view of the bounds: the concrete renderer's local
    // bounds; matrices and world bounds come from the renderer update manager.
    void SetLocalAABB(const AABB& bounds);
    // Tells the update manager (when registered) that the transform info is stale.
    void BoundsChanged();
    // Brings the matrices and bounds up to date now.
    void UpdateTransformInfo();
    const AABB& GetWorldAABB();
    const AABB& GetLocalAABB();
    // -1 after the renderer entered the scene, until its first transform update.
    int32_t GetLastTransformFrame() const { return m_LastTransformFrame; }
    void SetLastTransformFrame(int32_t frame) { m_LastTransformFrame = frame; }

    // The renderer's record with mip streaming; -1 while it has none.
    int32_t GetStreamingIndex() const { return m_StreamingIndex; }
    void SetStreamingIndex(int32_t index) { m_StreamingIndex = index; }

    // The hidden transform statically batched renderers without a root draw under.
    static Transform* GetIdentityTransform();

    DECLARE_OBJECT_TRANSFER();

protected:
    // The renderer's part of a node: common block, custom properties, instance
    // id, lighting when asked and materials (the worker form loads nothing);
    // the callbacks are left null.
    void FillRendererNode(RenderNode& node, const RenderNodeAddContext& context, bool onWorkerThread, bool withLighting);

    // Probe-anchor registration; no reflection probe manager exists yet, so both do nothing.
    virtual void AddToReflectionProbeAnchors() {}
    virtual void RemoveFromReflectionProbeAnchors() {}

private:
    void UpdateSceneRegistration();
    void AddToScene();
    // quiet: the renderer is being destroyed; no messages are sent.
    void RemoveFromScene(bool quiet);
    void WriteSceneNode();
    void CountGameObjectRenderer();
    void UncountGameObjectRenderer(bool quiet);
    void ReleaseCustomProperties();
    // The node's blocks from the per-material sheets (the renderer-wide one where a slot has none).
    void FillPerMaterialCustomProperties(PerThreadPageAllocator& allocator, RenderNode& node) const;
    // The node's light probe and proxy-volume data (the renderer's probe hint moves on).
    void FillNodeLighting(RenderNode& node, const RenderNodeAddContext& context);

    ShaderPropertySheet* m_CustomProperties = nullptr;
    dynamic_array<PPtr<Material>> m_Materials;
    dynamic_array<ShaderPropertySheet*> m_PerMaterialCustomProperties;
    PPtr<Transform> m_StaticBatchRoot;
    int32_t m_LightProbeHint = -1;
    PPtr<Transform> m_ProbeAnchor;
    PPtr<Transform> m_PreviousProbeAnchor;
    PPtr<GameObject> m_LightProbeVolumeOverride;
    bool m_Enabled = true;
    bool m_RenderingAllowed = true;
    int32_t m_LastTransformFrame = -1;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;
    // The game object counted for the parent-hierarchy interest while in the scene; 0 when none.
    int32_t m_CountedGameObjectID = 0;
    int32_t m_StreamingIndex = -1;
    LODGroupDescription* m_LODGroup = nullptr;
};

// Calls visit for every renderer among the game object's components.
void ForEachRendererOf(const GameObject& gameObject, void (*visit)(Renderer& renderer, void* userData), void* userData);
