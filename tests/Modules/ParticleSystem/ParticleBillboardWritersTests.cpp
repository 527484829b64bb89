// The billboard writers called directly on hand-made particles, views and
// settings: corners of every shape against hand-computed positions, the size
// clamp, flip, texture-sheet UVs, the custom layout's patched record and the
// padding of the last group.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Modules/ParticleSystem/ParticleBillboardWriters.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace ParticleBillboardWritersTests
{
// Mirrors the fixed layout byte for byte, 12 + 12 + 4 + 8, because Write copies raw writer output
// into an array of these. It fits only while the list set by UseList has this 36-byte stride.
struct FixedVertex
{
    Vector3f position;
    Vector3f normal;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(FixedVertex) == 36);

constexpr float kHalfPi = 1.57079632679f;

// Holds the writers' inputs and turns their raw output into vertices. GoogleTest builds a new
// fixture for each test, so settings do not leak between tests, but they do carry over between the
// cases of a loop inside one; a case must set again whatever an earlier case changed.
class BillboardWriterTest : public ::testing::Test
{
protected:
    BillboardWriterTest() : particles(kMemParticles), modules(kMemParticles)
    {
        UseList({kParticleVertexStreamPosition, kParticleVertexStreamNormal, kParticleVertexStreamColor, kParticleVertexStreamUV}, false);
    }

    // n particles at P, size 2, at rest, young, white.
    void Particles(uint32_t n, const Vector3f& at = Vector3f(1, 2, 3))
    {
        particles.Resize(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                particles.position[a][i] = at[a];
                particles.velocity[a][i] = particles.animatedVelocity[a][i] = 0.0f;
            }
            particles.rotation[2][i] = 0.0f;
            particles.startSize[0][i] = 2.0f;
            // The low bits carry the particle's index, so a test can tell from a vertex's colour
            // which particle its quad came from.
            particles.color[i] = 0xFF000000u | i;
            particles.agePercent[i] = 10.0f;
            particles.invStartLifetime[i] = 1.0f;
            // Distinct fixed seeds give each particle its own random choices and make them the
            // same on each run.
            particles.randomSeed[i] = 1000u + 7919u * i;
        }
    }
    void UseList(std::initializer_list<uint8_t> streams, bool custom)
    {
        std::memset(settings.m_ActiveVertexStreams, 0, sizeof(settings.m_ActiveVertexStreams));
        int n = 0;
        for (uint8_t s : streams)
            settings.m_ActiveVertexStreams[n++] = s;
        // The stream count, which is no stream itself, marks the end of the list. The zeros left
        // by the memset could not do that job, so the array needs room for one entry more than the
        // streams given.
        settings.m_ActiveVertexStreams[n] = kParticleVertexStreamCount;
        ParticleVertexLayout layout;
        ComputeParticleVertexLayout(settings.m_ActiveVertexStreams, custom, false, 0, layout, 0);
        settings.m_UseCustomVertexStreams = custom;
        // Stride and block size are taken from the computed layout, so the writer's settings and
        // the buffer sizes in WriteBytes follow the same list.
        settings.m_VertexStride = layout.vertexStride;
        settings.m_BlockSize = layout.blockSize;
    }
    // The bytes the writer wrote; frames and sort entries as given.
    std::vector<uint8_t> WriteBytes(ParticleGeometryWriter writer, const std::vector<float>& frames = {},
                                    const std::vector<uint32_t>& order = {})
    {
        const uint32_t n = static_cast<uint32_t>(particles.count);
        // Writers work in groups of four quads, so the count is rounded up: 5 particles give 8
        // quads, 4 stay 4 and 0 stays 0.
        const uint32_t rounded = (n + 3) & ~3u;
        // Frame and sort storage is requested only when a test passes such data, so an empty
        // vector means the feature is off.
        ParticleGeometryScratch scratch(n, !frames.empty(), !order.empty());
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(&scratch.m_Colors[i], &particles.color[i], 4);
        for (size_t i = 0; i < frames.size(); ++i)
            scratch.m_Frames[i] = frames[i];
        // Entries past the end of the given order repeat its last one: for {4, 3, 2, 1, 0} entries
        // 5 to 7 name particle 0. The test for an empty order comes before the body, so size() - 1
        // cannot wrap.
        for (uint32_t i = 0; i < rounded && !order.empty(); ++i)
            scratch.m_SortEntries[i] = ParticleSortEntry{order[std::min<size_t>(i, order.size() - 1)], 0.0f};
        settings.m_SortMode = order.empty() ? kParticleSortModeNone : kParticleSortModeDistance;
        // One guard quad past the range shows nothing is written beyond it.
        std::vector<uint8_t> bytes(size_t(settings.m_VertexStride) * 4 * (rounded + 1), 0xAB);
        GetParticleBillboardWriter(writer)(bytes.data(), view, settings, modules, particles, scratch);
        for (size_t b = size_t(settings.m_VertexStride) * 4 * rounded; b < bytes.size(); ++b)
            EXPECT_EQ(bytes[b], 0xAB) << "written past the reserved range";
        // The guard quad is cut off once checked, leaving whole groups, padding included.
        bytes.resize(size_t(settings.m_VertexStride) * 4 * rounded);
        return bytes;
    }
    std::vector<FixedVertex> Write(ParticleGeometryWriter writer, const std::vector<float>& frames = {}, const std::vector<uint32_t>& order = {})
    {
        const std::vector<uint8_t> bytes = WriteBytes(writer, frames, order);
        std::vector<FixedVertex> vertices(bytes.size() / sizeof(FixedVertex));
        // An empty vector may hand out a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (!vertices.empty())
            std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(FixedVertex));
        return vertices;
    }
    void SetViewAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z, const Vector3f& position)
    {
        view.m_ViewToWorld.SetBasisAndPosition(position, x, y, z);
        // The inverse is derived here so that the two matrices of the view cannot disagree after a
        // change of axes.
        InvertAffineMatrix(view.m_ViewToWorld, view.m_WorldToView);
    }

    ParticleSystemParticles particles;
    ParticleSystemModules modules;
    ParticleGeometryView view;
    ParticleSystemRendererData settings;
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const char* what, int corner)
{
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(actual[a], expected[a], tolerance) << what << ", corner " << corner << ", axis " << a;
}

