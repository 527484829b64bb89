#pragma once
// Particle geometry is built per view. For every visible particle renderer
// of a camera or shadow view one job record is filled (particles, a copy of
// the renderer's settings, the view's data, the mesh table), its vertices
// and indices are reserved in one vertex and one index buffer of the view,
// and one job per renderer writes them on a worker through the writer the
// dispatch table picks. Billboards share one list of quad indices. The
// renderer keeps the ranges in its draw data, which its render node copies
// and its draw reads; the device waits for the jobs before drawing.
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemRendererData.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TemporaryGeometryBuffers.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class BaseRenderer;
class ComputeBuffer;
class ParticleSystem;
class SharedMeshData;
class VertexFormat;
struct ParticleSystemModules;
struct ParticleSystemParticles;
struct RendererCallbackContext;

// m_Flags of ParticleGeometryView.
constexpr uint32_t kGeometryFlagTilesXMask = 0x3FFu;
constexpr uint32_t kGeometryFlagTilesYShift = 10;
constexpr uint32_t kGeometryFlagTilesYMask = 0x1FFu << kGeometryFlagTilesYShift;
constexpr uint32_t kGeometryFlagUVChannelShift = 19;
constexpr uint32_t kGeometryFlagUVChannelMask = 0x3Fu << kGeometryFlagUVChannelShift;
constexpr uint32_t kGeometryFlagTextureSheet = 1u << 25;
constexpr uint32_t kGeometryFlagFlip = 1u << 26;
constexpr uint32_t kGeometryFlagLinearColors = 1u << 27;
constexpr uint32_t kGeometryFlagShadowCaster = 1u << 28;
constexpr uint32_t kGeometryFlagFullLocalMatrix = 1u << 29;
constexpr uint32_t kGeometryFlagOrthographic = 1u << 30;
constexpr uint32_t kGeometryFlagNegate3DRotation = 1u << 31;

// Billboards of more particles are drawn in pieces of this many against
// the start of the shared quad list, so every index fits 16 bits.
constexpr uint32_t kParticleQuadsPerPiece = 16384;

struct ParticleGeometryView
{
    Matrix4x4f m_WorldToView = Matrix4x4f::identity;
    Matrix4x4f m_ViewToWorld = Matrix4x4f::identity;
    Matrix4x4f m_SimulationToWorld = Matrix4x4f::identity;
    Quaternionf m_ViewRotation = Quaternionf::identity;
    Quaternionf m_EmitterRotation = Quaternionf::identity;
    Vector4f m_DepthPlane = Vector4f(0, 0, 0, 0);
    Vector3f m_ViewVelocity = Vector3f(0, 0, 0);
    Vector3f m_PlaneAxisA = Vector3f(0, 0, 0);
    Vector3f m_PlaneAxisB = Vector3f(0, 0, 0);
    Vector3f m_NormalBase = Vector3f(0, 0, 0);
    Vector3f m_EmitterScale = Vector3f(1, 1, 1);
    float m_MinSizePerDepth = 0.0f;
    float m_MaxSizePerDepth = 0.0f;
    float m_MinSizeBase = 0.0f;
    float m_MaxSizeBase = -1.0f;
    float m_NearPlane = 0.0f;
    // Texture-sheet frames; 0 without a sheet.
    float m_FrameCount = 0.0f;
    float m_NormalBend = 0.0f;
    uint32_t m_Flags = 0;
};

// One mesh of the table: where its triangle indices come from (1: 32-bit),
// its shared vertex data (and the mesh's second shared reference), both
// counted references, and its instance count.
struct ParticleMeshEntry
{
    uint32_t m_IndexFormat = 0;
    uint32_t m_IndexCount = 0;
    const void* m_IndexData = nullptr;
    SharedMeshData* m_SharedData = nullptr;
    SharedMeshData* m_AdditionalData = nullptr;
    uint32_t m_InstanceCount = 0;
};

