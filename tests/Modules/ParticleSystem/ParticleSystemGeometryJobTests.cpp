// One view's particle geometry on the recording null device: what each
// renderer reserves and where, the shared quad index list, trails, the
// 32-bit mesh warning, the update jobs completed first and the bounds pass
// after them, the buffers taken, the references the jobs hold (a job held
// back outlives its system), the writer each job picks and the roll angle.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Modules/ParticleSystem/ParticleRenderingTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ParticleSystemGeometryJobTests
{
using namespace ParticleRenderingTestSupport;

// Bytes per billboard vertex with the default settings. It also turns the vertex counts below into
// byte offsets in the shared buffer.
constexpr uint32_t kDefaultStride = 36;

// A job queue for the groups too large to be written in place.
class ParticleGeometryJobTest : public ParticleRenderingTest
{
protected:
    void SetUp() override
    {
        // Remembers whether this fixture made the queue, so that TearDown destroys only its own
        // and leaves one that was already running alone.
        m_OwnQueue = GetJobQueue() == nullptr;
        if (m_OwnQueue)
            CreateJobQueue("Main", "Particle worker", 3);
        // The queue comes up before the base fixture, and TearDown goes the other way round, so it
        // exists for as long as the base's objects may have jobs on it.
        ParticleRenderingTest::SetUp();
    }
    void TearDown() override
    {
        ParticleRenderingTest::TearDown();
        if (m_OwnQueue)
            DestroyJobQueue();
    }
    bool m_OwnQueue = false;
};

TEST_F(ParticleGeometryJobTest, BillboardsReserveFourVerticesAPaddedParticleAndShareOneQuadListOfAtMostSixteenThousandQuads)
{
    // Each count is rounded up to a multiple of four before it is multiplied by the four corners:
    // 10 gives 12, 4097 gives 4100, 20000 stays and 5 gives 8, hence the 32 vertices below.
    const uint32_t counts[] = {10, 4097, 20000, 5};
    std::vector<BaseRenderer*> renderers;
    std::vector<ParticleSystem*> systems;
    for (uint32_t n : counts)
    {
        ParticleSystem* system = nullptr;
        renderers.push_back(RendererWithParticles(n, &system));
        systems.push_back(system);
    }
    PrepareView(renderers);

    ASSERT_EQ(device().groups.size(), 1u) << "one group for the view";
    const ScheduledGroup& group = device().groups[0];
    ASSERT_EQ(group.items.size(), 5u) << "a job per renderer and the quad list's";
    const uint32_t expectedVertices[] = {4 * 12, 4 * 4100, 4 * 20000, 32};
    // Running byte offset. The renderers lie back to back in one vertex buffer, in the order they
    // were passed: 0, then 48 * 36 = 1728, then 1728 + 16400 * 36 = 592128, and so on.
    uint32_t offset = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(counts[i]);
        EXPECT_EQ(group.items[i].vertexCount, expectedVertices[i]);
        // Billboards reserve no indices of their own; every draw points at the one quad list at
        // the end of the group.
        EXPECT_EQ(group.items[i].indexCount, 0u);
        EXPECT_EQ(group.items[i].vertexStride, kDefaultStride);
        const ParticleRendererDrawData& draw = static_cast<ParticleSystemRenderer*>(renderers[i])->GetDrawData();
        EXPECT_EQ(draw.m_VertexOffset, offset);
        EXPECT_EQ(draw.m_IndexOffset, 0u) << "the list's offset: nothing comes before it";
        EXPECT_EQ(draw.m_ParticleCount, counts[i]);
        EXPECT_EQ(draw.m_GeometryJob, group.fence);
        EXPECT_EQ(draw.m_IndexChunk.buffer, group.indices.buffer);
        offset += expectedVertices[i] * kDefaultStride;
    }
    const GeometryJobItem& list = group.items[4];
    EXPECT_EQ(list.vertexCount, 0u);
    // 16384 quads of six indices. Four vertices each make 65536, the most that 16-bit indices can
    // address, so the list doesn't grow with the 20000 particles of the third renderer.
    EXPECT_EQ(list.indexCount, 98304u);
    EXPECT_EQ(list.indexStride, 2u);
    EXPECT_EQ(list.vertexStride, 1u);

    // The indices are written and the particle references dropped by the jobs, so neither may be
    // checked before the fence is complete.
    GetGeometryJobTasks().CompleteFence(device(), group.fence);
    ASSERT_NE(group.indices.buffer, nullptr);
    // 98304 indices of 2 bytes each. The assertion also guards the read of the last index below.
    ASSERT_GE(group.indices.buffer->desc.size, 196608u);
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(device().GetBufferBytes(group.indices.buffer));
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const uint16_t firstQuad[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(indices[i], firstQuad[i]);
    // Quad 16383 uses the vertices 65532 to 65535, and its sixth index is its fourth corner.
    EXPECT_EQ(indices[98303], 65535) << "the last quad's last index still fits 16 bits";
    // The one reference left is the system's own.
    for (ParticleSystem* system : systems)
        EXPECT_EQ(system->GetParticles().refCount.load(), 1) << "every job let go";
}

TEST_F(ParticleGeometryJobTest, TrailVerticesFollowTheTrailModeAndOnlyTrailsAreReservedWithoutParticleGeometry)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        int32_t ribbonCount;
        bool attach;
        bool split;
        uint32_t particles;
        // Recorded trail positions for each particle; empty for the ribbon cases, which then leave
        // the trail storage untouched. For {5, 0} the expected 14 is two vertices for each of the
        // five positions and for one more point per particle: 2 * (5 + 2).
        std::vector<uint64_t> recorded;
        uint32_t expected;
    };
    const Case cases[] = {
        {"ribbons, 3 of 10 particles, attached and split", 1, 3, true, true, 10, {}, 64},
        {"ribbons, 20 asked of 10 particles", 1, 20, true, true, 10, {}, 2 * (20 + 20 + 20)},
        {"a trail per particle with 5 and 0 positions", 0, 1, false, false, 2, {5, 0}, 14},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The device keeps every scheduled group, so the list is emptied to make index 0 this
        // case's group.
        device().groups.clear();
        ParticleSystem* system = nullptr;
        ParticleSystemRenderer* renderer = RendererWithParticles(c.particles, &system);
        // Without particle geometry the view schedules neither a billboard job nor a quad list,
        // which leaves the trails' group alone to be checked.
        renderer->SetRenderMode(kParticleRenderModeNone);
        TrailModule& trails = system->GetModules().trails;
        trails.SetEnabled(true);
        trails.mode = c.mode;
        trails.ribbonCount = c.ribbonCount;
        trails.attachRibbonsToTransform = c.attach;
        trails.splitSubEmitterRibbons = c.split;
        if (!c.recorded.empty())
        {
            ParticleSystemParticles& p = system->GetParticles();
            p.SetUsesTrails(true);
            // Room for eight positions per particle, more than the five recorded below. The first
            // size is the capacity and not the count, so that the storage covers every slot the
            // particle arrays have.
            p.trails.Resize(p.GetCapacity(), 8);
            for (size_t i = 0; i < c.recorded.size(); ++i)
                p.trails.Counts()[i] = c.recorded[i];
        }
        PrepareView({renderer});
        ASSERT_EQ(device().groups.size(), 1u) << "the trails' group alone";
        ASSERT_EQ(device().groups[0].items.size(), 1u);
        EXPECT_EQ(device().groups[0].items[0].vertexCount, c.expected);
        EXPECT_EQ(device().groups[0].items[0].vertexStride, 24u);
        const ParticleRendererDrawData& draw = renderer->GetDrawData();
        EXPECT_EQ(draw.m_TrailVertexCount, c.expected);
        // Trails are scheduled as a group of their own, and their fence is kept apart from the one
        // for the particle geometry.
        EXPECT_EQ(draw.m_TrailJob, device().groups[0].fence);
        EXPECT_FALSE(draw.m_TrailLit);
        GetGeometryJobTasks().CompleteFence(device(), draw.m_TrailJob);
        EXPECT_EQ(system->GetParticles().refCount.load(), 1);
    }
}

