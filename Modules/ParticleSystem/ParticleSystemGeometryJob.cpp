/*
 * Turns the particles of a view's renderers into vertices, indices and instance data through jobs
 * of the graphics device. ScheduleParticleGeometryJobs walks the renderers on the calling thread,
 * fills one record per job and hands out byte offsets into buffers shared by the view. The job
 * functions then choose a writer, write into the mapped memory and release what their record
 * holds. A record keeps its particles alive by a counted reference, taken when the job is certain
 * and given back at the job's end. Draw data in the renderers carries the fences, chunks and
 * offsets to the later draw.
 */
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include "Modules/ParticleSystem/ParticleBillboardWriters.h"
#include "Modules/ParticleSystem/ParticleGeometryBufferPool.h"
#include "Modules/ParticleSystem/ParticleMeshParticles.h"
#include "Modules/ParticleSystem/ParticleScopedTempArray.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleTrailGeometry.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/RendererCallbackContext.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kGeometryJobSourceFile[] = "Modules/ParticleSystem/ParticleSystemGeometryJob";
constexpr uint32_t kUnlitTrailStride = 24;
constexpr uint32_t kLitTrailStride = 52;

static_assert(std::is_trivially_destructible_v<ParticleSystemGeometryJob>, "batch blocks are freed without destructors");

// The blocks the device service gets: the items first, as it reads them.
struct ParticleGeometryJobBatch
{
    GeometryJobItem* items;
    ParticleSystemGeometryJob* records;
};

struct TrailGeometryJobBatch
{
    GeometryJobItem* items;
    TrailGeometryJob* records;
};

// An instanced job: the device puts the output pointer in front of the record.
struct ParticleInstanceJobBlock
{
    // Must stay the first member, in front of the record. It holds an address as a 64-bit number,
    // which GenerateParticleInstanceDataJob casts back to a pointer.
    uint64_t output;
    ParticleSystemGeometryJob record;
};

// Remembers one instanced renderer during the loop over the renderers; the entries become device
// instructions once the loop has ended.
struct ParticleInstanceJobEntry
{
    GeometryJobFence fence;
    ParticleInstanceJobBlock* block;
    GeometryJobComputeBuffer* target;
    uint32_t bytes;
};

size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

uint64_t RoundUpTo(uint64_t value, uint64_t step)
{
    // Divides instead of masking because a vertex stride need not be a power of two: 100 with a
    // step of 24 gives 120. A step of 0 leaves the value as it is.
    return step ? (value + step - 1) / step * step : value;
}

// One block of TempJobAlloc: the header, count items and count records.
template <class Batch, class Record>
Batch* NewJobBatch(uint32_t count)
{
    // Both arrays start on 16-byte boundaries within the block, so one free releases everything.
    // Their elements are raw memory here; the scheduler constructs an item or record in place when
    // it needs one.
    const size_t itemsOffset = AlignUp(sizeof(Batch), 16);
    const size_t recordsOffset = AlignUp(itemsOffset + sizeof(GeometryJobItem) * count, 16);
    const size_t bytes = recordsOffset + sizeof(Record) * count;
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(bytes, 16, kMemTempJobAlloc, 0, kGeometryJobSourceFile, __LINE__));
    return new (block) Batch{reinterpret_cast<GeometryJobItem*>(block + itemsOffset), reinterpret_cast<Record*>(block + recordsOffset)};
}

ParticleSystem* SystemOf(const ParticleSystemRenderer& renderer)
{
    const GameObject* gameObject = renderer.GetGameObjectPtr();
    return gameObject ? static_cast<ParticleSystem*>(gameObject->QueryComponentByType(ParticleSystem::GetClassType())) : nullptr;
}

void LogThirtyTwoBitMesh(int32_t instanceID)
{
    LogEntry entry = MakeLogEntry("Trying to render a mesh with 32 bit indices, but only 16 bit indices are supported on this platform.",
                                  kLogModeWarningWithFileLine, kGeometryJobSourceFile, __LINE__);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

// The fence of a job group that reads particles: their next update waits for it.
void HoldParticleRenderFence(const JobFence& fence)
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->AddRenderFence(fence);
}

// A chunk of the pool for the bytes, else a buffer of the kind for the
// frame; an empty handle when neither can be had or nothing is asked.
GeometryBufferHandle AcquireViewChunk(GfxDevice& device, uint32_t kind, uint64_t bytes)
{
    if (bytes == 0)
        return GeometryBufferHandle();
    // The pool comes first and the temporary buffer is the fallback. A pool chunk brings its
    // mapped address along, and fixed marks the handle as such a chunk.
    const ParticleGeometryChunk chunk = ParticleGeometryBufferPool::Get().Acquire(device, kind, bytes);
    if (!chunk.buffer)
        return AcquireTemporaryGeometryBuffer(device, static_cast<int32_t>(kind), bytes);
    GeometryBufferHandle handle;
    handle.buffer = chunk.buffer;
    handle.fixed = true;
    handle.kind = static_cast<int32_t>(kind);
    handle.mapped = chunk.mapped;
    return handle;
}

