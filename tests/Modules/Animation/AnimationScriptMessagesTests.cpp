// The animation module's script-cache slots: names, checkers and the
// creation callback, installed by start-up and removed by shutdown.
#include <gtest/gtest.h>
#include <string>
#include "Modules/Animation/AnimationScriptMessages.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "tests/Modules/Animation/AnimationScriptTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace AnimationScriptMessagesTests
{
// OnStateEnter takes an int where the state information goes; OnStateExit
// has the short signature, OnStateMachineEnter the long one.
struct MiswrittenBehaviour : QuarnEngine::StateMachineBehaviour
{
    // The middle parameter is an int32_t instead of AnimatorStateInfo, the one mistake in this
    // class.
    void OnStateEnter(QuarnEngine::Animator*, int32_t, int32_t) {}
    void OnStateExit(QuarnEngine::Animator*, QuarnEngine::AnimatorStateInfo, int32_t) {}
    void OnStateMachineEnter(QuarnEngine::Animator*, int32_t, QuarnEngine::Animations::AnimatorControllerPlayable) {}
};
} // namespace AnimationScriptMessagesTests

// Makes the class known under the image, namespace and name that Script uses, so the name given
// here must match the one passed to Script in the last test.
KX_CLASS(AnimationTests::kImage, AnimationTests::kNamespace, "MiswrittenBehaviour", AnimationScriptMessagesTests::MiswrittenBehaviour,
         QuarnEngine::StateMachineBehaviour)
    KX_METHOD(OnStateEnter)
    KX_METHOD(OnStateExit)
    KX_METHOD(OnStateMachineEnter)
KX_END()

namespace
{
class AnimationScriptMessagesTest : public ::testing::Test
{
protected:
    // Slots are global to the process, so they are taken down after each test. In the slot test
    // this is a second removal with nothing left to remove.
    void TearDown() override { UnregisterAnimationScriptMessages(); }
};

TEST_F(AnimationScriptMessagesTest, SlotsTwentyOneToTwentySevenCarryTheStateMessages)
{
    RegisterAnimationScriptMessages();
    // Indexed by slot minus 21: slot 26, for example, gives entry 5, OnStateMachineEnter.
    const char* const expected[] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove",
                                    "OnStateIK", "OnStateMachineEnter", "OnStateMachineExit"};
    for (int32_t slot = 21; slot <= 27; ++slot)
    {
        // Stops the test on a null name, from which the std::string below could not be built.
        ASSERT_NE(KavexScriptCache::GetSlotName(slot), nullptr) << slot;
        EXPECT_EQ(std::string(KavexScriptCache::GetSlotName(slot)), expected[slot - 21]);
    }
    EXPECT_STREQ(KavexScriptCache::GetSlotName(20), "OnDidApplyAnimationProperties");
    // Registering twice adds the creation callback once.
    RegisterAnimationScriptMessages();
    // One removal undoes both registrations; they are not counted.
    UnregisterAnimationScriptMessages();
    for (int32_t slot = 21; slot <= 27; ++slot)
        EXPECT_EQ(KavexScriptCache::GetSlotName(slot), nullptr);
}

TEST_F(AnimationScriptMessagesTest, CachesWithoutAClassKeepTheirFlagsClear)
{
    RegisterAnimationScriptMessages();
    // With the callback installed, a cache is made for no class at all, which the callback has to
    // accept without setting either flag.
    KavexScriptCache* cache = KavexScriptCache::PopulateMethods(nullptr, nullptr, 0);
    EXPECT_FALSE(cache->isStateMachineBehaviour);
    EXPECT_FALSE(cache->isSharedBetweenAnimators);
    cache->Release();
}

// Same clean-up as above, on the fixture that brings a scripting domain. The messages are removed
// before the base takes its objects down.
class AnimationScriptMessagesScriptTest : public AnimationScriptTest
{
protected:
    void TearDown() override
    {
        UnregisterAnimationScriptMessages();
        AnimationScriptTest::TearDown();
    }
};

TEST_F(AnimationScriptMessagesScriptTest, AStateMessageWithAWrongParameterTypeIsReportedAndNeverCachedWhileRightOnesAre)
{
    // Registration has to come before the script's cache is filled, since the slots decide which
    // methods are looked up and checked. The log capture opens early for the same reason.
    RegisterAnimationScriptMessages();
    ScopedLogCapture log;
    KavexScript* script = Script("MiswrittenBehaviour");
    const KavexScriptCache* cache = script->GetScriptCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetMethod(21), nullptr) << "OnStateEnter(Animator, int, int)";
    EXPECT_NE(cache->GetMethod(22), nullptr) << "OnStateExit with the short signature";
    EXPECT_NE(cache->GetMethod(26), nullptr) << "OnStateMachineEnter with the long signature";
    EXPECT_TRUE(cache->isStateMachineBehaviour);
    // Exactly one entry: the short and the long signature are both accepted without a word.
    ASSERT_EQ(log.Count(), 1u);
    const std::string message = log.Entry(0).message;
    EXPECT_NE(message.find("OnStateEnter"), std::string::npos) << message;
    EXPECT_NE(message.find("The function will be ignored."), std::string::npos) << message;
    // The mode may hold other bits, so only the error bits are compared.
    EXPECT_EQ(log.Entry(0).mode & kLogModeError, kLogModeError);
}
} // namespace
