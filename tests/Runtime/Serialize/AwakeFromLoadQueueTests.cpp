/*
 * Checks into which bucket AwakeFromLoadQueue puts an object and in which order it awakens what it
 * holds. The probes append their instance ID to a shared list when they awake, and the tests
 * compare that list with the expected order. The fixture registers the probe classes and then
 * builds the load order table and the awake buckets, which the queue tests build on. Some tests
 * add objects by class, others put them straight into the sorted bucket, and the last ones look at
 * reserved capacity and at the transform trees made before awakening.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/ExecutionOrderManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
Type gAwakeProbeType;
// Instance IDs in the order of awakening, shared by all probes. SetUp empties it, so no test sees
// the entries of the one before.
std::vector<int32_t> gAwoken;

class AwakeProbe : public Component
{
public:
    AwakeProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gAwakeProbeType; }
    const Type* GetType() const override { return &gAwakeProbeType; }
    // The own ID is recorded before the victim is destroyed. Clearing the pointer afterwards keeps
    // a second awakening of the same probe from destroying the victim twice.
    void AwakeFromLoad(int32_t) override
    {
        gAwoken.push_back(GetInstanceID());
        if (victim)
            DestroySingleObject(victim);
        victim = nullptr;
    }
    // Set by a test to have another queued object destroyed in the middle of the run; null means
    // that nothing is destroyed.
    Object* victim = nullptr;
};

Type gEarlyProbeType;

// A second script-like class, given an earlier execution order.
class EarlyProbe : public AwakeProbe
{
public:
    EarlyProbe(MemLabelId label, ObjectCreationMode mode) : AwakeProbe(label, mode) {}
    static const Type* GetClassType() { return &gEarlyProbeType; }
    const Type* GetType() const override { return &gEarlyProbeType; }
};

class AwakeFromLoadQueueTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc =
            MakeTypeRegistration(&gAwakeProbeType, Component::GetClassType(), "AwakeProbe", "", 5600, sizeof(AwakeProbe), false);
        desc.init.factory = &ProduceObjectOfClass<AwakeProbe>;
        RegisterRuntimeType(desc);
        // Names gAwakeProbeType as its base, so it is registered after that type.
        TypeRegistrationDesc early =
            MakeTypeRegistration(&gEarlyProbeType, &gAwakeProbeType, "EarlyProbe", "", 5601, sizeof(EarlyProbe), false);
        early.init.factory = &ProduceObjectOfClass<EarlyProbe>;
        RegisterRuntimeType(early);
    }
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // The table and the buckets come after the base set-up, and TearDown drops the table
        // before the base tear-down.
        CreatePerClassLoadOrderTable();
        RegisterAwakeBuckets();
        gAwoken.clear();
    }
    void TearDown() override
    {
        DestroyPerClassLoadOrderTable();
        ObjectModelTest::TearDown();
    }
};

TEST_F(AwakeFromLoadQueueTest, BucketsByClass)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    AwakeProbe* probe = NewRegisteredObject<AwakeProbe>();
    TagManager* manager = NewRegisteredObject<TagManager>();
    EXPECT_EQ(AwakeFromLoadQueue::GetBucketForObject(*go), 1);
    EXPECT_EQ(AwakeFromLoadQueue::GetBucketForObject(*transform), 2);
    // A component with no more specific bucket class ends in 16, the value a later test names
    // kComponentBucket.
    EXPECT_EQ(AwakeFromLoadQueue::GetBucketForObject(*probe), 16);
    EXPECT_EQ(AwakeFromLoadQueue::GetBucketForObject(*manager), 0);
}

// The same probe class registered under the name of the collider bucket: the
// bucket classes known by name are looked up again once the types change, so
// a lookup made by the test before (without such a class) is not reused.
class AwakeColliderNameTest : public AwakeFromLoadQueueTest
{
protected:
    // Replaces the registration of the base fixture instead of adding to it: the probe type is
    // named Collider here, and EarlyProbe is not registered at all.
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc =
            MakeTypeRegistration(&gAwakeProbeType, Component::GetClassType(), "Collider", "", 5600, sizeof(AwakeProbe), false);
        desc.init.factory = &ProduceObjectOfClass<AwakeProbe>;
        RegisterRuntimeType(desc);
    }
};

TEST_F(AwakeColliderNameTest, ABucketClassRegisteredAfterAnEarlierLookupIsFound)
{
    AwakeProbe* probe = NewRegisteredObject<AwakeProbe>();
    EXPECT_EQ(AwakeFromLoadQueue::GetBucketForObject(*probe), AwakeFromLoadQueue::kColliderBucket);
}

TEST_F(AwakeFromLoadQueueTest, ABucketClassGoneWithItsRegistrationIsNoLongerMatched)
{
    // The probe type carries its usual name again, so a match with the collider bucket could come
    // only from a lookup kept from other registrations.
    AwakeProbe* probe = NewRegisteredObject<AwakeProbe>();
    EXPECT_EQ(AwakeFromLoadQueue::GetBucketForObject(*probe), AwakeFromLoadQueue::kComponentBucket);
}

TEST_F(AwakeFromLoadQueueTest, DestroyedEntriesAreSkippedAndTheSortedBucketRunsDescending)
{
    gAwoken.clear();
    AwakeProbe* first = NewRegisteredObject<AwakeProbe>();
    AwakeProbe* second = NewRegisteredObject<AwakeProbe>();
    AwakeProbe* low = NewRegisteredObject<AwakeProbe>();
    AwakeProbe* high = NewRegisteredObject<AwakeProbe>();
    // Awakening first destroys second while the entry of second still waits in the queue. Four
    // entries therefore give three awakenings.
    first->victim = second;
    const int32_t lowID = low->GetInstanceID();
    const int32_t highID = high->GetInstanceID();
    AwakeFromLoadQueue queue;
    queue.Add(*first);
    queue.Add(*second);
    queue.AddToBucket(*low, AwakeFromLoadQueue::kSortedBucket);
    queue.AddToBucket(*high, AwakeFromLoadQueue::kSortedBucket);
    EXPECT_EQ(queue.GetCount(), 4u);
    queue.AwakeAllAfterActivation(8);
    // The test does not assume which of the two got the larger ID. With 10 for low and 12 for
    // high, the sorted bucket has to give 12, then 10.
    const int32_t bigger = lowID > highID ? lowID : highID;
    const int32_t smaller = lowID > highID ? highID : lowID;
    // The entry of first comes before both others, so the component bucket runs ahead of the
    // sorted one.
    EXPECT_EQ(gAwoken, (std::vector<int32_t>{first->GetInstanceID(), bigger, smaller}));
}

TEST_F(AwakeFromLoadQueueTest, AwakeAllRunsBucketsInOrderEachByAscendingID)
{
    AwakeProbe* later = NewRegisteredObject<AwakeProbe>();
    AwakeProbe* earlier = NewRegisteredObject<AwakeProbe>();
    GameObject* go = NewRegisteredObject<GameObject>();
    AwakeFromLoadQueue queue;
    // The IDs are put in order by the expectation itself, so neither the order of creation nor the
    // order of adding matters.
    const int32_t a = later->GetInstanceID();
    const int32_t b = earlier->GetInstanceID();
    queue.Add(*later);
    queue.Add(*earlier);
    queue.Add(*go);
    queue.AwakeAll();
    EXPECT_EQ(gAwoken, (std::vector<int32_t>{a < b ? a : b, a < b ? b : a})) << "components after the game object, ascending ids";
}

TEST_F(AwakeFromLoadQueueTest, AfterActivationScriptsRunByExecutionOrderThenHigherIDFirst)
{
    // Only EarlyProbe gets an order of its own. Two probes of equal order, where the ID decides,
    // are covered by the sorted bucket test above.
    GetExecutionOrderManager()->SetTypeOrder(&gEarlyProbeType, ExecutionOrderManager::kNoAwakeBucket, -100);
    AwakeProbe* plain = NewRegisteredObject<AwakeProbe>();
    EarlyProbe* early = NewRegisteredObject<EarlyProbe>();
    // The same two objects go through both ways of awakening, each time from a new queue and an
    // emptied list.
    for (bool activation : {true, false})
    {
        gAwoken.clear();
        AwakeFromLoadQueue queue;
        queue.AddToBucket(*plain, AwakeFromLoadQueue::kSortedBucket);
        queue.AddToBucket(*early, AwakeFromLoadQueue::kSortedBucket);
        if (activation)
        {
            queue.AwakeAllAfterActivation(8);
            EXPECT_EQ(gAwoken, (std::vector<int32_t>{early->GetInstanceID(), plain->GetInstanceID()})) << "order -100 first";
        }
        else
        {
            // The same bucket run by AwakeAll ignores the execution order, so the -100 has no
            // effect here.
            queue.AwakeAll();
            const int32_t a = plain->GetInstanceID();
            const int32_t b = early->GetInstanceID();
            EXPECT_EQ(gAwoken, (std::vector<int32_t>{a < b ? a : b, a < b ? b : a})) << "by id only";
        }
    }
}

TEST_F(AwakeFromLoadQueueTest, ReserveLeavesTheManagerBucketAlone)
{
    AwakeFromLoadQueue queue;
    queue.Reserve(32);
    EXPECT_EQ(0u, queue.GetBucket(0).capacity());
    EXPECT_GE(queue.GetBucket(20).capacity(), 32u);
}
TEST_F(AwakeFromLoadQueueTest, PrepareTransformsBuildsTheTreeOfEachLoadedTransform)
{
    Transform* root = NewRegisteredObject<Transform>();
    Transform* child = NewRegisteredObject<Transform>();
    // Both transforms lose their hierarchy and are then linked by hand, which leaves parent and
    // child tied together with no tree behind them.
    root->DissolveHierarchy();
    child->DissolveHierarchy();
    child->SetParentLinkUnchecked(root);
    // The link has two sides, the child's parent and the parent's list of children, and both are
    // filled in here.
    root->GetChildrenInternal().push_back(child);
    ASSERT_EQ(nullptr, child->GetHierarchyUnchecked());
    AwakeFromLoadQueue queue;
    // Only the child is queued, yet the tree has to include its root: both share one hierarchy,
    // which counts 2 transforms.
    queue.Add(*child);
    queue.PrepareTransforms();
    ASSERT_NE(nullptr, child->GetHierarchyUnchecked());
    EXPECT_EQ(root->GetHierarchyUnchecked(), child->GetHierarchyUnchecked());
    EXPECT_EQ(2u, root->GetHierarchyTransformCount());
}
} // namespace