// The trail vertices of a renderer's particles: a ribbon's strip joins them
// in ribbonCount ribbons, a per-particle trail runs through its recorded
// positions.
uint32_t CountTrailVertices(const TrailModule& trails, const ParticleSystemParticles& particles, uint32_t n)
{
    if (trails.mode != 0)
    {
        // There cannot be more ribbons than particles. For 10 particles in 3 ribbons the count is
        // 20 + 6 = 26; attaching to the transform adds 6 for 32, and splitting doubles the whole
        // to 64, so the doubling has to come last.
        const uint32_t k = std::min(static_cast<uint32_t>(std::max(trails.ribbonCount, 1)), n);
        uint32_t c = 2 * n + 2 * k;
        if (trails.attachRibbonsToTransform)
            c += 2 * k;
        if (trails.splitSubEmitterRibbons)
            c *= 2;
        return c;
    }
    if (!particles.usesTrails)
        return 0;
    const dynamic_array<uint64_t>& counts = particles.trails.Counts();
    // A trail with recorded positions gets two vertices for each of them and for two more points:
    // counts of 3, 0 and 1 give 10 + 0 + 6 = 16. The sum is 64 bits wide and is capped, not
    // wrapped, when it is narrowed.
    uint64_t c = 0;
    for (uint32_t i = 0; i < n && i < counts.size(); ++i)
        if (counts[i] > 0)
            c += 2 * (counts[i] + 2);
    return static_cast<uint32_t>(std::min<uint64_t>(c, 0xFFFFFFFFu));
}

bool IsBillboardMode(uint32_t renderMode)
{
    // Rests on the order of the render mode values: the billboard modes must stay at or below the
    // vertical one, with mesh and none above it.
    return renderMode <= kParticleRenderModeVerticalBillboard;
}

bool MeshHasVertices(const ParticleSystemRendererData& settings)
{
    const Mesh* mesh = settings.m_CachedMeshes[0];
    return mesh && mesh->GetVertexCount() > 0;
}

// The billboard rows take the billboard writers, the mesh rows the mesh writers.
struct ParticleWriterTable
{
    ParticleBillboardWriterFunction billboards[kParticleWriterCount] = {};
    ParticleMeshWriterFunction meshes[kParticleWriterCount] = {};

    // The loops rely on the billboard writers and the mesh writers each being one unbroken run of
    // enum values. Entries outside a table's run stay null, so a writer value must be looked up in
    // the table of its own kind.
    ParticleWriterTable()
    {
        for (int w = kWriteVelocityAlignedBillboards3D; w <= kWriteVerticalBillboardsNoPivot; ++w)
            billboards[w] = GetParticleBillboardWriter(static_cast<ParticleGeometryWriter>(w));
        for (int w = kWriteWorldAlignedMeshParticles; w <= kWriteViewAlignedMeshParticlesMulti; ++w)
            meshes[w] = GetMeshParticleWriter(static_cast<ParticleGeometryWriter>(w));
    }
};
const ParticleWriterTable kParticleWriters;

ParticleGeometryWriter ChooseBillboardWriter(const ParticleSystemRendererData& settings, bool pivotFamily, bool rotation3D, bool shadowView)
{
    const int32_t alignment = settings.m_RenderAlignment;
    switch (settings.m_RenderMode)
    {
    case kParticleRenderModeBillboard:
        if (alignment == kParticleRenderSpaceVelocity)
            return rotation3D ? (pivotFamily ? kWriteVelocityAlignedBillboards3D : kWriteVelocityAlignedBillboards3DNoPivot)
                              : (pivotFamily ? kWriteVelocityAlignedBillboards : kWriteVelocityAlignedBillboardsNoPivot);
        // A shadow view does not turn billboards to face its viewpoint; they take the aligned
        // writer instead. Velocity alignment is tested first and holds in shadow views too.
        if (alignment == kParticleRenderSpaceFacing && !shadowView)
            return rotation3D ? (pivotFamily ? kWriteFacingBillboards3D : kWriteFacingBillboards3DNoPivot)
                              : (pivotFamily ? kWriteFacingBillboards : kWriteFacingBillboardsNoPivot);
        return rotation3D ? (pivotFamily ? kWriteAlignedBillboards3D : kWriteAlignedBillboards3DNoPivot)
                          : (pivotFamily ? kWriteAlignedBillboards : kWriteAlignedBillboardsNoPivot);
    case kParticleRenderModeStretch:
        return pivotFamily ? kWriteStretchedBillboards : kWriteStretchedBillboardsNoPivot;
    case kParticleRenderModeHorizontalBillboard:
        return pivotFamily ? kWriteHorizontalBillboards : kWriteHorizontalBillboardsNoPivot;
    case kParticleRenderModeVerticalBillboard:
        return pivotFamily ? kWriteVerticalBillboards : kWriteVerticalBillboardsNoPivot;
    default:
        return kParticleWriterNone;
    }
}