// Each quad is four consecutive vertices. In the plain upright case they run top left, top right,
// bottom right, bottom left, which is the order of the expected arrays below.
void ExpectCorners(const std::vector<FixedVertex>& v, size_t quad, const Vector3f (&corners)[4], float tolerance, const char* what)
{
    for (int c = 0; c < 4; ++c)
        ExpectNear(v[4 * quad + c].position, corners[c], tolerance, what, c);
}

// Runs one table of alignments, rotations and pivots through the aligned writers. Size 2 gives
// half extents of 1, so an expected offset is the sum of two signed axes after scale and rotation:
// in the view case corner 0 is -V0 + V1 = (0, 1, 1).
TEST_F(BillboardWriterTest, AlignedShapeCornersFollowAlignmentRotationAndPivot)
{
    const Vector3f P(1, 2, 3);
    // Turns corner (-1, 1) into (-1, -1) in the emitter rotation case. A particle's own quarter
    // turn goes the other way, clockwise, taking (-1, 1) to (1, 1).
    Quaternionf quarterAboutZ(0.0f, 0.0f, 0.70710678f, 0.70710678f);
    struct Case
    {
        const char* what;
        int32_t alignment;
        bool fullLocal;
        Vector3f scale;
        Matrix4x4f simulation;
        Vector3f rotation; // x, y, z radians
        Vector3f pivot;
        Vector3f centre;
        Vector3f offsets[4]; // corner minus centre
    };
    Matrix4x4f local;
    local.SetScale(Vector3f(1, 3, 1));
    // With scale (1, 3, 1) this takes P from (1, 2, 3) to (11, 6, 3). The case sets an emitter
    // scale of 5 as well, which must not show in the result because the full matrix already
    // carries the scale.
    local.Get(0, 3) = 10.0f;
    const Matrix4x4f I = Matrix4x4f::identity;
    // The view: turned a quarter about y, so V0 = (0, 0, -1), V1 = (0, 1, 0).
    const Case cases[] = {
        {"view axes", kParticleRenderSpaceView, false, {1, 1, 1}, I, {0, 0, 0}, {0, 0, 0}, P, {{0, 1, 1}, {0, 1, -1}, {0, -1, -1}, {0, -1, 1}}},
        {"world, sigma per axis", kParticleRenderSpaceWorld, false, {2, 1, 1}, I, {0, 0, 0}, {0, 0, 0}, P,
         {{-2, 1, 0}, {2, 1, 0}, {2, -1, 0}, {-2, -1, 0}}},
        {"local, full matrix", kParticleRenderSpaceLocal, true, {5, 5, 5}, local, {0, 0, 0}, {0, 0, 0}, {11, 6, 3},
         {{-1, 3, 0}, {1, 3, 0}, {1, -3, 0}, {-1, -3, 0}}},
        {"local, emitter rotation", kParticleRenderSpaceLocal, false, {1, 1, 1}, I, {0, 0, 0}, {0, 0, 0}, P,
         {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}},
        {"world, 2D quarter turn", kParticleRenderSpaceWorld, false, {1, 1, 1}, I, {0, 0, kHalfPi}, {0, 0, 0}, P,
         {{1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}}},
        {"world, 3D about x", kParticleRenderSpaceWorld, false, {1, 1, 1}, I, {kHalfPi, 0, 0}, {0, 0, 0}, P,
         {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}},
        {"world, 3D about x and y", kParticleRenderSpaceWorld, false, {1, 1, 1}, I, {kHalfPi, kHalfPi, 0}, {0, 0, 0}, P,
         {{1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {-1, 0, -1}}},
        {"world, pivot x and z", kParticleRenderSpaceWorld, false, {1, 1, 1}, I, {0, 0, 0}, {0.5f, 0, 0.5f}, P,
         {{0, 1, 1}, {2, 1, 1}, {2, -1, 1}, {0, -1, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Particles(5, P);
        // The view's position appears in none of the expected corners, so a value far from the
        // origin shows up any dependence on it.
        SetViewAxes(Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(7, 7, 7));
        view.m_SimulationToWorld = c.simulation;
        view.m_EmitterScale = c.scale;
        view.m_EmitterRotation = quarterAboutZ;
        view.m_Flags = c.fullLocal ? kGeometryFlagFullLocalMatrix : 0;
        settings.m_RenderAlignment = c.alignment;
        settings.m_Pivot = c.pivot;
        // An angle about x or y calls for the 3D writers; an angle about z alone stays with the 2D
        // ones.
        const bool rotation3D = c.rotation.x != 0 || c.rotation.y != 0;
        // Switched on before the loop below, which writes the x and y angles only for these cases.
        if (rotation3D)
            particles.SetUses3DRotation();
        for (int i = 0; i < 5; ++i)
            for (int a = 0; a < 3; ++a)
                if (a == 2 || rotation3D)
                    particles.rotation[a][i] = c.rotation[a];
        Vector3f corners[4];
        for (int k = 0; k < 4; ++k)
            corners[k] = c.centre + c.offsets[k];
        const bool zeroPivot = SqrMagnitude(c.pivot) == 0.0f;
        const std::vector<ParticleGeometryWriter> writers =
            rotation3D ? std::vector<ParticleGeometryWriter>{kWriteAlignedBillboards3D, kWriteAlignedBillboards3DNoPivot}
                       : std::vector<ParticleGeometryWriter>{kWriteAlignedBillboards, kWriteAlignedBillboardsNoPivot};
        for (ParticleGeometryWriter w : writers)
        {
            // The writers without a pivot can match only where the pivot is zero, and there both
            // variants must give the same corners. The first writer in the list handles the pivot
            // cases alone.
            if (!zeroPivot && w != writers[0])
                continue;
            const std::vector<FixedVertex> v = Write(w);
            ASSERT_EQ(v.size(), 32u); // 5 particles write two whole groups
            // Quads 5 to 7 are padding and are not compared.
            for (size_t q = 0; q < 5; ++q)
                ExpectCorners(v, q, corners, 2e-5f, "corner");
        }
    }
}

TEST_F(BillboardWriterTest, RollOffKeepsQuadsUprightInARolledViewAndRollOnTurnsThemWithIt)
{
    Particles(1, Vector3f(0, 0, 0));
    // The view rolled 30 degrees about its depth axis.
    const float half = 0.5f * 0.52359878f;
    // A quaternion takes half the angle, 15 degrees, while the axes below are built from the full
    // 30, so the two describe the same roll.
    view.m_ViewRotation = Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half));
    const float c = std::cos(2 * half), s = std::sin(2 * half);
    SetViewAxes(Vector3f(c, s, 0), Vector3f(-s, c, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -10));
    settings.m_RenderAlignment = kParticleRenderSpaceView;
    settings.m_AllowRoll = false;
    std::vector<FixedVertex> v = Write(kWriteAlignedBillboardsNoPivot);
    // Corner 3 to corner 0 is the quad's left edge, of length 2. With roll off it must point along
    // world up although the view's own up is (-0.5, 0.866, 0).
    ExpectNear(v[0].position - v[3].position, Vector3f(0, 2, 0), 1e-4f, "upright against world up", 0);
    ExpectNear(v[1].position - v[0].position, Vector3f(2, 0, 0), 1e-4f, "level", 1);
    settings.m_AllowRoll = true;
    v = Write(kWriteAlignedBillboardsNoPivot);
    // With roll on, the same edge follows the view's up and becomes about (-1, 1.732, 0).
    ExpectNear(v[0].position - v[3].position, Vector3f(-s, c, 0) * 2.0f, 1e-4f, "along the view's up", 0);
}

// The limit applies to the larger side and one factor scales both: 10 by 5 under a maximum of 4 is
// scaled by 0.4 to 4 by 2, and 2 by 1 under a minimum of 6 is scaled by 3 to 6 by 3. A size of 0
// has no such factor and must stay a point rather than become infinite or undefined.
TEST_F(BillboardWriterTest, SizeClampScalesTheLargerSideAndEndOfLifeAndShadowBiasMoveTheCorners)
{
    struct Case
    {
        const char* what;
        Vector2f size;
        float minBase, maxBase;
        float age;
        bool shadow;
        Vector3f corner0, corner2; // relative to P
    };
    const Case cases[] = {
        {"no maximum when negative", {10, 10}, 0, -1, 10, false, {-5, 5, 0}, {5, -5, 0}},
        {"above the maximum, aspect kept", {10, 5}, 0, 4, 10, false, {-2, 1, 0}, {2, -1, 0}},
        {"below the minimum, scaled up", {2, 1}, 6, -1, 10, false, {-3, 1.5f, 0}, {3, -1.5f, 0}},
        {"size 0 stays collapsed", {0, 0}, 6, -1, 10, false, {0, 0, 0}, {0, 0, 0}},
        {"end of life: the centre plus the pivot offset", {2, 2}, 0, -1, 100, false, {0.5f, 1, 0}, {0.5f, 1, 0}},
        {"shadow view: moved along V2 by bias times size x", {2, 2}, 0, -1, 10, true, {-0.5f, 2, 1}, {1.5f, 0, 1}},
        {"other views: no bias", {2, 2}, 0, -1, 10, false, {-0.5f, 2, 0}, {1.5f, 0, 0}},
    };
    const Vector3f P(1, 2, 3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Particles(1, P);
        // Needed for the y size below to count apart from x, as the clamp cases use different
        // sides.
        particles.SetUses3DSize();
        particles.startSize[0][0] = c.size.x;
        particles.startSize[1][0] = c.size.y;
        particles.agePercent[0] = c.age;
        view.m_MinSizeBase = c.minBase;
        view.m_MaxSizeBase = c.maxBase;
        view.m_Flags = c.shadow ? kGeometryFlagShadowCaster : 0;
        settings.m_ShadowBias = 0.5f;
        // The pivot cases move the quad by (0.25, 0.5) of its size.
        const bool pivot = c.size.x == 2 && c.size.y == 2;
        // For size 2 this moves the quad by (0.5, 1), so corner 0 goes from (-1, 1) to (-0.5, 2).
        // At end of life the quad shrinks to a point but keeps that shift. The shadow case adds
        // bias 0.5 times size 2, one unit along z.
        settings.m_Pivot = pivot ? Vector3f(0.25f, 0.5f, 0) : Vector3f(0, 0, 0);
        const std::vector<FixedVertex> v = Write(kWriteAlignedBillboards);
        ExpectNear(v[0].position, P + c.corner0, 1e-4f, "corner", 0);
        ExpectNear(v[2].position, P + c.corner2, 1e-4f, "corner", 2);
    }
}

// The flip vector holds the share of particles to mirror on each axis: 0 none, 1 all, 0.5 about
// half. The choice has to come from the seed, or particles would flicker between frames.
TEST_F(BillboardWriterTest, FlipMirrorsTheSharesAskedAndEachParticleKeepsItsChoice)
{
    Particles(64);
    // The flag stays on for the whole test, so a share of zero must leave the quads alone by
    // itself.
    view.m_Flags = kGeometryFlagFlip;
    auto flips = [&](const Vector3f& flip, int& horizontal, int& vertical, std::vector<int>* choices) {
        settings.m_Flip = flip;
        const std::vector<FixedVertex> v = Write(kWriteAlignedBillboardsNoPivot);
        horizontal = vertical = 0;
        for (int q = 0; q < 64; ++q)
        {
            // Unflipped corner 0 has UV (0, 1).
            const bool x = v[4 * q].u == 1.0f;
            const bool y = v[4 * q].v == 0.0f;
            horizontal += x;
            vertical += y;
            if (choices)
                choices->push_back(x);
        }
    };
    int h = 0, vv = 0;
    flips(Vector3f(0, 0, 0), h, vv, nullptr);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(vv, 0);
    flips(Vector3f(1, 1, 0), h, vv, nullptr);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(vv, 64);
    std::vector<int> first, later;
    flips(Vector3f(0.5f, 0, 0), h, vv, &first);
    // Half of 64 is 32, and the wide bounds allow for the spread of random choices. The seeds are
    // fixed, so the count does not vary between runs.
    EXPECT_GT(h, 16);
    EXPECT_LT(h, 48);
    EXPECT_EQ(vv, 0);
    // Another frame: particles moved and aged, same seeds.
    for (int i = 0; i < 64; ++i)
    {
        particles.position[0][i] += 3.0f;
        particles.agePercent[i] = 80.0f;
    }
    flips(Vector3f(0.5f, 0, 0), h, vv, &later);
    // The lists hold one entry per particle, so this compares the individual choices and not just
    // their number.
    EXPECT_EQ(first, later);
    // A horizontal flip swaps corners 0 and 1 and corners 2 and 3.
    settings.m_Flip = Vector3f(1, 0, 0);
    const std::vector<FixedVertex> v = Write(kWriteAlignedBillboardsNoPivot);
    // Unflipped, corners 1 and 2 have UV (1, 1) and (1, 0). Only u changes to 0; v must stay,
    // since the vertical share is zero.
    EXPECT_EQ(v[1].u, 0.0f);
    EXPECT_EQ(v[1].v, 1.0f);
    EXPECT_EQ(v[2].u, 0.0f);
    EXPECT_EQ(v[2].v, 0.0f);
}

struct UV2Vertex
{
    Vector3f position;
    float u, v, u2, v2;
};
static_assert(sizeof(UV2Vertex) == 28);

TEST_F(BillboardWriterTest, GridFramesMoveTheUVRectangleAndTheNextFrameOfTheLastTileIsTheRowBelow)
{
    Particles(1);
    UseList({kParticleVertexStreamPosition, kParticleVertexStreamUV, kParticleVertexStreamUV2}, true);
    // The bytes are copied straight into UV2Vertex, so the test stops here if the layout has
    // another stride.
    ASSERT_EQ(settings.m_VertexStride, sizeof(UV2Vertex));
    modules.uv.SetEnabled(true);
    view.m_FrameCount = 4;
    // The tile counts are packed into the flags, x in the lowest bits and y above them, here 2 by
    // 2.
    const uint32_t sheet = 2u | (2u << kGeometryFlagTilesYShift) | kGeometryFlagTextureSheet;
    // One particle still writes a whole group of four quads; only the first quad's four vertices
    // are read.
    auto uvs = [&](uint32_t mask, float frame) {
        view.m_Flags = sheet | (mask << kGeometryFlagUVChannelShift);
        const std::vector<uint8_t> bytes = WriteBytes(kWriteAlignedBillboardsNoPivot, {frame});
        std::vector<UV2Vertex> v(4);
        std::memcpy(v.data(), bytes.data(), sizeof(UV2Vertex) * 4);
        return v;
    };
    // Frame 3 of 2 x 2 is the bottom-right tile; the next is below the sheet.
    std::vector<UV2Vertex> v = uvs(3, 0.75f);
    // Frame 0.75 of 4 is tile 3, column 1 and row 1 counted from the top, while v grows upwards,
    // so the tile spans v from 0.5 down to 0. Tile 4 would be column 0 of row 2, which spans v
    // from 0 to -0.5: the grid does not wrap to the first tile.
    const float first[4][2] = {{0.5f, 0.5f}, {1, 0.5f}, {1, 0}, {0.5f, 0}};
    const float next[4][2] = {{0, 0}, {0.5f, 0}, {0.5f, -0.5f}, {0, -0.5f}};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NEAR(v[c].u, first[c][0], 1e-6f) << c;
        EXPECT_NEAR(v[c].v, first[c][1], 1e-6f) << c;
        EXPECT_NEAR(v[c].u2, next[c][0], 1e-6f) << c;
        EXPECT_NEAR(v[c].v2, next[c][1], 1e-6f) << c;
    }
    // Frame 0 is the top-left tile.
    v = uvs(1, 0.0f);
    // Tile 0 spans u from 0 to 0.5 and v from 1 down to 0.5; corner 0 is its top left and corner 2
    // its bottom right.
    EXPECT_NEAR(v[0].u, 0.0f, 1e-6f);
    EXPECT_NEAR(v[0].v, 1.0f, 1e-6f);
    EXPECT_NEAR(v[2].u, 0.5f, 1e-6f);
    EXPECT_NEAR(v[2].v, 0.5f, 1e-6f);
    // Without bit 19 the first set keeps the corner defaults.
    v = uvs(2, 0.75f);
    // These are the corners of the whole texture, which the writer must leave in place when the
    // mask selects the second set alone.
    const float defaults[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(v[c].u, defaults[c][0]) << c;
        EXPECT_EQ(v[c].v, defaults[c][1]) << c;
        EXPECT_NEAR(v[c].u2, next[c][0], 1e-6f) << c;
    }
    // The fixed layout takes the first set only.
    UseList({kParticleVertexStreamPosition, kParticleVertexStreamNormal, kParticleVertexStreamColor, kParticleVertexStreamUV}, false);
    // The mask asks for both sets, but the fixed vertex has room for one, so the result must be
    // tile 3 without disturbing the stride.
    view.m_Flags = sheet | (3u << kGeometryFlagUVChannelShift);
    const std::vector<FixedVertex> f = Write(kWriteAlignedBillboardsNoPivot, {0.75f});
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NEAR(f[c].u, first[c][0], 1e-6f) << c;
        EXPECT_NEAR(f[c].v, first[c][1], 1e-6f) << c;
    }
}

