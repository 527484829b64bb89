// The animation module's script-cache slots: names, checkers and the
// creation callback, installed by start-up and removed by shutdown.
#include <gtest/gtest.h>
#include <string>
#include "Modules/Animation/AnimationScriptMessages.h"
#include "Runtime/Kavex/KavexScriptCache.h"

namespace
{
class AnimationScriptMessagesTest : public ::testing::Test
{
protected:
    void TearDown() override { UnregisterAnimationScriptMessages(); }
};

TEST_F(AnimationScriptMessagesTest, SlotsTwentyOneToTwentySevenCarryTheStateMessages)
{
    RegisterAnimationScriptMessages();
    const char* const expected[] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove",
                                    "OnStateIK", "OnStateMachineEnter", "OnStateMachineExit"};
    for (int32_t slot = 21; slot <= 27; ++slot)
    {
        ASSERT_NE(KavexScriptCache::GetSlotName(slot), nullptr) << slot;
        EXPECT_EQ(std::string(KavexScriptCache::GetSlotName(slot)), expected[slot - 21]);
    }
    EXPECT_STREQ(KavexScriptCache::GetSlotName(20), "OnDidApplyAnimationProperties");
    // Registering twice adds the creation callback once.
    RegisterAnimationScriptMessages();
    UnregisterAnimationScriptMessages();
    for (int32_t slot = 21; slot <= 27; ++slot)
        EXPECT_EQ(KavexScriptCache::GetSlotName(slot), nullptr);
}

TEST_F(AnimationScriptMessagesTest, CachesWithoutAClassKeepTheirFlagsClear)
{
    RegisterAnimationScriptMessages();
    KavexScriptCache* cache = KavexScriptCache::PopulateMethods(nullptr, nullptr, 0);
    EXPECT_FALSE(cache->isStateMachineBehaviour);
    EXPECT_FALSE(cache->isSharedBetweenAnimators);
    cache->Release();
}
} // namespace