ParticleGeometryWriter ChooseMeshWriter(int32_t meshCount, int32_t alignment, bool shadowView)
{
    const bool multi = meshCount > 1;
    switch (alignment)
    {
    case kParticleRenderSpaceWorld:
        return multi ? kWriteWorldAlignedMeshParticlesMulti : kWriteWorldAlignedMeshParticles;
    case kParticleRenderSpaceLocal:
        return multi ? kWriteLocalAlignedMeshParticlesMulti : kWriteLocalAlignedMeshParticles;
    case kParticleRenderSpaceVelocity:
        return multi ? kWriteVelocityAlignedMeshParticlesMulti : kWriteVelocityAlignedMeshParticles;
    case kParticleRenderSpaceFacing:
        // In a shadow view this leaves the switch label without returning and ends with the
        // view-aligned writer, matching the rule for billboards.
        if (!shadowView)
            return multi ? kWriteFacingMeshParticlesMulti : kWriteFacingMeshParticles;
        [[fallthrough]];
    default:
        return multi ? kWriteViewAlignedMeshParticlesMulti : kWriteViewAlignedMeshParticles;
    }
}

// A shared particle-count reference for a job.
void TakeJobReference(ParticleSystemParticles* particles)
{
    if (particles)
        particles->AddRef();
}
} // namespace