TEST_F(BillboardWriterTest, SpriteModeAppliesTheSpritesRectanglePivotAndSizeAndWrapsToSpriteZero)
{
    Particles(1, Vector3f(0, 0, 0));
    UseList({kParticleVertexStreamPosition, kParticleVertexStreamUV, kParticleVertexStreamUV2}, true);
    modules.uv.SetEnabled(true);
    modules.uv.mode = 1;
    // Each entry gives the rectangle's low and high UV corners, then a pivot, then a size factor.
    // The two entries differ in all three, so a mix-up between them shows in the positions as well
    // as the UVs.
    modules.uv.sprites.push_back(ParticleSpriteFrame{0.0f, 0.0f, 0.25f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f});
    modules.uv.sprites.push_back(ParticleSpriteFrame{0.5f, 0.25f, 1.0f, 0.75f, 0.25f, 0.0f, 2.0f, 1.0f});
    view.m_FrameCount = 2;
    view.m_Flags = kGeometryFlagTextureSheet | (3u << kGeometryFlagUVChannelShift) | 1u | (1u << kGeometryFlagTilesYShift);
    // Frame 0.5 of 2 selects sprite 1. The variant with a pivot is used because the sprite brings
    // its own offset.
    const std::vector<uint8_t> bytes = WriteBytes(kWriteAlignedBillboards, {0.5f});
    std::vector<UV2Vertex> v(4);
    std::memcpy(v.data(), bytes.data(), sizeof(v[0]) * 4);
    // Sprite 1: twice as wide (half width 2), moved by 0.25 of its new width (1) along x.
    ExpectNear(v[0].position, Vector3f(-1, 1, 0), 1e-5f, "corner", 0);
    ExpectNear(v[2].position, Vector3f(3, -1, 0), 1e-5f, "corner", 2);
    EXPECT_EQ(v[0].u, 0.5f);
    EXPECT_EQ(v[0].v, 0.75f);
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[2].v, 0.25f);
    // The next frame of the last sprite is sprite 0.
    EXPECT_EQ(v[0].u2, 0.0f);
    // Unlike the grid, which runs on below the sheet, a list of sprites has nothing after its last
    // entry, so the index wraps.
    EXPECT_EQ(v[0].v2, 0.5f);
    EXPECT_EQ(v[2].u2, 0.25f);
    EXPECT_EQ(v[2].v2, 0.0f);
}

