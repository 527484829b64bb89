// The particle stand-in: play and stop reach the systems below with
// children, emitted particles and the start-delay multiplier are kept.
#include <gtest/gtest.h>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace ParticleSystemStandInTests
{
// Builds small hierarchies of particle systems and checks through their counters and flags how far
// play and stop travel. NewSystem puts a system on its own game object, and TransformOf finds the
// transform under which the next one is hung. Calls travel downwards from the system they are made
// on and leave its parent alone.
class ParticleSystemStandInTest : public ObjectModelTest
{
protected:
    static ParticleSystem* NewSystem(Transform* parent)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        if (parent)
            transform->SetParent(parent);
        ParticleSystem* system = NewRegisteredObject<ParticleSystem>();
        gameObject->AddComponentInternal(system);
        // Activation comes last, when the parent link and both components are in place.
        gameObject->Activate();
        return system;
    }

    static Transform* TransformOf(ParticleSystem* system)
    {
        return static_cast<Transform*>(system->GetGameObject().QueryComponentByType(Transform::GetClassType()));
    }
};

TEST_F(ParticleSystemStandInTest, PlayAndStopWithChildrenReachEverySystemBelow)
{
    ParticleSystem* root = NewSystem(nullptr);
    ParticleSystem* child = NewSystem(TransformOf(root));
    ParticleSystem* grandchild = NewSystem(TransformOf(child));

    root->Play(false);
    EXPECT_TRUE(root->IsPlaying());
    EXPECT_FALSE(child->IsPlaying());

    root->Play(true);
    // Two plays for the root, since the call without children counted as well; the child saw just
    // the second.
    EXPECT_EQ(root->GetPlayCount(), 2);
    EXPECT_EQ(child->GetPlayCount(), 1);
    EXPECT_TRUE(grandchild->IsPlaying());

    // Stopping in the middle of the chain shows that the call does not climb to the root.
    child->Stop(true, 1);
    EXPECT_TRUE(root->IsPlaying());
    EXPECT_FALSE(child->IsPlaying());
    EXPECT_FALSE(grandchild->IsPlaying());
    EXPECT_EQ(grandchild->GetStopCount(), 1);
}

TEST_F(ParticleSystemStandInTest, EmittedParticlesAreCountedAndTheMultiplierKept)
{
    ParticleSystem* system = NewSystem(nullptr);
    EXPECT_EQ(system->GetStartDelayMultiplier(), 1.0f);
    system->SetStartDelayMultiplier(0.0f);
    EXPECT_EQ(system->GetStartDelayMultiplier(), 0.0f);
    system->Emit(12);
    // A negative count must not lower the total: 12 + 7 = 19, not 16.
    system->Emit(-3);
    system->Emit(7);
    EXPECT_EQ(system->GetEmittedCount(), 19);
}
} // namespace ParticleSystemStandInTests
