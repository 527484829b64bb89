// Rectangular masks: the clip rectangle their targets get, sort-override
// canvases, masks outside the canvas, culling of moved targets, leaving
// targets, and the maskable graphic's cull state.
#include "managed/ui/events/UIEngineCalls.h"
#include "tests/managed/ui/graphics/MaskingTestSupport.h"

namespace UITests
{
namespace
{
namespace UI = QuarnEngine::UI;

// Runs rectangular masks by calling PerformClipping directly and reads the outcome from two
// places. The clip rectangle comes from the recorded renderer calls, while the cull flag is read
// from the canvas renderer itself. Whether a renderer moved is set by the test beforehand, which
// gives control over which targets a repeated pass looks at again. The last test leaves masks out
// and drives a graphic's own culling with rectangles it passes in.
class RectMask2DTest : public MaskingTest
{
protected:
    void SetUp() override
    {
        MaskingTest::SetUp();
        m_Canvas = NewCanvas("Canvas");
    }
    // An active rectangular mask of the size at the position under the parent.
    UI::RectMask2D* NewRectMask(const char* name, ::GameObject& parent, float size, float x = 0.0f, float y = 0.0f)
    {
        ::GameObject* gameObject = NewRectObject(name, &parent, size, size);
        // The position is set before the mask is added, so the mask starts out with its final
        // rectangle.
        SetAnchoredPosition(*gameObject, x, y);
        gameObject->Activate();
        return AddUI<UI::RectMask2D>(*gameObject, "RectMask2D");
    }
    static bool Culled(UI::Graphic* graphic) { return graphic->get_canvasRenderer()->get_cull(); }

