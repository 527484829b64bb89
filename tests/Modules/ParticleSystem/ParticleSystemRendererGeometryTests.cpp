// The particle renderer's drawn quads: one view-facing quad per live
// particle in one strip on the null device, the buffer reference its job
// holds, and the bounds the renderer scene culls it by.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemBounds.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemRendererGeometry.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/Graphics/LineNodeDraw.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RendererCallbackContext.h"
#include "Runtime/Graphics/RendererScene.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace ParticleSystemRendererGeometryTests
{
using namespace ParticleSystemTestSupport;

struct QuadVertex
{
    Vector3f position;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(QuadVertex) == 24);

class ParticleRendererGeometryTest : public ParticleWorldTest
{
protected:
    void SetUp() override
    {
        ParticleWorldTest::SetUp();
        GetGeometryJobTasks().EndFrame(m_Device.Device());
    }
    void TearDown() override
    {
        GetGeometryJobTasks().EndFrame(m_Device.Device());
        ParticleWorldTest::TearDown();
    }

    ParticleSystemRenderer* SystemWithRenderer(ParticleSystem*& system)
    {
        system = NewSystem();
        auto* renderer = NewRegisteredObject<ParticleSystemRenderer>();
        system->GetGameObject().AddComponentInternal(renderer);
        return renderer;
    }

    // Live particles at the positions, sizes, z rotations and colours given.
    static void SetParticles(ParticleSystem& system, const std::vector<Vector3f>& positions, const std::vector<float>& sizes,
                             const std::vector<float>& rotations, const std::vector<uint32_t>& colors)
    {
        ParticleSystemParticles& p = system.GetParticles();
        p.Resize(positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                p.position[a][i] = (&positions[i].x)[a];
                p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
            }
            p.startSize[0][i] = sizes[i];
            p.rotation[2][i] = rotations[i];
            p.color[i] = colors[i];
            p.agePercent[i] = 0.0f;
        }
    }

    // One view's preparation of the renderers through the kind's callback.
    static void PrepareView(std::vector<BaseRenderer*> renderers, const RendererCallbackContext& context)
    {
        GlobalCallbacks::Get().prepareRenderNodes[kRendererParticleSystem].Invoke(renderers.data(), static_cast<int32_t>(renderers.size()),
                                                                                  context);
    }

    std::vector<QuadVertex> Written(const LineDrawRecord& record)
    {
        GetGeometryJobTasks().CompleteFence(m_Device.Device(), static_cast<GeometryJobFence>(record.geometryFence));
        const uint8_t* bytes = m_Device.Device().GetBufferBytes(record.buffer.buffer);
        std::vector<QuadVertex> vertices(record.vertexCount);
        if (bytes)
            std::memcpy(vertices.data(), bytes + record.byteOffset, sizeof(QuadVertex) * vertices.size());
        return vertices;
    }

    ScopedNullGfxDevice m_Device;
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

TEST_F(ParticleRendererGeometryTest, ThreeParticlesBecomeViewFacingQuadsOfOneStripJoinedByRepeatedVertices)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = SystemWithRenderer(system);
    // Local simulation under an emitter at (0, 0, 10): positions are carried into world space.
    system->GetTransformPtr()->SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
    system->GetState().localToWorld.SetTranslate(Vector3f(0.0f, 0.0f, 10.0f));
    const float quarterTurn = 1.57079632679f;
    SetParticles(*system, {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}, {1.0f, 2.0f, 4.0f}, {0.0f, quarterTurn, 0.0f},
                 {0xFF0000FFu, 0x8000FF00u, 0xFFFF0000u});
    // A view turned half a turn about y: its right is world -x, its up world +y.
    RendererCallbackContext context;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    cameraToWorld.SetBasisAndPosition(Vector3f(0, 0, 20), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1));
    InvertAffineMatrix(cameraToWorld, context.matrices[0]);
    PrepareView({renderer}, context);

    const LineDrawRecord& record = renderer->GetDrawRecord();
    ASSERT_EQ(record.vertexCount, 16u) << "4 a quad and 2 at each of the two joins";
    EXPECT_EQ(record.lighting, 0);
    EXPECT_EQ(Manager().GetGeometryJobFence(), static_cast<GeometryJobFence>(record.geometryFence));
    const std::vector<QuadVertex> v = Written(record);
    const Vector3f right(-1, 0, 0), up(0, 1, 0);
    struct Quad
    {
        int first;
        Vector3f centre;
        Vector3f x, y; // the corner offsets of (+, -) and (-, +) from the centre, halved
        uint32_t color;
    };
    const Quad quads[3] = {
        {0, {0, 0, 10}, right * 0.5f, up * 0.5f, 0xFF0000FFu},
        // Turned a quarter: its corner (+, -) lies at +up +right.
        {6, {2, 0, 10}, up * 1.0f, right * -1.0f, 0x8000FF00u},
        {12, {0, 3, 10}, right * 2.0f, up * 2.0f, 0xFFFF0000u},
    };
    for (const Quad& q : quads)
    {
        const Vector3f corners[4] = {q.centre - q.x - q.y, q.centre + q.x - q.y, q.centre - q.x + q.y, q.centre + q.x + q.y};
        for (int c = 0; c < 4; ++c)
        {
            const QuadVertex& vertex = v[q.first + c];
            ExpectNear(vertex.position, corners[c], "corner");
            EXPECT_EQ(vertex.color, q.color);
            EXPECT_EQ(vertex.u, c % 2 == 0 ? 0.0f : 1.0f);
            EXPECT_EQ(vertex.v, c < 2 ? 0.0f : 1.0f);
        }
    }
    // The joins repeat the last corner of a quad and the first of the next.
    EXPECT_EQ(std::memcmp(&v[4], &v[3], sizeof(QuadVertex)), 0);
    EXPECT_EQ(std::memcmp(&v[5], &v[6], sizeof(QuadVertex)), 0);
    EXPECT_EQ(std::memcmp(&v[10], &v[9], sizeof(QuadVertex)), 0);
    EXPECT_EQ(std::memcmp(&v[11], &v[12], sizeof(QuadVertex)), 0);
}

