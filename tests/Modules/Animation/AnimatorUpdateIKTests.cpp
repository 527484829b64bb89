// The evaluate pass's IK passes on a human Animator ("Valve" with a small
// humanoid below it, its avatar built by the avatar builder): one pass per
// controller layer, "OnAnimatorIK" to the object's scripts for each layer
// whose IK pass is on, and callbacks that destroy the Animator.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/Animation/Avatar.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "tests/Modules/Animation/AnimatorUpdateFixture.h"

namespace AnimatorUpdateIKTests
{
// Both type getters of the listener return this record's address and the message callback is
// registered under the same address, so the two must keep naming one object.
Type gIKListenerType;
// Layer index of each OnAnimatorIK in the order received. Listeners of different Animators append
// to the same list, so an entry tells the layer but not whose it was.
std::vector<int32_t> gIKLayers;
// Runs after the layer is recorded, so a callback that destroys the Animator still leaves that
// layer in gIKLayers.
std::function<void()> gOnIK;

class IKListener : public Component
{
public:
    IKListener(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gIKListenerType; }
    const Type* GetType() const override { return &gIKListenerType; }
};

// The message's value carries the layer index; the receiving object is ignored.
void OnIK(Object*, int32_t, MessageData& data)
{
    gIKLayers.push_back(int32_t(data.value));
    if (gOnIK)
        gOnIK();
}

void RegisterIKListenerHandlers()
{
    GetMessageHandler().RegisterMessageCallback(&gIKListenerType, kOnAnimatorIK, &OnIK, nullptr);
}

} // namespace AnimatorUpdateIKTests

namespace
{
using namespace AnimatorUpdateIKTests;

class AnimatorUpdateIKTest : public AnimatorUpdateTest
{
protected:
    // The listener's type has to be registered before NewRegisteredObject can make one, so it
    // joins the base fixture's classes here. Component is its base type, which is how it can be
    // added to a GameObject.
    void RegisterTestClasses() override
    {
        AnimatorUpdateTest::RegisterTestClasses();
        TypeRegistrationDesc desc =
            MakeTypeRegistration(&gIKListenerType, Component::GetClassType(), "AnimatorIKListener", "", 5797, sizeof(IKListener), false);
        desc.init.factory = &ProduceObjectOfClass<IKListener>;
        // Ties the OnAnimatorIK callback to the class's own initialization, so tests that add a
        // listener need no further setup.
        desc.initializeClass = &RegisterIKListenerHandlers;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        AnimatorUpdateTest::SetUp();
        gIKLayers.clear();
        gOnIK = nullptr;
    }
    void TearDown() override
    {
        // Tests store lambdas that hold references to their locals. Dropping the callback before
        // the base tears down keeps a late message from running one whose test has already
        // returned.
        gOnIK = nullptr;
        AnimatorUpdateTest::TearDown();
    }

    // The listener goes on the Animator's own object, the one that OnAnimatorIK is sent to.
    Animator* NewHumanAnimatorWithListener(RuntimeAnimatorController* controller)
    {
        Animator* animator = NewHumanAnimator(controller);
        animator->GetGameObjectPtr()->AddComponentInternal(NewRegisteredObject<IKListener>());
        return animator;
    }
};
} // namespace

TEST_P(AnimatorUpdateIKTest, AHumanAvatarMakesTheAnimatorHumanAndItsEvaluationUsesTheAvatarsConstant)
{
    Animator* animator = NewHumanAnimatorWithListener(NewController(1));
    Avatar* avatar = animator->GetAvatar();
    ASSERT_NE(avatar, nullptr);
    EXPECT_TRUE(avatar->IsValid());
    EXPECT_TRUE(avatar->IsHuman());
    EXPECT_TRUE(animator->IsHuman());
    // The evaluation data is dereferenced on the next line, so binding must have succeeded first.
    ASSERT_TRUE(animator->EnsureBound());
    const AnimatorEvaluationData& data = *animator->GetEvaluationData();
    // Compares addresses: the evaluation borrows the avatar's constant instead of copying it,
    // which is why the owned flag is false and the avatar must know its dependents.
    EXPECT_EQ(data.m_AvatarConstant, avatar->GetAvatarConstant());
    EXPECT_FALSE(data.m_AvatarConstantOwned);
    EXPECT_EQ(avatar->GetDependents().GetSize(), 1u);

    // A changed avatar drops the evaluation and its link; the next bind takes the new constant.
    avatar->NotifyModified();
    EXPECT_FALSE(animator->IsBindingsReady());
    EXPECT_EQ(avatar->GetDependents().GetSize(), 0u);
    ASSERT_TRUE(animator->EnsureBound());
    EXPECT_EQ(animator->GetEvaluationData()->m_AvatarConstant, avatar->GetAvatarConstant());

    // Gone, the avatar leaves the Animator with its empty one.
    DestroySingleObject(avatar);
    EXPECT_EQ(animator->GetAvatar(), nullptr);
    EXPECT_FALSE(animator->IsHuman());
    ASSERT_TRUE(animator->EnsureBound());
    // With no avatar to borrow from, the evaluation data holds a constant of its own and the flag
    // turns true, the opposite of the first bind.
    EXPECT_TRUE(animator->GetEvaluationData()->m_AvatarConstantOwned);
}

