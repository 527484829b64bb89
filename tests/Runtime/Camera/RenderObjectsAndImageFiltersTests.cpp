// The render manager's OnRenderObject list (the image filters have ImageFiltersTests.cpp).
#include <gtest/gtest.h>
#include <vector>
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
} // namespace
