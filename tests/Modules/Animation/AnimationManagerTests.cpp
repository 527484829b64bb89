// The legacy animation manager: which list a step walks, nothing outside a
// played frame, and members that leave or join while the walk runs.
#include <gtest/gtest.h>
#include "Modules/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Animation/LegacyAnimationFixture.h"

namespace AnimationManagerTests
{
Animation* gDoomed = nullptr;
Animation* gLatecomer = nullptr;

// Run from the first member's event: takes a later member away and lists a new one.
void DestroyOneAndListAnother()
{
    DestroySingleObject(gDoomed);
    gDoomed = nullptr;
    AnimationManager::Get()->AddToFrameList(gLatecomer->GetManagerNode());
}

class AnimationManagerTest : public LegacyAnimationTest
{
protected:
    void SetUp() override
    {
        LegacyAnimationTest::SetUp();
        SetIsWorldPlaying(true);
        // Listed while the world was not playing; each test lists what it plays.
        m_Animation->GetManagerNode().Unlink();
    }
    void TearDown() override
    {
        gDoomed = nullptr;
        gLatecomer = nullptr;
        LegacyAnimationTest::TearDown();
    }

    // Plays a clip moving the root's x by one a second; the component then
    // sits on the list its physics flag names.
    static void Play(Animation& animation, bool physics, std::initializer_list<EventSpec> events = {})
    {
        dynamic_array<PPtr<AnimationClip>> list(kMemTempAlloc);
        list.push_back(PPtr<AnimationClip>::FromInstanceID(LegacyClip("Move", 10.0f, events)->GetInstanceID()));
        animation.SetClips(list);
        animation.SetAnimatePhysics(physics);
        animation.BuildAnimationStates();
        animation.Play(*animation.GetStateAtIndex(0), kPlayStopAll);
    }
    Animation* NewPlaying(bool physics)
    {
        Animation* animation = NewRegisteredObject<Animation>();
        MakeGameObject()->AddComponentInternal(animation);
        Play(*animation, physics);
        return animation;
    }
    static float RootX(Animation& animation) { return animation.GetGameObject().GetTransformPtr()->GetLocalPosition().x; }
};
TEST_F(AnimationManagerTest, EachStepWalksOnlyItsOwnListAtTheClocksTime)
{
    AnimationManager& manager = *AnimationManager::Get();
    Animation* frame = NewPlaying(false);
    Animation* fixed = NewPlaying(true);
    ASSERT_EQ(manager.CountFrameList(), 1u);
    ASSERT_EQ(manager.CountFixedList(), 1u);

    SetNow(0.5);
    GetTimeManager().SetInFixedStep(true);
    manager.UpdateList();
    EXPECT_FLOAT_EQ(RootX(*fixed), 0.5f);
    EXPECT_FLOAT_EQ(RootX(*frame), 0.0f) << "the fixed step leaves the frame list alone";

    SetNow(0.75);
    GetTimeManager().SetInFixedStep(false);
    manager.UpdateList();
    EXPECT_FLOAT_EQ(RootX(*frame), 0.75f);
    EXPECT_FLOAT_EQ(RootX(*fixed), 0.5f) << "the frame step leaves the fixed list alone";
}

TEST_F(AnimationManagerTest, AFrameInWhichTheWorldIsNotPlayingUpdatesNothing)
{
    // No player-loop frame has run, so this is not a played frame even
    // though the world plays.
    ASSERT_FALSE(IsWorldPlayingThisFrame());
    Animation* frame = NewPlaying(false);
    Animation* fixed = NewPlaying(true);
    SetNow(1.0);
    for (bool fixedStep : {false, true})
    {
        GetTimeManager().SetInFixedStep(fixedStep);
        AnimationManager::Get()->Update();
    }
    EXPECT_FLOAT_EQ(RootX(*frame), 0.0f);
    EXPECT_FLOAT_EQ(RootX(*fixed), 0.0f);
}

TEST_F(AnimationManagerTest, AMemberDestroyedOrListedByAnotherDuringTheWalkIsNotUpdatedInIt)
{
    AnimationManager& manager = *AnimationManager::Get();
    // The fixture's component runs first; its event handler does the damage.
    Play(*m_Animation, false, {{0.25f, "OnNone", 0}});
    gDoomed = NewPlaying(false);
    Transform* doomedRoot = gDoomed->GetGameObject().GetTransformPtr();
    Animation* after = NewPlaying(false);
    gLatecomer = NewPlaying(false);
    gLatecomer->GetManagerNode().Unlink();
    ASSERT_EQ(manager.CountFrameList(), 3u);
    AnimationTests::EventReceiver::s_OnNoneHook = &DestroyOneAndListAnother;

    manager.UpdateList(0.5, false);
    ASSERT_EQ(gEventCalls.size(), 1u) << "the handler ran";
    EXPECT_EQ(gDoomed, nullptr);
    EXPECT_FLOAT_EQ(doomedRoot->GetLocalPosition().x, 0.0f) << "the destroyed member is passed over";
    EXPECT_FLOAT_EQ(RootX(*after), 0.5f) << "the walk goes on past it";
    EXPECT_FLOAT_EQ(RootX(*gLatecomer), 0.0f) << "one listed during the walk waits for the next";
    EXPECT_FLOAT_EQ(RootX(*m_Animation), 0.5f);

    AnimationTests::EventReceiver::s_OnNoneHook = nullptr;
    EXPECT_EQ(manager.CountFrameList(), 3u);
    manager.UpdateList(0.75, false);
    EXPECT_FLOAT_EQ(RootX(*gLatecomer), 0.75f);
    EXPECT_FLOAT_EQ(RootX(*after), 0.75f);
}
} // namespace AnimationManagerTests