TEST_P(AnimatorUpdateIKTest, ThreeLayersGiveThreeIKPassesWithOnAnimatorIKForEachLayerWhoseIKPassIsOn)
{
    // The expected layers are the indices of the flags that are on: {true, false, true} gives {0,
    // 2}, so a layer whose pass is off is skipped without renumbering those after it.
    const struct
    {
        bool ikPass[3];
        std::vector<int32_t> layers;
    } cases[] = {
        {{true, true, true}, {0, 1, 2}},
        {{true, false, true}, {0, 2}},
        {{false, false, false}, {}},
    };
    for (const auto& c : cases)
    {
        // SetUp clears the list once per test, not once per case.
        gIKLayers.clear();
        Animator* animator = NewHumanAnimatorWithListener(NewThreeLayerController(c.ikPass));
        ASSERT_TRUE(animator->EnsureBound());
        // Holds for the all-off case too: the number of layers does not depend on their IK flags.
        EXPECT_EQ(animator->GetMaxLayerCount(), 3);
        Update(*animator, true, true);
        EXPECT_EQ(gIKLayers, c.layers);
        // The flag marks a running IK pass and must not stay set afterwards, whether or not a
        // script was called.
        EXPECT_FALSE(animator->GetProcessingFlags() & Animator::kProcessingIK);
        DestroyObjectChecked(animator->GetGameObjectPtr(), true);
    }
}

TEST_P(AnimatorUpdateIKTest, EachIKPassReachesEveryHumanAnimatorBeforeTheNextLayer)
{
    // Enough Animators for the job passes to split them over the worker.
    std::vector<PlayableOutput*> outputs;
    for (int32_t i = 0; i < 4; ++i)
        outputs.push_back(OwnOutput(*NewHumanAnimatorWithListener(NewThreeLayerController({true, true, true}))));
    Animator::UpdateAnimators(outputs.data(), uint32_t(outputs.size()), true, true, false);
    // Grouped by layer: four zeros, then four ones, then four twos. Running one Animator to its
    // end before the next would give 0, 1, 2, 0, 1, 2 and so on.
    EXPECT_EQ(gIKLayers, (std::vector<int32_t>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}));
}

TEST_P(AnimatorUpdateIKTest, AGenericAnimatorGetsNoOnAnimatorIK)
{
    // The layers have their IK passes on and a listener is present, so the missing human avatar
    // alone accounts for the empty list.
    Animator* animator = NewAnimator(NewThreeLayerController({true, true, true}));
    animator->GetGameObjectPtr()->AddComponentInternal(NewRegisteredObject<IKListener>());
    Update(*animator, true, true);
    EXPECT_TRUE(gIKLayers.empty());
    EXPECT_GT(m_Body->GetLocalPosition().y, 0.5f) << "the pose is still written";
}

TEST_P(AnimatorUpdateIKTest, DestroyingTheAnimatorOrItsObjectInOnAnimatorIKEndsItsIKPasses)
{
    for (const bool wholeObject : {false, true})
    {
        gIKLayers.clear();
        Animator* animator = NewHumanAnimatorWithListener(NewThreeLayerController({true, true, true}));
        // Fetched now because the callback may destroy the Animator before the object is needed.
        GameObject* object = animator->GetGameObjectPtr();
        bool destroyed = false;
        gOnIK = [&] {
            if (destroyed)
                return;
            // Set before the destroy call, so a message that arrives during or after it returns
            // early instead of destroying a second time.
            destroyed = true;
            if (wholeObject)
                DestroyObjectChecked(object, true);
            else
                DestroySingleObject(animator);
        };
        Update(*animator, true, true);
        // Layers 1 and 2 have their passes on as well, so a list of just 0 shows that the loop
        // over layers stopped for this Animator. The animator pointer is dangling from here on.
        EXPECT_EQ(gIKLayers, std::vector<int32_t>{0}) << (wholeObject ? "object" : "animator");
        // The lambda refers to variables of this loop turn, which end here.
        gOnIK = nullptr;
    }
}

// The parameter is the number of job workers, so the order of the callbacks is checked with and
// without a second thread.
INSTANTIATE_TEST_SUITE_P(Workers, AnimatorUpdateIKTest, ::testing::Values(0, 1));
