// The legacy Animation component: building and playing states, cross-fades,
// queued clones, the final sample of a stopping state, manager membership
// with culling, and its stored form with the upgrades of older data.
#include <gtest/gtest.h>
#include <cstring>
#include "Modules/Animation/Animation.h"
#include "Modules/Animation/AnimationManager.h"
#include "Runtime/Core/Animation/AnimationStateNetworkProvider.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Animation/LegacyAnimationFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/StoredObjectRoundTrip.h"

namespace
{
class AnimationComponentTest : public LegacyAnimationTest
{
protected:
    // A null entry is stored as instance ID 0, which lets a test put an empty slot in the clip
    // list.
    void Clips(std::initializer_list<AnimationClip*> clips)
    {
        dynamic_array<PPtr<AnimationClip>> list(kMemTempAlloc);
        for (AnimationClip* clip : clips)
            list.push_back(PPtr<AnimationClip>::FromInstanceID(clip ? clip->GetInstanceID() : 0));
        m_Animation->SetClips(list);
    }
    // The test clips move local x by one unit per second of clip time, as the expected values
    // below show, so this reads back which clip time was sampled last.
    float RootX() { return m_Object->GetTransformPtr()->GetLocalPosition().x; }
    void Update(double time) { m_Animation->UpdateAnimation(time); }
};

// The old stored layout: the culling flag under one of its names, physics
// under one of its names, the culling type when given.
struct OldAnimation
{
    int32_t version = 2;
    const char* cullingFlagName = nullptr;
    bool cullingFlag = false;
    const char* physicsName = "m_AnimatePhysics";
    bool physics = false;
    // A missing type and a stored 0 are not the same: in version 2 data a stored 0 overrides the
    // old culling flag, while a missing one lets the flag decide.
    bool storesCullingType = false;
    int32_t cullingType = 0;

    static const char* GetTypeString() { return "Animation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The same culling flag counts in version 2 data and is ignored in version 3, so the
        // version set here decides what the reader makes of the fields below.
        transfer.SetVersion(version);
        int32_t wrapMode = 2;
        transfer.Transfer(wrapMode, "m_WrapMode");
        if (cullingFlagName)
            transfer.Transfer(cullingFlag, cullingFlagName);
        bool playAutomatically = false;
        transfer.Transfer(playAutomatically, "m_PlayAutomatically");
        transfer.Transfer(physics, physicsName);
        // Pads after the bools, so that an int32 that follows starts on an aligned offset.
        transfer.Align();
        if (storesCullingType)
            transfer.Transfer(cullingType, "m_CullingType");
    }
};
} // namespace

TEST_F(AnimationComponentTest, StatesAreBuiltOnceFromTheLegacyClipsAndTheOthersAreRefused)
{
    AnimationClip* walk = LegacyClip("Walk", 2.0f);
    AnimationClip* run = LegacyClip("Run", 1.0f, {}, kWrapRepeat);
    AnimationClip* modern = AnimationTests::NewClip(false);
    modern->SetName("Modern");
    // Five entries give three states in list order: Walk, Run and Walk again. The skipped entries
    // leave no gap, so index 1 is Run and index 2 the second Walk.
    Clips({walk, modern, nullptr, run, walk});
    m_Animation->SetWrapMode(kWrapHoldLast);
    ScopedLogCapture log;
    m_Animation->BuildAnimationStates();
    ASSERT_EQ(m_Animation->GetStateCount(), 3) << "no state for the modern clip or the null entry; the clip listed twice gets two";
    EXPECT_EQ(log.CountContaining("The AnimationClip 'Modern' used by the Animation component '' must be marked as Legacy."), 1u);
    EXPECT_EQ(m_Animation->GetStateAtIndex(0)->GetWrapMode(), kWrapHoldLast) << "clip mode 0 takes the component's";
    EXPECT_EQ(m_Animation->GetStateAtIndex(1)->GetWrapMode(), kWrapRepeat);
    EXPECT_EQ(m_Animation->GetStateAtIndex(2)->GetName(), "Walk");
    m_Animation->BuildAnimationStates();
    EXPECT_EQ(m_Animation->GetStateCount(), 3);
}

