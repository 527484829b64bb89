// Trail and ribbon strips written from hand-filled trail rings and module
// settings: the points and vertex counts of trails and ribbon runs, fillers,
// split ribbons, texture modes, randoms, colour products and both layouts.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleTrailGeometry.h"

namespace ParticleTrailGeometryTests
{
// Fills particles, trail rings and module settings by hand, runs the trail generator on them and
// compares the strip vertices it writes. The fixture's job record points at the fixture's own
// particles and modules, so a test changes those and generates again without rebuilding the job.
// The structs mirror the two output layouts, plain and lit, and the raw bytes are copied into
// them. A strip of n points takes 2n + 2 vertices, because its first and last vertices are
// doubled; the reserved counts below follow from that.
struct TrailVertex
{
    Vector3f position;
    uint32_t color;
    float u, v;
};
// 12 + 4 + 8 bytes with no padding. Generated bytes are copied straight into this struct, so a gap
// would shift the fields after it.
static_assert(sizeof(TrailVertex) == 24);

struct LitTrailVertex
{
    Vector3f position;
    Vector3f normal;
    float tangent[4];
    uint32_t color;
    float u, v;
};
// 12 + 12 + 16 + 4 + 8 bytes, again without gaps.
static_assert(sizeof(LitTrailVertex) == 52);

class TrailGeometryTest : public ::testing::Test
{
protected:
    TrailGeometryTest() : particles(kMemParticles), modules(kMemParticles)
    {
        // The record only borrows these members of the fixture, so it sees later changes to them.
        record.m_Particles = &particles;
        record.m_Modules = &modules;
        modules.trails.SetEnabled(true);
    }

    // n particles at x = i, size 1, white, oldest first.
    void Particles(uint32_t n)
    {
        particles.Resize(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            for (int a = 0; a < 3; ++a)
                particles.position[a][i] = a == 0 ? float(i) : 0.0f;
            particles.startSize[0][i] = 1.0f;
            particles.color[i] = 0xFFFFFFFFu;
            // Ages fall by 10 per index from 90, which makes index 0 the oldest, as the ribbon
            // tests rely on.
            particles.agePercent[i] = 90.0f - 10.0f * i;
            particles.invStartLifetime[i] = 1.0f;
            particles.randomSeed[i] = 77u + 13u * i;
        }
    }
    // Particle p's recorded positions, oldest first, with their times.
    void Record(uint32_t p, const std::vector<Vector3f>& points, float firstTime = 0.0f)
    {
        // The rings are set up on the first call only, so recording a second particle leaves the
        // first one's ring as it is.
        if (!particles.usesTrails)
        {
            particles.SetUsesTrails(true);
            // Each ring has room for 8 points, so a test can record at most that many per
            // particle.
            particles.trails.Resize(particles.GetCapacity() < 8 ? 8 : particles.GetCapacity(), 8);
        }
        // With the ring starting at 0, index j is simply the j-th oldest point.
        particles.trails.Starts()[p] = 0;
        particles.trails.Counts()[p] = points.size();
        for (size_t j = 0; j < points.size(); ++j)
            particles.trails.At(p, j) = ParticleTrailPoint{points[j].x, points[j].y, points[j].z, firstTime + float(j)};
    }
    // Vertex has to match the layout the job writes: LitTrailVertex when generateLightingData is
    // set, TrailVertex otherwise. With the wrong one the buffer size and each field read back
    // would be off.
    template <class Vertex = TrailVertex>
    std::vector<Vertex> Write(uint32_t reserved)
    {
        // One guard vertex past the range.
        std::vector<uint8_t> bytes((reserved + 1) * sizeof(Vertex), 0xAB);
        GenerateTrailGeometry(record, bytes.data(), reserved);
        // The buffer was filled with 0xAB, so any other value behind the reserved range is an
        // overrun.
        for (size_t b = reserved * sizeof(Vertex); b < bytes.size(); ++b)
            EXPECT_EQ(bytes[b], 0xAB) << "written past the reserved range";
        std::vector<Vertex> v(reserved);
        std::memcpy(v.data(), bytes.data(), reserved * sizeof(Vertex));
        return v;
    }

