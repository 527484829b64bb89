// The layout rebuilder: which root a mark queues, one rebuilder per root,
// the order and the skipped subtrees of the four passes, and the marks that
// graphics and the rect transform's reapply notification make.
#include "managed/CoreModule/CoreTransform.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "tests/managed/ui/layout/LayoutTestSupport.h"

namespace UITests
{
namespace
{
namespace UI = QuarnEngine::UI;
using UI::LayoutRebuilder;

// The root is a bare rect, so a climb ends below it unless a test gives it a group.
class LayoutRebuilderTest : public LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        m_Root = NewRect("Root", nullptr);
    }
    static void ClearQueue() { UI::CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->Clear(); }

    ::GameObject* m_Root = nullptr;
};

// From the child the climb passes "Inner" and "Outer" and ends there, since the root above has no
// group.
TEST_F(LayoutRebuilderTest, AMarkClimbsThroughActiveGroupsToTheOuterRootAndQueuesItOnce)
{
    ::GameObject* outer = NewRect("Outer", m_Root);
    AddLoggingGroup(*outer, "outer");
    ::GameObject* inner = NewRect("Inner", outer);
    AddLoggingGroup(*inner, "inner");
    ::GameObject* child = NewRect("Child", inner);
    // Adding groups and children queues marks; without this the queue would not show what the
    // explicit marks do.
    ClearQueue();

    LayoutRebuilder::MarkLayoutForRebuild(RectOf(*child));
    EXPECT_EQ(QueuedRoots(), (std::vector<std::string>{"Outer"})) << "nested groups rebuild from the top";
    // Counted while the first rebuilder sits in the queue, so its later return can be seen.
    const int32_t pooled = PooledRebuilders();
    LayoutRebuilder::MarkLayoutForRebuild(RectOf(*inner));
    EXPECT_EQ(QueuedRoots(), (std::vector<std::string>{"Outer"}));
    EXPECT_EQ(PooledRebuilders(), pooled + 1) << "the second rebuilder for the root goes back to the pool";

    // The layout pass completes the rebuilder, which returns to the pool cleared.
    UI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
    EXPECT_TRUE(QueuedRoots().empty());
    // Both are back now: the duplicate that was turned away and the one whose layout has
    // completed.
    EXPECT_EQ(PooledRebuilders(), pooled + 2);
}

TEST_F(LayoutRebuilderTest, ADisabledGroupStopsTheClimbAndARectWithoutActiveControllersQueuesNothing)
{
    ::GameObject* parent = NewRect("Parent", m_Root);
    LoggingLayoutGroup* group = AddLoggingGroup(*parent, "group");
    // Disabled, the group neither counts as a root nor lets the climb go on, and the child has no
    // controller of its own.
    SetEnabled(group, false);
    ::GameObject* child = NewRect("Child", parent);
    ClearQueue();

    LayoutRebuilder::MarkLayoutForRebuild(RectOf(*child));
    // A null rect is accepted and does nothing.
    LayoutRebuilder::MarkLayoutForRebuild(nullptr);
    EXPECT_TRUE(QueuedRoots().empty());
    // A self controller that is disabled counts as none either.
    LoggingSelfController* fitter = AddLoggingSelfController(*child, "fitter");
    SetEnabled(fitter, false);
    LayoutRebuilder::MarkLayoutForRebuild(RectOf(*child));
    EXPECT_TRUE(QueuedRoots().empty());
    SetEnabled(fitter, true);
    // An active self controller is reason enough to queue a rect, even with no active group above
    // it.
    LayoutRebuilder::MarkLayoutForRebuild(RectOf(*child));
    EXPECT_EQ(QueuedRoots(), (std::vector<std::string>{"Child"})) << "the child is its own root";

    // Only disabled behaviours leave a list: other components and missing entries stay.
    UI::ObjectList* components = UI::ListPool::Get();
    for (KavexObject* entry : {static_cast<KavexObject*>(group), static_cast<KavexObject*>(fitter), static_cast<KavexObject*>(RectOf(*child)),
                               static_cast<KavexObject*>(nullptr)})
        components->Add(entry);
    // Of the four entries only the disabled group goes. The fitter is enabled, the rect transform
    // is no behaviour and the null stays, which leaves 3 with the fitter first.
    LayoutRebuilder::StripDisabledBehavioursFromList(components);
    EXPECT_EQ(components->m_Size, 3);
    EXPECT_EQ(components->get_Item(0), fitter);
    UI::ListPool::Release(components);
}

TEST_F(LayoutRebuilderTest, AllHorizontalWorkPrecedesVerticalWorkAndSelfControllersRunBeforeGroups)
{
    AddLoggingGroup(*m_Root, "group");
    AddLoggingSelfController(*m_Root, "fitter");
    ::GameObject* sized = NewRect("Sized", m_Root);
    AddFixed(*sized, {0, 0}, {10, 10}, {-1, -1}, 0, "sized");
    FixedLayoutElement* off = AddFixed(*sized, {0, 0}, {10, 10}, {-1, -1}, 0, "disabled");
    // Its name must not appear in the log, as disabled elements are not calculated.
    SetEnabled(off, false);
    // Neither layout elements nor a group: the element below is never asked.
    ::GameObject* plain = NewRect("Plain", m_Root);
    ::GameObject* hidden = NewRect("Hidden", plain);
    AddFixed(*hidden, {0, 0}, {10, 10}, {-1, -1}, 0, "hidden");
    // A controller below a rect without controllers is the root of its own layout.
    AddLoggingSelfController(*hidden, "own-root");
    // Enabling the components may have logged or marked; the expected list starts at the rebuild.
    UIEventLog().clear();

    Rebuild(*m_Root);
    // Sizes are calculated from the children up, because a group sums what they report, and set
    // from the root down, because a child's room depends on its parent. The fitter goes first so
    // that the group divides the width it has settled on. Vertical work comes last because heights
    // may depend on final widths.
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"calc-h sized", "calc-h group", "set-h fitter", "set-h group",
                                                      "calc-v sized", "calc-v group", "set-v fitter", "set-v group"}));
}

