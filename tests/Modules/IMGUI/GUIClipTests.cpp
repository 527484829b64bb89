// The clip stack: what a push keeps, what the visible rect and the mouse
// become, the unbalanced-use errors, matrices, and what a Repaint hands the
// device.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIEventType.h"
#include "Platform/Shell/ShellScreen.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Graphics/DrawGUITexture.h"
#include "Runtime/Input/InputEvent.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace GUIClipTests
{
using namespace IMGUI;

// Exercises the clip stack by hand: BeginOnGUI starts a pass for an event, Push and Pop nest clips
// and rewrite the event's mouse position, and EndOnGUI restores it and checks the balance. Most
// tests share a mouse drag at (30, 40), so expected positions follow by subtracting clip origins.
// The repaint tests add a graphics device and a 320 by 240 display, because a Repaint pass also
// sets the projection and the clip texture matrix.
const Vector2f kNoOffset(0.0f, 0.0f);

struct GUIClipTest : ::testing::Test
{
    GUIClipTest()
    {
        event.type = kEventMouseDrag;
        event.mousePosition = Vector2f(30.0f, 40.0f);
        event.delta = Vector2f(3.0f, 4.0f);
        // Begun after the event is filled in, since the pass starts from the event's current type
        // and mouse position.
        clip.BeginOnGUI(event);
    }
    InputEvent event;
    GUIClipState clip;
};

TEST_F(GUIClipTest, EmptyStackSeesEverything)
{
    EXPECT_EQ(clip.GetVisibleRect(), kGUIClipDefaultRect);
    EXPECT_TRUE(clip.IsMouseInside());
    EXPECT_EQ(event.mousePosition, Vector2f(30.0f, 40.0f));
}

TEST_F(GUIClipTest, PushCutsChildrenToTheirParent)
{
    struct Case
    {
        const char* name;
        Rectf child;
        Rectf expectedPhysical;
        Vector2f expectedScroll;
    };
    // The parent covers x 10 to 110. The first child lands at 10 + 5 = 15. The second would span
    // -10 to 20, so 20 units are cut on the left: width 30 becomes 10 and scroll x becomes 1 - 20
    // = -19. The third starts at 210, past the right edge, and keeps its x with width 0.
    const Case cases[] = {
        {"inside", Rectf(5, 6, 10, 10), Rectf(15, 16, 10, 10), Vector2f(1, 2)},
        {"20 left of the parent", Rectf(-20, 0, 30, 10), Rectf(10, 10, 10, 10), Vector2f(-19, 2)},
        {"right of the parent", Rectf(200, 0, 30, 10), Rectf(210, 10, 0, 10), Vector2f(1, 2)},
    };
    for (const Case& c : cases)
    {
        clip.BeginOnGUI(event);
        clip.Push(event, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(7, 8), false);
        const GUIClipEntry& parent = clip.GetTopOrDefault();
        EXPECT_EQ(parent.physicalRect, Rectf(10, 10, 100, 50));
        EXPECT_EQ(parent.globalScrollOffset, Vector2f(0, 0));
        EXPECT_EQ(parent.renderOffset, Vector2f(7, 8));

        clip.Push(event, c.child, Vector2f(1, 2), Vector2f(1, 1), false);
        const GUIClipEntry& child = clip.GetTopOrDefault();
        EXPECT_EQ(child.physicalRect, c.expectedPhysical) << c.name;
        EXPECT_EQ(child.scrollOffset, c.expectedScroll) << c.name;
        // Render offsets add up along the stack: (7, 8) + (1, 1).
        EXPECT_EQ(child.renderOffset, Vector2f(8, 9)) << c.name;
        EXPECT_GE(child.physicalRect.width, 0.0f) << c.name;
        // Two clips are still pushed here; ending with a used event drops them without the
        // unbalanced-push error. The type is then put back for the next case.
        event.type = kEventUsed;
        clip.EndOnGUI(event);
        event.type = kEventMouseDrag;
    }
}

TEST_F(GUIClipTest, MouseIsLocalInsideAndAbsoluteAfterThePass)
{
    clip.Push(event, Rectf(10, 10, 100, 50), Vector2f(0, 0), kNoOffset, false);
    // The clip's origin is subtracted: 30 - 10 and 40 - 10. The delta is a difference of
    // positions, so a shared offset leaves it alone.
    EXPECT_EQ(event.mousePosition, Vector2f(20, 30));
    EXPECT_EQ(event.delta, Vector2f(3, 4));
    EXPECT_TRUE(clip.IsMouseInside());
    EXPECT_EQ(clip.GetVisibleRect(), Rectf(0, 0, 100, 50));
    // In absolute terms this clip spans x 60 to 70 and y 10 to 20, which misses the mouse at (30,
    // 40).
    clip.Push(event, Rectf(50, 0, 10, 10), Vector2f(0, 0), kNoOffset, false);
    EXPECT_FALSE(clip.IsMouseInside());
    clip.Pop(event);
    clip.Pop(event);
    clip.EndOnGUI(event);
    EXPECT_EQ(event.mousePosition, Vector2f(30, 40));
    EXPECT_EQ(event.delta, Vector2f(3, 4));
}

TEST_F(GUIClipTest, ScrollWheelKeepsItsDelta)
{
    event.type = kEventScrollWheel;
    // For a wheel event the delta is a scroll amount and not a mouse movement, so neither the
    // clip's origin nor its scroll offset of (5, 5) may change it.
    event.delta = Vector2f(0, -3);
    clip.BeginOnGUI(event);
    clip.Push(event, Rectf(10, 10, 100, 50), Vector2f(5, 5), kNoOffset, false);
    clip.Pop(event);
    EXPECT_EQ(event.delta, Vector2f(0, -3));
}

TEST_F(GUIClipTest, UnbalancedUseIsReported)
{
    ScopedLogCapture log;
    // Popping an empty stack logs one error and leaves the default rect in force.
    clip.Pop(event);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Invalid GUIClip stack popping");
    EXPECT_EQ(clip.GetVisibleRect(), kGUIClipDefaultRect);

    struct Case
    {
        int64_t type;
        bool reported;
    };
    // Two pushes and one pop leave one clip over in each case. Only the event type at EndOnGUI
    // differs, and it decides whether that is reported.
    for (const Case& c : {Case{kEventMouseDrag, true}, Case{kEventUsed, false}, Case{kEventIgnore, false}})
    {
        log.Clear();
        event.type = kEventMouseDrag;
        clip.BeginOnGUI(event);
        clip.Push(event, Rectf(0, 0, 10, 10), kNoOffset, kNoOffset, false);
        clip.Push(event, Rectf(0, 0, 5, 5), kNoOffset, kNoOffset, false);
        clip.Pop(event);
        event.type = c.type;
        clip.EndOnGUI(event);
        EXPECT_EQ(log.CountContaining("You are pushing more GUIClips than you are popping"), c.reported ? 1u : 0u) << c.type;
        // The reported case also gives up the stack's storage, while the quiet ones keep their
        // capacity for the next pass.
        EXPECT_EQ(clip.GetCapacity() == 0, c.reported) << c.type;
    }
}

TEST_F(GUIClipTest, NonInvertibleMatrixKeepsTheOldInverse)
{
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    clip.SetMatrix(event, scale);
    EXPECT_FLOAT_EQ(clip.GetInverseMatrix().Get(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(clip.GetMatrixScale(), 2.0f);
    // The mouse goes through the inverse matrix: (30, 40) * 0.5 = (15, 20).
    EXPECT_EQ(event.mousePosition, Vector2f(15, 20));

    ScopedLogCapture log;
    Matrix4x4f flat;
    // A zero scale on Z makes the determinant 0, so there is no inverse and the matrix is refused.
    flat.SetScale(Vector3f(1, 1, 0));
    clip.SetMatrix(event, flat);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message,
              "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
    EXPECT_FLOAT_EQ(clip.GetInverseMatrix().Get(0, 0), 0.5f);
}

struct GUIClipRepaintTest : GfxDeviceTest
{
    // The display list is global, so it is emptied before this screen is registered and again in
    // the destructor, whose body runs before the screen member is destroyed.
    GUIClipRepaintTest()
    {
        ResetEngineDisplayListForTests();
        ShellScreen* screens[] = {&screen};
        EngineUpdateDisplayList(screens, 1);
        event.type = kEventRepaint;
    }
    ~GUIClipRepaintTest() override { ResetEngineDisplayListForTests(); }
    ShellScreen screen{320, 240, 1};
    InputEvent event;
    GUIClipState clip;
};

TEST_F(GUIClipRepaintTest, RepaintSetsViewportSnappingAndClipTextureMatrix)
{
    EngineDisplayInfo* display = GetDisplayInfo(0);
    ASSERT_NE(display, nullptr);
    display->renderingWidth = 320;
    display->renderingHeight = 240;
    const float width = 320.0f, height = 240.0f;

    clip.BeginOnGUI(event);
    clip.Push(event, Rectf(10, 20, 40, 50), kNoOffset, kNoOffset, false);
    EXPECT_EQ(GetGUIScreenSize(), Vector2f(width, height));
    const Rectf snapped = GetCurrentGUIClipRect();
    EXPECT_NEAR(snapped.x, 0.0f, 1e-3f);
    EXPECT_NEAR(snapped.width, 40.0f, 1e-3f);
    EXPECT_NEAR(snapped.height, 50.0f, 1e-3f);
    const Matrix4x4f& m = device().GetBuiltinParams().matrices[14];
    // The clip spans 14 of the texture's 16 texels, 14 / 16 = 0.875, and starts one texel in, at 1
    // / 16 = 0.0625. That leaves the clear outer ring just outside the clip. For width 40 the
    // scale is 0.875 / 40 = 0.021875.
    EXPECT_FLOAT_EQ(m.Get(0, 0), 0.875f / snapped.width);
    EXPECT_FLOAT_EQ(m.Get(1, 1), 0.875f / snapped.height);
    EXPECT_FLOAT_EQ(m.Get(2, 2), 0.0f);
    EXPECT_NEAR(m.Get(0, 3), 0.0625f, 1e-5f);
    EXPECT_FLOAT_EQ(m.Get(2, 3), 1.0f);
    // The clip's top left lands on the target's pixel (10, 20).
    const Matrix4x4f& projection = device().GetDeviceProjectionMatrix();
    // Projects local x = 0. Pixel 10 of 320 is -0.9375 in device coordinates, and (-0.9375 + 1) *
    // 0.5 * 320 gives 10 again.
    const float ndcX = projection.Get(0, 0) * 0.0f + projection.Get(0, 3);
    EXPECT_NEAR((ndcX + 1.0f) * 0.5f * width, 10.0f, 1e-3f);

    // Starts beyond the parent's width of 40, so its visible width is 0 and the matrix scale 0.875
    // / 0 becomes infinity.
    clip.Push(event, Rectf(100, 0, 10, 10), kNoOffset, kNoOffset, false);
    EXPECT_EQ(device().GetBuiltinParams().matrices[14].Get(0, 0), std::numeric_limits<float>::infinity());

    clip.Pop(event);
    clip.Pop(event);
    clip.EndOnGUI(event);
    // The screen size holds during the pass and is cleared at its end.
    EXPECT_EQ(GetGUIScreenSize(), Vector2f(0, 0));
}
} // namespace GUIClipTests
