// The sorting-group manager with a group component of the tests' own (the
// player registers none): keys of top-level groups, finding a renderer's
// group past disabled ones, the dirty list and the player-loop slot.
#include <gtest/gtest.h>
#include "Runtime/2D/Sorting/SortingGroupManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"

namespace SortingGroupManagerTests
{
// Runs the sorting-group manager with a small group component that files itself in the manager's
// list and empties its slot when removed. The position in that list is the group's index, which
// MarkDirty takes and which also selects the group's record. Marking sets a flag and links the
// group into the dirty list, and the manager's Update then calls the group's own Update, which
// counts the call and undoes both. The list belongs to a manager shared by the tests, so the
// fixture clears it before and after each one.
Type gTestSortingGroupType;

// Registers in the manager's list while live; its update counts and leaves the dirty list.
class TestSortingGroup : public SortingGroup
{
public:
    TestSortingGroup(MemLabelId label, ObjectCreationMode mode) : SortingGroup(label, mode) {}
    // Has to run before a group is created, which the fixture sees to in RegisterTestClasses.
    static void RegisterClass()
    {
        // The registered parent is Behaviour, not the C++ base SortingGroup.
        TypeRegistrationDesc desc = MakeTypeRegistration(&gTestSortingGroupType, Behaviour::GetClassType(), "TestSortingGroup", "", 5481,
                                                         sizeof(TestSortingGroup), false);
        desc.init.factory = &ProduceObjectOfClass<TestSortingGroup>;
        RegisterRuntimeType(desc);
    }
    static const Type* GetClassType() { return &gTestSortingGroupType; }
    const Type* GetType() const override { return &gTestSortingGroupType; }
    void Update() override
    {
        ++updates;
        // The dirty state has two halves, the flag and the list link, and both must be undone here
        // for the group to count as updated.
        SetDirty(false);
        SortingGroupManager::UnlinkDirty(*this);
    }
    int updates = 0;

protected:
    void AddToManager() override
    {
        // The index is the list size before the push, so it equals the slot the group lands in: 0
        // for the first group, 1 for the second.
        dynamic_array<SortingGroup*>& groups = GetSortingGroupManager()->GetGroups();
        SetIndex(uint32_t(groups.size()));
        groups.push_back(this);
    }
    void RemoveFromManager() override
    {
        // Unlinking comes first so that the dirty list keeps no pointer to a group that is going
        // away.
        SortingGroupManager::UnlinkDirty(*this);
        // The slot is set to null, not erased, because erasing would shift the later groups and
        // make their stored indices wrong.
        if (IsRegistered())
            GetSortingGroupManager()->GetGroups()[GetIndex()] = nullptr;
        SetIndex(kNoSortingGroupID);
    }
};

class SortingGroupManagerTest : public RendererWorldTest
{
protected:
    void RegisterTestClasses() override
    {
        RendererWorldTest::RegisterTestClasses();
        TestSortingGroup::RegisterClass();
    }
    void SetUp() override
    {
        RendererWorldTest::SetUp();
        ASSERT_NE(GetSortingGroupManager(), nullptr);
        // Starting from an empty list gives the first group of a test index 0.
        GetSortingGroupManager()->GetGroups().clear();
    }
    void TearDown() override
    {
        // The list is cleared after the base teardown, since a group removed during it still
        // writes null into its slot.
        RendererWorldTest::TearDown();
        GetSortingGroupManager()->GetGroups().clear();
    }
    TestSortingGroup* AddGroup(Transform* transform, bool enabled = true)
    {
        TestSortingGroup* group = NewRegisteredObject<TestSortingGroup>();
        transform->GetGameObject().AddComponentInternal(group);
        group->SetEnabled(enabled);
        return group;
    }
    SortingGroupManager& Manager() { return *GetSortingGroupManager(); }
};

TEST_F(SortingGroupManagerTest, TheSlotIsSetAtStartUp)
{
    EXPECT_NE(FindPlayerLoopSystem("PostLateUpdate/SortingGroupsUpdate"), nullptr);
}

TEST_F(SortingGroupManagerTest, KeysPackTheLayerAndTheBiasedOrder)
{
    // Layer and order are each biased by 0x8000 and packed as high and low half. Layer 1 gives
    // 0x8001 and order -1 gives 0x7fff, together 0x80017fff. Comparing keys as unsigned numbers
    // therefore sorts by layer first, then by order, negative values included.
    const struct
    {
        int16_t layer;
        int16_t order;
        uint32_t key;
    } cases[] = {{1, -1, 0x80017fffu}, {0, 0, 0x80008000u}, {-1, 0x7fff, 0x7fffffffu}, {0, -0x8000, 0x80000000u}};
    for (const auto& c : cases)
        EXPECT_EQ(MakeSortingGroupKey(c.layer, c.order), c.key) << c.layer << " " << c.order;
}

TEST_F(SortingGroupManagerTest, OnlyTopLevelGroupsGetRecords)
{
    Transform* top = Make("Top");
    top->SetPosition(Vector3f(1, 2, 3));
    TestSortingGroup* outer = AddGroup(top);
    outer->SetSortingLayerValue(1);
    outer->SetSortingOrder(-1);
    TestSortingGroup* inner = AddGroup(Make("Inner", top));
    // The nesting is set by hand through the parent's index; the Transform hierarchy alone is not
    // relied on here.
    inner->SetParentGroupID(outer->GetIndex());
    ASSERT_EQ(Manager().GetGroups().size(), 2u);
    Manager().Update();
    // The record array is as long as the group list, nested group included, so a group's index
    // works for both.
    ASSERT_EQ(Manager().GetRecords().size(), 2u);
    const SortingGroupRecord& record = Manager().GetRecords()[outer->GetIndex()];
    EXPECT_EQ(record.sortingKey, 0x80017fffu);
    EXPECT_EQ(record.position, Vector3f(1, 2, 3));
    EXPECT_EQ(record.scale, Vector3f(1, 1, 1));
    dynamic_array<SortingGroupRecord> copy(kMemTempAlloc);
    Manager().CopyGroupRecords(copy);
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[outer->GetIndex()].sortingKey, 0x80017fffu);
}

