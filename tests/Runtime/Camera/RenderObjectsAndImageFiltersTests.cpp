// The render manager's OnRenderObject list and a camera's image filters.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"

namespace
{
Behaviour* Fake(uintptr_t value)
{
    return reinterpret_cast<Behaviour*>(value);
}

std::vector<Behaviour*> gCalled;
BehaviourListNode* gRemoveOnCall = nullptr;
BehaviourListNode* gAddOnCall = nullptr;

void Record(Behaviour& behaviour)
{
    gCalled.push_back(&behaviour);
    if (gRemoveOnCall)
        gRemoveOnCall->RemoveFromList();
    if (gAddOnCall)
    {
        GetRenderManager().AddOnRenderObject(*gAddOnCall);
        gAddOnCall = nullptr;
    }
}

class RenderObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeRenderManager();
        ResetRenderManagerForTests();
        gCalled.clear();
        gRemoveOnCall = nullptr;
        gAddOnCall = nullptr;
        RenderManager::SetRenderObjectCall(&Record);
    }
    void TearDown() override
    {
        ResetRenderManagerForTests();
        CleanupRenderManager();
    }
};

TEST_F(RenderObjectsTest, MembersAreCalledInOrderAndMayLeaveDuringThePass)
{
    BehaviourListNode a(Fake(0x10)), b(Fake(0x20)), c(Fake(0x30));
    RenderManager& manager = GetRenderManager();
    manager.AddOnRenderObject(a);
    manager.AddOnRenderObject(b);
    manager.AddOnRenderObject(c);
    manager.AddOnRenderObject(a); // moves to the end
    gRemoveOnCall = &b; // b, now first, removes itself when called
    manager.InvokeOnRenderObject();
    EXPECT_EQ(gCalled, (std::vector<Behaviour*>{Fake(0x20), Fake(0x30), Fake(0x10)}));
    EXPECT_FALSE(b.IsInList());
    gCalled.clear();
    gRemoveOnCall = &c; // b gone: the first call (c) removes itself; a still runs
    manager.InvokeOnRenderObject();
    EXPECT_EQ(gCalled, (std::vector<Behaviour*>{Fake(0x30), Fake(0x10)}));
    RenderManager::RemoveOnRenderObject(a);
    EXPECT_FALSE(manager.HasOnRenderObjects());
}

TEST_F(RenderObjectsTest, AMemberRemovedByAnotherIsSkippedAndOneJoiningWaitsForTheNextPass)
{
    BehaviourListNode a(Fake(0x10)), b(Fake(0x20)), c(Fake(0x30)), d(Fake(0x40));
    RenderManager& manager = GetRenderManager();
    manager.AddOnRenderObject(a);
    manager.AddOnRenderObject(b);
    manager.AddOnRenderObject(c);
    gRemoveOnCall = &b; // every call removes b: a's call takes it out before its turn
    gAddOnCall = &d;    // the first call brings d in
    manager.InvokeOnRenderObject();
    EXPECT_EQ(gCalled, (std::vector<Behaviour*>{Fake(0x10), Fake(0x30)}));
    gRemoveOnCall = nullptr;
    gCalled.clear();
    // The members called keep their order, ahead of the one that joined.
    manager.InvokeOnRenderObject();
    EXPECT_EQ(gCalled, (std::vector<Behaviour*>{Fake(0x10), Fake(0x30), Fake(0x40)}));

    // Without a call installed the walk leaves the list as it was.
    RenderManager::SetRenderObjectCall(nullptr);
    gCalled.clear();
    manager.InvokeOnRenderObject();
    EXPECT_TRUE(gCalled.empty());
    EXPECT_TRUE(a.IsInList() && c.IsInList() && d.IsInList());
}

void FilterCallback(Behaviour*, Object*, Object*) {}
void OtherCallback(Behaviour*, Object*, Object*) {}

TEST(ImageFiltersTest, StageZeroAndOthersAreKeptApartSortedByStageAndCommandBuffersCounted)
{
    ImageFilters filters;
    filters.AddImageFilter({Fake(1), &FilterCallback, 0, 0, 2});
    filters.AddImageFilter({Fake(2), &FilterCallback, 0, 1, 1});
    filters.AddImageFilter({Fake(3), &FilterCallback, 1, 1, 0});
    filters.AddImageFilter({Fake(4), &FilterCallback, 0, 0, 1});
    ASSERT_EQ(filters.GetOpaqueFilters().size(), 1u);
    EXPECT_EQ(filters.GetOpaqueFilters()[0].target, Fake(3));
    ASSERT_EQ(filters.GetFilters().size(), 3u);
    EXPECT_EQ(filters.GetFilters()[0].target, Fake(2));
    EXPECT_EQ(filters.GetFilters()[1].target, Fake(4));
    EXPECT_EQ(filters.GetFilters()[2].target, Fake(1));
    EXPECT_EQ(filters.GetCommandBufferFilterCount(), 2);

    filters.RemoveImageFilter({Fake(2), &OtherCallback, 0, 0, 1}); // another callback: not that filter
    EXPECT_EQ(filters.GetFilters().size(), 3u);
    filters.RemoveImageFilter({Fake(2), &FilterCallback, 0, 0, 1});
    filters.RemoveImageFilter({Fake(3), &FilterCallback, 0, 0, 0});
    EXPECT_EQ(filters.GetCommandBufferFilterCount(), 0);
    EXPECT_TRUE(filters.GetOpaqueFilters().empty());
    EXPECT_EQ(filters.GetFilters().size(), 2u);
}
} // namespace