TEST_F(ParticleGeometryJobTest, AMeshNeedingThirtyTwoBitIndicesOnASixteenBitDeviceWarnsOncePerViewAndLeavesTheOthersDrawn)
{
    Mesh* mesh = NewRegisteredObject<Mesh>();
    mesh->ResizeVertices(3, 1u);
    // The format alone decides: three vertices would fit 16-bit indices, yet the mesh counts as
    // one that needs 32 bits.
    mesh->SetIndexFormat(kMeshIndexFormat32);
    ParticleSystemRenderer* meshRenderer = RendererWithParticles(4);
    meshRenderer->SetRenderMode(kParticleRenderModeMesh);
    meshRenderer->SetMeshInstanceID(0, mesh->GetInstanceID());
    // With instancing off, the mesh particles have to be written by a geometry job, which is the
    // path that checks the index width.
    meshRenderer->GetData().m_EnableGPUInstancing = false;
    ParticleSystemRenderer* billboards = RendererWithParticles(3);
    for (const bool wide : {false, true})
    {
        SCOPED_TRACE(wide ? "32-bit indices supported" : "16-bit only");
        GetGraphicsCaps().has32BitIndexBuffer = wide;
        device().groups.clear();
        // Lives for one pass of the loop, so the second pass counts only the messages of its own
        // view.
        ScopedLogCapture capture;
        PrepareView({meshRenderer, billboards});
        size_t warnings = 0;
        for (size_t i = 0; i < capture.Count(); ++i)
        {
            const CapturedLogEntry entry = capture.Entry(i);
            if (entry.message == "Trying to render a mesh with 32 bit indices, but only 16 bit indices are supported on this platform.")
            {
                ++warnings;
                // The message is tied to the renderer and not to the mesh, which several renderers
                // could share.
                EXPECT_EQ(entry.instanceID, meshRenderer->GetInstanceID());
            }
        }
        EXPECT_EQ(warnings, wide ? 0u : 1u);
        ASSERT_EQ(device().groups.size(), 1u);
        const std::vector<GeometryJobItem>& items = device().groups[0].items;
        // The billboards' job and their list; a mesh job (reserving nothing yet) only where it may draw.
        ASSERT_EQ(items.size(), wide ? 3u : 2u);
        // The mesh renderer comes first in the view, so its job, where there is one, pushes the
        // billboards to index 1. Three particles are padded to four, which makes 16 vertices.
        EXPECT_EQ(items[wide ? 1 : 0].vertexCount, 16u) << "the billboards";
        EXPECT_EQ(meshRenderer->GetDrawData().m_Meshes.m_IndexCount, 0u);
    }
}

