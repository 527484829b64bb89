// Screen points onto rect transforms without a camera, and mirrored or
// transposed layouts, over the engine's own rect transforms.
#include "Platform/Kavex/KavexApi.h"
#include "tests/managed/ui-module/UIModuleTestSupport.h"

namespace UIModuleTests
{
using namespace QuarnEngine;
using QuarnEngine::Ray;
using QuarnEngine::RectTransform;
using QuarnEngine::Transform;

namespace
{
// Checks the rect transform utility without a camera: where a screen point falls on a rect's
// plane, and how a layout changes when it is mirrored on an axis or has its axes swapped. The
// helpers write a full layout to a rect and compare it field by field within a small tolerance.
// Both tests are driven by tables, with new rects made for each row because the calls under test
// or the setup change them in place. The row's name is printed when a check fails.
void ExpectVector(Vector3 actual, Vector3 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Widens both sides with z = 0, so one tolerance serves both vector types.
void ExpectVector(Vector2 actual, Vector2 expected, const char* what)
{
    ExpectVector(Vector3(actual.x, actual.y, 0.0f), Vector3(expected.x, expected.y, 0.0f), what);
}

struct Layout
{
    Vector2 pivot;
    Vector2 anchorMin;
    Vector2 anchorMax;
    Vector2 anchoredPosition;
    Vector2 sizeDelta;
};

// Writes all five values, so a rect starts from the given layout and nothing of its defaults shows
// up in the comparison afterwards.
void Apply(RectTransform* rect, const Layout& layout)
{
    RectTransformApi* api = Api(rect);
    api->set_anchorMin(layout.anchorMin);
    api->set_anchorMax(layout.anchorMax);
    api->set_pivot(layout.pivot);
    api->set_sizeDelta(layout.sizeDelta);
    api->set_anchoredPosition(layout.anchoredPosition);
}

void ExpectLayout(RectTransform* rect, const Layout& expected, const char* row)
{
    RectTransformApi* api = Api(rect);
    ExpectVector(api->get_pivot(), expected.pivot, row);
    ExpectVector(api->get_anchorMin(), expected.anchorMin, row);
    ExpectVector(api->get_anchorMax(), expected.anchorMax, row);
    ExpectVector(api->get_anchoredPosition(), expected.anchoredPosition, row);
    ExpectVector(api->get_sizeDelta(), expected.sizeDelta, row);
}
} // namespace

class RectTransformUtilityTest : public UIModuleTest
{
};

TEST_F(RectTransformUtilityTest, ScreenPointsMapOntoARectWithoutACamera)
{
    // Without a camera the screen point itself becomes the ray's x and y. The ray starts at z =
    // -100 and runs along +z, so it can meet planes on both sides of z = 0.
    const Ray ray = RectTransformUtility::ScreenPointToRay(nullptr, Vector2(10.0f, 20.0f));
    ExpectVector(ray.m_Origin, Vector3(10.0f, 20.0f, -100.0f), "origin");
    ExpectVector(ray.m_Direction, Vector3(0.0f, 0.0f, 1.0f), "direction");

    // The edge-on turn maps z onto x exactly, so the plane's normal has no z
    // at all; a turn by 90 degrees about y leaves a rounding rest of about
    // 1e-7, which is not approximately 0 and gives a far hit.
    const Quaternion kFacing(0.0f, 0.0f, 0.0f, 1.0f);
    const Quaternion kEdgeOn(0.5f, 0.5f, 0.5f, 0.5f);
    struct Row
    {
        const char* name;
        Vector3 position;
        Quaternion rotation;
        bool hits;
        Vector3 worldPoint;
    };
    // A hit keeps the point's x and y and takes z from the plane: a rect at z = 30 gives (10, 20,
    // 30). The last row's plane at z = -200 lies 100 units behind the ray's start, so it is a
    // miss.
    const Row rows[] = {
        {"facing the screen", Vector3(0.0f, 0.0f, 0.0f), kFacing, true, Vector3(10.0f, 20.0f, 0.0f)},
        {"shifted and facing", Vector3(4.0f, 5.0f, 30.0f), kFacing, true, Vector3(10.0f, 20.0f, 30.0f)},
        {"turned edge-on", Vector3(0.0f, 0.0f, 0.0f), kEdgeOn, false, Vector3(0.0f, 0.0f, 0.0f)},
        {"behind the ray's start", Vector3(0.0f, 0.0f, -200.0f), kFacing, false, Vector3(0.0f, 0.0f, 0.0f)},
    };
    for (const Row& row : rows)
    {
        RectTransform* rect = NewRect(row.name);
        TransformApi* transform = Api(static_cast<Transform*>(rect));
        transform->set_position(row.position);
        transform->set_rotation(row.rotation);
        // The sevens must be overwritten even on a miss, when the method returns false and sets
        // the output to zero. The local point below is checked the same way.
        Vector3 world(7.0f, 7.0f, 7.0f);
        EXPECT_EQ(RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, Vector2(10.0f, 20.0f), nullptr, world),
                  row.hits)
            << row.name;
        ExpectVector(world, row.worldPoint, row.name);
        Vector2 local(7.0f, 7.0f);
        EXPECT_EQ(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2(10.0f, 20.0f), nullptr, local),
                  row.hits)
            << row.name;
        // The rows that hit are neither turned nor scaled, so the local point is the screen point
        // minus the position: for the shifted rect (10 - 4, 20 - 5) = (6, 15).
        const Vector2 expectedLocal = row.hits ? Vector2(10.0f - row.position.x, 20.0f - row.position.y) : Vector2(0.0f, 0.0f);
        ExpectVector(local, expectedLocal, row.name);
    }
}

