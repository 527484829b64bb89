// The ribbon of one polyline: degenerate segments, closing loops, the vertex
// counts line renderers size their buffers by, u along the line, both vertex
// layouts, and the shape of rounded corners and caps.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineParameters.h"

namespace LineBuilderTests
{
struct LineVertex
{
    Vector3f position;
    uint32_t color = 0;
    float u = 0.0f, v = 0.0f;
    Vector3f normal;
    float tangent[4] = {};
};

class LineBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Parameters = NewThreadShared<LineParameters>(kMemTempAlloc, __FILE__, __LINE__); }
    void TearDown() override { m_Parameters->Release(); }

    // Builds into a buffer one vertex longer than the count, the extra bytes
    // a sentinel the builder must not touch.
    std::vector<LineVertex> Build(const std::vector<Vector3f>& positions, bool loop, const Matrix4x4f& alignment = Matrix4x4f::identity,
                                  float shadowBias = 0.0f, const std::vector<float>* widths = nullptr)
    {
        const int32_t points = static_cast<int32_t>(positions.size()) + (loop ? 1 : 0);
        const uint32_t stride = m_Parameters->generateLightingData ? kLineLitVertexStride : kLineVertexStride;
        const uint64_t count = LineVertexCount(points, m_Parameters->numCornerVertices, m_Parameters->numCapVertices, loop);
        std::vector<uint8_t> bytes((count + 1) * stride, 0xCD);
        Matrix4x4f inverse;
        InvertAffineMatrix(alignment, inverse);
        BuildLineGeometry(bytes.data(), *m_Parameters, alignment, inverse, positions.data(), widths ? widths->data() : nullptr, points, loop,
                          shadowBias);
        for (uint32_t i = 0; i < stride; ++i)
            EXPECT_EQ(bytes[count * stride + i], 0xCD) << "written past the count";
        std::vector<LineVertex> vertices(count);
        for (uint64_t i = 0; i < count; ++i)
        {
            const uint8_t* p = bytes.data() + i * stride;
            LineVertex& vertex = vertices[i];
            std::memcpy(&vertex.position, p, 12);
            if (stride == kLineLitVertexStride)
            {
                std::memcpy(&vertex.normal, p + 12, 12);
                std::memcpy(vertex.tangent, p + 24, 16);
                p += 28;
            }
            std::memcpy(&vertex.color, p + 12, 4);
            std::memcpy(&vertex.u, p + 16, 4);
            std::memcpy(&vertex.v, p + 20, 4);
        }
        return vertices;
    }

    LineParameters* m_Parameters = nullptr;
};

bool Finite(const Vector3f& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

TEST_F(LineBuilderTest, TwoIdenticalPointsExtrudeAlongYWithoutNaN)
{
    m_Parameters->widthMultiplier = 2.0f;
    for (const int32_t corners : {0, 3})
    {
        m_Parameters->numCornerVertices = corners;
        m_Parameters->numCapVertices = corners;
        const std::vector<LineVertex> vertices = Build({Vector3f(1, 2, 3), Vector3f(1, 2, 3)}, false);
        for (const LineVertex& vertex : vertices)
        {
            EXPECT_TRUE(Finite(vertex.position)) << corners;
            EXPECT_TRUE(std::isfinite(vertex.u)) << corners;
        }
        // The pairs (after the start cap's 2 x caps + 4): the direction (1, 0, 0) puts the sides at y -+ 1.
        const size_t pair = corners > 0 ? 2 * corners + 4 : 0;
        EXPECT_NEAR(vertices[pair].position.y, 1.0f, 1e-6f);
        EXPECT_NEAR(vertices[pair + 1].position.y, 3.0f, 1e-6f);
        EXPECT_NEAR(vertices[pair].position.x, 1.0f, 1e-6f);
        EXPECT_EQ(vertices[pair].u, 0.0f) << "a line of no length";
    }
}

TEST_F(LineBuilderTest, ALoopOfThreePointsClosesOverTheFirstPoint)
{
    const std::vector<LineVertex> vertices = Build({Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 3, 0)}, true);
    ASSERT_EQ(vertices.size(), 8u);
    for (int side = 0; side < 2; ++side)
    {
        const Vector3f& first = vertices[side].position;
        const Vector3f& last = vertices[6 + side].position;
        EXPECT_NEAR(first.x, last.x, 1e-5f);
        EXPECT_NEAR(first.y, last.y, 1e-5f);
    }
    // The closing point's u is the whole way round: 4 + 5 + 3.
    m_Parameters->textureMode = kLineTextureTile;
    EXPECT_NEAR(Build({Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 3, 0)}, true).back().u, 12.0f, 1e-4f);
}