// Counts the bounds passes. It stands at namespace scope because the callback that raises it is a
// lambda without captures.
int gKindPasses = 0;

TEST_F(ParticleGeometryJobTest, PendingUpdatesEndBeforeTheParticlesAreReadAndOneBoundsPassFollows)
{
    ParticleSystem* a = nullptr;
    ParticleSystem* b = nullptr;
    ParticleSystemRenderer* first = RendererWithParticles(0, &a);
    ParticleSystemRenderer* second = RendererWithParticles(0, &b);
    for (ParticleSystem* system : {a, b})
    {
        // Keeps both systems updating whether or not a view has seen them, so the test doesn't
        // depend on culling.
        system->GetReadOnlyState().cullingMode = kParticleCullingAlwaysSimulate;
        system->Play(true);
    }
    clock.deltaTime = clock.unscaledDeltaTime = 0.1f;
    // Starts the updates without waiting for them. Both systems are still pending when the view is
    // prepared, and that is the state under test.
    Manager().BeginUpdateAll();
    ASSERT_TRUE(a->IsUpdatePending());
    ASSERT_TRUE(b->IsUpdatePending());

    RendererUpdateManager& updates = GetRendererUpdateManager();
    ASSERT_TRUE(updates.IsKindRegistered(kRendererParticleSystem)) << "the renderer class registers its bounds updater";
    gKindPasses = 0;
    // Replaces the real bounds updater by one that only counts. It returns null job data, as it
    // has no bounds to work out.
    updates.RegisterRendererKind(
        kRendererParticleSystem, 0, [](RendererUpdateJobData&, const TransformAccess*, const uint64_t*, uint32_t) {},
        [](RendererScene&, int32_t, RendererKind) -> RendererUpdateJobData* {
            ++gKindPasses;
            return nullptr;
        },
        nullptr, nullptr);
    PrepareView({first, second});
    updates.UnregisterRendererKind(kRendererParticleSystem);
    // The update manager is shared beyond this test, so the real updater goes back in place of the
    // counting one; without it, later tests would run with no bounds pass for particles.
    ParticleSystemRenderer::RegisterBoundsUpdater();

    EXPECT_FALSE(a->IsUpdatePending());
    EXPECT_FALSE(b->IsUpdatePending());
    EXPECT_EQ(gKindPasses, 1) << "one pass after the updates";
    // Both systems began with no particles, so a count above 0 can only come from the update that
    // was pending, which must therefore have ended before the count was read.
    EXPECT_GT(first->GetDrawData().m_ParticleCount, 0u) << "the particles of the completed update";
    EXPECT_EQ(first->GetDrawData().m_ParticleCount, static_cast<uint32_t>(a->GetParticleCount()));

    gKindPasses = 0;
    // The same view once more without a new update in between: the first preparation completed
    // everything, so the bounds need no second pass.
    PrepareView({first, second});
    EXPECT_EQ(gKindPasses, 0) << "nothing pending: no pass";
}