struct ParticleMeshTable
{
    int32_t m_MeshCount = 0;
    ParticleMeshEntry m_Entries[4];
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    // 1: 32-bit indices; else 16-bit.
    uint32_t m_OutputIndexFormat = 0;
    float m_ShiftData[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_InstanceStride = 0;
    bool m_UseMeshColors = false;
    // The job writes instance records instead of vertices.
    bool m_Instanced = false;
};

struct ParticleSortEntry
{
    uint32_t index;
    float key;
};

// The per-job arrays, one 16-aligned block (label TempJobAlloc) for the
// particle count rounded up to 4: colours, then the texture-sheet frames (as
// fractions of the frame count) when the sheet is active, then the sort
// entries when the particles are sorted; absent arrays are null.
struct ParticleGeometryScratch
{
    ParticleGeometryScratch(uint32_t particleCount, bool textureSheet, bool sorted);
    ~ParticleGeometryScratch();
    ParticleGeometryScratch(const ParticleGeometryScratch&) = delete;
    ParticleGeometryScratch& operator=(const ParticleGeometryScratch&) = delete;

    ColorRGBA* m_Colors = nullptr;
    float* m_Frames = nullptr;
    ParticleSortEntry* m_SortEntries = nullptr;
};

// A renderer's ranges in the view it was last prepared for, copied into its
// render node. Offsets are in bytes; a chunk is a fixed buffer of the view
// (the pool's, or one taken for the frame when the pool had none).
struct ParticleRendererDrawData
{
    uint32_t m_VertexOffset = 0;
    uint32_t m_IndexOffset = 0;
    uint32_t m_ParticleCount = 0;
    ParticleMeshTable m_Meshes;
    VertexFormat* m_VertexFormat = nullptr;
    uint32_t m_VertexStride = 0;
    uint32_t m_TrailVertexCount = 0;
    uint32_t m_TrailVertexOffset = 0;
    bool m_TrailLit = false;
    ComputeBuffer* m_InstanceBuffer = nullptr;
    // What the draw waits for before it reads the chunks.
    GeometryJobFence m_InstanceJob = kNoGeometryJobFence;
    GeometryJobFence m_GeometryJob = kNoGeometryJobFence;
    GeometryJobFence m_TrailJob = kNoGeometryJobFence;
    GeometryBufferHandle m_VertexChunk;
    GeometryBufferHandle m_IndexChunk;
    GeometryBufferHandle m_TrailChunk;
    // The texture-sheet sprites' texture for this view; 0 none.
    uint32_t m_SpriteTexture = 0;
    uint32_t m_Reserved = 0;
};

// One renderer's job for one view. m_Particles is null in the record that
// only writes the shared quad indices.
struct ParticleSystemGeometryJob
{
    MemLabelId m_MemLabel = kMemParticles;
    ParticleGeometryView m_View;
    ParticleMeshTable m_Meshes;
    ParticleSystemRendererData m_Settings;
    ParticleSystemParticles* m_Particles = nullptr;
    ParticleSystemModules* m_Modules = nullptr;
    // The particles the job's range was reserved for.
    uint32_t m_ParticleCount = 0;
};

// One renderer's trail job: it holds a reference on the particles and
// writes vertexCount vertices of stride bytes as one strip.
struct TrailGeometryJob
{
    MemLabelId m_MemLabel = kMemParticles;
    ParticleSystemParticles* m_Particles = nullptr;
    ParticleSystemModules* m_Modules = nullptr;
    // Trail points into view space: view x simulation, or the view alone
    // when the points are taken to world first.
    Matrix4x4f m_ToLineSpace = Matrix4x4f::identity;
    // View to world, affine.
    Matrix4x4f m_LineToWorld = Matrix4x4f::identity;
    Matrix4x4f m_EmitterToWorld = Matrix4x4f::identity;
    Vector3f m_EmitterScale = Vector3f(1, 1, 1);
    bool m_MeshMode = false;
    // Per-particle trails in world space of a system simulating locally:
    // particle positions go to world through m_EmitterToWorld.
    bool m_TransformPoints = false;
    uint32_t m_VertexCount = 0;
    uint32_t m_Stride = 0;
};

// The writers of the dispatch table; the chosen one runs for the whole job.
enum ParticleGeometryWriter : uint8_t
{
    kParticleWriterNone,
    kWriteVelocityAlignedBillboards3D,
    kWriteFacingBillboards3D,
    kWriteAlignedBillboards3D,
    kWriteVelocityAlignedBillboards,
    kWriteFacingBillboards,
    kWriteAlignedBillboards,
    kWriteStretchedBillboards,
    kWriteHorizontalBillboards,
    kWriteVerticalBillboards,
    kWriteVelocityAlignedBillboards3DNoPivot,
    kWriteFacingBillboards3DNoPivot,
    kWriteAlignedBillboards3DNoPivot,
    kWriteVelocityAlignedBillboardsNoPivot,
    kWriteFacingBillboardsNoPivot,
    kWriteAlignedBillboardsNoPivot,
    kWriteStretchedBillboardsNoPivot,
    kWriteHorizontalBillboardsNoPivot,
    kWriteVerticalBillboardsNoPivot,
    kWriteWorldAlignedMeshParticles,
    kWriteLocalAlignedMeshParticles,
    kWriteFacingMeshParticles,
    kWriteVelocityAlignedMeshParticles,
    kWriteViewAlignedMeshParticles,
    kWriteWorldAlignedMeshParticlesMulti,
    kWriteLocalAlignedMeshParticlesMulti,
    kWriteFacingMeshParticlesMulti,
    kWriteVelocityAlignedMeshParticlesMulti,
    kWriteViewAlignedMeshParticlesMulti,
    kParticleWriterCount,
};

using ParticleBillboardWriterFunction = void (*)(void* output, const ParticleGeometryView& view, const ParticleSystemRendererData& settings,
                                                 const ParticleSystemModules& modules, const ParticleSystemParticles& particles,
                                                 const ParticleGeometryScratch& scratch);
using ParticleMeshWriterFunction = void (*)(const ParticleMeshTable& meshes, const ParticleGeometryView& view,
                                            const ParticleSystemParticles& particles, const ParticleGeometryScratch& scratch,
                                            const ParticleSystemRendererData& settings, const ParticleSystemModules& modules, void* output,
                                            void* indices);

// The writer of a job: billboards by render mode, pivot family, rotation
// kind and alignment; meshes by alignment and mesh count. Facing in a
// shadow-caster view writes as view-aligned.
ParticleGeometryWriter ChooseParticleGeometryWriter(int32_t meshCount, const ParticleSystemRendererData& settings,
                                                    const ParticleSystemParticles& particles, const ParticleSystemModules& modules,
                                                    uint32_t viewFlags);

// The view's set-up (main thread): records, reservations, scheduling.
void ScheduleParticleGeometryJobs(BaseRenderer** renderers, int32_t count, const RendererCallbackContext& context);

// m_Particles, m_MemLabel and m_Modules from the system (null without one), no meshes.
void InitParticleGeometryJob(ParticleSystemGeometryJob& record, ParticleSystem* system);
// The job functions the device service runs.
void GenerateParticleGeometryJob(void* batch, uint32_t index);
void GenerateTrailGeometryJob(void* batch, uint32_t index);
void GenerateParticleInstanceDataJob(void* block);
void FreeParticleGeometryJobArray(void* batch);
// Prepares the view, picks the writer and runs it.
void GenerateParticleGeometry(ParticleSystemGeometryJob& record, void* vertices, void* indices);
// Drops the table's references on its meshes' shared data.
void ReleaseParticleMeshTable(ParticleMeshTable& meshes);
// Drops the record's references; the last one frees the particles and their modules.
void ReleaseParticleGeometryJob(ParticleSystemGeometryJob& record);
// Writes the six 16-bit indices of each of quadCount quads: 4k, 4k+1, 4k+2, 4k, 4k+2, 4k+3.
void WriteParticleQuadIndices(uint16_t* indices, uint32_t quadCount);

// The view's roll about its forward axis against the shortest turn from +z,
// in all four lanes; 0 for a view along -z, where that turn is not defined.
Vector4f GetRollAngle(const Quaternionf& rotation);