TEST_F(SortingGroupManagerTest, ARendererSkipsADisabledGroupForTheNextActiveOneUp)
{
    Transform* top = Make("Top");
    TestSortingGroup* outer = AddGroup(top);
    Transform* middle = Make("Middle", top);
    AddGroup(middle, false);
    Transform* leaf = Make("Leaf", middle);
    TestRenderer* renderer = AddTestRenderer(leaf);
    EXPECT_EQ(FindSortingGroupInParents(*renderer), outer);
    UpdateRendererSortingGroup(*renderer);
    EXPECT_TRUE(outer->IsDirty());
    Manager().Update();
    EXPECT_EQ(outer->updates, 1);
    EXPECT_FALSE(outer->GetDirtyListNode().IsLinked());

    // Now both groups above the renderer are disabled, so the search runs off the top of the
    // hierarchy.
    outer->SetEnabled(false);
    EXPECT_EQ(FindSortingGroupInParents(*renderer), nullptr);
    renderer->SetSortingGroupID(kNoSortingGroupID);
    UpdateRendererSortingGroup(*renderer);
    EXPECT_EQ(renderer->GetSortingGroupID(), kNoSortingGroupID);
}

TEST_F(SortingGroupManagerTest, MarkingNoneOrAnIndexPastTheEndDoesNothing)
{
    TestSortingGroup* group = AddGroup(Make("Group"));
    // With one group in the list, index 1 is the first one past the end and 500 is far beyond it.
    for (uint32_t index : {kNoSortingGroupID, 1u, 500u})
    {
        Manager().MarkDirty(index);
        EXPECT_FALSE(group->IsDirty()) << index;
    }
    Manager().MarkDirty(group->GetIndex());
    EXPECT_TRUE(group->IsDirty());
    EXPECT_TRUE(group->GetDirtyListNode().IsLinked());
    // The newest entry again: still linked once.
    Manager().MarkDirty(group->GetIndex());
    Manager().Update();
    EXPECT_EQ(group->updates, 1);
}

TEST_F(SortingGroupManagerTest, WithoutRegisteredGroupsTheUpdateChangesNothing)
{
    TestSortingGroup* group = AddGroup(Make("Group"));
    Manager().MarkDirty(group->GetIndex());
    // The group is still flagged and linked, but the manager has no list entry for it, so the
    // update must leave its dirty state alone.
    Manager().GetGroups().clear();
    const size_t records = Manager().GetRecords().size();
    Manager().Update();
    EXPECT_EQ(group->updates, 0);
    EXPECT_TRUE(group->IsDirty());
    EXPECT_EQ(Manager().GetRecords().size(), records);
    // The list no longer has a slot for this group. Resetting its index keeps its removal from
    // writing into the emptied list.
    group->SetIndex(kNoSortingGroupID);
}

TEST_F(SortingGroupManagerTest, AStaleMembershipIsLookedUpAgain)
{
    TestRenderer* renderer = MakeTestRenderer();
    // The list is empty here, so the ID points at nothing and a fresh search finds no group
    // either.
    renderer->SetSortingGroupID(7);
    UpdateRendererSortingGroup(*renderer);
    EXPECT_EQ(renderer->GetSortingGroupID(), kNoSortingGroupID) << "no group 7 exists";
}
} // namespace SortingGroupManagerTests