TEST_F(AnimationComponentTest, PlayingFindsSwitchesAndRefusesAsTheModeAsks)
{
    SetIsWorldPlaying(true);
    {
        SCOPED_TRACE("no clips: the default clip is not found and the component joins no list");
        m_Animation->SetClip(LegacyClip("Lonely", 1.0f));
        ScopedLogCapture log;
        EXPECT_FALSE(m_Animation->PlayDefaultClip(kPlayStopAll));
        EXPECT_EQ(log.CountContaining("Default clip could not be found in attached animations list."), 1u);
        m_Animation->SetEnabled(false);
        m_Animation->SetEnabled(true);
        EXPECT_FALSE(m_Animation->IsInManagerList());
    }
    AnimationClip* a = LegacyClip("A", 2.0f);
    AnimationClip* b = LegacyClip("B", 2.0f);
    AnimationClip* c = LegacyClip("C", 2.0f);
    Clips({a, b, c});
    m_Animation->SetClip(a);
    // No build call comes before this, yet the states exist afterwards; the FindState results
    // dereferenced below rely on that.
    ASSERT_TRUE(m_Animation->PlayDefaultClip(kPlayStopAll));
    EXPECT_TRUE(m_Animation->IsInManagerList());
    AnimationState& sa = *m_Animation->FindState("A");
    AnimationState& sb = *m_Animation->FindState("B");
    AnimationState& sc = *m_Animation->FindState("C");
    EXPECT_TRUE(sa.IsEnabled());
    {
        SCOPED_TRACE("a cross-fade of 0.001 switches at once");
        // No update runs between the call and the checks, so CrossFade itself makes the switch: B
        // has full weight and isn't fading, A is off with weight 0.
        m_Animation->CrossFade(sb, kPlayStopAll, true, 0.001f);
        EXPECT_TRUE(sb.IsEnabled());
        EXPECT_FLOAT_EQ(sb.GetWeight(), 1.0f);
        EXPECT_FALSE(sb.HasFlag(AnimationState::kFading));
        EXPECT_FALSE(sa.IsEnabled());
        EXPECT_FLOAT_EQ(sa.GetWeight(), 0.0f);
    }
    {
        SCOPED_TRACE("stop-same-layer spares the other layers; a longer cross-fade fades");
        sc.SetLayer(1);
        // Stops B as well, so C on layer 1 is the one playing when A fades in on its own layer.
        m_Animation->Play(sc, kPlayStopAll);
        m_Animation->CrossFade(sa, kPlayStopSameLayer, true, 0.5f);
        EXPECT_TRUE(sc.IsEnabled()) << "layer 1 is left alone";
        EXPECT_FLOAT_EQ(sc.GetWeight(), 1.0f);
        EXPECT_TRUE(sa.HasFlag(AnimationState::kFading));
        EXPECT_FLOAT_EQ(sa.GetFadeTargetWeight(), 1.0f);
    }
    {
        SCOPED_TRACE("a foreign state is refused after the others were stopped");
        GameObject* other = MakeGameObject();
        Animation* foreign = NewRegisteredObject<Animation>();
        other->AddComponentInternal(foreign);
        dynamic_array<PPtr<AnimationClip>> list(kMemTempAlloc);
        list.push_back(PPtr<AnimationClip>::FromInstanceID(a->GetInstanceID()));
        foreign->SetClips(list);
        foreign->BuildAnimationStates();
        ScopedLogCapture log;
        // The state is also named A but belongs to another component: what counts is the
        // attachment and not the name. The others are stopped first, so a refused call still
        // leaves A and C switched off.
        m_Animation->CrossFade(*foreign->GetStateAtIndex(0), kPlayStopAll, true, 0.0f);
        EXPECT_EQ(log.CountContaining("The animation state A could not be played because it is not attached to the animation component!\n"
                                      "You have to provide an animation state that is attached to the same animation component."),
                  1u);
        EXPECT_FALSE(sa.IsEnabled());
        EXPECT_FALSE(sc.IsEnabled());
        // The queued call refuses in the same way and tells the caller with a null pointer, so its
        // result must be checked before use.
        EXPECT_EQ(m_Animation->PlayQueued(*foreign->GetStateAtIndex(0), kQueueCompleteOthers, kPlayStopSameLayer, 0.0f), nullptr);
        EXPECT_EQ(log.Count(), 2u);
    }
}

