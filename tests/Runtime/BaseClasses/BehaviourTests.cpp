#include <gtest/gtest.h>
#include <functional>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
Type gCountingBehaviourType;

class CountingBehaviour : public Behaviour
{
public:
    CountingBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static const Type* GetClassType() { return &gCountingBehaviourType; }
    const Type* GetType() const override { return &gCountingBehaviourType; }
    void AddToManager() override
    {
        ++added;
        if (onAdd)
            onAdd();
    }
    void RemoveFromManager() override { ++removed; }

    int added = 0;
    int removed = 0;
    std::function<void()> onAdd;
};

class BehaviourTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gCountingBehaviourType, Behaviour::GetClassType(), "CountingBehaviour", "",
                                                         5600, sizeof(CountingBehaviour), false);
        desc.init.factory = &ProduceObjectOfClass<CountingBehaviour>;
        RegisterRuntimeType(desc);
    }

    CountingBehaviour* MakeOn(bool active)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        CountingBehaviour* behaviour = NewRegisteredObject<CountingBehaviour>();
        go->AddComponentInternal(behaviour);
        go->SetSelfActive(active);
        behaviour->AwakeFromLoad(kAwakeFromLoadDefault);
        return behaviour;
    }
};

TEST_F(BehaviourTest, TypeIsAbstractWithPersistentId8)
{
    const Type* type = Behaviour::GetClassType();
    EXPECT_TRUE(type->IsAbstract());
    EXPECT_STREQ(type->GetName(), "Behaviour");
    EXPECT_EQ(type->GetPersistentTypeID(), 8);
    EXPECT_TRUE(type->IsDerivedFrom(Component::GetClassType()));
}

TEST_F(BehaviourTest, RegisteredExactlyWhileEnabledAndActive)
{
    CountingBehaviour* behaviour = MakeOn(true);
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_EQ(behaviour->added, 1);

    behaviour->SetEnabled(true); // already stored: nothing
    EXPECT_EQ(behaviour->added, 1);
    EXPECT_EQ(behaviour->removed, 0);

    behaviour->SetEnabled(false);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_EQ(behaviour->removed, 1);
    behaviour->SetEnabled(false);
    EXPECT_EQ(behaviour->removed, 1);

    behaviour->SetEnabled(true);
    behaviour->GetGameObject().SetSelfActive(false); // deactivation
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_EQ(behaviour->added, 2);
    EXPECT_EQ(behaviour->removed, 2);
    behaviour->Deactivate(0); // unregistered: nothing
    EXPECT_EQ(behaviour->removed, 2);
}

TEST_F(BehaviourTest, EnablingOnAnInactiveObjectWaitsForActivation)
{
    CountingBehaviour* behaviour = MakeOn(false);
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_EQ(behaviour->added, 0);

    behaviour->GetGameObject().SetSelfActive(true);
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_EQ(behaviour->added, 1);
}

TEST_F(BehaviourTest, WithoutAGameObjectNeverRegisters)
{
    CountingBehaviour* behaviour = NewRegisteredObject<CountingBehaviour>();
    behaviour->AwakeFromLoad(kAwakeFromLoadDefault);
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_EQ(behaviour->added, 0);
    EXPECT_EQ(behaviour->removed, 0);
}

TEST_F(BehaviourTest, DisablingInsideAddToManagerLeavesItUnregistered)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    go->AddComponentInternal(NewRegisteredObject<Transform>());
    CountingBehaviour* behaviour = NewRegisteredObject<CountingBehaviour>();
    go->AddComponentInternal(behaviour);
    behaviour->onAdd = [behaviour] { behaviour->SetEnabled(false); };
    go->SetSelfActive(true);
    behaviour->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_EQ(behaviour->added, 1);
    EXPECT_EQ(behaviour->removed, 1);
}

TEST_F(BehaviourTest, EnabledIsOneBytePaddedToFourAndAnyNonZeroByteEnables)
{
    CountingBehaviour* behaviour = NewRegisteredObject<CountingBehaviour>();
    dynamic_array<uint8_t> written;
    BinaryWriteTransfer writer(kDuplicatingObject, written);
    behaviour->VirtualTransfer(writer);
    writer.CompleteWriting();
    ASSERT_EQ(written.size() % 4, 0u);
    ASSERT_GE(written.size(), 4u);
    EXPECT_EQ(written[written.size() - 4], 1);
    EXPECT_EQ(written[written.size() - 3], 0);
    EXPECT_EQ(written[written.size() - 1], 0);

    written[written.size() - 4] = 2;
    CountingBehaviour* loaded = NewRegisteredObject<CountingBehaviour>();
    BinaryReadTransfer reader(kDuplicatingObject, written.data(), written.size());
    loaded->VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_TRUE(loaded->GetEnabled());

    GameObject* go = NewRegisteredObject<GameObject>();
    go->AddComponentInternal(NewRegisteredObject<Transform>());
    go->AddComponentInternal(loaded);
    go->SetSelfActive(true);
    loaded->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(loaded->added, 1);
    loaded->SetEnabled(true); // 2 already counts as enabled
    EXPECT_EQ(loaded->added, 1);
    EXPECT_EQ(loaded->removed, 0);
}
} // namespace