TEST_F(BillboardWriterTest, CornerShapesTakeTheirAxesFromViewVelocityAndPlane)
{
    struct Case
    {
        const char* what;
        ParticleGeometryWriter writer;
        Vector3f position, velocity, viewPosition;
        Vector3f pivot;
        Vector3f offsets[4];
    };
    // Horizontal quads put their corners at distance 1 from the centre, so each coordinate is the
    // square root of a half and the side is about 1.414 instead of 2.
    const float r = 0.70710678f;
    // The first case looks along the up direction, where a cross product with up vanishes and the
    // writer needs a fallback axis. The velocity case at rest lacks a direction in the same way
    // and falls back to z; its pivot of 0.5 along that normal moves the size 2 quad by 1.
    const Case cases[] = {
        {"facing, straight below with up parallel: x is (1, 0, 0)", kWriteFacingBillboardsNoPivot, {0, 0, 0}, {0, 0, 0}, {0, 10, 0}, {0, 0, 0},
         {{-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}}},
        {"facing, in front", kWriteFacingBillboards, {0, 0, 0}, {0, 0, 0}, {0, 0, -10}, {0, 0, 0},
         {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}}},
        {"velocity, at rest: simulation z is the normal", kWriteVelocityAlignedBillboards, {0, 0, 0}, {0, 0, 0}, {0, 0, -10}, {0, 0, 0.5f},
         {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}},
        {"velocity, along x", kWriteVelocityAlignedBillboardsNoPivot, {0, 0, 0}, {3, 0, 0}, {0, 0, -10}, {0, 0, 0},
         {{0, -1, 1}, {0, 1, 1}, {0, 1, -1}, {0, -1, -1}}},
        {"horizontal, rotation 0", kWriteHorizontalBillboardsNoPivot, {0, 0, 0}, {0, 0, 0}, {0, 0, -10}, {0, 0, 0},
         {{-r, 0, r}, {r, 0, r}, {r, 0, -r}, {-r, 0, -r}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Particles(1, c.position);
        for (int a = 0; a < 3; ++a)
            particles.velocity[a][0] = c.velocity[a];
        SetViewAxes(Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), c.viewPosition);
        // Corner 0 of the horizontal case is 0.7071 times A + B, or (-r, 0, r), and corner 1 uses
        // -A + B.
        view.m_PlaneAxisA = Vector3f(-1, 0, 0);
        view.m_PlaneAxisB = Vector3f(0, 0, 1);
        settings.m_Pivot = c.pivot;
        const std::vector<FixedVertex> v = Write(c.writer);
        Vector3f corners[4];
        for (int k = 0; k < 4; ++k)
            corners[k] = c.position + c.offsets[k];
        ExpectCorners(v, 0, corners, 1e-5f, "corner");
    }
}