TEST_F(LineBuilderTest, EveryShapeWritesExactlyTheCountRenderersSizeBy)
{
    const std::vector<Vector3f> zigzag = {Vector3f(0, 0, 0), Vector3f(1, 1, 0), Vector3f(2, 0, 0), Vector3f(3, 1, 0), Vector3f(4, 0, 0),
                                          Vector3f(5, 2, 1), Vector3f(5, 2, 1), Vector3f(6, 0, -1), Vector3f(7, 1, 0)};
    const struct
    {
        int32_t corners, caps;
        bool loop, lit;
    } cases[] = {{0, 0, false, false}, {0, 0, true, false}, {4, 0, false, false}, {0, 5, false, true},
                 {90, 90, false, false}, {7, 3, true, true}, {1, 1, false, false}};
    for (const auto& c : cases)
    {
        m_Parameters->numCornerVertices = c.corners;
        m_Parameters->numCapVertices = c.caps;
        m_Parameters->generateLightingData = c.lit;
        const std::vector<LineVertex> vertices = Build(zigzag, c.loop);
        const uint64_t expected = LineVertexCount(int32_t(zigzag.size()) + (c.loop ? 1 : 0), c.corners, c.caps, c.loop);
        ASSERT_EQ(vertices.size(), expected);
        for (const LineVertex& vertex : vertices)
            ASSERT_TRUE(Finite(vertex.position)) << c.corners << " " << c.caps;
        if (c.corners == 0 && c.caps == 0)
        {
            EXPECT_EQ(vertices.size(), 2 * (zigzag.size() + (c.loop ? 1 : 0))) << "2 vertices per point";
        }
    }
}

TEST_F(LineBuilderTest, TileModeGivesTheDistanceTravelledWhateverTheWidth)
{
    m_Parameters->textureMode = kLineTextureTile;
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(3, 4, 0), Vector3f(3, 4, 2), Vector3f(3, 4, 2), Vector3f(6, 0, 2)};
    const float travelled[] = {0, 5, 7, 7, 12};
    for (const float multiplier : {0.25f, 1.0f, 9.0f})
    {
        m_Parameters->widthMultiplier = multiplier;
        const std::vector<LineVertex> vertices = Build(points, false);
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_NEAR(vertices[2 * i].u, travelled[i], 1e-4f) << multiplier << " point " << i;
            EXPECT_EQ(vertices[2 * i].u, vertices[2 * i + 1].u);
        }
    }
    // The other modes: stretched by length, by point index, and the index itself.
    const struct
    {
        int32_t mode;
        float lastU, secondU;
    } modes[] = {{kLineTextureStretch, 1.0f, 5.0f / 12.0f}, {kLineTextureDistributePerSegment, 1.0f, 0.25f},
                 {kLineTextureRepeatPerSegment, 4.0f, 1.0f}};
    for (const auto& m : modes)
    {
        m_Parameters->textureMode = m.mode;
        const std::vector<LineVertex> vertices = Build(points, false);
        EXPECT_NEAR(vertices.back().u, m.lastU, 1e-5f) << m.mode;
        EXPECT_NEAR(vertices[2].u, m.secondU, 1e-5f) << m.mode;
    }
}