TEST_F(RectTransformUtilityTest, LayoutsMirrorOnAnAxisOrTranspose)
{
    // The x and y values differ in each field, so a mirror on the wrong axis or a forgotten swap
    // can't go unnoticed.
    const Layout start{Vector2(0.2f, 0.7f), Vector2(0.0f, 0.0f), Vector2(0.3f, 1.0f), Vector2(5.0f, 6.0f),
                       Vector2(100.0f, 30.0f)};
    // Mirrored on x: the pivot goes from 0.2 to 0.8 and the position from 5 to -5. The anchors
    // swap roles as they mirror, so that min stays below max: the new min is 1 - 0.3 = 0.7 and the
    // new max 1 - 0 = 1. Size and y values stay.
    const Layout mirrored{Vector2(0.8f, 0.7f), Vector2(0.7f, 0.0f), Vector2(1.0f, 1.0f), Vector2(-5.0f, 6.0f),
                          Vector2(100.0f, 30.0f)};
    // With positions kept, the mirror still changes the pivot but leaves the anchors and the
    // anchored position alone.
    Layout pivotOnly = start;
    pivotOnly.pivot = Vector2(0.8f, 0.7f);
    // Transposing swaps x and y in all five values, so size (100, 30) becomes (30, 100) and the
    // upper anchor (0.3, 1) becomes (1, 0.3).
    const Layout transposed{Vector2(0.7f, 0.2f), Vector2(0.0f, 0.0f), Vector2(1.0f, 0.3f), Vector2(6.0f, 5.0f),
                            Vector2(30.0f, 100.0f)};
    // Keeping positions holds back the anchors and the anchored position; pivot and size are still
    // swapped.
    Layout transposedKept = start;
    transposedKept.pivot = Vector2(0.7f, 0.2f);
    transposedKept.sizeDelta = Vector2(30.0f, 100.0f);

    struct Row
    {
        const char* name;
        bool axes;
        bool keepPositioning;
        Layout parent;
        Layout child;
    };
    // Children always move with their layout, whatever the parent keeps.
    const Row rows[] = {
        {"mirror", false, false, mirrored, mirrored},
        {"mirror keeping positions", false, true, pivotOnly, mirrored},
        {"transpose", true, false, transposed, transposed},
        {"transpose keeping positions", true, true, transposedKept, transposed},
    };
    for (const Row& row : rows)
    {
        // Parent and child start from the same layout, so a difference between them afterwards
        // comes from the flip. The last argument below, true, carries it on to the child.
        RectTransform* parent = NewRect("parent");
        RectTransform* child = NewRect("child", parent);
        Apply(parent, start);
        Apply(child, start);
        if (row.axes)
            RectTransformUtility::FlipLayoutAxes(parent, row.keepPositioning, true);
        else
            RectTransformUtility::FlipLayoutOnAxis(parent, 0, row.keepPositioning, true);
        ExpectLayout(parent, row.parent, row.name);
        ExpectLayout(child, row.child, row.name);
    }

    RectTransformUtility::FlipLayoutOnAxis(nullptr, 0, false, true); // nothing to flip
    RectTransform* rect = NewRect("rect");
    // A layout has axes 0 and 1, so 2 is the first index out of range.
    int32_t axis = 2;
    bool keep = false;
    bool recursive = false;
    // The rect is an object and goes in directly; the axis and the two flags are values and go in
    // by address.
    void* arguments[] = {rect, &axis, &keep, &recursive};
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<RectTransformUtility>, "FlipLayoutOnAxis"), nullptr, arguments,
                       &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "IndexOutOfRangeException");
}
} // namespace UIModuleTests