// The tail lies behind the head by speed times velocity scale plus size times length scale. Width
// is laid across that line as seen on screen, so it vanishes where the motion has no direction
// there, as for a particle moving along the line of sight. At rest the quad collapses whatever the
// length scale is.
TEST_F(BillboardWriterTest, StretchedQuadsRunFromHeadBackAlongTheirMotionOnScreen)
{
    struct Case
    {
        const char* what;
        Vector3f velocity, viewVelocity;
        float cameraVelocityScale, velocityScale, lengthScale, age;
        Vector3f head, tail;
        Vector3f side; // half the quad's width, perpendicular on screen to the head-to-tail line
    };
    const Vector3f P(0, 0, 5);
    const Case cases[] = {
        {"at rest: every corner at its head", {0, 0, 0}, {0, 0, 0}, 0, 0.5f, 2, 10, P, P, {0, 0, 0}},
        // Size 2: length 2 x 0.5 + 2 x 2.
        {"moving: |v| x velocity scale + length scale x size", {2, 0, 0}, {0, 0, 0}, 0, 0.5f, 2, 10, P, {-5, 0, 5}, {0, 1, 0}},
        {"moving view: resting particles stretch towards its motion", {0, 0, 0}, {1, 0, 0}, 2, 0, 1, 10, P, {2, 0, 5}, {0, -1, 0}},
        {"end of life keeps the length, zero width", {2, 0, 0}, {0, 0, 0}, 0, 0.5f, 2, 100, P, {-5, 0, 5}, {0, 0, 0}},
        {"along the line of sight: a segment", {0, 0, 3}, {0, 0, 0}, 0, 1, 0, 10, P, {0, 0, 2}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Particles(1, P);
        for (int a = 0; a < 3; ++a)
            particles.velocity[a][0] = c.velocity[a];
        particles.agePercent[0] = c.age;
        // With a camera scale of 2, a view moving along +x makes a resting particle appear to move
        // along -x, so its tail is at +x. The length is still 1 times size 2, as the velocity
        // scale is 0.
        view.m_ViewVelocity = c.viewVelocity;
        settings.m_CameraVelocityScale = c.cameraVelocityScale;
        settings.m_VelocityScale = c.velocityScale;
        settings.m_LengthScale = c.lengthScale;
        const std::vector<FixedVertex> v = Write(kWriteStretchedBillboardsNoPivot);
        // Corners 0 and 3 sit at the head and 1 and 2 at the tail, so the edge from corner 0 to
        // corner 1 runs along the stretch, unlike the upright shapes where it is the top.
        const Vector3f corners[4] = {c.head + c.side, c.tail + c.side, c.tail - c.side, c.head - c.side};
        // The length comes from a bare reciprocal square root estimate.
        ExpectCorners(v, 0, corners, 1e-2f, "corner");
    }
}

TEST_F(BillboardWriterTest, CustomLayoutCopiesTheRecordWithPatchedSlotsTheSameOnTheStackAndOnTheHeap)
{
    UseList({kParticleVertexStreamPosition, kParticleVertexStreamColor, kParticleVertexStreamUV, kParticleVertexStreamCenter,
             kParticleVertexStreamVertexIndex, kParticleVertexStreamSizeXYZ, kParticleVertexStreamVelocity, kParticleVertexStreamSpeed},
            true);
    // position, colour; UV 8, centre 12, index 4, size 12, velocity 12, speed 4.
    ASSERT_EQ(settings.m_BlockSize, 52u);
    // Position and colour take 16 bytes outside the block, and 16 + 52 = 68.
    ASSERT_EQ(settings.m_VertexStride, 68u);
    auto run = [&](uint32_t n) {
        Particles(n);
        // The first four particles are identical in both runs, and the comparison below covers
        // just their quads.
        for (int i = 0; i < 4; ++i)
        {
            particles.position[0][i] = static_cast<float>(i);
            particles.velocity[1][i] = 3.0f;
            particles.velocity[2][i] = 4.0f;
        }
        return WriteBytes(kWriteAlignedBillboardsNoPivot);
    };
    const std::vector<uint8_t> stack = run(4);   // 4 x 52 bytes of records
    const std::vector<uint8_t> heap = run(64);   // 64 x 52 bytes: above the stack's 1984
    // Guards the premise of the test: 64 records take 3328 bytes, and if the stack buffer grew
    // past that, both runs would take the same path and the comparison would prove nothing.
    ASSERT_GT(64u * 52u, kBillboardStackRecordBytes);
    ASSERT_EQ(stack.size(), 16u * 68u);
    EXPECT_EQ(0, std::memcmp(stack.data(), heap.data(), stack.size()));
    for (int q = 0; q < 4; ++q)
        for (int c = 0; c < 4; ++c)
        {
            const uint8_t* vertex = stack.data() + (4 * q + c) * 68;
            // The 68 bytes are 17 floats: 0 to 2 position, 3 the colour bits, 4 and 5 UV, 6 to 8
            // centre, 9 corner index, 10 to 12 size, 13 to 15 velocity, 16 speed. The colour is
            // read apart as an integer, since its bits mean nothing as a float.
            float f[17];
            std::memcpy(f, vertex, sizeof(f));
            uint32_t color;
            std::memcpy(&color, vertex + 12, 4);
            EXPECT_EQ(color, 0xFF000000u | q);
            const float* uv = f + 4;
            // UV and the corner index are the slots that must differ between the corners of a
            // quad; centre, size, velocity and speed repeat on all four.
            EXPECT_EQ(uv[0], c == 1 || c == 2 ? 1.0f : 0.0f);
            EXPECT_EQ(uv[1], c < 2 ? 1.0f : 0.0f);
            ExpectNear(Vector3f(f[6], f[7], f[8]), Vector3f(float(q), 2, 3), 1e-6f, "centre", c);
            EXPECT_EQ(f[9], float(c));
            // A particle with a single size reports it on all three axes.
            ExpectNear(Vector3f(f[10], f[11], f[12]), Vector3f(2, 2, 2), 1e-6f, "size", c);
            ExpectNear(Vector3f(f[13], f[14], f[15]), Vector3f(0, 3, 4), 1e-6f, "velocity", c);
            // The velocity (0, 3, 4) has length 5; the tolerance leaves room for an approximate
            // root.
            EXPECT_NEAR(f[16], 5.0f, 1e-5f);
        }
}

// The renderer's default custom list holds the fixed layout's streams in its
// order: it writes the fixed layout's bytes, flipped and on a sheet as well.
TEST_F(BillboardWriterTest, ACustomListOfTheFixedStreamsWritesTheFixedLayout)
{
    // Six particles fill one group and part of a second. The comparison at the end takes in all 8
    // quads, so the padding must match too.
    Particles(6);
    for (uint32_t i = 0; i < 6; ++i)
        particles.rotation[2][i] = 0.3f * float(i);
    settings.m_Flip = Vector3f(0.5f, 0.5f, 0.0f);
    view.m_Flags = kGeometryFlagFlip | kGeometryFlagTextureSheet | 2u | (2u << kGeometryFlagTilesYShift) | (1u << kGeometryFlagUVChannelShift);
    view.m_FrameCount = 4.0f;
    // Six frames for eight slots: the last two keep the zero that the scratch starts with, so both
    // runs see the same frames.
    const std::vector<float> frames = {0.0f, 0.3f, 0.6f, 0.9f, 0.1f, 0.5f};
    UseList({kParticleVertexStreamPosition, kParticleVertexStreamNormal, kParticleVertexStreamColor, kParticleVertexStreamUV}, false);
    // Saved before the list changes, because UseList overwrites the stride and the custom flag
    // that this run depends on.
    const std::vector<uint8_t> fixed = WriteBytes(kWriteAlignedBillboardsNoPivot, frames);
    UseList({kParticleVertexStreamPosition, kParticleVertexStreamNormal, kParticleVertexStreamColor, kParticleVertexStreamUV}, true);
    ASSERT_EQ(settings.m_VertexStride, 36u);
    // Comparing inside EXPECT_TRUE reports just a failure, without printing hundreds of bytes.
    EXPECT_TRUE(WriteBytes(kWriteAlignedBillboardsNoPivot, frames) == fixed);
}

// The custom layout's tangent: the quad's first edge as a unit vector (zero
// for a quad without length), its w -1 on every corner, in every shape.
TEST_F(BillboardWriterTest, CustomTangentsRunAlongTheQuadsFirstEdgeWithWMinusOne)
{
    UseList({kParticleVertexStreamPosition, kParticleVertexStreamNormal, kParticleVertexStreamTangent, kParticleVertexStreamColor}, true);
    // position 12, normal 12, tangent 16, colour 4.
    ASSERT_EQ(settings.m_VertexStride, 44u);
    SetViewAxes(Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -10));
    Particles(3);
    // Particle 0 stays plain, particle 1 is rotated and particle 2 moves, so the stretched shape
    // gets both quads without length and one with it.
    particles.rotation[2][1] = 0.6f;
    particles.velocity[0][2] = 2.0f;
    for (const ParticleGeometryWriter writer : {kWriteAlignedBillboardsNoPivot, kWriteFacingBillboardsNoPivot, kWriteStretchedBillboards})
    {
        SCOPED_TRACE(int(writer));
        const std::vector<uint8_t> bytes = WriteBytes(writer);
        for (uint32_t q = 0; q < 3; ++q)
        {
            float first[3], second[3];
            std::memcpy(first, bytes.data() + (4 * q) * 44, 12);
            std::memcpy(second, bytes.data() + (4 * q + 1) * 44, 12);
            // A stretched quad at rest has no length: its tangent is zero.
            const Vector3f along(second[0] - first[0], second[1] - first[1], second[2] - first[2]);
            // The expected tangent is built from the corners just written, so the check holds for
            // any shape without hand-computed axes. The threshold keeps a zero edge from being
            // normalized.
            const Vector3f edge = Magnitude(along) > 1e-6f ? Normalize(along) : Vector3f::zero;
            for (uint32_t c = 0; c < 4; ++c)
            {
                float tangent[4];
                // The tangent starts at byte 24, after position and normal.
                std::memcpy(tangent, bytes.data() + (4 * q + c) * 44 + 24, 16);
                ExpectNear(Vector3f(tangent[0], tangent[1], tangent[2]), edge, 1e-5f, "tangent", int(c));
                EXPECT_EQ(tangent[3], -1.0f) << "quad " << q << ", corner " << c;
            }
        }
    }
}

