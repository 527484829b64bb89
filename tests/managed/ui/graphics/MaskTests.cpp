// Stencil masking: the testing material a maskable graphic takes under its
// masks, the writing and restoring materials of a mask at each depth, the
// limits, sort-override canvases, siblings and raycasts.
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/graphics/MaskingSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/ui/graphics/MaskingTestSupport.h"

namespace UITests
{
namespace
{
namespace UI = QuarnEngine::UI;
using QuarnEngine::Material;

// Builds chains of masked images under one canvas and compares the stencil state of the materials
// they hand out with the bits expected at their depth. The fixture gives each mask's image the
// same base material, so equal states can share one cached copy. Reference counts are read from
// the cache's own list, to show that asking repeatedly does not pile up references. The remaining
// tests cover what ends or bypasses masking: a canvas with its own sorting, a disabled mask, an
// unmaskable graphic and the depth limit.
class MaskTest : public MaskingTest
{
protected:
    void SetUp() override
    {
        MaskingTest::SetUp();
        m_Canvas = NewCanvas("Canvas");
        m_Base = NewStencilBase();
    }

    // An image of the base material carrying a mask, under the parent.
    UI::Mask* NewMask(const char* name, ::GameObject& parent, float size = 50.0f)
    {
        UI::Image* image = NewImage(name, parent, size, size);
        image->set_material(m_Base);
        return AddUI<UI::Mask>(ObjectOf(image), "Mask");
    }
    // n masks nested under the canvas; the innermost one's object.
    ::GameObject& NestedMasks(int32_t n)
    {
        ::GameObject* parent = &ObjectOf(m_Canvas);
        // Each new mask becomes the parent of the next. With n = 0 the loop doesn't run and the
        // canvas's own object is returned, which the depth 0 cases rely on.
        for (int32_t i = 0; i < n; ++i)
            parent = &ObjectOf(NewMask("Mask", *parent));
        return *parent;
    }
    // Returns how many users hold a cached material, or 0 when the cache has no entry for it.
    static int32_t EntryCount(Material* copy)
    {
        // The list is a private static field, so it is reached through its address by reflection.
        // It may still be null if no material has been cached yet, which the loop condition allows
        // for.
        auto** slot = static_cast<UI::ObjectList**>(
            KavexFieldGetStaticAddress(KavexClassGetFieldFromName(gKavexClassSlot<UI::StencilMaterial>, "m_List")));
        for (int32_t i = 0; *slot && i < (*slot)->m_Size; ++i)
        {
            auto* entry = static_cast<UI::StencilMaterialEntry*>((*slot)->get_Item(i));
            if (entry->customMat == copy)
                return entry->count;
        }
        return 0;
    }