    QuarnEngine::Canvas* m_Canvas = nullptr;
};

TEST_F(RectMask2DTest, NestedMasksClipToTheIntersectionUnlessASortOverrideCanvasCutsTheOuterOff)
{
    UI::RectMask2D* outer = NewRectMask("Outer", ObjectOf(m_Canvas), 60.0f);
    UI::RectMask2D* inner = NewRectMask("Inner", ObjectOf(outer), 40.0f, 20.0f, 0.0f);
    UI::Image* image = NewImage("Target", ObjectOf(inner));
    // The image attached itself to the nearest mask above it when it was created; no clipping pass
    // was needed for that.
    EXPECT_EQ(image->m_ParentMask, inner);
    inner->PerformClipping();
    // Outer covers x from -30 to 30, and Inner, centred at 20, covers 0 to 40. They share 0 to 30
    // in x and, in y, Inner's whole -20 to 20, which gives width 30 and height 40.
    EXPECT_EQ(ClippingOf(image), "0 -20 30 40");
    EXPECT_FALSE(Culled(image));

    QuarnEngine::Canvas* sorted = NewCanvas("Sorted", &ObjectOf(outer));
    // Set before the mask below it is created, so that mask meets the override when it looks for
    // the masks above it.
    sorted->set_overrideSorting(true);
    UI::RectMask2D* cutOff = NewRectMask("CutOff", ObjectOf(sorted), 40.0f, 20.0f, 0.0f);
    UI::Image* below = NewImage("Below", ObjectOf(cutOff));
    cutOff->PerformClipping();
    // Same place and size as Inner, but with its full width: 0 to 40 is not cut at Outer's edge at
    // 30.
    EXPECT_EQ(ClippingOf(below), "0 -20 40 40");
    // The one clipper is the mask itself.
    EXPECT_EQ(cutOff->m_Clippers->m_Size, 1);
}

TEST_F(RectMask2DTest, AMaskOutsideItsRootCanvasGivesTheZeroRectAndCullsEveryTarget)
{
    UI::RectMask2D* mask = NewRectMask("Away", ObjectOf(m_Canvas), 40.0f, 5000.0f, 0.0f);
    UI::Image* first = NewImage("First", ObjectOf(mask));
    UI::Image* second = NewImage("Second", ObjectOf(mask));
    // New renderers report having moved in their first frame.
    for (UI::Image* image : {first, second})
        RenderersMoved()[NativeOf(image->get_canvasRenderer())] = true;
    mask->PerformClipping();
    for (UI::Image* image : {first, second})
    {
        // A mask with nothing visible switches rectangle clipping off and leaves the hiding to the
        // cull flag; the renderer is not given an empty rectangle.
        EXPECT_EQ(ClippingOf(image), "off");
        EXPECT_TRUE(Culled(image));
    }
}

TEST_F(RectMask2DTest, AnUnchangedClipRectReCullsOnlyTargetsThatMoved)
{
    UI::RectMask2D* mask = NewRectMask("Mask", ObjectOf(m_Canvas), 40.0f);
    UI::Image* still = NewImage("Still", ObjectOf(mask));
    UI::Image* moved = NewImage("Moved", ObjectOf(mask));
    // The first pass pushes the clip rectangle, which makes the second pass one with an unchanged
    // rectangle.
    mask->PerformClipping();
    ASSERT_FALSE(Culled(still) || Culled(moved));
    // Both renderers say culled; only the one that moved is looked at again.
    still->get_canvasRenderer()->set_cull(true);
    moved->get_canvasRenderer()->set_cull(true);
    RenderersMoved()[NativeOf(moved->get_canvasRenderer())] = true;
    // Emptied so that a push during the second pass would show up.
    RendererClipping().clear();
    mask->PerformClipping();
    // This target lies inside the mask, so a fresh look would have cleared the flag. That it stays
    // set shows the target was skipped.
    EXPECT_TRUE(Culled(still));
    EXPECT_FALSE(Culled(moved));
    EXPECT_TRUE(RendererClipping().empty()) << "the clip rect is not pushed again";
}

TEST_F(RectMask2DTest, ARemovedTargetLosesItsClippingAtOnceAndUnmaskableGraphicsNeverJoin)
{
    UI::RectMask2D* mask = NewRectMask("Mask", ObjectOf(m_Canvas), 40.0f);
    UI::Image* image = NewImage("Target", ObjectOf(mask));
    mask->PerformClipping();
    ASSERT_EQ(ClippingOf(image), "-20 -20 40 40");
    mask->RemoveClippable(image);
    // No PerformClipping runs in between; removing the target is what switches its clipping off.
    EXPECT_EQ(ClippingOf(image), "off");
    EXPECT_EQ(mask->m_MaskableTargets->get_Count(), 0);

    UI::Image* unmaskable = NewImage("Unmaskable", ObjectOf(mask), 10.0f, 10.0f, false);
    // The image is created inactive so that it is already unmaskable when it is first enabled and
    // looks for a mask.
    unmaskable->set_maskable(false);
    ObjectOf(unmaskable).Activate();
    EXPECT_EQ(unmaskable->m_ParentMask, nullptr);
    mask->PerformClipping();
    // Empty means the renderer got no clipping call at all, unlike "off", which records a
    // disabling call.
    EXPECT_EQ(ClippingOf(unmaskable), "");
}

TEST_F(RectMask2DTest, CullingFollowsTheClipRectAndAnUnchangedStateFiresNothing)
{
    UI::Image* image = NewImage("Image", ObjectOf(m_Canvas), 10.0f, 10.0f);
    const QuarnEngine::Rect around = image->get_rootCanvasRect();
    // The rectangle covers the whole canvas, yet the image is culled, because the second argument
    // says the rectangle is not valid.
    image->Cull(around, false);
    EXPECT_TRUE(Culled(image));
    image->Cull(around, true);
    EXPECT_FALSE(Culled(image));
    // A clip rect given with negative sizes still overlaps.
    image->Cull(QuarnEngine::Rect(around.get_xMax(), around.get_yMax(), -around.m_Width, -around.m_Height), true);
    EXPECT_FALSE(Culled(image));
    // Starts one unit beyond the canvas's right edge, so nothing overlaps even though the
    // rectangle is valid.
    image->Cull(QuarnEngine::Rect(around.get_xMax() + 1.0f, around.m_Y, 10.0f, 10.0f), true);
    EXPECT_TRUE(Culled(image));

    image->get_canvasRenderer()->set_cull(false);
    image->m_MaterialDirty = true;
    // The registry is shared and the Cull calls above may have queued the image. Clearing it makes
    // Queued tell what UpdateCull does.
    UI::CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->Clear();
    image->UpdateCull(false);
    EXPECT_FALSE(Queued(image)) << "the state did not change";
    // Now the renderer's flag differs from the value passed in, so UpdateCull has a change to
    // apply and the image is queued.
    image->get_canvasRenderer()->set_cull(true);
    image->UpdateCull(false);
    EXPECT_TRUE(Queued(image));
}
} // namespace
} // namespace UITests
