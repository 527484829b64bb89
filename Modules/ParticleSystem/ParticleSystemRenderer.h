#pragma once
// The renderer of a particle system (class 199, renderer kind 7): how the
// particles of the ParticleSystem beside it are drawn (quads of four
// alignments or meshes, sorting, size limits, pivot, flip, the mesh list,
// the vertex streams, the sprite-mask interaction), stored as version 6.
// The system switches it into the renderer scene while it plays and out
// when it has finished; camera visibility goes back to the system's culling.
// Until the geometry jobs arrive it draws view-facing quads of the live
// particles (ParticleSystemRendererGeometry.h), culled by the system's bounds.
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemVertexStreams.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/LineGeometryJobs.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class ComputeBuffer;
class ParticleSystem;
class VertexFormat;
struct ParticleSystemParticles;

enum ParticleSystemRenderMode : uint16_t
{
    kParticleRenderModeBillboard = 0,
    kParticleRenderModeStretch = 1,
    kParticleRenderModeHorizontalBillboard = 2,
    kParticleRenderModeVerticalBillboard = 3,
    kParticleRenderModeMesh = 4,
    kParticleRenderModeNone = 5,
};

enum ParticleSystemSortMode : uint16_t
{
    kParticleSortModeNone = 0,
    kParticleSortModeDistance = 1,
    kParticleSortModeOldestInFront = 2,
    kParticleSortModeYoungestInFront = 3,
};

enum ParticleSystemRenderSpace : int32_t
{
    kParticleRenderSpaceView = 0,
    kParticleRenderSpaceWorld = 1,
    kParticleRenderSpaceLocal = 2,
    kParticleRenderSpaceFacing = 3,
    kParticleRenderSpaceVelocity = 4,
};

// The settings every geometry job gets a copy of, with the layout the
// stream list gives (rebuilt while m_LayoutHash is 0) and the usable meshes.
struct ParticleSystemRendererData
{
    uint16_t m_RenderMode = kParticleRenderModeBillboard;
    uint16_t m_SortMode = kParticleSortModeNone;
    float m_MinParticleSize = 0.0f;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    float m_ShadowBias = 0.0f;
    int32_t m_RenderAlignment = kParticleRenderSpaceView;
    Vector3f m_Pivot = Vector3f(0.0f, 0.0f, 0.0f);
    // Per axis, the share of particles drawn mirrored.
    Vector3f m_Flip = Vector3f(0.0f, 0.0f, 0.0f);
    bool m_UseCustomVertexStreams = false;
    bool m_EnableGPUInstancing = true;
    bool m_ApplyActiveColorSpace = true;
    bool m_AllowRoll = true;
    // Set by the layout: the list holds a noise-total or a noise-step stream.
    uint8_t m_UsesNoiseTotal = 0;
    uint8_t m_UsesNoiseStep = 0;
    uint32_t m_LayoutHash = 0;
    // 0 or -1 for each frame by the geometry set-up.
    int32_t m_TrailWord = 0;
    // The user's list and the active one; each ended by kParticleVertexStreamCount.
    uint8_t m_VertexStreams[kParticleStreamListBytes] = {kParticleVertexStreamPosition, kParticleVertexStreamNormal,
                                                         kParticleVertexStreamColor, kParticleVertexStreamUV, kParticleVertexStreamCount};
    uint8_t m_ActiveVertexStreams[kParticleStreamListBytes] = {};
    uint16_t m_VertexStride = 0;
    uint16_t m_BlockSize = 0;
    uint16_t m_UVStreamCount = 0;
    uint16_t m_ChannelFormats[14] = {};
    uint32_t m_ChannelMask = 0;
    Vector3f m_MeshBoundsMin;
    Vector3f m_MeshBoundsMax;
    // The usable meshes, packed at the front (UpdateCachedMesh).
    Mesh* m_CachedMeshes[4] = {};

    ParticleSystemRendererData();
};

class ParticleSystemRenderer : public Renderer
{
public:
    static constexpr int kMeshSlotCount = 4;
    // Slot 0 is the particles' material, slot 1 the trails'.
    static constexpr int32_t kMaterialSlotCount = 2;

    ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    void CheckConsistency() override;
    void AfterReset() override;
    void Reset() override;
    // Raises the material list to both slots, as loading leaves it; the
    // content builder stores renderers so, so that a loaded one writes its
    // stored bytes again.
    void KeepMaterialSlots();
    // Clears the layout when slot 0 changes.
    void SetMaterial(int32_t instanceID, int32_t slot) override;

