#pragma once
// The renderer of a particle system (class 199, renderer kind 7): how the
// particles of the ParticleSystem beside it are drawn (quads of four
// alignments or meshes, sorting, size limits, pivot, flip, the mesh list,
// the vertex streams, the sprite-mask interaction), stored as version 6.
// The system switches it into the renderer scene while it plays and out
// when it has finished; camera visibility goes back to the system's culling.
// Each view that sees it fills its draw data through the geometry jobs
// (ParticleSystemGeometryJob.h); its render node carries a copy of them to
// the draw. Its bounds follow the system's simulation bounds.
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemRendererData.h"
#include "Modules/ParticleSystem/ParticleSystemVertexStreams.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class ComputeBuffer;
class ParticleSystem;
class VertexFormat;
struct BatchRendererBatch;
struct PrepareBlock;
struct ParticleSystemModules;
struct ParticleSystemParticles;
struct RendererCallbackContext;
struct RendererUpdateJobData;
struct TransformAccess;

// One draw of a batch: a node and the material slot it draws with.
struct ParticleDrawItem
{
    uint32_t nodeIndex = 0;
    int32_t subPass = 0;
};

// What a particle render node carries as its custom data: the renderer's
// draw data of the view and its render mode.
struct ParticleRenderNodeBlock
{
    ParticleRendererDrawData drawData;
    uint32_t renderMode;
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
    // Packs the usable meshes (readable, one sub-mesh) and their bounds into
    // the settings, converts strip sub-meshes to triangle lists and listens
    // for the meshes' deletion. A mesh without CPU data is dropped with a
    // warning; one of several sub-meshes is kept but not used.
    void UpdateCachedMesh();
    // A usable mesh is being deleted: its entry and its link go.
    void OnMeshDestroyed(const Mesh* mesh);
    // The triangle list of usable mesh k's strip; empty when it is no strip.
    const dynamic_array<uint32_t>& GetConvertedIndices(int k) const { return m_ConvertedIndices[k]; }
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

    // The system's simulation bounds (or a point at the transform without
    // one) become the renderer's bounds and its renderer-scene entry now.
    void RefreshSystemBounds();
    // The renderer's draw data of the last view it was prepared for.
    ParticleRendererDrawData& GetDrawData() { return m_DrawData; }
    const ParticleRendererDrawData& GetDrawData() const { return m_DrawData; }
    // Where the device puts this renderer's instance records.
    GeometryJobComputeBuffer& GetInstanceTarget() { return m_InstanceTarget; }

    // The job's view data and settings copy from the view, the system and its
    // modules (main thread, the system's update completed).
    static void FillJobData(ParticleSystemRenderer& renderer, ParticleSystem& system, const RendererCallbackContext& context,
                            ParticleSystemParticles& particles, ParticleGeometryView& view, ParticleSystemRendererData& settings,
                            bool shadowCaster);
    static void ComputeJobMatrices(ParticleGeometryView& view, const Matrix4x4f& worldToView, const Quaternionf& viewRotation,
                                   const Matrix4x4f& simulationToWorld, const Quaternionf& emitterRotation);
    static void CopySettings(const ParticleSystemRendererData& from, ParticleSystemRendererData& to);
    // On the job's worker: the view data of the render mode, the sort order and the colours.
    static void PrepareView(const ParticleSystemModules& modules, ParticleGeometryScratch& scratch, const ParticleSystemParticles& particles,
                            ParticleGeometryView& view, const ParticleSystemRendererData& settings, const ParticleMeshTable& meshes);
    // Fills and sorts the scratch's sort entries (sort mode not 0), padded to a multiple of 4.
    static void SortParticles(const ParticleGeometryView& view, const ParticleSystemParticles& particles, uint16_t sortMode,
                              ParticleGeometryScratch& scratch);
    // The mesh table of mesh mode; false when the output needs 32-bit
    // indices the device lacks.
    static bool PrepareMeshParticleData(ParticleSystemRenderer& renderer, ParticleMeshTable& meshes, ParticleSystem& system,
                                        const ParticleGeometryView& view, ParticleSystemRendererData& settings);
    // The instanced half: instance counts per mesh, the record stride, the
    // instance buffer, the per-particle block size and the sheet's UV shift.
    static void PrepareInstanceBuffer(ParticleSystemRenderer& renderer, ParticleMeshTable& meshes, const ParticleSystemParticles& particles,
                                      const ParticleSystemModules& modules, const ParticleGeometryView& view,
                                      ParticleSystemRendererData& settings);

    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) override;
    // The node builders of renderer kind 7.
    static void AddRenderNodesMainThread(PrepareBlock& block);
    static void AddRenderNodesThreaded(PrepareBlock& block);
    // The batch draws: one device call for the trails and one for the
    // particle geometry of the batch's nodes.
    // Sub-pass 1 draws the trails (material slot 1).
    static void DrawBillboardParticles(const RenderNode* nodes, uint32_t nodeCount, const ParticleDrawItem* items, uint32_t count,
                                       uint32_t channelMask, int32_t maskInteraction);
    static void DrawMeshParticles(const RenderNode* nodes, uint32_t nodeCount, const ParticleDrawItem* items, uint32_t count,
                                  uint32_t channelMask, int32_t maskInteraction);
    // The bounds updater of renderer kind 7, and its registration with the
    // renderer update manager (the class initialiser's).
    static void RegisterBoundsUpdater();
    static void UpdateBoundsCallback(RendererUpdateJobData& data, const TransformAccess* accesses, const uint64_t* changeBits,
                                     uint32_t count);

    DECLARE_OBJECT_TRANSFER();

private:
    // The particle part of a node whose renderer part is filled.
    void FillParticleRenderNode(RenderNode& node, PerThreadPageAllocator& allocator) const;
    static void AddRenderNodes(PrepareBlock& block, bool onWorkerThread);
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
    GeometryJobComputeBuffer m_InstanceTarget;
    ParticleRendererDrawData m_DrawData;
    int32_t m_TransformNotices = 0;
    int32_t m_BoundsNotices = 0;
};