TEST_F(AnimationComponentTest, AQueuedCloneWaitsForTheOthersToEndOrStartsItsFadeEarly)
{
    struct Case
    {
        const char* name;
        int32_t wrapMode;
        float fade;
        double notYet;
        double startedBy; // < 0: never
    };
    // First is 2 s long. With a fade of 0.5 the clone is due at 2.0 - 0.5 = 1.5, which 1.4 and 1.6
    // bracket. The other three modes have no end to wait for, so their clones stay queued.
    const Case cases[] = {
        {"behind repeat", kWrapRepeat, 0.0f, 1.0, -1.0},
        {"behind mirror", kWrapMirror, 0.0f, 1.0, -1.0},
        {"behind hold-last", kWrapHoldLast, 0.0f, 1.0, -1.0},
        {"fade 0.5 behind stop-at-end starts 0.5 s early", kWrapStopAtEnd, 0.5f, 1.4, 1.6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own component, so no queue, clock or running state carries over from
        // the case before.
        Animation* animation = NewRegisteredObject<Animation>();
        MakeGameObject()->AddComponentInternal(animation);
        dynamic_array<PPtr<AnimationClip>> list(kMemTempAlloc);
        list.push_back(PPtr<AnimationClip>::FromInstanceID(LegacyClip("First", 2.0f, {}, c.wrapMode)->GetInstanceID()));
        list.push_back(PPtr<AnimationClip>::FromInstanceID(LegacyClip("Next", 2.0f)->GetInstanceID()));
        animation->SetClips(list);
        animation->BuildAnimationStates();
        animation->Play(*animation->FindState("First"), kPlayStopSameLayer);
        // The returned state is a copy with a name of its own, and GetSourceName leads back to the
        // state it was made from.
        AnimationState* clone = animation->PlayQueued(*animation->FindState("Next"), kQueueCompleteOthers, kPlayStopSameLayer, c.fade);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetName(), "Next - Queued Clone");
        EXPECT_EQ(clone->GetSourceName(), "Next");
        animation->UpdateAnimation(c.notYet);
        EXPECT_FALSE(clone->IsEnabled());
        EXPECT_EQ(animation->GetQueue().size(), 1u);
        if (c.startedBy < 0.0)
        {
            // By 50 s the 2 s clip has passed its length many times over, so it is the wrap mode
            // and not too short a wait that holds the clone back.
            animation->UpdateAnimation(50.0);
            EXPECT_FALSE(clone->IsEnabled()) << "waits forever";
            continue;
        }
        animation->UpdateAnimation(c.startedBy);
        EXPECT_TRUE(clone->IsEnabled());
        EXPECT_TRUE(animation->GetQueue().empty());
        // At 1.6 the fade has run for at most 0.1 of its 0.5 s, so it must still be in progress.
        EXPECT_TRUE(clone->HasFlag(AnimationState::kFading));
    }
}

TEST_F(AnimationComponentTest, AStateThatStopsAtItsEndIsSampledThereOnceMoreAndThenDisabled)
{
    Clips({LegacyClip("Once", 2.0f, {}, kWrapStopAtEnd)});
    m_Animation->BuildAnimationStates();
    AnimationState& state = *m_Animation->GetStateAtIndex(0);
    m_Animation->Play(state, kPlayStopAll);
    Update(1.0);
    EXPECT_FLOAT_EQ(RootX(), 1.0f);
    // The step from 1.0 to 2.5 jumps over the end at 2.0. The object must still land on the end
    // pose, so the stopping state is sampled once at 2.0 before its clip time goes back to 0.
    Update(2.5);
    EXPECT_FLOAT_EQ(RootX(), 2.0f) << "the last sample is at the stop time";
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.0f) << "the weight it stopped with";
    EXPECT_FLOAT_EQ(state.GetStoppedClipTime(), 2.0f);
    EXPECT_FLOAT_EQ(state.GetClipTime(), 0.0f) << "rewound again after the sample";
    // The object is moved to a place the clip doesn't reach, so a further sample would show as a
    // change away from 9.
    m_Object->GetTransformPtr()->SetLocalPosition(Vector3f(9.0f, 0.0f, 0.0f));
    Update(3.0);
    EXPECT_FLOAT_EQ(RootX(), 9.0f) << "a stopped state samples nothing more";
}