ParticleGeometryScratch::ParticleGeometryScratch(uint32_t particleCount, bool textureSheet, bool sorted)
{
    // One block holds the colors, then the optional frames, then the optional sort entries, with
    // room for whole groups of four: 5 particles get 8 entries in each array. An array that was
    // not asked for has a null pointer, and an empty request still allocates 16 bytes.
    const size_t rounded = (static_cast<size_t>(particleCount) + 3) & ~size_t(3);
    const size_t colors = rounded * sizeof(ColorRGBA);
    const size_t frames = textureSheet ? rounded * sizeof(float) : 0;
    const size_t entries = sorted ? rounded * sizeof(ParticleSortEntry) : 0;
    const size_t total = colors + frames + entries;
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(total > 0 ? total : 16, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    m_Colors = reinterpret_cast<ColorRGBA*>(block);
    m_Frames = textureSheet ? reinterpret_cast<float*>(block + colors) : nullptr;
    m_SortEntries = sorted ? reinterpret_cast<ParticleSortEntry*>(block + colors + frames) : nullptr;
    // Frame 0 until a frame pass writes them: never unwritten memory.
    if (m_Frames)
        std::memset(m_Frames, 0, frames);
}

ParticleGeometryScratch::~ParticleGeometryScratch()
{
    // The colors sit at the start of the block, so this frees the frames and sort entries with
    // them.
    FreeMemory(m_Colors, kMemTempJobAlloc);
}

ParticleGeometryWriter ChooseParticleGeometryWriter(int32_t meshCount, const ParticleSystemRendererData& settings,
                                                    const ParticleSystemParticles& particles, const ParticleSystemModules& modules,
                                                    uint32_t viewFlags)
{
    const bool shadowView = (viewFlags & kGeometryFlagShadowCaster) != 0;
    if (meshCount > 0)
        return ChooseMeshWriter(meshCount, settings.m_RenderAlignment, shadowView);
    const Vector3f& pivot = settings.m_Pivot;
    const bool spriteSheet = modules.uv.GetEnabled() && modules.uv.mode == 1;
    // The pivot test uses the squared length: a pivot of 0.003 along one axis gives 0.000009 and
    // counts as none, 0.004 gives 0.000016 and counts. Sizes per axis and uv mode 1 need the pivot
    // writers even with a zero pivot.
    const bool pivotFamily = pivot.x * pivot.x + pivot.y * pivot.y + pivot.z * pivot.z > 1e-5f || particles.uses3DSize || spriteSheet;
    return ChooseBillboardWriter(settings, pivotFamily, particles.uses3DRotation, shadowView);
}

void InitParticleGeometryJob(ParticleSystemGeometryJob& record, ParticleSystem* system)
{
    // Fills the record without taking a reference on the particles; the scheduler does that once
    // the job is certain to run. A null system gives the record of the shared quad list, for which
    // generation and release both return early.
    record.m_Meshes.m_MeshCount = 0;
    if (!system)
    {
        record.m_Particles = nullptr;
        record.m_Modules = nullptr;
        return;
    }
    ParticleSystemParticles& particles = system->GetParticles();
    record.m_Particles = &particles;
    record.m_Modules = particles.moduleBlock;
    record.m_MemLabel = particles.label;
}

void ReleaseParticleMeshTable(ParticleMeshTable& meshes)
{
    for (int32_t m = 0; m < meshes.m_MeshCount && m < 4; ++m)
    {
        ParticleMeshEntry& entry = meshes.m_Entries[m];
        if (entry.m_SharedData)
            entry.m_SharedData->Release();
        if (entry.m_AdditionalData)
            entry.m_AdditionalData->Release();
        // Nulling the entries and the count lets a second call on the same table do nothing, so no
        // reference is given back twice.
        entry.m_SharedData = entry.m_AdditionalData = nullptr;
    }
    meshes.m_MeshCount = 0;
}

void ReleaseParticleGeometryJob(ParticleSystemGeometryJob& record)
{
    // A record without particles is the quad list's or has been released already; neither holds
    // mesh references.
    if (!record.m_Particles)
        return;
    ReleaseParticleMeshTable(record.m_Meshes);
    // The system holds one reference of its own: the last holder frees the
    // particles and their modules, the system having been destroyed first.
    ReleaseParticleBuffers(record.m_Particles);
    record.m_Particles = nullptr;
    record.m_Modules = nullptr;
}

void WriteParticleQuadIndices(uint16_t* indices, uint32_t quadCount)
{
    for (uint32_t k = 0; k < quadCount; ++k)
    {
        // Quad 0 gives 0, 1, 2, 0, 2, 3 and quad 1 gives 4, 5, 6, 4, 6, 7. With 16-bit indices the
        // last quad that fits is number 16383, whose corners end at 65535, so the caller has to
        // bound quadCount.
        const uint16_t first = static_cast<uint16_t>(4 * k);
        uint16_t* out = indices + 6 * static_cast<size_t>(k);
        out[0] = first;
        out[1] = static_cast<uint16_t>(first + 1);
        out[2] = static_cast<uint16_t>(first + 2);
        out[3] = first;
        out[4] = static_cast<uint16_t>(first + 2);
        out[5] = static_cast<uint16_t>(first + 3);
    }
}

void GenerateParticleGeometry(ParticleSystemGeometryJob& record, void* vertices, void* indices)
{
    if (!record.m_Particles || !record.m_Modules)
        return;
    const ParticleSystemParticles& particles = *record.m_Particles;
    const ParticleSystemModules& modules = *record.m_Modules;
    const uint32_t count = particles.count > 0 ? static_cast<uint32_t>(particles.count) : 0u;
    // Particles changed under the job would not fit its range: it writes nothing.
    if (count != record.m_ParticleCount)
        return;
    // Lives until the function returns, since PrepareView gets it first and the writer reads it
    // afterwards.
    ParticleGeometryScratch scratch(count, modules.uv.IsTextureSheetActive(), record.m_Settings.m_SortMode != kParticleSortModeNone);
    ParticleSystemRenderer::PrepareView(modules, scratch, particles, record.m_View, record.m_Settings, record.m_Meshes);
    const ParticleGeometryWriter writer =
        ChooseParticleGeometryWriter(record.m_Meshes.m_MeshCount, record.m_Settings, particles, modules, record.m_View.m_Flags);
    if (writer == kParticleWriterNone || !vertices)
        return;
    // Mesh writers produce their own indices. Billboard writers get no index pointer, because
    // their quads use the list shared by the whole view.
    if (record.m_Meshes.m_MeshCount > 0)
        kParticleWriters.meshes[writer](record.m_Meshes, record.m_View, particles, scratch, record.m_Settings, modules, vertices, indices);
    else
        kParticleWriters.billboards[writer](vertices, record.m_View, record.m_Settings, modules, particles, scratch);
}

void GenerateParticleGeometryJob(void* batchData, uint32_t index)
{
    ParticleGeometryJobBatch& batch = *static_cast<ParticleGeometryJobBatch*>(batchData);
    const GeometryJobItem& item = batch.items[index];
    ParticleSystemGeometryJob& record = batch.records[index];
    // Renderer items ask for vertices; the extra item at the end asks for indices alone and takes
    // the second branch, with six indices to a quad. The release below runs whichever branch was
    // taken, so a job without mapped memory still gives its references back.
    if (item.vertexData)
        GenerateParticleGeometry(record, item.vertexData, item.indexData);
    else if (item.indexData)
        WriteParticleQuadIndices(static_cast<uint16_t*>(item.indexData), item.indexCount / 6);
    ReleaseParticleGeometryJob(record);
}

void GenerateTrailGeometryJob(void* batchData, uint32_t index)
{
    TrailGeometryJobBatch& batch = *static_cast<TrailGeometryJobBatch*>(batchData);
    const GeometryJobItem& item = batch.items[index];
    TrailGeometryJob& record = batch.records[index];
    if (item.vertexData)
        GenerateTrailGeometry(record, item.vertexData, item.vertexCount);
    // Gives back the reference the scheduler took for this trail, which is separate from the one
    // of the same renderer's geometry job.
    ReleaseParticleBuffers(record.m_Particles);
    record.m_Particles = nullptr;
}

void GenerateParticleInstanceDataJob(void* blockData)
{
    ParticleInstanceJobBlock* block = static_cast<ParticleInstanceJobBlock*>(blockData);
    GenerateParticleGeometry(block->record, reinterpret_cast<void*>(static_cast<uintptr_t>(block->output)), nullptr);
    ReleaseParticleGeometryJob(block->record);
    // An instanced job owns its block and frees it itself, unlike the batched jobs, whose common
    // block goes through FreeParticleGeometryJobArray after the batch.
    block->~ParticleInstanceJobBlock();
    FreeMemory(block, kMemTempJobAlloc);
}

void FreeParticleGeometryJobArray(void* batch)
{
    FreeMemory(batch, kMemTempJobAlloc);
}

// Works in two phases. The loop gives each renderer a geometry, instanced or trail job, or none,
// and sums up the bytes; then the buffers are acquired at their final sizes and the jobs are
// scheduled. Offsets can therefore be handed out in the loop, while fences and chunks reach the
// draw data afterwards. A renderer may have a trail job besides its geometry job.
void ScheduleParticleGeometryJobs(BaseRenderer** renderers, int32_t count, const RendererCallbackContext& context)
{
    if (count <= 0 || !renderers || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    const uint32_t n32 = static_cast<uint32_t>(count);
    ParticleScopedTempArray<ParticleRendererDrawData*> geometryDraws(n32 + 1);
    ParticleScopedTempArray<ParticleRendererDrawData*> trailDraws(n32);
    ParticleScopedTempArray<ParticleInstanceJobEntry> instanced(n32);
    // One more than the renderers, for the quad index list that may follow their records.
    ParticleGeometryJobBatch* geometry = NewJobBatch<ParticleGeometryJobBatch, ParticleSystemGeometryJob>(n32 + 1);
    TrailGeometryJobBatch* trails = NewJobBatch<TrailGeometryJobBatch, TrailGeometryJob>(n32);

    uint64_t vertexBytes = 0;
    uint64_t indexBytes = 0;
    uint64_t trailBytes = 0;
    uint32_t largestQuads = 0;
    uint32_t geometryJobs = 0;
    uint32_t trailJobs = 0;
    uint32_t instancedJobs = 0;
    bool updatesWerePending = false;
    const bool shadowView = context.shadowView != 0;

    for (uint32_t i = 0; i < n32; ++i)
    {
        ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(renderers[i]);
        ParticleRendererDrawData& draw = renderer.GetDrawData();
        ParticleSystemRendererData& data = renderer.GetData();
        ParticleSystem* system = SystemOf(renderer);
        uint32_t n = 0;
        if (system)
        {
            // The job reads what the system's update writes: that update ends first.
            updatesWerePending |= system->IsUpdatePending();
            if (manager)
                manager->SyncJobs(*system, false);
            n = static_cast<uint32_t>(std::max(system->GetParticleCount(), 0));
        }
        draw.m_ParticleCount = n;
        // A renderer without particles still gets its layout once, while its hash is 0.
        if (n > 0 || data.m_LayoutHash == 0)
            renderer.UpdateVertexLayout(false, nullptr);
        draw.m_VertexStride = data.m_VertexStride;
        draw.m_VertexFormat = renderer.GetVertexFormat();
        // Reset before any of the exits below, so a skipped renderer does not keep the meshes or
        // trail of an earlier view.
        draw.m_Meshes = ParticleMeshTable();
        draw.m_TrailVertexCount = 0;
        const TrailModule* trailModule = system ? &system->GetModules().trails : nullptr;
        const bool trailsOn = trailModule && trailModule->GetEnabled();
        data.m_TrailWord = trailsOn && trailModule->generateLightingData ? -1 : 0;
        const bool meshMode = data.m_RenderMode == kParticleRenderModeMesh;
        if (meshMode && !MeshHasVertices(data))
        {
            draw.m_Meshes.m_IndexCount = 0;
            draw.m_Meshes.m_Instanced = false;
            continue;
        }
        if (n == 0)
            continue;

        const bool useInstancing = meshMode && renderer.CanUseGPUInstancing();
        ParticleInstanceJobBlock* instanceBlock = nullptr;
        ParticleSystemGeometryJob* record = nullptr;
        if (useInstancing)
        {
            // Each instanced job has its own block because the device schedules it separately and
            // the job frees it at its own end.
            void* memory = AllocateMemory(sizeof(ParticleInstanceJobBlock), 16, kMemTempJobAlloc, 0, kGeometryJobSourceFile, __LINE__);
            instanceBlock = new (memory) ParticleInstanceJobBlock();
            record = &instanceBlock->record;
            record->m_Meshes.m_Instanced = true;
        }
        else
        {
            // Built in the next free slot, but geometryJobs goes up at the end of the loop body. A
            // renderer that drops out before that leaves the slot to be constructed anew by the
            // next one.
            record = new (&geometry->records[geometryJobs]) ParticleSystemGeometryJob();
        }
        InitParticleGeometryJob(*record, system);
        record->m_ParticleCount = n;
        ParticleSystemRenderer::FillJobData(renderer, *system, context, system->GetParticles(), record->m_View, record->m_Settings,
                                            shadowView);
        const bool ok =
            !meshMode || ParticleSystemRenderer::PrepareMeshParticleData(renderer, record->m_Meshes, *system, record->m_View, record->m_Settings);

        if (trailsOn)
        {
            // Trails are set up before the exit for render mode None, so a renderer without
            // particle geometry can still draw its trails.
            const uint32_t c = CountTrailVertices(*trailModule, system->GetParticles(), n);
            draw.m_TrailVertexCount = c;
            if (c > 0)
            {
                const uint32_t stride = trailModule->generateLightingData ? kLitTrailStride : kUnlitTrailStride;
                // Trails of both strides share one buffer, so each starts at a multiple of its
                // own: after 240 bytes of 24-byte vertices, a 52-byte trail starts at 260.
                trailBytes = RoundUpTo(trailBytes, stride);
                draw.m_TrailVertexOffset = static_cast<uint32_t>(trailBytes);
                draw.m_TrailLit = trailModule->generateLightingData;
                GeometryJobItem& item = *new (&trails->items[trailJobs]) GeometryJobItem();
                item.vertexCount = c;
                item.vertexStride = stride;
                item.indexStride = 2;
                TrailGeometryJob& trail = *new (&trails->records[trailJobs]) TrailGeometryJob();
                // Takes the geometry record as input, so it has to follow FillJobData, which
                // filled that record's view and settings.
                PrepareTrailGeometryJob(trail, system, &renderer, *record, shadowView);
                trail.m_VertexCount = c;
                trail.m_Stride = stride;
                TakeJobReference(trail.m_Particles);
                trailDraws[trailJobs++] = &draw;
                trailBytes += uint64_t(c) * stride;
            }
        }

        if (data.m_RenderMode == kParticleRenderModeNone)
        {
            if (instanceBlock)
            {
                instanceBlock->~ParticleInstanceJobBlock();
                FreeMemory(instanceBlock, kMemTempJobAlloc);
            }
            continue;
        }
        const uint32_t stride = std::max<uint32_t>(draw.m_VertexStride, 1u);
        if (instanceBlock)
        {
            draw.m_InstanceJob = GetGeometryJobTasks().CreateFence();
            draw.m_Meshes = record->m_Meshes;
            draw.m_InstanceBuffer = renderer.GetInstanceBuffer();
            const uint32_t bytes = record->m_Meshes.m_InstanceStride * n;
            if (bytes == 0 || !draw.m_InstanceBuffer)
            {
                // Nothing to write: the block goes at once.
                ReleaseParticleMeshTable(record->m_Meshes);
                instanceBlock->~ParticleInstanceJobBlock();
                FreeMemory(instanceBlock, kMemTempJobAlloc);
                continue;
            }
            // Taken after the last exit for instanced renderers. The exits above free the block
            // without releasing particles, so an earlier reference would be lost there.
            TakeJobReference(record->m_Particles);
            renderer.GetInstanceTarget().buffer = draw.m_InstanceBuffer->GetBuffer();
            instanced[instancedJobs++] = ParticleInstanceJobEntry{draw.m_InstanceJob, instanceBlock, &renderer.GetInstanceTarget(), bytes};
            continue;
        }
        if (meshMode && !ok)
        {
            // The record is not consumed: the next renderer takes it.
            ReleaseParticleMeshTable(record->m_Meshes);
            LogThirtyTwoBitMesh(renderer.GetInstanceID());
            draw.m_Meshes.m_IndexCount = 0;
            continue;
        }
        GeometryJobItem& item = *new (&geometry->items[geometryJobs]) GeometryJobItem();
        // Rounding to the stride makes the offset a whole number of this renderer's vertices: with
        // 100 bytes used and a stride of 32 it starts at 128.
        vertexBytes = RoundUpTo(vertexBytes, stride);
        draw.m_VertexOffset = static_cast<uint32_t>(vertexBytes);
        item.vertexStride = stride;
        if (meshMode)
        {
            // The index buffer can mix 16-bit and 32-bit meshes, so the start is rounded to this
            // mesh's index size before its bytes are added.
            const uint32_t indexSize = record->m_Meshes.m_OutputIndexFormat == 1 ? 4u : 2u;
            indexBytes = RoundUpTo(indexBytes, indexSize);
            draw.m_IndexOffset = static_cast<uint32_t>(indexBytes);
            item.vertexCount = record->m_Meshes.m_VertexCount;
            item.indexCount = record->m_Meshes.m_IndexCount;
            item.indexStride = indexSize;
            draw.m_Meshes = record->m_Meshes;
            vertexBytes += uint64_t(item.vertexCount) * stride;
            indexBytes += uint64_t(item.indexCount) * indexSize;
        }
        else
        {
            // Reserves room for whole groups of four: 5 particles get 8 quads and 32 vertices. No
            // indices are asked for, as the shared list below supplies them.
            const uint32_t quads = (n + 3) & ~3u;
            item.vertexCount = 4 * quads;
            item.indexCount = 0;
            item.indexStride = 2;
            draw.m_IndexOffset = 0;
            largestQuads = std::max(largestQuads, quads);
            vertexBytes += uint64_t(item.vertexCount) * stride;
        }
        TakeJobReference(record->m_Particles);
        geometryDraws[geometryJobs++] = &draw;
    }

    // One list of quad indices serves every billboard renderer of the view.
    if (largestQuads > 0)
    {
        // The list lies behind the mesh indices, whose total is known only after the loop, so the
        // billboard offsets of 0 are replaced here. This must happen before indexBytes grows by
        // the list itself.
        for (uint32_t j = 0; j < geometryJobs; ++j)
            if (IsBillboardMode(geometry->records[j].m_Settings.m_RenderMode))
                geometryDraws[j]->m_IndexOffset = static_cast<uint32_t>(indexBytes);
        // As long as the largest billboard system needs, but no longer than
        // kParticleQuadsPerPiece. For 100 quads that makes 600 indices of 2 bytes, the 1200 bytes
        // added below.
        const uint32_t listQuads = std::min(largestQuads, kParticleQuadsPerPiece);
        ParticleSystemGeometryJob& listRecord = *new (&geometry->records[geometryJobs]) ParticleSystemGeometryJob();
        InitParticleGeometryJob(listRecord, nullptr);
        GeometryJobItem& item = *new (&geometry->items[geometryJobs]) GeometryJobItem();
        item.vertexCount = 0;
        item.indexCount = 6 * listQuads;
        item.vertexStride = 1;
        item.indexStride = 2;
        // The list belongs to no renderer; the null entry keeps both arrays in step and is skipped
        // when the draw data are filled.
        geometryDraws[geometryJobs++] = nullptr;
        indexBytes += 12ull * listQuads;
    }

    if (geometryJobs > 0)
    {
        const GeometryJobFence fence = GetGeometryJobTasks().CreateFence();
        const GeometryBufferHandle vertexChunk = AcquireViewChunk(device, kGeometryBufferVertex, vertexBytes);
        const GeometryBufferHandle indexChunk = AcquireViewChunk(device, kGeometryBufferIndex, indexBytes);
        // Hands the batch over together with the function that frees it. The loop below therefore
        // reads geometryDraws and no longer touches the batch, which may be gone once the jobs are
        // done.
        const int32_t result = device.ScheduleDynamicVBOGeometryJobs(fence, &GenerateParticleGeometryJob, &FreeParticleGeometryJobArray,
                                                                     &HoldParticleRenderFence, geometry, geometryJobs, vertexChunk, indexChunk);
        for (uint32_t j = 0; j < geometryJobs; ++j)
        {
            if (!geometryDraws[j])
                continue;
            // The whole batch shares one fence and one pair of chunks; the offsets set in the loop
            // above tell the renderers apart.
            geometryDraws[j]->m_GeometryJob = fence;
            geometryDraws[j]->m_VertexChunk = vertexChunk;
            geometryDraws[j]->m_IndexChunk = indexChunk;
        }
        if (manager)
        {
            if (result & 1)
                manager->SetGeometryFence(device.InsertCPUFence());
            manager->HoldGeometryJobFence(fence);
        }
    }
    else
    {
        // Nothing was scheduled, so no job will free the block.
        FreeParticleGeometryJobArray(geometry);
    }

    if (trailJobs > 0)
    {
        const GeometryJobFence fence = GetGeometryJobTasks().CreateFence();
        const GeometryBufferHandle trailChunk = AcquireViewChunk(device, kGeometryBufferVertex, trailBytes);
        const int32_t result = device.ScheduleDynamicVBOGeometryJobs(fence, &GenerateTrailGeometryJob, &FreeParticleGeometryJobArray,
                                                                     &HoldParticleRenderFence, trails, trailJobs, trailChunk,
                                                                     GeometryBufferHandle());
        for (uint32_t j = 0; j < trailJobs; ++j)
        {
            trailDraws[j]->m_TrailJob = fence;
            trailDraws[j]->m_TrailChunk = trailChunk;
        }
        if (manager && (result & 1))
            manager->SetGeometryFence(device.InsertCPUFence());
    }
    else
    {
        FreeParticleGeometryJobArray(trails);
    }

    if (instancedJobs > 0)
    {
        ParticleScopedTempArray<GeometryJobMemoryInstruction> instructions(instancedJobs);
        for (uint32_t j = 0; j < instancedJobs; ++j)
        {
            GeometryJobMemoryInstruction& instruction = *new (&instructions[j]) GeometryJobMemoryInstruction();
            // The block travels as user data and its size is the instance stride times the
            // particle count. The destination lies in the renderer itself and was pointed at its
            // instance buffer in the loop.
            instruction.fence = instanced[j].fence;
            instruction.userData = instanced[j].block;
            instruction.destination = instanced[j].target;
            instruction.size = instanced[j].bytes;
        }
        device.ScheduleGeometryMemoryJobs(&GenerateParticleInstanceDataJob, &HoldParticleRenderFence, instructions.Get(),
                                          static_cast<int32_t>(instancedJobs));
    }

    // The bounds of the renderers follow the updates completed here.
    if (updatesWerePending)
        GetRendererUpdateManager().UpdateKindBoundingVolumes(GetRendererScene(), kRendererParticleSystem);
}

// Measures how far a rotation turns about its own forward axis. It builds the shortest rotation
// from +z to the rotated forward, which has no roll, and compares the up vector of that one with
// the real up. A quarter turn about z keeps forward at +z and moves up from +y to -x, so the
// result is plus half pi. The angle in radians is repeated in all four components.
Vector4f GetRollAngle(const Quaternionf& q)
{
    auto rotate = [](const Quaternionf& r, const Vector3f& v) {
        // v + 2 w (u x v) + 2 u x (u x v), u the vector part.
        const Vector3f u(r.x, r.y, r.z);
        const Vector3f t = Cross(u, v) * 2.0f;
        return v + t * r.w + Cross(u, t);
    };
    const Vector3f forward = rotate(q, Vector3f(0.0f, 0.0f, 1.0f));
    const Vector3f up = rotate(q, Vector3f(0.0f, 1.0f, 0.0f));
    const float length = Magnitude(forward);
    // Looking along -z the shortest turn from +z has no axis: no roll.
    if (std::fabs(length + forward.z) < 1e-6f)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // The vector part is the cross product of +z and forward, the scalar part their dot product
    // plus the length. Normalizing this gives the half-angle quaternion without trigonometry; it
    // fails where both parts vanish, which the test above has excluded.
    Quaternionf arc(-forward.y, forward.x, 0.0f, forward.z + length);
    arc = Normalize(arc);
    const Vector3f unrolledUp = rotate(arc, Vector3f(0.0f, 1.0f, 0.0f));
    const float c = std::clamp(Dot(up, unrolledUp), -1.0f, 1.0f);
    // Approximates the arc tangent for arguments from 0 to 1; at 1 it gives about 0.785398, a
    // quarter of pi. The caller below has to keep larger arguments out.
    auto polynomial = [](float t) {
        const float t2 = t * t;
        return t * (0.99999946f + t2 * (-0.33326459f + t2 * (0.19881524f + t2 * (-0.13487266f +
                                                                                   t2 * (0.083871357f + t2 * (-0.037013143f + t2 * 0.0078625083f))))));
    };
    // Right angle, kept when the cosine is exactly 0 and the tangent would divide by zero.
    float angle = 1.5707963f;
    if (c != 0.0f)
    {
        // The tangent from the cosine alone. For c = 0.5 it is 1.732; being above 1, its inverse
        // 0.577 goes into the polynomial, and half pi minus 0.5236 gives 1.0472, or 60 degrees.
        // For c = -0.5 the mirrored angle is 2.0944, or 120 degrees.
        const float t = std::fabs(std::sqrt(std::max(1.0f - c * c, 0.0f)) / c);
        angle = t <= 1.0f ? polynomial(t) : 1.5707963f - polynomial(1.0f / t);
        if (c < 0.0f)
            angle = 3.14159265f - angle;
    }
    // The cosine does not tell the direction of the turn. The cross product of the two up vectors
    // points along forward for a positive roll and against it for a negative one.
    if (Dot(forward, Cross(unrolledUp, up)) < 0.0f)
        angle = -angle;
    return Vector4f(angle, angle, angle, angle);
}
