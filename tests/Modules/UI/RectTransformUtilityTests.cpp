// Screen points against UI rectangles and pixel snapping on pixel-perfect canvases.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/UI/RectTransformUtility.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/Vector2.h"
#include "tests/Modules/UI/CanvasTestSupport.h"

namespace RectTransformUtilityTests
{
using namespace CanvasTestSupport;
using UI::Canvas;

// Checks three things about UI rectangles: the distance from a point to a quad or a segment, the
// snapping of a point to a canvas's pixel grid, and whether a rectangle holds a screen point. The
// distance cases are plain geometry and need no objects, while the others build live canvases over
// a screen manager of known resolution. Distance 0 counts as a hit, which is why points on the
// outline belong to the rectangle.
TEST(RectTransformUtilityGeometry, WithoutACameraThePointsOnTheQuadCountAndADegenerateEdgeMeasuresToItsCorner)
{
    // The corners go round the outline, so each neighbouring pair, and the last with the first, is
    // an edge of a 100 x 50 rectangle.
    const Vector2f square[4] = {{0, 0}, {0, 50}, {100, 50}, {100, 0}};
    struct Case
    {
        Vector2f point;
        float distance;
    };
    const Case cases[] = {
        {{50, 25}, 0.0f},   // inside by the crossing rule
        {{0, 0}, 0.0f},     // a corner: outside by the rule, at distance 0
        {{100, 50}, 0.0f},  // the opposite corner
        {{100, 25}, 0.0f},  // on the right edge
        {{103, 25}, 3.0f},  // beside the right edge
        {{-3, -4}, 5.0f},   // nearest to a corner
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(UI::DistancePointToQuad(square, c.point), c.distance) << c.point.x << " " << c.point.y;

    const Vector3f corner(1, 1, 0);
    // Both ends are the same point, so the segment has no length to project on; the distance is
    // that to the corner, (3, 4) away, which is 5.
    EXPECT_FLOAT_EQ(UI::DistancePointToSegment(Vector3f(4, 5, 0), corner, corner), 5.0f);
    EXPECT_FLOAT_EQ(UI::DistancePointToSegment(Vector3f(5, 3, 0), Vector3f(0, 0, 0), Vector3f(10, 0, 0)), 3.0f);
    // The projection falls past the end at x = 13, so the nearest point is the end (10, 0): 3
    // across and 4 up give 5.
    EXPECT_FLOAT_EQ(UI::DistancePointToSegment(Vector3f(13, 4, 0), Vector3f(0, 0, 0), Vector3f(10, 0, 0)), 5.0f);
}

class RectTransformUtilityTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // Remembers whether a screen manager was there already, so that TearDown destroys only one
        // that this fixture brought in.
        m_OwnsScreenManager = GetScreenManagerPtr() == nullptr;
        CreateScreenManager();
        GetScreenManager().SetResolution(640, 480);
    }
    void TearDown() override
    {
        // The objects go first, while the screen manager still exists.
        ObjectModelTest::TearDown();
        if (m_OwnsScreenManager)
            DestroyScreenManager();
    }
    bool m_OwnsScreenManager = false;
};

TEST_F(RectTransformUtilityTest, APixelPerfectScreenCanvasSnapsToItsGridAndEveryOtherCanvasReturnsTheInput)
{
    Canvas* overlay = NewLiveCanvas(nullptr, UI::kCanvasScreenSpaceOverlay);
    overlay->SetPixelPerfect(true);
    overlay->SetScaleFactor(2.0f);
    Canvas* optedOut = NewLiveCanvas(TransformOf(overlay), UI::kCanvasScreenSpaceOverlay);
    // A child of the pixel-perfect overlay: the override makes its own setting count, and that
    // setting is false.
    optedOut->SetOverridePixelPerfect(true);
    optedOut->SetPixelPerfect(false);
    Canvas* world = NewLiveCanvas(nullptr, UI::kCanvasWorldSpace);
    world->SetPixelPerfect(true);
    ASSERT_FLOAT_EQ(overlay->GetScaleFactor(), 2.0f);

    // At scale 2 the grid step is half a unit: 10.3 x 2 = 20.6 rounds to 21, giving 10.5, and 4.2
    // x 2 = 8.4 rounds to 8, giving 4.0.
    const Vector2f input(10.3f, 4.2f);
    struct Case
    {
        const char* name;
        Canvas* canvas;
        Vector2f expected;
    };
    // The grid's origin sits on a whole number of half pixels, so it snaps as origin 0 would.
    const Case cases[] = {
        {"pixel perfect at scale 2", overlay, {10.5f, 4.0f}},
        {"overriding pixel perfect with false", optedOut, input},
        {"world space", world, input},
        {"no canvas", nullptr, input},
    };
    for (const Case& c : cases)
    {
        // The row without a canvas borrows the overlay's transform, so the null canvas is the only
        // reason for the point to come back unchanged.
        Transform* transform = c.canvas ? TransformOf(c.canvas) : TransformOf(overlay);
        const Vector2f snapped = UI::RectTransformUtility::PixelAdjustPoint(input, transform, c.canvas);
        EXPECT_NEAR(snapped.x, c.expected.x, 1e-4f) << c.name;
        EXPECT_NEAR(snapped.y, c.expected.y, 1e-4f) << c.name;
    }

    // Without a camera the overlay's own rectangle holds its corner.
    RectTransform* rect = static_cast<RectTransform*>(TransformOf(overlay));
    const Rectf bounds = rect->GetRect();
    const Matrix4x4f toWorld = rect->GetLocalToWorldMatrix();
    // The lower left corner in world space, used directly as a screen point since no camera is
    // passed. The corner itself is inside, one unit to its left is outside, and a null rectangle
    // holds nothing.
    const Vector3f corner = toWorld.MultiplyPoint3(Vector3f(bounds.x, bounds.y, 0.0f));
    EXPECT_TRUE(UI::RectTransformUtility::RectangleContainsScreenPoint(rect, Vector2f(corner.x, corner.y), nullptr));
    EXPECT_FALSE(UI::RectTransformUtility::RectangleContainsScreenPoint(rect, Vector2f(corner.x - 1.0f, corner.y), nullptr));
    EXPECT_FALSE(UI::RectTransformUtility::RectangleContainsScreenPoint(nullptr, Vector2f(0, 0), nullptr));
}
} // namespace RectTransformUtilityTests
