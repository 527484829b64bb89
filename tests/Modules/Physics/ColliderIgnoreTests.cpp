// Colliders that ignore each other: the sorted set and its edges, the filter
// words that name a collider, the pair filter's answer, and a destroyed
// collider leaving every set it was in.
#include <gtest/gtest.h>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace ColliderIgnoreTests
{
// Checks the ignore sets that colliders keep, first through the colliders themselves and then
// through the pair filter, which is given nothing but filter words. The boxes hang on game objects
// that are not activated, so the tests work on sets and words without a simulation. A physics
// manager is put in its slot before each test and taken out after it.
class ColliderIgnoreTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        SetManagerAtIndex(kManagerPhysicsManager, NewRegisteredObject<PhysicsManager>());
    }
    void TearDown() override
    {
        // Emptied before the base teardown, so that runs with no physics manager in the slot.
        SetManagerAtIndex(kManagerPhysicsManager, nullptr);
        ObjectModelTest::TearDown();
    }
    static BoxCollider* NewBox()
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        BoxCollider* box = NewRegisteredObject<BoxCollider>();
        gameObject->AddComponentInternal(box);
        return box;
    }
    static PhysicsKit::FilterData FilterOf(const Collider* collider)
    {
        PhysicsKit::FilterData data;
        Collider::WriteFilterAddress(collider, data);
        return data;
    }
};

TEST_F(ColliderIgnoreTest, TheSetTakesEachColliderOnceNeverItselfAndOnlyOneWay)
{
    BoxCollider* a = NewBox();
    BoxCollider* b = NewBox();
    BoxCollider* c = NewBox();
    // c goes in before b, so both must be found whatever order they were added in.
    a->IgnoreCollision(c, true);
    a->IgnoreCollision(b, true);
    a->IgnoreCollision(b, true);
    a->IgnoreCollision(a, true);
    EXPECT_TRUE(a->IsIgnoring(b));
    EXPECT_TRUE(a->IsIgnoring(c));
    EXPECT_FALSE(a->IsIgnoring(a));
    EXPECT_FALSE(b->IsIgnoring(a));
    a->IgnoreCollision(b, false);
    EXPECT_FALSE(a->IsIgnoring(b));
    EXPECT_TRUE(a->IsIgnoring(c)) << "removing one keeps the others";
    // b is already gone; taking it out again must not remove c.
    a->IgnoreCollision(b, false);
    EXPECT_TRUE(a->IsIgnoring(c));
}

TEST_F(ColliderIgnoreTest, FilterWordsNameTheColliderAndIgnoredPairsAreSuppressed)
{
    BoxCollider* a = NewBox();
    BoxCollider* b = NewBox();
    const PhysicsKit::FilterData dataA = FilterOf(a);
    const PhysicsKit::FilterData dataB = FilterOf(b);
    EXPECT_EQ(Collider::FromFilterAddress(dataA), a);
    // Words left at their defaults hold no address and give null, not a stray pointer.
    EXPECT_EQ(Collider::FromFilterAddress(PhysicsKit::FilterData{}), nullptr);

    uint16_t pairFlags = 0;
    EXPECT_EQ(PhysicsSimulationFilter(0, dataA, 0, dataB, pairFlags), PhysicsKit::kFilterDefault);
    // The set is one way, so each side is told of the other before the pair is looked up.
    a->IgnoreCollision(b, true);
    b->IgnoreCollision(a, true);
    EXPECT_TRUE(PhysicsManager::AreCollidersIgnored(dataA, dataB));
    EXPECT_EQ(PhysicsSimulationFilter(0, dataA, 0, dataB, pairFlags), PhysicsKit::kFilterSuppress);
    EXPECT_FALSE(PhysicsManager::AreCollidersIgnored(dataA, PhysicsKit::FilterData{}));
}

TEST_F(ColliderIgnoreTest, ADestroyedColliderIsLeftInNoIgnoreSet)
{
    BoxCollider* a = NewBox();
    BoxCollider* b = NewBox();
    BoxCollider* gone = NewBox();
    for (Collider* other : {static_cast<Collider*>(a), static_cast<Collider*>(b)})
    {
        other->IgnoreCollision(gone, true);
        gone->IgnoreCollision(other, true);
    }
    a->IgnoreCollision(b, true);
    // Destroying the game object takes its collider along. From here gone is a dangling pointer,
    // used only as a value to look up.
    DestroyObjectUnchecked(&gone->GetGameObject(), 0);
    EXPECT_TRUE(a->IsIgnoring(b));
    // The address may be reused: nothing may answer for it any more.
    EXPECT_FALSE(a->IsIgnoring(gone));
    EXPECT_FALSE(b->IsIgnoring(gone));

    // Nor a collider only the other side ignored.
    BoxCollider* oneWay = NewBox();
    // The set of oneWay stays empty, so its destruction cannot find a by going through that set
    // alone.
    a->IgnoreCollision(oneWay, true);
    DestroyObjectUnchecked(&oneWay->GetGameObject(), 0);
    EXPECT_FALSE(a->IsIgnoring(oneWay));
    EXPECT_TRUE(a->IsIgnoring(b));
}
} // namespace ColliderIgnoreTests
