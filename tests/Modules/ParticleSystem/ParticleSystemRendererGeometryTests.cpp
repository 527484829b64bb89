// Billboards as the view's geometry job writes them: one view-facing quad
// per live particle, in the renderer's vertex layout, of
// the particle's size (the size modules' while one is enabled, the noise's
// while it has a size amount), turned by its z rotation, in its colour after
// the colour modules; written by the view's geometry job and read back from
// the view's vertex buffer.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemRendererGeometry.h"
#include "tests/Modules/ParticleSystem/ParticleRenderingTestSupport.h"

namespace ParticleSystemRendererGeometryTests
{
using namespace ParticleRenderingTestSupport;

struct QuadVertex
{
    Vector3f position;
    Vector3f normal;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(QuadVertex) == 36);

void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(actual[a], expected[a], 1e-5f) << what << " " << a;
}

// The first count vertices the renderer's job wrote for the last view.
std::vector<QuadVertex> Written(ParticleRecordingDevice& device, const ParticleSystemRenderer& renderer, size_t count)
{
    const ParticleRendererDrawData& draw = renderer.GetDrawData();
    EXPECT_EQ(draw.m_VertexStride, sizeof(QuadVertex));
    GetGeometryJobTasks().CompleteFence(device, draw.m_GeometryJob);
    std::vector<QuadVertex> vertices(count);
    if (const uint8_t* bytes = device.GetBufferBytes(draw.m_VertexChunk.buffer))
        std::memcpy(vertices.data(), bytes + draw.m_VertexOffset, sizeof(QuadVertex) * count);
    else
        ADD_FAILURE() << "no vertex buffer";
    return vertices;
}

TEST_F(ParticleRenderingTest, EachParticleBecomesAViewFacingQuadOfItsSizeRotationAndColourInTheDefaultLayout)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = RendererWithParticles(3, &system);
    // Local simulation under an emitter at (0, 0, 10).
    Matrix4x4f emitter;
    emitter.SetTranslate(Vector3f(0.0f, 0.0f, 10.0f));
    system->GetState().localToWorld = emitter;
    ParticleSystemParticles& p = system->GetParticles();
    const Vector3f positions[3] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
    const float sizes[3] = {1.0f, 2.0f, 4.0f};
    const float quarterTurn = 1.57079632679f;
    const float rotations[3] = {0.0f, quarterTurn, 0.0f};
    const uint32_t colors[3] = {0xFF0000FFu, 0x8000FF00u, 0xFFFF0000u};
    p.SetUsesSize();
    system->GetModules().size.SetEnabled(true);
    for (int i = 0; i < 3; ++i)
    {
        for (int a = 0; a < 3; ++a)
            p.position[a][i] = positions[i][a];
        p.startSize[0][i] = 100.0f; // the size module's value wins
        p.size[0][i] = sizes[i];
        p.rotation[2][i] = rotations[i];
        p.color[i] = colors[i];
    }
    // A camera at (0, 0, 20) turned half a turn about y: its right is world
    // -x, its up world +y, it looks towards -z (camera space looks down -z).
    RendererCallbackContext context;
    Matrix4x4f cameraTransform = Matrix4x4f::identity;
    cameraTransform.SetBasisAndPosition(Vector3f(0, 0, 20), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1));
    Matrix4x4f worldToLocal;
    InvertAffineMatrix(cameraTransform, worldToLocal);
    context.matrices[0].SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(context.matrices[0], worldToLocal);
    PrepareView({renderer}, context);

    const std::vector<QuadVertex> v = Written(device(), *renderer, 12);
    const Vector3f right(-1, 0, 0), up(0, 1, 0);
    struct Quad
    {
        Vector3f centre;
        Vector3f x, y; // the half extents along the quad's own x and y
    };
    const Quad quads[3] = {
        {{0, 0, 10}, right * 0.5f, up * 0.5f},
        // Turned a quarter: its own x runs along the view's down.
        {{2, 0, 10}, up * -1.0f, right * 1.0f},
        {{0, 3, 10}, right * 2.0f, up * 2.0f},
    };
    const float cornerX[4] = {-1, 1, 1, -1};
    const float cornerY[4] = {1, 1, -1, -1};
    for (int q = 0; q < 3; ++q)
    {
        SCOPED_TRACE(q);
        for (int c = 0; c < 4; ++c)
        {
            const QuadVertex& vertex = v[4 * q + c];
            ExpectNear(vertex.position, quads[q].centre + quads[q].x * cornerX[c] + quads[q].y * cornerY[c], "corner");
            ExpectNear(vertex.normal, Vector3f(0, 0, 1), "facing the view");
            EXPECT_EQ(vertex.color, colors[q]);
            EXPECT_EQ(vertex.u, 0.5f + 0.5f * cornerX[c]);
            EXPECT_EQ(vertex.v, 0.5f + 0.5f * cornerY[c]);
        }
    }
}

TEST_F(ParticleRenderingTest, QuadsTakeTheTintedColoursAndTheSizesASizeModuleWrote)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = RendererWithParticles(2, &system);
    ParticleSystemParticles& p = system->GetParticles();
    p.position[0][1] = 4.0f;
    p.color[1] = 0xFF3264C8u;
    p.agePercent[0] = p.agePercent[1] = 50.0f;
    p.SetUsesSize();
    for (int i = 0; i < 2; ++i)
    {
        p.startSize[0][i] = 2.0f;
        p.size[0][i] = 1.0f;
    }
    ParticleSystemModules& modules = system->GetModules();
    modules.color.SetEnabled(true);
    const GradientColorKey keys[] = {{ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 0.0f}, {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f}};
    modules.color.gradient.GetMaxGradient().SetColorKeys(keys, 2);
    for (bool sizeModule : {false, true})
    {
        modules.size.SetEnabled(sizeModule);
        PrepareView({renderer}, InFrontOfTheView());
        const std::vector<QuadVertex> v = Written(device(), *renderer, 8);
        EXPECT_EQ(v[0].color, 0xFF7F7F7Fu) << "white at half life on black to white";
        EXPECT_EQ(v[4].color, 0xFF193264u) << "(200, 100, 50) halved";
        EXPECT_NEAR(v[1].position.x - v[0].position.x, sizeModule ? 1.0f : 2.0f, 1e-5f) << "the current size only from a size module";
    }
    EXPECT_EQ(p.color[1], 0xFF3264C8u) << "the stored colour stays";
}

TEST_F(ParticleRenderingTest, QuadsTakeTheSizesTheNoiseScaledOnlyWhileItHasASizeAmount)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = RendererWithParticles(1, &system);
    ParticleSystemParticles& p = system->GetParticles();
    p.SetUsesSize();
    p.SetUsesCurrentNoise();
    p.startSize[0][0] = 2.0f;
    p.size[0][0] = 1.0f; // what the noise's size pass left
    NoiseModule& noise = system->GetModules().noise;
    const struct
    {
        bool enabled;
        float amount;
        float width;
    } cases[] = {{true, 0.5f, 1.0f}, {true, 0.0f, 2.0f}, {false, 0.5f, 2.0f}};
    for (const auto& c : cases)
    {
        noise.SetEnabled(c.enabled);
        noise.m_SizeAmount.Reset(kMinMaxCurveScalar, c.amount);
        PrepareView({renderer}, InFrontOfTheView());
        const std::vector<QuadVertex> v = Written(device(), *renderer, 4);
        EXPECT_NEAR(v[1].position.x - v[0].position.x, c.width, 1e-5f) << "enabled " << c.enabled << ", amount " << c.amount;
    }
}

} // namespace ParticleSystemRendererGeometryTests