TEST_F(ParticleGeometryJobTest, TheViewsBuffersComeFromThePoolOrForTheFrameAndADeviceAskingForACpuFenceGetsOne)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = RendererWithParticles(3, &system);
    // Taken as a baseline because the counter is shared; only the difference matters.
    const uint32_t temporaries = GetTemporaryGeometryBufferCount();
    PrepareView({renderer});
    EXPECT_EQ(GetTemporaryGeometryBufferCount(), temporaries + 2) << "the pool had nothing mapped: a vertex and an index buffer for the frame";
    EXPECT_EQ(Manager().GetGeometryFence(), 0u) << "the device asked for no CPU fence";
    EXPECT_EQ(Manager().GetGeometryJobFence(), renderer->GetDrawData().m_GeometryJob) << "a script's write waits for the view's jobs";

    // The pool maps its buffers at the device's frame; the next view takes them.
    ParticleGeometryBufferPool& pool = ParticleGeometryBufferPool::Get();
    // The pool has to see the device's frames before it has anything mapped to hand out. Until
    // then a view falls back to temporary buffers, as the first half of the test shows.
    pool.OnFrame(device(), 0);
    pool.OnFrame(device(), 1);
    // Makes the null device ask for a CPU fence when the next group is scheduled.
    device().result = 1;
    PrepareView({renderer});
    const ParticleRendererDrawData& draw = renderer->GetDrawData();
    ASSERT_FALSE(pool.GetEntries(1).empty());
    EXPECT_EQ(draw.m_VertexChunk.buffer, pool.GetEntries(1)[0].buffer);
    // The chunk's write pointer is the start of the buffer's own memory, so what the jobs write
    // lands directly in the pooled buffer.
    EXPECT_EQ(draw.m_VertexChunk.mapped, device().GetBufferBytes(draw.m_VertexChunk.buffer));
    // Vertex buffers are read from the pool's entries 1 and index buffers from its entries 2.
    EXPECT_EQ(draw.m_IndexChunk.buffer, pool.GetEntries(2)[0].buffer);
    EXPECT_EQ(Manager().GetGeometryFence(), device().cpuFences) << "the fence inserted for the manager";
    // Unchanged since the first view, so the second one took both of its buffers from the pool.
    EXPECT_EQ(GetTemporaryGeometryBufferCount(), temporaries + 2);
}