TEST_F(LayoutRebuilderTest, ScriptElementsBesideTheBuiltInElementAreCalculatedInOrderOnLeavesAndBranches)
{
    AddLoggingGroup(*m_Root, "group");
    ::GameObject* leaf = NewRect("Leaf", m_Root);
    // The built-in element logs nothing, so a script element on the same object would go unnoticed
    // if the pass stopped at the built-in one.
    AddUI<UI::LayoutElement>(*leaf, "LayoutElement");
    AddFixed(*leaf, {0, 0}, {10, 10}, {-1, -1}, 0, "leaf");
    SetEnabled(AddFixed(*leaf, {0, 0}, {10, 10}, {-1, -1}, 0, "leaf-disabled"), false);
    ::GameObject* branch = NewRect("Branch", m_Root);
    AddUI<UI::LayoutElement>(*branch, "LayoutElement");
    AddFixed(*branch, {0, 0}, {10, 10}, {-1, -1}, 0, "branch");
    ::GameObject* inner = NewRect("Inner", branch);
    AddFixed(*inner, {0, 0}, {10, 10}, {-1, -1}, 0, "inner");
    ::GameObject* plain = NewRect("Plain", m_Root);
    // Only a built-in element here, so this child adds no entry.
    AddUI<UI::LayoutElement>(*plain, "LayoutElement");
    UIEventLog().clear();

    Rebuild(*m_Root);
    // Siblings go in order, and "inner" comes before "branch" because a child is calculated before
    // its parent, also when that parent has a built-in element.
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"calc-h leaf", "calc-h inner", "calc-h branch", "calc-h group", "set-h group",
                                                      "calc-v leaf", "calc-v inner", "calc-v branch", "calc-v group", "set-v group"}));
}

TEST_F(LayoutRebuilderTest, RebuildersAreEqualByTheirRootAndIgnoreTheOtherPhases)
{
    // Made directly instead of through a mark, so nothing is queued and the two can share a root.
    auto* first = static_cast<LayoutRebuilder*>(KavexObjectNew(gKavexClassSlot<LayoutRebuilder>));
    auto* second = static_cast<LayoutRebuilder*>(KavexObjectNew(gKavexClassSlot<LayoutRebuilder>));
    first->Initialize(RectOf(*m_Root));
    second->Initialize(RectOf(*m_Root));
    EXPECT_TRUE(first->Equals(second));
    // Equal objects must have equal hash codes, or a hashed lookup would miss the rebuilder
    // already there for a root.
    EXPECT_EQ(first->GetHashCode(), second->GetHashCode());
    EXPECT_EQ(first->get_transform(), RectOf(*m_Root));
    EXPECT_FALSE(first->IsDestroyed());
    EXPECT_NE(std::string(Scripting::ScriptingStringToCoreString(first->ToString()).c_str()).find("Root"), std::string::npos);
    second->Initialize(RectOf(*NewRect("Other", nullptr)));
    EXPECT_FALSE(first->Equals(second));

    // The group would log any calculation or placing, so an empty log proves that these phases do
    // no layout work.
    AddLoggingGroup(*m_Root, "group");
    UIEventLog().clear();
    for (UI::CanvasUpdate phase : {UI::kCanvasUpdatePreLayout, UI::kCanvasUpdatePostLayout, UI::kCanvasUpdatePreRender})
        first->Rebuild(phase);
    EXPECT_TRUE(UIEventLog().empty());
    first->Initialize(nullptr);
    // Without a root there is nothing left to lay out, and the rebuilder reports itself as
    // destroyed.
    EXPECT_TRUE(first->IsDestroyed());
}

TEST_F(LayoutRebuilderTest, AGraphicsLayoutChangeAndAReapplyNoticeQueueTheGroupAboveThem)
{
    // A real group instead of a logging one, because the last checks need actual sizes.
    UI::VerticalLayoutGroup* group = AddUI<UI::VerticalLayoutGroup>(*m_Root, "VerticalLayoutGroup");
    UI::Image* image = NewImage("Image", *m_Root, 10.0f, 10.0f);
    ::GameObject* plain = NewRect("Plain", m_Root);
    ClearQueue();

    image->SetLayoutDirty();
    EXPECT_EQ(QueuedRoots(), (std::vector<std::string>{"Root"}));
    ClearQueue();
    // The plain rect has no component that could make the mark, so it comes from the notice alone
    // and climbs to the group.
    NativeRect(*plain).SendReapplyDrivenProperties();
    EXPECT_EQ(QueuedRoots(), (std::vector<std::string>{"Root"}));

    // The registry's layout pass lays the image out: the whole width, force-expanded.
    UI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
    EXPECT_EQ(NativeRect(ObjectOf(image)).GetRect().width, 100.0f);
    // Image and Plain share the column's height equally, so the image gets 100 / 2 = 50.
    EXPECT_EQ(NativeRect(ObjectOf(image)).GetRect().height, 50.0f);
    EXPECT_TRUE(group->IsActive());
}
} // namespace
} // namespace UITests
