/*
 * Tests the table that holds an awake bucket and an execution order for each runtime type, and the
 * lookup of an order by instance ID. For ordinary objects the order is that of their class; for
 * objects hosting a managed instance it comes from the script cache behind their reference. A
 * small host type is registered here so that its cache can be swapped freely. The fixture builds
 * the table after the types are registered and destroys it before the object model goes down.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/BaseClasses/ExecutionOrderManager.h"
#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
Type gHostProbeType;

// A reference that answers a given cache.
class CacheReference : public SerializableManagedRef
{
public:
    const KavexScriptCache* GetScriptCache() const override { return cache; }
    const KavexScriptCache* cache = nullptr;
};

// An object hosting a managed instance, as script components do.
class HostProbe : public Object, public IManagedObjectHost
{
public:
    HostProbe(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    static const Type* GetClassType() { return &gHostProbeType; }
    const Type* GetType() const override { return &gHostProbeType; }
    // The reference belongs to the host, so a test changes the host's answer by setting the cache
    // in it.
    SerializableManagedRef* GetManagedReference() override { return &reference; }
    CacheReference reference;
};

class ExecutionOrderManagerTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc =
            MakeTypeRegistration(&gHostProbeType, Object::GetClassType(), "HostProbe", "", 5920, sizeof(HostProbe), false);
        desc.init.factory = &ProduceObjectOfClass<HostProbe>;
        RegisterRuntimeType(desc);
        // The interface is the second base of HostProbe, so its address differs from that of the
        // Object. The cast has to go through the concrete type to adjust the pointer.
        IManagedObjectHost::RegisterInterface(&gHostProbeType, [](Object& object) -> IManagedObjectHost* { return static_cast<HostProbe*>(&object); });
    }
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // Comes after the base set-up because the table has one entry per registered runtime type,
        // HostProbe included.
        CreatePerClassLoadOrderTable();
    }
    void TearDown() override
    {
        DestroyPerClassLoadOrderTable();
        ObjectModelTest::TearDown();
    }
};

TEST_F(ExecutionOrderManagerTest, EveryRegisteredTypeStartsWithoutBucketAndTheStartUpBucketsApply)
{
    ExecutionOrderManager* orders = GetExecutionOrderManager();
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->GetEntryCount(), TypeManager::Get()->GetRuntimeTypes().count);
    EXPECT_EQ(orders->GetAwakeBucket(GameObject::GetClassType()), ExecutionOrderManager::kNoAwakeBucket);
    RegisterAwakeBuckets();
    // Only GameObject gets a bucket of these two types; Transform and a null type still answer
    // that they have none.
    EXPECT_EQ(orders->GetAwakeBucket(GameObject::GetClassType()), 1u);
    EXPECT_EQ(orders->GetAwakeBucket(Transform::GetClassType()), ExecutionOrderManager::kNoAwakeBucket);
    EXPECT_EQ(orders->GetAwakeBucket(nullptr), ExecutionOrderManager::kNoAwakeBucket);
    // A second table is not made while one exists.
    CreatePerClassLoadOrderTable();
    EXPECT_EQ(GetExecutionOrderManager(), orders);
}

TEST_F(ExecutionOrderManagerTest, OrdersComeFromTheObjectsClassAndUnknownIdsAnswerZero)
{
    ExecutionOrderManager& orders = *GetExecutionOrderManager();
    orders.SetTypeOrder(Transform::GetClassType(), 2, -100);
    // Setting an order for a null type must leave the table usable and the other entries as they
    // are.
    orders.SetTypeOrder(nullptr, 3, 5);
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    EXPECT_EQ(orders.GetExecutionOrder(transform->GetInstanceID()), -100);
    EXPECT_EQ(orders.GetExecutionOrder(gameObject->GetInstanceID()), 0);
    // A type passed along takes the place of the object's own class: the ID is the game object's,
    // but the answer is Transform's -100.
    EXPECT_EQ(orders.GetExecutionOrder(gameObject->GetInstanceID(), Transform::GetClassType()), -100);
    EXPECT_EQ(orders.GetExecutionOrder(123456789), 0);
    // -100 comes before 0. An object does not come before itself, as a comparison used for sorting
    // requires.
    EXPECT_TRUE(orders.CompareExecutionOrder(transform->GetInstanceID(), gameObject->GetInstanceID()));
    EXPECT_FALSE(orders.CompareExecutionOrder(gameObject->GetInstanceID(), transform->GetInstanceID()));
    EXPECT_FALSE(orders.CompareExecutionOrder(gameObject->GetInstanceID(), gameObject->GetInstanceID()));
    EXPECT_EQ(orders.GetAwakeBucket(Transform::GetClassType()), 2u);
}

TEST_F(ExecutionOrderManagerTest, HostsAnswerTheirScriptCachesOrderNotTheirTypes)
{
    ExecutionOrderManager& orders = *GetExecutionOrderManager();
    // The type gets 99 only as a decoy: it must not show up, neither without a cache, where the
    // answer is 0, nor with one, where it is 17.
    orders.SetTypeOrder(HostProbe::GetClassType(), 21, 99);
    HostProbe* host = NewRegisteredObject<HostProbe>();
    EXPECT_EQ(orders.GetExecutionOrder(host->GetInstanceID()), 0) << "no cache";
    KavexScriptCache* cache = KavexScriptCache::PopulateMethods(nullptr, nullptr, 17);
    host->reference.cache = cache;
    EXPECT_EQ(orders.GetExecutionOrder(host->GetInstanceID()), 17);
    // The reference lets go of the cache before the test gives up its hold, so the host never
    // points to a released cache.
    host->reference.cache = nullptr;
    cache->Release();
}
} // namespace