// Enough still particles that their group (over half a megabyte of
// vertices) goes to the workers instead of being written in place.
constexpr int kParticlesForAWorker = 6000;

TEST_F(ParticleGeometryJobTest, ASystemDestroyedWhileItsJobIsHeldBackIsFreedByTheJob)
{
    LateJob late;
    // The job finds its gate through this global pointer. The gate is a local of the test, so the
    // pointer must be cleared before the test returns and only after the job has ended.
    gLateJob = &late;
    // Enough particles that the group goes to the workers instead of being
    // written in place. Inactive, the system's destruction does not wait for
    // the jobs of its renderer.
    ParticleSystem* system = NewSystem(nullptr, false);
    auto* renderer = NewRegisteredObject<ParticleSystemRenderer>();
    system->GetGameObject().AddComponentInternal(renderer);
    SetStillParticles(*system, kParticlesForAWorker);
    // A plain pointer that holds no reference. It stays valid after the system is gone only
    // because the held job still has one, and it must not be used once the job is released.
    ParticleSystemParticles* particles = &system->GetParticles();
    PrepareView({renderer});
    // Copied out now, because the renderer that stores it is destroyed together with its game
    // object.
    const GeometryJobFence fence = renderer->GetDrawData().m_GeometryJob;
    EXPECT_EQ(particles->refCount.load(), 2) << "the system's and the held job's";
    DestroyObjectUnchecked(&system->GetGameObject(), 0);
    // Had the system freed the particles instead of giving back its reference, the job would go on
    // to read released memory.
    EXPECT_EQ(particles->refCount.load(), 1) << "the system gave its reference back";
    late.Release();
    GetGeometryJobTasks().CompleteFence(device(), fence);
    EXPECT_TRUE(late.finished.load()) << "the last holder, the job, freed the particles and their modules";
    // Clears the manager's own record of the view's jobs before the gate goes out of scope.
    Manager().SyncSharedFences();
    gLateJob = nullptr;
}

TEST_F(ParticleGeometryJobTest, TheDrawAndTheNextUpdateWaitForAJobStillRunningOnAWorker)
{
    LateJob late;
    gLateJob = &late;
    ParticleSystemRenderer* renderer = RendererWithParticles(kParticlesForAWorker);
    PrepareView({renderer}, InFrontOfTheView());
    // The release has to come from a second thread, since this one blocks in the wait under test.
    // The delay gives the wait time to begin while the job is still held; a draw that didn't wait
    // would find the job unfinished.
    std::thread releaser([&late] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        late.Release();
    });
    // The draw's wait: the device completes the view's fence before it draws.
    GeometryJobFence fence = renderer->GetDrawData().m_GeometryJob;
    device().PutGeometryJobFence(fence);
    EXPECT_TRUE(late.finished.load()) << "the draw waited for the job";
    // Read only after the fence: until then the job may still be writing this memory.
    const uint8_t* written = device().GetBufferBytes(renderer->GetDrawData().m_VertexChunk.buffer);
    ASSERT_NE(written, nullptr);
    float x = 0.0f;
    // Copies the first float at this renderer's byte offset, the x of its first vertex. The value
    // -0.5 is half a unit to the left of a particle at x = 0.
    std::memcpy(&x, written + renderer->GetDrawData().m_VertexOffset, sizeof(float));
    EXPECT_FLOAT_EQ(x, -0.5f) << "the first corner of the first particle, written by the job";
    // The thread refers to the gate, so it must be finished before the gate is closed again.
    releaser.join();

    // A second view's job held back: the next update of the particles waits for it.
    late.Rearm();
    // Schedules a new job that reads the same particles. It is held at the gate again, and this
    // time nothing draws, so the update's sync is the only wait left.
    PrepareView({renderer});
    std::thread again([&late] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        late.Release();
    });
    Manager().SyncSharedFences();
    EXPECT_TRUE(late.finished.load()) << "the update's sync waited for the job reading the particles";
    again.join();
    gLateJob = nullptr;
}