    // The system plays (true) or has finished (false); system may be null.
    void SetVisible(bool visible, ParticleSystem* system);
    // Asks the update manager for new bounds; nothing while out of the scene.
    void RequestBoundsUpdate() { BoundsChanged(); }
    void BecameVisible() override;
    void BecameInvisible() override;
    bool IsInRendererScene() const { return GetSceneHandle() >= 0; }
    void OnTransformChanged() { ++m_TransformNotices; }
    int32_t GetTransformNotices() const { return m_TransformNotices; }
    int32_t GetBoundsNotices() const { return m_BoundsNotices; }

    ParticleSystemRendererData& GetData() { return m_Data; }
    const ParticleSystemRendererData& GetData() const { return m_Data; }
    int32_t GetRenderMode() const { return m_Data.m_RenderMode; }
    void SetRenderMode(int32_t mode);
    float GetVelocityScale() const { return m_Data.m_VelocityScale; }
    float GetLengthScale() const { return m_Data.m_LengthScale; }
    void SetStretchScales(float velocityScale, float lengthScale)
    {
        m_Data.m_VelocityScale = velocityScale;
        m_Data.m_LengthScale = lengthScale;
    }
    const Vector3f& GetPivot() const { return m_Data.m_Pivot; }
    void SetPivot(const Vector3f& pivot) { m_Data.m_Pivot = pivot; }
    int32_t GetMaskInteraction() const { return m_MaskInteraction; }
    void SetMaskInteraction(int32_t interaction);

    // The mesh list; an empty slot is instance id 0.
    int32_t GetMeshInstanceID(int slot) const { return m_Mesh[slot].GetInstanceID(); }
    void SetMeshInstanceID(int slot, int32_t instanceID);
    // Every slot that resolves counts, wherever it lies.
    int32_t GetMeshCount() const;
    // Packs the resolving meshes and their bounds into the settings and
    // listens for their deletion.
    void UpdateCachedMesh();
    // A particle's mesh: its own index (clamped) when it carries one, else one
    // chosen from its random seed.
    static uint32_t GetParticleMeshIndex(uint32_t meshCount, const ParticleSystemParticles& particles, uint32_t index);

    // Rebuilds the active list and layout when the hash is 0 or forced;
    // formats (14 words) receives the channel formats when given.
    void UpdateVertexLayout(bool force, uint16_t* formats);
    VertexFormat* GetVertexFormat() const { return m_VertexFormat; }
    bool CanUseGPUInstancing() const;
    // The instance buffer of instanced mesh particles for count records of
    // stride bytes: kept while it is large enough with that stride, else
    // replaced (capacity in steps of 32) once the device passed a fence.
    ComputeBuffer* PrepareInstanceBuffer(uint32_t particleCount, uint32_t stride);
    ComputeBuffer* GetInstanceBuffer() const { return m_InstanceBuffer; }
    // "_MaskInteractionEnabled" of the renderer's property block.
    void UpdateMaskInteractionProperty();

    // A geometry job reading the system's buffers depends on its update.
    static void PushFenceHolder(const JobFence& fence);

    // The system's bounds in world space become the renderer's, culled against in the renderer scene.
    void SetSystemBounds(const AABB& worldBounds);
    // This view's quads; no vertices: no node.
    const LineDrawRecord& GetDrawRecord() const { return m_DrawRecord; }
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) override;

    DECLARE_OBJECT_TRANSFER();

private:
    friend struct ParticleQuadRoad;
    void ReleaseInstanceBuffer();
    void UnlinkMeshUsers();

    ParticleSystemRendererData m_Data;
    PPtr<Mesh> m_Mesh[kMeshSlotCount];
    MeshUserNode m_MeshUsers[kMeshSlotCount];
    // Triangle lists of strip sub-meshes, one per usable mesh.
    dynamic_array<uint32_t> m_ConvertedIndices[kMeshSlotCount];
    // A SpriteMaskInteraction (SpriteRenderer.h): 0 none.
    int32_t m_MaskInteraction = 0;
    VertexFormat* m_VertexFormat = nullptr;
    ComputeBuffer* m_InstanceBuffer = nullptr;
    LineDrawRecord m_DrawRecord;
    int32_t m_TransformNotices = 0;
    int32_t m_BoundsNotices = 0;
};
