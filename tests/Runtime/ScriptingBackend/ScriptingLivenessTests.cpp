// The liveness walk: reachability from statics and from given roots along
// reference fields and reference arrays, the class filter, batches, cycles,
// handles that are no roots, the world callbacks and no collection meanwhile.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace LivenessTests
{
struct Node : KavexObject
{
    Node* m_Next;
    KavexArrayOf<Node*>* m_Children;
    int32_t m_Value;
};
// Adds no field of its own, so a walk can tell it from a plain Node by its class alone.
struct Special : Node {};
struct Statics : KavexObject {};
// Registered below as the static field s_Root, so whatever it points to is reachable without a
// given root. TearDown clears it, or one test's graph would stay reachable in the next.
Node* gStaticRoot = nullptr;


KX_CLASS("LivenessTests.dll", "LivenessTests", "Node", Node, KavexObject)
    KX_FIELD(m_Next)
    KX_FIELD(m_Children)
    KX_FIELD(m_Value)
KX_END()

KX_CLASS("LivenessTests.dll", "LivenessTests", "Special", Special, Node)
KX_END()

KX_CLASS("LivenessTests.dll", "LivenessTests", "Statics", Statics, KavexObject)
    kx.StaticField("s_Root", &gStaticRoot);
KX_END()

namespace
{
// Run passes its address to the walk as user data and Report fills it, so it has to stay in place
// until LivenessEnd has returned.
struct Walk
{
    std::vector<ScriptingObjectPtr> m_Reported;
    std::vector<int32_t> m_Batches;
    uint64_t m_CollectionsBefore = 0;
    bool m_CollectedMeanwhile = false;
};
std::vector<std::string> gEvents;

void Report(ScriptingObjectPtr* objects, int32_t count, void* userData)
{
    Walk* walk = static_cast<Walk*>(userData);
    gEvents.push_back("report");
    walk->m_Batches.push_back(count);
    // The objects are copied out of the batch here, so nothing depends on the batch array once the
    // callback has returned.
    walk->m_Reported.insert(walk->m_Reported.end(), objects, objects + count);
    Scripting::GarbageCollect(0); // must not collect during the walk
    // The count to compare with was taken before LivenessBegin, so a collection between that point
    // and this batch shows up as well.
    walk->m_CollectedMeanwhile |= KavexGCGetCollectionCount() != walk->m_CollectionsBefore;
}
void WorldStopped() { gEvents.push_back("stopped"); }
void WorldStarted() { gEvents.push_back("started"); }

Node* NewNode(bool special, int32_t value)
{
    Node* node = static_cast<Node*>(Scripting::NewObject(special ? gKavexClassSlot<Special> : gKavexClassSlot<Node>));
    node->m_Value = value;
    return node;
}

// Reference fields and the static slot are set through the write barrier rather than by plain
// assignment, so the collector learns of the new reference.
void Store(void* destination, KavexObject* value)
{
    Scripting::GCWriteBarrier(destination, value);
}

class ScriptingLiveness : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        gEvents.clear();
    }
    void TearDown() override { gStaticRoot = nullptr; }

    // Runs one whole walk from the statics, from the root, from both or from neither. A null root
    // skips the root step.
    Walk Run(ScriptingClassPtr filter, int32_t maxCount, ScriptingObjectPtr root, bool statics)
    {
        Walk walk;
        walk.m_CollectionsBefore = KavexGCGetCollectionCount();
        ScriptingLivenessState* state = Scripting::LivenessBegin(filter, maxCount, &Report, &walk, &WorldStopped,
                                                                 &WorldStarted);
        EXPECT_NE(state, nullptr);
        if (statics)
            Scripting::LivenessFromStatics(state);
        if (root)
            Scripting::LivenessFromRoot(root, state);
        Scripting::LivenessEnd(state);
        return walk;
    }
};

TEST_F(ScriptingLiveness, ReportsEachReachableObjectOnceInBatches)
{
    // a -> b -> a (a cycle); b's children: c and a special d; d -> c again.
    Node* a = NewNode(false, 1);
    Node* b = NewNode(false, 2);
    Node* c = NewNode(false, 3);
    Node* d = NewNode(true, 4);
    Node* unreachable = NewNode(true, 5);
    // No field leads to this object, so finding it in the report would mean that the handle had
    // been taken as a root.
    const uint32_t handle = KavexGCHandleNew(unreachable, false);
    Store(&a->m_Next, b);
    Store(&b->m_Next, a);
    KavexArrayOf<Node*>* children =
        static_cast<KavexArrayOf<Node*>*>(Scripting::NewScriptingArray(gKavexClassSlot<Node>, 8, 3));
    // Slot 1 is left unset between c and d, so the walk also meets an empty element.
    Scripting::SetScriptingArrayObjectElement(children, 0, c);
    Scripting::SetScriptingArrayObjectElement(children, 2, d);
    Store(&b->m_Children, children);
    Store(&d->m_Next, c);

    Walk all = Run(gKavexClassSlot<Node>, 3, a, false);
    // Both lists are sorted because the order in which the walk finds objects is not part of the
    // expectation.
    std::sort(all.m_Reported.begin(), all.m_Reported.end());
    std::vector<ScriptingObjectPtr> expected{a, b, c, d};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all.m_Reported, expected) << "each once; the array is no Node; a handle is no root";
    // Four nodes match and a batch holds at most 3, which gives one full batch and a rest of 1.
    EXPECT_EQ(all.m_Batches, (std::vector<int32_t>{3, 1}));
    EXPECT_FALSE(all.m_CollectedMeanwhile);
    ASSERT_GE(gEvents.size(), 2u);
    EXPECT_EQ(gEvents.front(), "stopped");
    EXPECT_EQ(gEvents.back(), "started");

    // The filter limits what is reported, not what is followed: d is reached through a, b and the
    // array, and none of these is a Special.
    Walk special = Run(gKavexClassSlot<Special>, 10, a, false);
    EXPECT_EQ(special.m_Reported, (std::vector<ScriptingObjectPtr>{d}));
    KavexGCHandleFree(handle);
}

TEST_F(ScriptingLiveness, StaticsAreRootsAndAnEmptyWalkStillRunsTheCallbacks)
{
    Node* root = NewNode(false, 1);
    Store(&root->m_Next, NewNode(true, 2));
    Store(&gStaticRoot, root);
    // The root is a plain Node and is filtered out, which leaves the one Special behind its
    // m_Next.
    Walk fromStatics = Run(gKavexClassSlot<Special>, 4, nullptr, true);
    ASSERT_EQ(fromStatics.m_Reported.size(), 1u);
    EXPECT_EQ(fromStatics.m_Reported[0], root->m_Next);

    // Drops the events of the walk above, so that the list below holds those of the empty walk
    // alone.
    gEvents.clear();
    Walk none = Run(gKavexClassSlot<Node>, 4, nullptr, false);
    EXPECT_TRUE(none.m_Reported.empty());
    EXPECT_TRUE(none.m_Batches.empty());
    EXPECT_EQ(gEvents, (std::vector<std::string>{"stopped", "started"}));
}
} // namespace
} // namespace LivenessTests