// The writer follows from the number of meshes, the mode, the alignment, 3D rotation, the pivot
// and the shadow flag. In a shadow pass the facing alignment gives way to the plain aligned writer
// for billboards and to the view-aligned one for meshes. Mesh mode without a mesh has no writer,
// more than one mesh takes the Multi form, and an alignment outside the known values, such as 7,
// falls back to the view's.
TEST(ParticleGeometryWriterTest, EachJobPicksTheWriterOfItsModeFamilyRotationAndAlignment)
{
    struct Row
    {
        int32_t meshes;
        uint16_t mode;
        int32_t alignment;
        bool pivot;
        bool rotation3D;
        bool shadow;
        ParticleGeometryWriter expected;
    };
    const Row rows[] = {
        {0, kParticleRenderModeBillboard, kParticleRenderSpaceVelocity, true, true, false, kWriteVelocityAlignedBillboards3D},
        {0, kParticleRenderModeBillboard, kParticleRenderSpaceFacing, true, true, false, kWriteFacingBillboards3D},
        {0, kParticleRenderModeBillboard, kParticleRenderSpaceFacing, true, true, true, kWriteAlignedBillboards3D},
        {0, kParticleRenderModeBillboard, kParticleRenderSpaceWorld, true, false, false, kWriteAlignedBillboards},
        {0, kParticleRenderModeBillboard, kParticleRenderSpaceFacing, false, false, false, kWriteFacingBillboardsNoPivot},
        {0, kParticleRenderModeBillboard, kParticleRenderSpaceFacing, false, false, true, kWriteAlignedBillboardsNoPivot},
        {0, kParticleRenderModeBillboard, kParticleRenderSpaceVelocity, false, false, false, kWriteVelocityAlignedBillboardsNoPivot},
        {0, kParticleRenderModeBillboard, kParticleRenderSpaceView, false, true, false, kWriteAlignedBillboards3DNoPivot},
        {0, kParticleRenderModeStretch, kParticleRenderSpaceView, true, false, false, kWriteStretchedBillboards},
        {0, kParticleRenderModeHorizontalBillboard, kParticleRenderSpaceView, false, true, false, kWriteHorizontalBillboardsNoPivot},
        {0, kParticleRenderModeVerticalBillboard, kParticleRenderSpaceView, true, false, false, kWriteVerticalBillboards},
        {0, kParticleRenderModeMesh, kParticleRenderSpaceView, false, false, false, kParticleWriterNone},
        {0, kParticleRenderModeNone, kParticleRenderSpaceView, false, false, false, kParticleWriterNone},
        {1, kParticleRenderModeMesh, kParticleRenderSpaceWorld, false, false, false, kWriteWorldAlignedMeshParticles},
        {1, kParticleRenderModeMesh, kParticleRenderSpaceLocal, false, false, false, kWriteLocalAlignedMeshParticles},
        {1, kParticleRenderModeMesh, kParticleRenderSpaceFacing, false, false, false, kWriteFacingMeshParticles},
        {1, kParticleRenderModeMesh, kParticleRenderSpaceFacing, false, false, true, kWriteViewAlignedMeshParticles},
        {1, kParticleRenderModeMesh, kParticleRenderSpaceVelocity, false, false, false, kWriteVelocityAlignedMeshParticles},
        {1, kParticleRenderModeMesh, 7, false, false, false, kWriteViewAlignedMeshParticles},
        {3, kParticleRenderModeMesh, kParticleRenderSpaceLocal, false, false, false, kWriteLocalAlignedMeshParticlesMulti},
        {4, kParticleRenderModeMesh, kParticleRenderSpaceFacing, false, false, true, kWriteViewAlignedMeshParticlesMulti},
    };
    ParticleSystemModules modules(kMemTempAlloc);
    ParticleSystemParticles particles(kMemTempAlloc);
    for (const Row& row : rows)
    {
        ParticleSystemRendererData settings;
        settings.m_RenderMode = row.mode;
        settings.m_RenderAlignment = row.alignment;
        // The second pivot isn't zero but 0.001, and it must still count as none, while 0.01
        // counts as one. The limit between the two families therefore lies between these values.
        settings.m_Pivot = row.pivot ? Vector3f(0.0f, 0.01f, 0.0f) : Vector3f(0.0f, 0.001f, 0.0f);
        particles.uses3DRotation = row.rotation3D;
        const uint32_t flags = row.shadow ? kGeometryFlagShadowCaster : 0u;
        EXPECT_EQ(ChooseParticleGeometryWriter(row.meshes, settings, particles, modules, flags), row.expected)
            << "meshes " << row.meshes << ", mode " << row.mode << ", alignment " << row.alignment;
    }
    // Separate sizes or sprite sheets take the pivot family whatever the pivot.
    ParticleSystemRendererData settings;
    particles.uses3DRotation = false;
    particles.uses3DSize = true;
    EXPECT_EQ(ChooseParticleGeometryWriter(0, settings, particles, modules, 0), kWriteAlignedBillboards);
    // Switched off again so that the sheet is the only reason left for the pivot family.
    particles.uses3DSize = false;
    modules.uv.SetEnabled(true);
    modules.uv.mode = 1;
    EXPECT_EQ(ChooseParticleGeometryWriter(0, settings, particles, modules, 0), kWriteAlignedBillboards);
}