TEST_F(BillboardWriterTest, EveryGroupIsWholeAndSortedPaddingRepeatsTheLastSortedParticle)
{
    Particles(0);
    // No particles means no groups, so nothing may be written; WriteBytes still checks its guard
    // quad here.
    EXPECT_TRUE(Write(kWriteAlignedBillboardsNoPivot).empty());
    Particles(5);
    for (int i = 0; i < 5; ++i)
        particles.position[0][i] = 10.0f * i;
    // The reversed order makes each quad's particle differ from its own index, except for the
    // middle one.
    const std::vector<FixedVertex> v = Write(kWriteAlignedBillboardsNoPivot, {}, {4, 3, 2, 1, 0});
    ASSERT_EQ(v.size(), 32u);
    for (int q = 0; q < 8; ++q)
    {
        // Quads 0 to 4 show particles 4 down to 0, and the padding quads 5 to 7 repeat particle 0,
        // the last in the order. Corner 0 lies half the size to the left of its particle, so quad
        // 1, particle 3, starts at x = 29.
        const int particle = q < 5 ? 4 - q : 0;
        EXPECT_NEAR(v[4 * q].position.x, 10.0f * particle - 1.0f, 1e-5f) << q;
        EXPECT_EQ(v[4 * q].color, 0xFF000000u | particle) << q;
    }
}
// Frames have to read as zero from the start, because a writer may use them when no pass has
// filled them in. Six particles are given but eight slots are checked, as the storage covers whole
// groups.
TEST(ParticleGeometryScratchTest, FramesStartAtFrameZeroUntilAFramePassWritesThem)
{
    for (int round = 0; round < 2; ++round)
    {
        // The second block likely reuses the first one's memory.
        ParticleGeometryScratch scratch(6, true, false);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(scratch.m_Frames[i], 0.0f) << round << " " << i;
            // Leaves a nonzero value behind, so that a second block in the same memory fails the
            // check above unless it is cleared.
            scratch.m_Frames[i] = 0.75f;
        }
    }
}
} // namespace ParticleBillboardWritersTests
