// Composite collider geometry: members' outlines merged, bridged and
// replaced, their removal, and the integer coordinates.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "Modules/Physics2D/CompositeGeometry2D.h"

namespace CompositeGeometry2DTests
{
// A composite that counts its regenerations.
class CountingComposite : public CompositeGeometry2D
{
public:
    // Builds nothing. The outlines in m_Members are already merged when the tests read them, so
    // counting the calls is enough.
    void Regenerate() override { ++regenerations; }
    int32_t regenerations = 0;
};

// The box spans centreX - halfWidth to centreX + halfWidth and is one unit high around y = 0.
r2PolygonShape Box(float centreX, float halfWidth)
{
    r2PolygonShape box;
    box.SetAsBox(halfWidth, 0.5f, r2Vec2(centreX, 0.0f), 0.0f);
    return box;
}

// The collider ID is the same on every call, so a later call replaces the earlier outline. Reading
// the first member is right only while the composite has no other.
size_t MergedOutlineCount(CompositeGeometry2D& composite, const r2PolygonShape& a, const r2PolygonShape& b)
{
    const r2PolygonShape* shapes[] = {&a, &b};
    AddCompositeShapes2D(composite, 7, shapes, 2);
    return composite.m_Members[0].paths.size();
}

TEST(CompositeGeometry2D, OverlappingBoxesMergeAndBoxesCloserThanTwiceTheOffsetAreBridged)
{
    CountingComposite composite;
    composite.m_OffsetDistance = 0.1f;
    EXPECT_EQ(MergedOutlineCount(composite, Box(0.0f, 1.0f), Box(1.5f, 1.0f)), 1u);
    // The first box ends at x = 1. Here the second starts at 1.05, a gap of 0.05 that is below
    // twice the offset, 0.2, and is bridged. At centre 2.6 it starts at 1.6, and the gap of 0.6
    // leaves two outlines.
    EXPECT_EQ(MergedOutlineCount(composite, Box(0.0f, 1.0f), Box(2.05f, 1.0f)), 1u);
    EXPECT_EQ(MergedOutlineCount(composite, Box(0.0f, 1.0f), Box(2.6f, 1.0f)), 2u);
    // Each hand-over replaced the collider's outline and regenerated once.
    ASSERT_EQ(composite.m_Members.size(), 1u);
    EXPECT_EQ(composite.regenerations, 3);
    EXPECT_TRUE(composite.m_GeometryDirty);
}

TEST(CompositeGeometry2D, ShapesAndPathsTheGeometryCannotHoldAreLeftOut)
{
    CountingComposite composite;
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    r2PolygonShape bad = Box(5.0f, 1.0f);
    // One bad coordinate is enough to drop the whole shape.
    bad.m_vertices[2].x = kNaN;
    const r2PolygonShape good = Box(0.0f, 1.0f);
    const r2PolygonShape* shapes[] = {&bad, &good};
    AddCompositeShapes2D(composite, 1, shapes, 2);
    ASSERT_EQ(composite.m_Members[0].paths.size(), 1u);
    // The good box reaches x = 1, which is 10000000 after scaling. The dropped box would have
    // covered 4 to 6, so a point from it would break this limit.
    for (const CompositePoint2D& point : composite.m_Members[0].paths[0])
        EXPECT_LE(std::llabs(point.x), 10000000) << point.x;

    std::vector<std::vector<Vector2f>> paths;
    for (float x : {0.0f, 3.0f})
        paths.push_back({Vector2f(x, 0.0f), Vector2f(x + 1.0f, 0.0f), Vector2f(x + 1.0f, 1.0f), Vector2f(x, 1.0f)});
    paths[1][0].y = std::numeric_limits<float>::infinity();
    AddCompositePaths2D(composite, 2, paths);
    EXPECT_EQ(composite.m_Members[1].paths.size(), 1u);
}

TEST(CompositeGeometry2D, RemovingAMemberClosesTheGapAndOneThatGaveNothingChangesNothing)
{
    CountingComposite composite;
    const r2PolygonShape box = Box(0.0f, 1.0f);
    const r2PolygonShape* shapes[] = {&box};
    for (int32_t id : {1, 2, 3})
        AddCompositeShapes2D(composite, id, shapes, 1);
    // The adds left the mark set, so it is cleared to show that removing an unknown ID does not
    // set it again.
    composite.m_GeometryDirty = false;
    RemoveCompositeEntry2D(composite, 9);
    EXPECT_EQ(composite.regenerations, 3);
    EXPECT_FALSE(composite.m_GeometryDirty);

    // While regeneration is deferred, a removal still takes the member out and marks the geometry
    // dirty, but the count stays at three.
    composite.m_RegenerationDeferred = true;
    RemoveCompositeEntry2D(composite, 2);
    EXPECT_EQ(composite.regenerations, 3);
    EXPECT_TRUE(composite.m_GeometryDirty);
    ASSERT_EQ(composite.m_Members.size(), 2u);
    EXPECT_EQ(composite.m_Members[0].colliderID, 1);
    // The later member moves down one place, so the remaining ones keep their order.
    EXPECT_EQ(composite.m_Members[1].colliderID, 3);
}

TEST(CompositeGeometry2D, CoordinatesAreScaledAndTruncatedTowardZeroOrRefused)
{
    // Values are scaled by 10000000. -0.00000015 becomes -1.5 and is cut to -1, where rounding
    // down would give -2. 1e12 becomes 1e19, beyond the 64-bit limit of about 9.2e18, and is
    // refused like NaN and the infinities.
    const struct
    {
        float value;
        bool held;
        int64_t expected;
    } kCases[] = {
        {1.5f, true, 15000000},
        {-0.00000015f, true, -1},
        {0.00000009f, true, 0},
        {-2.25f, true, -22500000},
        {std::numeric_limits<float>::quiet_NaN(), false, 0},
        {std::numeric_limits<float>::infinity(), false, 0},
        {-std::numeric_limits<float>::infinity(), false, 0},
        {1e12f, false, 0},
        {-1e12f, false, 0},
    };
    for (const auto& c : kCases)
    {
        int64_t out = 0;
        EXPECT_EQ(ToCompositeCoordinate2D(c.value, out), c.held) << c.value;
        // The output is compared only for accepted values; what a refused call leaves in it is not
        // part of the check.
        if (c.held)
        {
            EXPECT_EQ(out, c.expected) << c.value;
        }
    }
}
} // namespace CompositeGeometry2DTests