TEST_F(AnimationComponentTest, ThePlayerLoopUpdatesTheListedComponentsWhileCullingFollowsTheRenderers)
{
    EXPECT_NE(FindPlayerLoopSystem("PreLateUpdate/LegacyAnimationUpdate"), nullptr);
    EXPECT_NE(FindPlayerLoopSystem("FixedUpdate/LegacyFixedAnimationUpdate"), nullptr);
    SetIsWorldPlaying(true);
    Clips({LegacyClip("Loop", 2.0f, {}, kWrapRepeat)});
    // This clip is not in the clip list. The component joins the manager's list all the same,
    // since it has a state to play.
    m_Animation->SetClip(LegacyClip("Unlisted", 1.0f));
    m_Animation->BuildAnimationStates();
    m_Animation->Play(*m_Animation->GetStateAtIndex(0), kPlayStopAll);
    AnimationManager& manager = *AnimationManager::Get();
    ASSERT_TRUE(m_Animation->IsInManagerList());
    EXPECT_EQ(manager.CountFrameList(), 1u);
    // The second argument picks the list: false for the components updated per frame, true for
    // those updated in the fixed step.
    manager.UpdateList(0.5, false);
    EXPECT_FLOAT_EQ(RootX(), 0.5f);
    manager.UpdateList(0.75, true);
    EXPECT_FLOAT_EQ(RootX(), 0.5f) << "the fixed-step list is empty";
    // Moves the component from one list to the other at once; being in both would update it twice.
    m_Animation->SetAnimatePhysics(true);
    EXPECT_EQ(manager.CountFixedList(), 1u);
    EXPECT_EQ(manager.CountFrameList(), 0u);
    manager.UpdateList(1.0, true);
    EXPECT_FLOAT_EQ(RootX(), 1.0f);
    manager.Update();
    EXPECT_FLOAT_EQ(RootX(), 1.0f) << "nothing runs outside a played frame";

    // Membership follows visibility: with no renderer under the object it leaves the list at once,
    // and disabling and enabling it doesn't bring it back. Switching to always-animate does,
    // without a further call.
    m_Animation->SetCullingType(kCullingBasedOnRenderers);
    EXPECT_FALSE(m_Animation->IsInManagerList()) << "no renderer below: never visible";
    m_Animation->SetEnabled(false);
    m_Animation->SetEnabled(true);
    EXPECT_FALSE(m_Animation->IsInManagerList());
    m_Animation->SetCullingType(kCullingAlwaysAnimate);
    EXPECT_TRUE(m_Animation->IsInManagerList());
    m_Animation->SetEnabled(false);
    EXPECT_FALSE(m_Animation->IsInManagerList());
}