    ParticleSystemParticles particles;
    ParticleSystemModules modules;
    TrailGeometryJob record;
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, int vertex)
{
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(actual[a], expected[a], tolerance) << "vertex " << vertex << ", axis " << a;
}

TEST_F(TrailGeometryTest, APerParticleTrailOfOneRecordedPositionIsALineOfTwoPointsAndNoneIsNothing)
{
    Particles(2);
    Record(0, {{-1, 0, 0}});
    Record(1, {});
    // 2 x (1 + 2) for the first particle, nothing for the second.
    const std::vector<TrailVertex> v = Write(6);
    // Half a width of 1 to either side; first and last vertices doubled.
    const Vector3f expected[6] = {{0, 0.5f, 0}, {0, 0.5f, 0}, {0, -0.5f, 0}, {-1, 0.5f, 0}, {-1, -0.5f, 0}, {-1, -0.5f, 0}};
    // The +y side has v = 1 and the other side v = 0, while u runs from 0 at the particle to 1 at
    // the oldest point.
    const float vs[6] = {1, 1, 0, 1, 0, 0};
    const float us[6] = {0, 0, 0, 1, 1, 1};
    for (int k = 0; k < 6; ++k)
    {
        ExpectNear(v[k].position, expected[k], 1e-5f, k);
        EXPECT_EQ(v[k].v, vs[k]) << k;
        EXPECT_NEAR(v[k].u, us[k], 1e-6f) << k;
        EXPECT_EQ(v[k].color, 0xFFFFFFFFu) << k;
    }
}

TEST_F(TrailGeometryTest, RibbonsTakeEveryKthParticleOldestFirstAndShortRunsAreFillers)
{
    modules.trails.mode = 1;
    // Three ribbons over seven particles give runs of 3, 2 and 2 points: 8 + 6 + 6 = 20 vertices.
    modules.trails.ribbonCount = 3;
    Particles(7);
    // 2 x 7 + 2 x 3: runs (0, 3, 6), (1, 4), (2, 5).
    const std::vector<TrailVertex> v = Write(20);
    const float xs[20] = {0, 0, 0, 3, 3, 6, 6, 6, 1, 1, 1, 4, 4, 4, 2, 2, 2, 5, 5, 5};
    for (int k = 0; k < 20; ++k)
        EXPECT_NEAR(v[k].position.x, xs[k], 1e-5f) << k;

    // One particle: a run of one point is four fillers at the view position.
    modules.trails.ribbonCount = 1;
    Particles(1);
    // The view position is now (5, 6, 7), so fillers can be told from vertices left at the origin.
    record.m_LineToWorld.SetTranslate(Vector3f(5, 6, 7));
    std::vector<TrailVertex> f = Write(4);
    for (int k = 0; k < 4; ++k)
    {
        ExpectNear(f[k].position, Vector3f(5, 6, 7), 1e-6f, k);
        EXPECT_EQ(f[k].color, 0xFFFFFFFFu);
        EXPECT_EQ(f[k].u, 0.0f);
        EXPECT_EQ(f[k].v, 0.0f);
    }
    // Attached to the transform: the particle and the simulation origin.
    modules.trails.attachRibbonsToTransform = true;
    particles.position[0][0] = 2.0f;
    // The origin adds a second point, so the run becomes a real line of 2 x 2 + 2 = 6 vertices.
    // Its first vertex is the particle at x = 2 + 5, half a width up.
    f = Write(6);
    ExpectNear(f[0].position, Vector3f(7, 6.5f, 7), 1e-5f, 0);
    ExpectNear(f[5].position, Vector3f(5, 5.5f, 7), 1e-5f, 5);
}

TEST_F(TrailGeometryTest, SplitRibbonsBreakWhereTheParentChangesAndLeaveZerosInTheRest)
{
    modules.trails.mode = 1;
    modules.trails.splitSubEmitterRibbons = true;
    Particles(4);
    // Switches the split ids on before the loop below writes them.
    particles.SetUsesRibbonSplitId();
    const uint32_t parents[4] = {1, 1, 2, 2};
    for (int i = 0; i < 4; ++i)
        particles.ribbonSplitId[i] = parents[i];
    // (2 x 4 + 2 x 1) x 2 reserved; two runs of two points write 12.
    const std::vector<TrailVertex> v = Write(20);
    // The larger parent first: particles 2, 3, then 0, 1.
    const float xs[12] = {2, 2, 2, 3, 3, 3, 0, 0, 0, 1, 1, 1};
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(v[k].position.x, xs[k], 1e-5f) << k;
    // 20 - 12 = 8 vertices are left over. They have to be cleared, not left at 0xAB, so that they
    // all fall on one point and draw no area.
    const std::vector<uint8_t> zeros(8 * sizeof(TrailVertex), 0);
    EXPECT_EQ(0, std::memcmp(&v[12], zeros.data(), zeros.size()));
}

TEST_F(TrailGeometryTest, RepeatPerSegmentCountsPointsAndTheWidthCurveTakesTheirShareOfTheLine)
{
    modules.trails.textureMode = 3;
    modules.trails.widthOverTrail.Reset(kMinMaxCurveCurve, 1.0f); // a 0-to-1 ramp
    modules.trails.lifetime.Reset(kMinMaxCurveScalar, 100.0f);    // nothing ages out
    Particles(1);
    // Uneven spacing: the shares go by point, not by distance.
    Record(0, {{-10, 0, 0}, {-6, 0, 0}, {-3, 0, 0}, {-1, 0, 0}});
    // Four recorded points and the particle itself make 5 points, hence 2 x 5 + 2 = 12 vertices.
    const std::vector<TrailVertex> v = Write(12);
    // Point i's pair: vertices 2i + 1 and 2i + 2 (the first one is doubled).
    for (int i = 0; i < 5; ++i)
    {
        const TrailVertex& a = v[2 * i + 1];
        const TrailVertex& b = v[2 * i + 2];
        EXPECT_NEAR(a.u, float(i), 1e-6f) << i;
        EXPECT_NEAR(b.u, float(i), 1e-6f) << i;
        // Point i lies i / 4 along the line and the ramp returns that share as the width: 0 at the
        // particle, 1 at the oldest point.
        EXPECT_NEAR(Magnitude(a.position - b.position), 0.25f * i, 2e-3f) << "width of point " << i;
    }
}

TEST_F(TrailGeometryTest, TheOldestPointMovesTowardsTheNextAsItOutlivesTheTrail)
{
    modules.trails.lifetime.Reset(kMinMaxCurveScalar, 2.0f);
    // The points are then 2.5, 1.5 and 0.5 s old against a lifetime of 2 s, so only the oldest has
    // outlived it.
    modules.trails.trailTime = 2.5f;
    Particles(1);
    particles.position[0][0] = 3.0f;
    // Times 0, 1, 2: half a second past the oldest's lifetime.
    Record(0, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    const std::vector<TrailVertex> v = Write(10);
    // Half a second over, out of the one second between the two oldest points, moves the end
    // halfway from x = 0 to x = 1. Vertices 8 and 9 are that last point.
    EXPECT_NEAR(v[8].position.x, 0.5f, 1e-5f);
    EXPECT_NEAR(v[9].position.x, 0.5f, 1e-5f);
}

TEST_F(TrailGeometryTest, WidthAndColourRandomsComeFromTheParticlesSeedAndColoursMultiplyInBytes)
{
    TrailModule& trails = modules.trails;
    trails.widthOverTrail.Reset(kMinMaxCurveTwoScalars, 1.0f);
    // Between 0 and 1 the width equals the random number itself, so it can be compared directly.
    trails.widthOverTrail.SetMinScalar(0.0f);
    trails.colorOverTrail.Reset(kMinMaxGradientTwoColors);
    trails.colorOverTrail.minColor = ColorRGBAf(0, 0, 0, 1);
    trails.colorOverTrail.maxColor = ColorRGBAf(1, 1, 1, 1);
    Particles(1);
    Record(0, {{-1, 0, 0}});
    const uint32_t seed = particles.randomSeed[0];
    std::vector<TrailVertex> v = Write(6);
    // Vertices 1 and 2 are the two sides of the first point, since vertex 0 only doubles vertex 1.
    // Width and colour use different constants with the same seed, so their randoms are separate.
    EXPECT_NEAR(Magnitude(v[1].position - v[2].position), RandomFromSeed(seed, static_cast<uint32_t>(-19123109)), 1e-5f);
    const float colorRandom = RandomFromSeed(seed, 0x6CF2AC20u);
    EXPECT_NEAR(float(v[1].color & 0xFFu), 255.0f * colorRandom, 1.5f);

    // The particle's colour (200, 100, 50) times half grey over lifetime.
    trails.colorOverTrail.Reset(kMinMaxGradientColor);
    trails.colorOverLifetime.Reset(kMinMaxGradientColor);
    trails.colorOverLifetime.maxColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    // Red is the lowest byte: C8, 64 and 32 are 200, 100 and 50. Halved they give 100, 50 and 25,
    // the 0xFF193264 expected below.
    particles.color[0] = 0xFF3264C8u;
    v = Write(6);
    EXPECT_EQ(v[0].color, 0xFF193264u);
    trails.inheritParticleColor = false;
    v = Write(6);
    const uint32_t grey = v[0].color & 0xFFu;
    // Half of 255 is 127.5, so either rounding is accepted.
    EXPECT_TRUE(grey == 127u || grey == 128u) << grey;
    // Multiplying by 0x010101 repeats the byte in all three channels, so this also proves them
    // equal.
    EXPECT_EQ(v[0].color & 0xFFFFFFu, grey * 0x010101u) << "white times grey";
}

TEST_F(TrailGeometryTest, LitVerticesCarryTheViewsForwardAsNormalAndTheSideAsTangent)
{
    // Switches the job to the 52-byte layout and has to go together with Write<LitTrailVertex>.
    modules.trails.generateLightingData = true;
    Particles(1);
    Record(0, {{-1, 0, 0}});
    const std::vector<LitTrailVertex> v = Write<LitTrailVertex>(6);
    ExpectNear(v[0].position, Vector3f(0, 0.5f, 0), 1e-5f, 0);
    ExpectNear(v[5].position, Vector3f(-1, -0.5f, 0), 1e-5f, 5);
    for (int k = 0; k < 6; ++k)
    {
        ExpectNear(v[k].normal, Vector3f(0, 0, 1), 1e-6f, k);
        EXPECT_NEAR(v[k].tangent[0], 1.0f, 1e-6f) << k;
        EXPECT_EQ(v[k].tangent[3], 1.0f) << k;
        EXPECT_EQ(v[k].color, 0xFFFFFFFFu) << k;
    }
}

TEST_F(TrailGeometryTest, ATrailWhosePointsCoincideWritesFiniteVerticesAtUZero)
{
    Particles(1);
    // Three recorded points on top of the particle give a line of four points and no length, so a
    // u taken as distance over length would be 0 / 0.
    Record(0, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    // Keeps the points from ageing out, so the whole line reaches the generator.
    modules.trails.lifetime.Reset(kMinMaxCurveScalar, 100.0f);
    for (int mode : {0, 1})
    {
        modules.trails.textureMode = mode;
        const std::vector<TrailVertex> v = Write(10);
        for (int k = 0; k < 10; ++k)
        {
            for (int a = 0; a < 3; ++a)
                EXPECT_TRUE(std::isfinite(v[k].position[a])) << k;
            EXPECT_EQ(v[k].u, 0.0f) << "mode " << mode << ", vertex " << k;
        }
    }
}
} // namespace ParticleTrailGeometryTests
