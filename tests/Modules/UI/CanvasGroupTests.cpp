// Canvas groups: what their alpha accepts, when they tell the subtree, how their stored form
// reads, and how their alphas combine up the hierarchy.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/UI/CanvasGroup.h"
#include "Modules/UI/CanvasJobs.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Modules/UI/CanvasTestSupport.h"
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace CanvasGroupTests
{
using namespace CanvasTestSupport;
using UI::CanvasGroup;
using UI::CanvasRenderer;

// Checks how a canvas group's alpha is clamped, announced, stored and combined with the groups
// above it. The fixture hangs a group between a canvas and one child renderer, and the child's
// change bits show whether the group told its subtree. Reading those bits also clears them, so
// each check covers the time since the one before. Stored forms are read through a hand-written
// block that can leave out the ignore-parents field, and combined alphas come from walking up from
// a transform.
constexpr uint16_t kGroupChangedBits = 0x880;

// Gives each test a world canvas, a group object below it and a renderer below that, all active.
class CanvasGroupTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Canvas = NewLiveCanvas(nullptr, UI::kCanvasWorldSpace);
        m_GroupObject = NewUIObject(TransformOf(m_Canvas));
        m_Group = NewRegisteredObject<CanvasGroup>();
        m_GroupObject->AddComponentInternal(m_Group);
        m_GroupObject->Activate();
        m_Child = NewLiveRenderer(m_GroupObject->GetTransformPtr());
        // The renderer is bound to the canvas's element list by hand. The sync after it clears the
        // marks left by the set-up, so the first question to ChildWasTold starts from a clean
        // state.
        m_Child->BindElement(m_Canvas->GetElementList(), m_Canvas, CanvasRenderer::kMainElement);
        m_Child->SyncDirtyElements();
    }
    // Whether the child renderer heard from the group since the last call.
    bool ChildWasTold()
    {
        // 0x880 is two bits, 0x800 and 0x080, and both must be set. One of them alone does not
        // count as being told.
        const bool told = (m_Child->GetChangeBits() & kGroupChangedBits) == kGroupChangedBits;
        // Clears the bits, or the next call would report the same change again.
        m_Child->SyncDirtyElements();
        return told;
    }

    UI::Canvas* m_Canvas = nullptr;
    GameObject* m_GroupObject = nullptr;
    CanvasGroup* m_Group = nullptr;
    CanvasRenderer* m_Child = nullptr;
};

// The steps share one group and depend on their order: the second leaves alpha at 0, which is why
// setting 0 again in the third is no change and tells nobody.
TEST_F(CanvasGroupTest, AlphaIsClampedAndOnlyAnEnabledGroupTellsItsSubtreeOfAChange)
{
    struct Step
    {
        const char* what;
        void (*prepare)(CanvasGroup&);
        float set;
        float stored;
        bool told;
    };
    const Step steps[] = {
        {"above one", [](CanvasGroup&) {}, 1.5f, 1.0f, true},
        {"below zero", [](CanvasGroup&) {}, -0.2f, 0.0f, true},
        {"the same again", [](CanvasGroup&) {}, 0.0f, 0.0f, false},
        {"disabled", [](CanvasGroup& g) { g.SetEnabled(false); }, 0.5f, 0.5f, false},
    };
    for (const Step& step : steps)
    {
        step.prepare(*m_Group);
        // Throws away whatever the preparation itself announced, such as disabling the group, so
        // the answer below is about SetAlpha alone.
        ChildWasTold();
        m_Group->SetAlpha(step.set);
        EXPECT_EQ(m_Group->GetAlpha(), step.stored) << step.what;
        EXPECT_EQ(ChildWasTold(), step.told) << step.what;
    }
    // Enabled again so that the inactive object is the one condition that differs from a normal
    // group.
    m_Group->SetEnabled(true);
    m_GroupObject->Deactivate(0);
    m_Group->SetAlpha(0.25f);
    EXPECT_EQ(m_Group->GetAlpha(), 0.25f) << "an inactive group stores silently";
}

// A stored group block, with or without the ignore-parents field.
struct StoredCanvasGroup
{
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    // Chooses the layout and is not itself stored.
    bool hasIgnoreField = true;
    bool ignoreParentGroups = false;

    // Writes the fields under their stored names in stored order. The alignment comes after the
    // flags in both layouts, so a block with two flags ends as properly as one with three.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(alpha, "m_Alpha");
        transfer.Transfer(interactable, "m_Interactable");
        transfer.Transfer(blocksRaycasts, "m_BlocksRaycasts");
        if (hasIgnoreField)
            transfer.Transfer(ignoreParentGroups, "m_IgnoreParentGroups");
        transfer.Align();
    }
};