TEST_F(AnimationComponentTest, TheStoredFormRoundTripsAndOlderDataIsUpgraded)
{
    AnimationClip* clip = LegacyClip("Stored", 1.0f);
    // The same clip is listed twice, so a reader that merged duplicates would be noticed.
    Clips({clip, clip});
    m_Animation->SetClip(clip);
    m_Animation->SetWrapMode(kWrapMirror);
    m_Animation->SetPlayAutomatically(false);
    m_Animation->SetAnimatePhysics(true);
    m_Animation->SetCullingType(3);
    const dynamic_array<uint8_t> bytes = WriteStoredObject(*m_Animation);
    Animation* copy = NewRegisteredObject<Animation>();
    ReadStoredObject(*copy, bytes);
    EXPECT_EQ(copy->GetClip(), clip);
    ASSERT_EQ(copy->GetClips().size(), 2u);
    EXPECT_EQ(copy->GetClips()[1].GetInstanceID(), clip->GetInstanceID());
    EXPECT_EQ(copy->GetWrapMode(), kWrapMirror);
    EXPECT_FALSE(copy->GetPlayAutomatically());
    EXPECT_TRUE(copy->GetAnimatePhysics());
    EXPECT_EQ(copy->GetCullingType(), kCullingBasedOnRenderers) << "type 3 reads as 1";

    struct Case
    {
        const char* name;
        OldAnimation stored;
        int32_t culling;
        bool physics;
    };
    // Each stored layout gives the version, the culling flag's name and value, the physics flag's
    // name and value, whether a culling type is stored, and that type. In the fifth row a stored
    // type 0 beats the flag that asks for 1. In the last row version 3 ignores the culling flag
    // but still reads physics under its older name.
    const Case cases[] = {
        {"culling type 2", {3, nullptr, false, "m_AnimatePhysics", false, true, 2}, 1, false},
        {"version 2's only-if-visible", {2, "m_AnimateOnlyIfVisible", true, "m_AnimatePhysics", false, false, 0}, 1, false},
        {"version 2's older name", {2, "m_AnimateIfVisible", true, "m_PlayFixedFrameRate", true, false, 0}, 1, true},
        {"version 2 animating always", {2, "m_AnimateOnlyIfVisible", false, "m_AnimatePhysics", false, false, 0}, 0, false},
        {"a stored culling type wins", {2, "m_AnimateOnlyIfVisible", true, "m_AnimatePhysics", false, true, 0}, 0, false},
        {"version 3 ignores the old flag", {3, "m_AnimateOnlyIfVisible", true, "m_PlayFixedFrameRate", true, false, 0}, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Animation* read = NewRegisteredObject<Animation>();
        OldAnimation stored = c.stored;
        ReadStoredLayout(*read, stored, "Animation");
        EXPECT_EQ(read->GetCullingType(), c.culling);
        EXPECT_EQ(read->GetAnimatePhysics(), c.physics);
        EXPECT_EQ(read->GetWrapMode(), kWrapRepeat);
    }
}

TEST_F(AnimationComponentTest, TheNetworkProviderReadsAndWritesEachStatesEnabledFlagWeightAndTime)
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    Clips({LegacyClip("A", 2.0f), LegacyClip("B", 2.0f)});
    EXPECT_EQ(provider->GetStateCount(*m_Animation), 2) << "built on first need";
    uint8_t records[2 * IAnimationStateNetworkProvider::kStateRecordSize] = {};
    const float weight = 0.25f;
    const float time = 1.5f;
    // A record holds the enabled flag in byte 0, the weight as a float at offset 4 and the time as
    // a float at offset 8. Only the second record is filled in; the zeros of the first leave state
    // A off.
    records[IAnimationStateNetworkProvider::kStateRecordSize] = 1;
    std::memcpy(records + IAnimationStateNetworkProvider::kStateRecordSize + 4, &weight, 4);
    std::memcpy(records + IAnimationStateNetworkProvider::kStateRecordSize + 8, &time, 4);
    provider->ReadStates(*m_Animation, records, 2);
    const AnimationState& b = *m_Animation->GetStateAtIndex(1);
    EXPECT_TRUE(b.IsEnabled());
    EXPECT_FLOAT_EQ(b.GetWeight(), 0.25f);
    EXPECT_DOUBLE_EQ(b.GetTime(), 1.5);
    uint8_t written[3 * IAnimationStateNetworkProvider::kStateRecordSize];
    std::memset(written, 0xee, sizeof(written));
    // Three records are asked for with two states present, and the 0xee fill shows that the third
    // stays unwritten. The checks leave out bytes 1 to 3 of a record, so nothing is demanded of
    // them.
    provider->WriteStates(*m_Animation, written, 3);
    EXPECT_EQ(std::memcmp(written + IAnimationStateNetworkProvider::kStateRecordSize, records + IAnimationStateNetworkProvider::kStateRecordSize, 1), 0);
    EXPECT_EQ(std::memcmp(written + IAnimationStateNetworkProvider::kStateRecordSize + 4, records + IAnimationStateNetworkProvider::kStateRecordSize + 4, 8), 0);
    EXPECT_EQ(written[0], 0);
    EXPECT_EQ(written[2 * IAnimationStateNetworkProvider::kStateRecordSize], 0xee) << "only as many records as there are states";
}