TEST_F(ParticleRendererGeometryTest, QuadsTakeTheTintedColoursAndTheSizesASizeModuleWrote)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = SystemWithRenderer(system);
    SetParticles(*system, {{0, 0, 0}, {4, 0, 0}}, {2.0f, 2.0f}, {0.0f, 0.0f}, {0xFFFFFFFFu, 0xFF3264C8u});
    ParticleSystemParticles& p = system->GetParticles();
    p.agePercent[0] = p.agePercent[1] = 50.0f;
    p.SetUsesSize();
    p.size[0][0] = p.size[0][1] = 1.0f;
    ParticleSystemModules& modules = system->GetModules();
    modules.color.SetEnabled(true);
    const GradientColorKey keys[] = {{ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 0.0f}, {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f}};
    modules.color.gradient.GetMaxGradient().SetColorKeys(keys, 2);
    for (bool sizeModule : {false, true})
    {
        modules.size.SetEnabled(sizeModule);
        PrepareView({renderer}, RendererCallbackContext());
        const std::vector<QuadVertex> v = Written(renderer->GetDrawRecord());
        ASSERT_EQ(v.size(), 10u);
        EXPECT_EQ(v[0].color, 0xFF7F7F7Fu) << "white at half life on black to white";
        EXPECT_EQ(v[6].color, 0xFF193264u) << "(200, 100, 50) halved";
        EXPECT_NEAR(v[1].position.x - v[0].position.x, sizeModule ? 1.0f : 2.0f, 1e-5f) << "the current size only from a size module";
    }
    EXPECT_EQ(p.color[1], 0xFF3264C8u) << "the stored colour stays";
}

TEST_F(ParticleRendererGeometryTest, OnlyASystemWithParticlesGetsAJobAndANodeAndTheJobLetsGoOfTheBuffersOnce)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = SystemWithRenderer(system);
    RenderNodeQueue queue(kMemTempJobAlloc);
    queue.GetNodes().resize(1);
    PerThreadPageAllocator pages(queue.GetAllocator());
    RenderNodeAddContext add;
    add.allocator = &pages;
    PrepareView({renderer}, RendererCallbackContext());
    EXPECT_EQ(renderer->GetDrawRecord().vertexCount, 0u);
    EXPECT_EQ(Manager().GetGeometryJobFence(), kNoGeometryJobFence) << "no job for no particles";
    EXPECT_EQ(renderer->AddAsRenderNode(queue, add), -1) << "no node either";

    SetParticles(*system, {{0, 0, 0}}, {1.0f}, {0.0f}, {0xFFFFFFFFu});
    PrepareView({renderer}, RendererCallbackContext());
    ASSERT_EQ(renderer->GetDrawRecord().vertexCount, 4u);
    ASSERT_EQ(renderer->AddAsRenderNode(queue, add), 0);
    EXPECT_EQ(queue.GetNodes()[0].drawCallback, &DrawLineNode) << "one strip of the view's buffer";
    ParticleSystemParticles& buffers = system->GetParticles();
    // A worker may have run the job already.
    const int32_t held = buffers.refCount.load();
    EXPECT_TRUE(held == 1 || held == 2) << "the system's, and the job's until it has run: " << held;
    // A script's emission before the frame's end waits for the job first.
    Manager().SyncSharedFences();
    EXPECT_EQ(buffers.refCount.load(), 1) << "the job let go once";
    EXPECT_EQ(Manager().GetGeometryJobFence(), kNoGeometryJobFence);
}

TEST_F(ParticleRendererGeometryTest, TheRendererSceneCullsByTheSystemsBoundsInWorldSpace)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = SystemWithRenderer(system);
    system->GetTransformPtr()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    system->GetReadOnlyState().cullingMode = kParticleCullingAlwaysSimulate;
    system->Play(true);
    clock.deltaTime = clock.unscaledDeltaTime = 0.1f;
    Manager().BeginUpdateAll();
    EndFrame();
    const AABB expected = ParticleSystemWorldBounds(*system);
    EXPECT_GT(expected.m_Center.x, 4.0f) << "local bounds carried to the emitter";
    ExpectNear(renderer->GetTransformInfo().worldAABB.m_Center, expected.m_Center, "renderer centre");
    ExpectNear(renderer->GetTransformInfo().worldAABB.m_Extent, expected.m_Extent, "renderer extent");
    ASSERT_TRUE(renderer->IsInRendererScene());
    const AABB& culled = GetRendererScene().GetBoundingBox(renderer->GetSceneHandle());
    ExpectNear(culled.m_Center, expected.m_Center, "scene centre");
    ExpectNear(culled.m_Extent, expected.m_Extent, "scene extent");
}
} // namespace ParticleSystemRendererGeometryTests