// The first half uses alpha 0.75 so that a value which was not carried over would show. The second
// half reads a block with alpha 2, not interactable and no ignore-parents field, which must come
// out as alpha 1, not interactable and not ignoring parents.
TEST_F(CanvasGroupTest, StoredFormRoundTripsAndAnOldBlockLoadsClampedWithoutIgnoringParents)
{
    CanvasGroup* read = NewRegisteredObject<CanvasGroup>();
    m_Group->SetAlpha(0.75f);
    ASSERT_TRUE(ReadObjectBytes(*read, WriteObjectBytes(*m_Group)));
    EXPECT_EQ(read->GetAlpha(), 0.75f);
    EXPECT_TRUE(read->GetInteractable());
    EXPECT_TRUE(read->GetBlocksRaycasts());
    EXPECT_FALSE(read->GetIgnoreParentGroups());

    StoredCanvasGroup old{2.0f, false, true, false, false};
    CanvasGroup* upgraded = NewRegisteredObject<CanvasGroup>();
    ReadOldLayoutTolerant(*upgraded, old, "CanvasGroup");
    // The alpha is checked after this call, when the stored 2 must have been brought into range.
    upgraded->CheckConsistency();
    EXPECT_EQ(upgraded->GetAlpha(), 1.0f) << "stored 2";
    EXPECT_FALSE(upgraded->GetInteractable());
    EXPECT_FALSE(upgraded->GetIgnoreParentGroups()) << "absent: false";
}

// Three nested groups of 0.5 each, the innermost ignoring its parents. From the middle the result
// is 0.5 * 0.5 = 0.25. From the leaf it is the inner group's 0.5 alone; going on to the top would
// give 0.125.
TEST_F(CanvasGroupTest, AlphasMultiplyUpToAndIncludingAGroupThatIgnoresItsParents)
{
    m_Group->SetAlpha(0.5f);
    GameObject* middle = NewUIObject(m_GroupObject->GetTransformPtr());
    CanvasGroup* middleGroup = NewRegisteredObject<CanvasGroup>();
    middle->AddComponentInternal(middleGroup);
    middle->Activate();
    middleGroup->SetAlpha(0.5f);
    GameObject* inner = NewUIObject(middle->GetTransformPtr());
    CanvasGroup* innerGroup = NewRegisteredObject<CanvasGroup>();
    StoredCanvasGroup stored{0.5f, true, true, true, true};
    // The ignore flag is set here by reading a stored block that has it, before the group joins
    // its object.
    ReadOldLayoutTolerant(*innerGroup, stored, "CanvasGroup");
    inner->AddComponentInternal(innerGroup);
    inner->Activate();
    // The leaf has no group of its own, so the walk has to pass over objects without one.
    GameObject* leaf = NewUIObject(inner->GetTransformPtr());
    leaf->Activate();

    EXPECT_FLOAT_EQ(UI::ComputeCanvasGroupAlpha(middle->GetTransformPtr()), 0.25f);
    EXPECT_FLOAT_EQ(UI::ComputeCanvasGroupAlpha(leaf->GetTransformPtr()), 0.5f) << "the walk ends after the group that ignores its parents";
    // With the middle group out, only the outer 0.5 is left on the way up.
    middleGroup->SetEnabled(false);
    EXPECT_FLOAT_EQ(UI::ComputeCanvasGroupAlpha(middle->GetTransformPtr()), 0.5f) << "a disabled group does not count";
}
TEST_F(CanvasGroupTest, ACanvasUnderAGroupOfAlphaZeroSchedulesNoGeometry)
{
    // The device must outlive the canvas's buffers, which is why the batches are released on the
    // last line, while it is still in scope.
    ScopedNullGfxDevice device;
    m_Child->SetMesh(NewQuadMesh(1));
    m_Child->SetMaterialCount(1);
    m_Child->SetMaterial(NewRegisteredObject<Material>(), 0);
    CanvasGroup* canvasGroup = NewRegisteredObject<CanvasGroup>();
    // This group sits on the canvas object itself, above the fixture's group.
    m_Canvas->GetGameObject().AddComponentInternal(canvasGroup);
    canvasGroup->SetAlpha(0.0f);
    m_Canvas->UpdateBatches(false);
    Vector3f min, max;
    m_Canvas->GetBounds(min, max);
    // Bounds that took in nothing keep their maximum at minus infinity, which tells an empty
    // canvas from one of zero size.
    EXPECT_EQ(max.x, -INFINITY) << "nothing was batched";
    EXPECT_TRUE(m_Canvas->GetBatchGenerator().GetBatches().empty());

    canvasGroup->SetAlpha(1.0f);
    // Marks the batches for rebuilding, so the second update does not depend on the alpha change
    // having done so.
    m_Canvas->SetElementFlags(UI::kCanvasBatchesDirty);
    m_Canvas->UpdateBatches(false);
    m_Canvas->GetBounds(min, max);
    // The right edge of the unit quad, now that it has been batched.
    EXPECT_EQ(max.x, 1.0f);
    UI::ReleaseCanvasBatches(m_Canvas->GetBatchGenerator());
}
} // namespace CanvasGroupTests