TEST_F(LineBuilderTest, BothLayoutsCarryColourWidthBiasAndTheLitAxes)
{
    GradientColorKey colors[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    m_Parameters->colorGradient.SetColorKeys(colors, 2);
    m_Parameters->widthMultiplier = 2.0f;
    const std::vector<float> widths = {1.0f, 0.5f};
    // Alignment space (-z, y, x): its z axis, the normal, is world x.
    Matrix4x4f alignment;
    alignment.SetBasis(Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(-1, 0, 0));
    for (const bool lit : {false, true})
    {
        m_Parameters->generateLightingData = lit;
        const std::vector<LineVertex> vertices = Build({Vector3f(0, 0, 0), Vector3f(0, 0, 4)}, false, alignment, 0.25f, &widths);
        ASSERT_EQ(vertices.size(), 4u);
        EXPECT_EQ(vertices[0].color, 0xFF0000FFu) << "red in the lowest byte";
        EXPECT_EQ(vertices[3].color, 0xFFFF0000u);
        EXPECT_EQ(vertices[0].v, 1.0f);
        EXPECT_EQ(vertices[1].v, 0.0f);
        // Half widths 1 and 0.5 along y; the bias moves each point by width x 0.25 along alignment z.
        EXPECT_NEAR(std::fabs(vertices[0].position.y), 1.0f, 1e-5f) << lit;
        EXPECT_NEAR(std::fabs(vertices[2].position.y), 0.5f, 1e-5f) << lit;
        EXPECT_NEAR(vertices[0].position.x, 0.5f, 1e-5f) << lit;
        EXPECT_NEAR(vertices[2].position.x, 0.25f, 1e-5f) << lit;
        if (!lit)
            continue;
        EXPECT_NEAR(vertices[0].normal.x, 1.0f, 1e-6f);
        EXPECT_NEAR(std::fabs(vertices[0].tangent[2]), 1.0f, 1e-5f) << "the ribbon runs along world z";
        EXPECT_EQ(vertices[0].tangent[3], 1.0f);
    }
}

TEST_F(LineBuilderTest, CornersTurnTheOuterSideAndCapsFanAroundTheEnds)
{
    m_Parameters->numCornerVertices = 4;
    m_Parameters->numCapVertices = 3;
    // Right, then up: a left turn of a quarter at (2, 0).
    const Vector3f corner(2, 0, 0);
    const std::vector<LineVertex> vertices = Build({Vector3f(0, 0, 0), corner, Vector3f(2, 2, 0)}, false);
    ASSERT_EQ(vertices.size(), 6u + 2 * 4 + 4 * 3 + 8);
    const size_t capVertices = 2 * 3 + 4;
    // The start cap: rim points half a width from the start, alternating with the start itself.
    for (size_t k = 0; k < capVertices; k += 2)
    {
        EXPECT_NEAR(Magnitude(vertices[k].position), 0.5f, 1e-5f) << k;
        EXPECT_LE(vertices[k].position.x, 1e-5f) << "behind the start";
        EXPECT_NEAR(Magnitude(vertices[k + 1].position), 0.0f, 1e-6f);
        EXPECT_EQ(vertices[k + 1].v, 0.5f);
    }
    EXPECT_NEAR(vertices[0].position.y, 0.5f, 1e-5f) << "from the positive side";
    EXPECT_NEAR(vertices[capVertices - 2].position.y, -0.5f, 1e-5f) << "round to the negative side";
    // The corner: 5 pairs after the first point's pair; the inner (positive)
    // side stays on the bisector, the outer side turns from -y to +x.
    const size_t first = capVertices + 2;
    const float bisector = 0.5f * std::sqrt(0.5f);
    for (size_t k = 0; k < 5; ++k)
    {
        const Vector3f outer = vertices[first + 2 * k].position - corner;
        const Vector3f inner = vertices[first + 2 * k + 1].position - corner;
        EXPECT_NEAR(Magnitude(outer), 0.5f, 1e-5f) << k;
        EXPECT_NEAR(inner.x, -bisector, 1e-5f) << k;
        EXPECT_NEAR(inner.y, bisector, 1e-5f) << k;
        const float angle = std::atan2(outer.y, outer.x);
        EXPECT_NEAR(angle, -1.5707963f + 0.3926991f * float(k), 1e-4f) << k;
    }
}
TEST(LineBuilderPiecesTest, PreparedPointsCarryDistancesSidesAndJointsAndVerticesTakeBothLayouts)
{
    // An L in line space after a shift by (1, 0, 0): along +x, then +y.
    Matrix4x4f shift;
    shift.SetTranslate(Vector3f(1, 0, 0));
    const Vector3f points[3] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}};
    LineBuilder::Line line;
    float total = 0.0f;
    LineBuilder::PreparePoints(line, total, shift, points, 3);
    ASSERT_EQ(line.count, 3);
    EXPECT_FLOAT_EQ(total, 5.0f);
    const float distances[3] = {0, 2, 3};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(line.distance[i], distances[i], 1e-5f) << i;
    EXPECT_NEAR(line.x[0], 1.0f, 1e-6f);
    // Sides of the arriving segments, towards the v = 1 edge: (0, -1) along
    // +x, (1, 0) along +y; the first point takes the first segment's.
    EXPECT_NEAR(line.sideY[0], -1.0f, 1e-5f);
    EXPECT_NEAR(line.sideY[1], -1.0f, 1e-5f);
    EXPECT_NEAR(line.sideX[2], 1.0f, 1e-5f);
    // The corner's joint: the mean of both sides, towards the v = 0 edge.
    EXPECT_NEAR(line.jointX[1], -0.70710678f, 1e-5f);
    EXPECT_NEAR(line.jointY[1], 0.70710678f, 1e-5f);

    // Two coincident points: a length of at least 1e-6 and finite sides.
    LineBuilder::PreparePoints(line, total, Matrix4x4f::identity, points, 2);
    const Vector3f same[2] = {{1, 1, 1}, {1, 1, 1}};
    LineBuilder::PreparePoints(line, total, Matrix4x4f::identity, same, 2);
    EXPECT_GE(total, 1e-6f);
    EXPECT_TRUE(std::isfinite(line.sideX[0]) && std::isfinite(line.sideY[0]));

    uint8_t bytes[52];
    const ColorRGBA color(1, 2, 3, 4);
    EXPECT_EQ(LineBuilder::WriteVertex(bytes, shift, Vector3f(0, 5, 0), color, 0.25f, 1.0f), bytes + 24);
    float f[13];
    std::memcpy(f, bytes, 24);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], 5.0f);
    EXPECT_EQ(std::memcmp(bytes + 12, &color, 4), 0);
    EXPECT_EQ(f[4], 0.25f);
    EXPECT_EQ(f[5], 1.0f);
    EXPECT_EQ(LineBuilder::WriteLitVertex(bytes, shift, Vector3f(0, 5, 0), color, 0.25f, 0.0f, 1.0f, 0.0f), bytes + 52);
    std::memcpy(f, bytes, 52);
    // Normal: the third column; tangent: first column x side y - second x side x, w 1.
    EXPECT_EQ(f[5], 1.0f);
    EXPECT_EQ(f[6], 1.0f);
    EXPECT_EQ(f[9], 1.0f);
    EXPECT_EQ(std::memcmp(bytes + 40, &color, 4), 0);
    EXPECT_EQ(f[11], 0.25f);
}
} // namespace LineBuilderTests
