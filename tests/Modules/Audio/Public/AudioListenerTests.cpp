// The audio listener: its velocity from one update to the next, its update
// mode chosen once, and which of two listeners the kit hears.
#include <gtest/gtest.h>
#include "Modules/Audio/Public/AudioListener.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"

namespace AudioListenerTests
{
// Listeners are built as whole game objects, moved through their transforms and updated directly
// or through the manager, and the outcome is read from the listener or from the kit's listener 0.
// The kit has to be started first, since HeardPosition asks it directly.
class AudioListenerTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        ASSERT_TRUE(Manager().InitKit(0));
    }
    AudioListener* ListenerAt(const Vector3f& position)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        // Positioned before the listener is added and activated. Activation already sends the
        // position to the kit, so a later move would count as velocity.
        transform->SetPosition(position);
        AudioListener* listener = NewRegisteredObject<AudioListener>();
        gameObject->AddComponentInternal(listener);
        gameObject->Activate();
        return listener;
    }
    KitVector HeardPosition()
    {
        KitVector position{};
        Manager().GetKitSystem()->Get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
        return position;
    }
};

TEST_F(AudioListenerTest, TheFirstUpdateHasNoVelocityAndTheNextOneTheMoveOverTheStep)
{
    AudioListener* listener = ListenerAt(Vector3f(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(listener->GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(HeardPosition().x, 3.0f);
    listener->GetGameObjectPtr()->GetTransformPtr()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    // From x = 3 to x = 5 in 0.5 s: 2 / 0.5 = 4.
    listener->DoUpdate(0.5f);
    EXPECT_EQ(listener->GetVelocity(), Vector3f(4.0f, 0.0f, 0.0f));
    // The listener has not moved, so this is 0 over the substituted 1 s; dividing by the step
    // itself would be 0 / 0.
    listener->DoUpdate(0.0f);
    EXPECT_EQ(listener->GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f)) << "a step too short counts as 1 s";
}

TEST_F(AudioListenerTest, TheAutomaticModeIsChosenAtTheFirstUpdate)
{
    AudioListener* listener = ListenerAt(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(listener->GetVelocityUpdateMode(), AudioSource::kVelocityUpdateAuto);
    Manager().Update();
    EXPECT_EQ(listener->GetVelocityUpdateMode(), AudioSource::kVelocityUpdateDynamic) << "no rigidbody";
}

TEST_F(AudioListenerTest, OfTwoListenersTheEarlierAddedOnesValuesStay)
{
    ListenerAt(Vector3f(1.0f, 0.0f, 0.0f));
    AudioListener* second = ListenerAt(Vector3f(2.0f, 0.0f, 0.0f));
    Manager().Update();
    // Both listeners are enabled during the update, yet listener 0 holds 1 and not the later one's
    // 2.
    EXPECT_EQ(HeardPosition().x, 1.0f);
    // Disabling takes the listener off the manager's list, leaving the first alone there.
    second->SetEnabled(false);
    EXPECT_EQ(Manager().GetListeners().Size(), 1u);
}
} // namespace AudioListenerTests