    QuarnEngine::Canvas* m_Canvas = nullptr;
    Material* m_Base = nullptr;
};

TEST_F(MaskTest, AGraphicUnderNMasksTestsTheNLowBitsWithoutWriting)
{
    // The bits are 2^n - 1: three masks give 8 - 1 = 7. At 33 the 32-bit shift wraps round to a
    // shift by 1, giving 2 - 1 = 1.
    const struct
    {
        int32_t masks, bits;
    } cases[] = {{1, 1}, {2, 3}, {3, 7}, {8, 255}, {9, 511}, {33, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.masks);
        UI::Image* image = NewImage("Child", NestedMasks(c.masks));
        EXPECT_EQ(UI::MaskUtilities::GetStencilDepth(image->get_transform(), UI::TransformOfGameObject(UI::GameObjectOfComponent(m_Canvas))), c.masks);
        Material* material = image->GetModifiedMaterial(m_Base);
        ASSERT_NE(material, m_Base);
        // Reference and read mask are the same bits, so a pixel passes only where all enclosing
        // masks have written. The write mask of 0 leaves the stencil as it was for the graphics
        // that follow.
        EXPECT_EQ(StateOf(material), (StencilState{c.bits, UI::kStencilOpKeep, UI::kStencilCompareEqual, c.bits, 0, 15}));
        // Asked again, the graphic still holds one reference.
        EXPECT_EQ(image->GetModifiedMaterial(m_Base), material);
        EXPECT_EQ(image->GetModifiedMaterial(m_Base), material);
        EXPECT_EQ(EntryCount(material), 1);
        // Recalculating gives the reference back, and as it was the last one the entry leaves the
        // cache.
        image->RecalculateMasking();
        EXPECT_EQ(image->m_MaskMaterial, nullptr);
        EXPECT_EQ(EntryCount(material), 0);
    }
}

TEST_F(MaskTest, UnmaskableGraphicsAndGraphicsWithTheirOwnActiveMaskKeepTheBaseMaterial)
{
    ::GameObject& inner = NestedMasks(2);
    UI::Image* unmaskable = NewImage("Unmaskable", inner);
    unmaskable->set_maskable(false);
    EXPECT_EQ(unmaskable->GetModifiedMaterial(m_Base), m_Base);

    UI::Mask* own = NewMask("Own", inner);
    UI::Image* carrier = static_cast<UI::Image*>(own->get_graphic());
    // The mask on the same object supplies the stencil material itself, so the graphic must not
    // add a test of its own.
    EXPECT_EQ(carrier->GetModifiedMaterial(m_Base), m_Base);
    // With its mask off, the image is an ordinary graphic under two masks and tests 2^2 - 1 = 3.
    // The recalculation makes it work out its depth again.
    SetEnabled(own, false);
    carrier->RecalculateMasking();
    EXPECT_EQ(StateOf(carrier->GetModifiedMaterial(m_Base)).ref, 3);
}

TEST_F(MaskTest, AMaskWritesItsBitAndRestoresItAfterItsChildren)
{
    // At depth 3 the mask's own bit is 8 and the bits above it are 7. It writes 8 + 7 = 15 where
    // the stencil equals 7, and the unmask material writes 7 back, which clears only bit 8. Depth
    // 0 has no outer bits to compare, so it always passes and is undone with zero. Hiding the
    // graphic changes the colour mask of the first material alone, as the second never writes
    // colour.
    const struct
    {
        int32_t depth;
        bool show;
        StencilState mask, unmask;
    } cases[] = {
        {0, true, {1, UI::kStencilOpReplace, UI::kStencilCompareAlways, 255, 255, 15}, {1, UI::kStencilOpZero, UI::kStencilCompareAlways, 255, 255, 0}},
        {0, false, {1, UI::kStencilOpReplace, UI::kStencilCompareAlways, 255, 255, 0}, {1, UI::kStencilOpZero, UI::kStencilCompareAlways, 255, 255, 0}},
        {1, true, {3, UI::kStencilOpReplace, UI::kStencilCompareEqual, 1, 3, 15}, {1, UI::kStencilOpReplace, UI::kStencilCompareEqual, 1, 3, 0}},
        {3, false, {15, UI::kStencilOpReplace, UI::kStencilCompareEqual, 7, 15, 0}, {7, UI::kStencilOpReplace, UI::kStencilCompareEqual, 7, 15, 0}},
        {7, true, {255, UI::kStencilOpReplace, UI::kStencilCompareEqual, 127, 255, 15}, {127, UI::kStencilOpReplace, UI::kStencilCompareEqual, 127, 255, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.depth << (c.show ? " shown" : " hidden"));
        UI::Mask* mask = NewMask("Mask", NestedMasks(c.depth));
        mask->set_showMaskGraphic(c.show);
        Material* written = mask->GetModifiedMaterial(m_Base);
        ASSERT_NE(written, m_Base);
        EXPECT_EQ(StateOf(written), c.mask);
        ASSERT_NE(mask->m_UnmaskMaterial, nullptr);
        EXPECT_EQ(StateOf(mask->m_UnmaskMaterial), c.unmask);
        // Rebuilt, the mask still holds one reference to each.
        mask->GetModifiedMaterial(m_Base);
        EXPECT_EQ(EntryCount(mask->m_MaskMaterial), 1);
    }
}

TEST_F(MaskTest, AMaskEightDeepWarnsWithItsObjectAndPassesTheBase)
{
    // The stencil has 8 bits and the eight outer masks use them all, so this ninth mask has none
    // left to write.
    UI::Mask* mask = NewMask("Deep", NestedMasks(8));
    ScopedLogCapture capture;
    EXPECT_EQ(mask->GetModifiedMaterial(m_Base), m_Base);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).instanceID, ObjectOf(mask).GetInstanceID());
}

TEST_F(MaskTest, ASortOverrideCanvasRestartsTheDepthAndSiblingsShareTheirBit)
{
    UI::Mask* outer = NewMask("Outer", ObjectOf(m_Canvas));
    QuarnEngine::Canvas* sorted = NewCanvas("Sorted", &ObjectOf(outer));
    // The search for enclosing masks stops at a canvas that overrides sorting. The mask below it
    // therefore counts as depth 0 and writes 1, where under the outer mask it would write 3.
    sorted->set_overrideSorting(true);
    UI::Mask* restarted = NewMask("Restarted", ObjectOf(sorted));
    EXPECT_EQ(StateOf(restarted->GetModifiedMaterial(m_Base)).ref, 1);

    UI::Mask* left = NewMask("Left", ObjectOf(outer));
    UI::Mask* right = NewMask("Right", ObjectOf(outer));
    Material* leftMaterial = left->GetModifiedMaterial(m_Base);
    // Siblings at one depth need the same state on the same base, so the cache hands both the same
    // material.
    EXPECT_EQ(right->GetModifiedMaterial(m_Base), leftMaterial);
    EXPECT_EQ(right->m_UnmaskMaterial, left->m_UnmaskMaterial);
    EXPECT_EQ(StateOf(leftMaterial).ref, 3);
    EXPECT_EQ(StateOf(right->m_UnmaskMaterial).ref, 1);
}

TEST_F(MaskTest, AnActiveMaskRefusesRaycastsOutsideItsRect)
{
    UI::Mask* mask = NewMask("Mask", ObjectOf(m_Canvas), 20.0f);
    KavexArrayOf<QuarnEngine::Vector3>* corners = UI::MaskingNewCorners();
    QuarnEngine::Api(mask->get_rectTransform())->GetWorldCorners(corners);
    // Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre of the rect. The
    // outside point keeps that height and goes one unit past the right edge.
    const QuarnEngine::Vector2 inside(((*corners)[0].x + (*corners)[2].x) / 2.0f, ((*corners)[0].y + (*corners)[2].y) / 2.0f);
    const QuarnEngine::Vector2 outside((*corners)[2].x + 1.0f, inside.y);
    EXPECT_TRUE(mask->IsRaycastLocationValid(inside, nullptr));
    EXPECT_FALSE(mask->IsRaycastLocationValid(outside, nullptr));
    // A disabled mask no longer clips, so it must not block the point it refused before.
    SetEnabled(mask, false);
    EXPECT_TRUE(mask->IsRaycastLocationValid(outside, nullptr));
}
} // namespace
} // namespace UITests