// Builds a rotation from half the angle, as quaternions need: 30 degrees about z gives z = sin 15°
// = 0.259 and w = cos 15° = 0.966. The axis must have length 1, or the result isn't a unit
// quaternion.
Quaternionf AboutAxis(const Vector3f& axis, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
}

TEST(ParticleRollAngleTest, TheRollAboutTheForwardAxisIsSignedAndAViewAlongMinusZHasNone)
{
    // Degrees to radians: 30 degrees are about 0.5236.
    const float thirty = 30.0f * 0.017453292f;
    EXPECT_EQ(GetRollAngle(Quaternionf::identity).x, 0.0f);
    const Vector4f positive = GetRollAngle(AboutAxis(Vector3f(0, 0, 1), thirty));
    EXPECT_NEAR(positive.x, thirty, 1e-5f);
    // The result is the same angle repeated in a four-wide vector, ready for code that handles
    // four particles at a time; the first and last lanes are compared.
    EXPECT_EQ(positive.x, positive.w) << "all four lanes";
    EXPECT_NEAR(GetRollAngle(AboutAxis(Vector3f(0, 0, 1), -thirty)).x, -thirty, 1e-5f);
    // Turned away first, the roll is still measured about the new forward axis.
    const Quaternionf turned = AboutAxis(Vector3f(0, 1, 0), 1.0f) * AboutAxis(Vector3f(0, 0, 1), thirty);
    // The right-hand factor acts first, so this rolls by 30 degrees about z and then turns by 1
    // radian about y. The angle measured must be the roll alone.
    EXPECT_NEAR(GetRollAngle(turned).x, thirty, 1e-4f);
    // Half a turn about y looks along -z: the shortest turn from +z is not defined.
    const Vector4f backwards = GetRollAngle(AboutAxis(Vector3f(0, 1, 0), 3.14159265f));
    EXPECT_EQ(backwards.x, 0.0f);
    EXPECT_FALSE(std::isnan(backwards.x));
    // 2.5 radians are about 143 degrees. An angle taken from the sine alone would fold back to
    // 3.1416 - 2.5 = 0.64, so this shows that the full half turn on each side is covered.
    EXPECT_NEAR(GetRollAngle(AboutAxis(Vector3f(0, 0, 1), 2.5f)).x, 2.5f, 1e-4f) << "beyond a quarter turn";
}
} // namespace ParticleSystemGeometryJobTests
