// The frame update: lists that survive self-unlinking, the host state's
// bits, pause intervals kept out of scheduled starts, the retried no-sound
// start, and scheduled times turned into DSP ticks.
#include <vector>
#include "Modules/Audio/Public/AudioHostState.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Misc/Player.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"

namespace AudioManagerUpdateTests
{
// Runs the manager's update against a clock the tests move by hand, with RecordingClient in its
// lists to count the calls that arrive. SetUp starts the audio system with this block size, and
// UpdateAt places the clock at an absolute tick before it updates. The clock advances in whole
// blocks, so the ticks given to UpdateAt have to be multiples of 200, as 1000, 1400, 1600 and 2000
// are. Pause lengths and scheduled starts can then be compared as exact integers.
constexpr uint32_t kBlock = 200;

// A source, listener or zone that records its calls and can leave its list while it runs.
class RecordingClient : public AudioFrameClient
{
public:
    explicit RecordingClient(bool hasChannel = true, bool leaves = false) : m_HasChannel(hasChannel), m_Leaves(leaves) {}
    void AudioFrameUpdate() override
    {
        ++updates;
        // Removes the client from the very list the manager is walking, so the walk must not
        // depend on this link after the call.
        if (m_Leaves)
            m_AudioLink.Unlink();
    }
    void ApplyPause() override { ++pauses; }
    bool HasKitChannel() const override { return m_HasChannel; }
    // Hands out a borrowed pointer, null unless a test sets it; the array behind it must outlive
    // its use by the manager.
    const float* GetListenerMatrix() const override { return matrix; }
    void SetScheduledStartDelay(uint64_t tick) override { delay = tick; }

    int updates = 0;
    int pauses = 0;
    uint64_t delay = 0;
    const float* matrix = nullptr;

private:
    bool m_HasChannel;
    bool m_Leaves;
};

class AudioUpdateTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        // Has to come before Awake, which starts the system with the requested size.
        Manager().SetRequestedDSPBufferSize(kBlock);
        Awake();
        ASSERT_EQ(Manager().GetDSPBufferLength(), static_cast<int32_t>(kBlock));
    }
    // Updates with the virtual clock at the given DSP tick (a whole number of blocks).
    void UpdateAt(uint64_t tick)
    {
        // Resetting first makes the tick absolute instead of adding to the last one. At 48000
        // ticks a second, tick 1000 is about 0.0208 seconds.
        ResetShellClockForTests();
        ShellClockAdvance(static_cast<double>(tick) / 48000.0);
        Manager().Update();
        // A failed assertion here leaves only this helper, and the calling test goes on.
        ASSERT_EQ(Manager().GetDSPClock(), tick);
    }
};

TEST_F(AudioUpdateTest, EveryListedObjectUpdatesOnceEvenWhenItLeavesItsListDuringTheUpdate)
{
    // One source leaves and one stays, in that order, so losing the place in the list after the
    // first would show as a missing update of the second.
    RecordingClient leaving(true, true), staying, listener(true, true);
    Manager().GetSources().PushBack(leaving.m_AudioLink);
    Manager().GetSources().PushBack(staying.m_AudioLink);
    Manager().AddAudioListener(listener);
    Manager().Update();
    EXPECT_EQ(leaving.updates, 1);
    EXPECT_EQ(staying.updates, 1);
    EXPECT_EQ(listener.updates, 1);
    EXPECT_EQ(Manager().GetSources().Size(), 1u);
    EXPECT_TRUE(Manager().GetListeners().IsEmpty());
}

TEST_F(AudioUpdateTest, TheUpdateSetsTheRunningBitClearsThePausedBitOfARunningPlayerAndKeepsTheOthers)
{
    // The paused bit is cleared only for a running player, so the test first makes sure that the
    // player is not paused.
    ASSERT_EQ(GetPlayerPause(), 0);
    // Starts from 0x12: the paused bit, 2, and an unrelated bit, 0x10. The update must give 0x11,
    // with running set, paused cleared and 0x10 untouched.
    gAudioHostState.flags.store(0x10u | 2u);
    gAudioHostState.sampleRate.store(0);
    Manager().Update();
    EXPECT_EQ(gAudioHostState.flags.load(), 0x10u | 1u);
    EXPECT_EQ(gAudioHostState.sampleRate.load(), 48000u);
}

TEST_F(AudioUpdateTest, APauseFromTick1000To1600KeepsSixHundredTicksAndRepeatedValuesDoNothing)
{
    RecordingClient source;
    Manager().GetSources().PushBack(source.m_AudioLink);
    UpdateAt(1000);
    Manager().SetPause(true);
    EXPECT_EQ(source.pauses, 1);
    UpdateAt(1400);
    Manager().SetPause(true);
    EXPECT_EQ(source.pauses, 1) << "the same value is no change";
    // The two pause flags overlap from here. The interval began at 1000 with the first flag and
    // ends only when both are clear, so lifting this one at 1600 adds nothing yet.
    Manager().SetApplicationPause(true);
    UpdateAt(1600);
    Manager().SetApplicationPause(false);
    EXPECT_EQ(Manager().GetPausedDSPTicks(), 0u) << "still paused by the listener";
    Manager().SetPause(false);
    // Counted once for the whole overlap: 1600 - 1000 = 600. The repeated call below must not add
    // it again.
    EXPECT_EQ(Manager().GetPausedDSPTicks(), 600u);
    Manager().SetPause(false);
    EXPECT_EQ(Manager().GetPausedDSPTicks(), 600u);
    EXPECT_EQ(source.pauses, 4) << "each change of either flag reaches the sources";
}

TEST_F(AudioUpdateTest, ScheduledTimesBecomeDSPTicks)
{
    // A time of zero or more is a point on the schedule, and the paused ticks are added: 0.25 *
    // 44100 + 600 = 11625. A negative time is a delay from the current clock, and the paused ticks
    // do not count: 5000 + 0.5 * 48000 = 29000.
    const struct
    {
        double time;
        int32_t rate;
        uint64_t paused;
        uint64_t clock;
        uint64_t tick;
    } cases[] = {
        {2.0, 48000, 0, 5000, 96000},     {2.0, 48000, 600, 5000, 96600}, {0.25, 44100, 600, 5000, 11625},
        {-0.5, 48000, 600, 5000, 29000}, {-1.0, 44100, 0, 0, 44100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(AudioManager::ScheduledStartTick(c.time, c.rate, c.paused, c.clock), c.tick);
    }

    // In the update: a delay from the clock read once; the source moves to the
    // head of the sources; one without a channel leaves the schedule unplayed.
    UpdateAt(2000);
    RecordingClient playing, absolute, gone(false), first;
    Manager().GetSources().PushBack(first.m_AudioLink);
    playing.m_ScheduledTime = -0.5;
    absolute.m_ScheduledTime = 1.0;
    gone.m_ScheduledTime = 1.0;
    // The order matters for the check of the front below: sources are moved to the head one after
    // the other, so the last one with a channel ends up first.
    for (RecordingClient* client : {&playing, &absolute, &gone})
        Manager().GetScheduledSources().PushBack(client->m_ScheduleLink);
    Manager().Update();
    // The delay is counted from tick 2000, while the absolute time of 1.0 becomes 48000 whatever
    // the clock says, as nothing has been paused.
    EXPECT_EQ(playing.delay, 2000u + 24000u);
    EXPECT_EQ(absolute.delay, 48000u);
    EXPECT_TRUE(playing.m_HasScheduledStartDelay);
    EXPECT_EQ(gone.delay, 0u);
    EXPECT_FALSE(gone.m_AudioLink.IsLinked());
    EXPECT_TRUE(Manager().GetScheduledSources().IsEmpty());
    EXPECT_EQ(Manager().GetSources().Front(), &absolute);
    // The list is now absolute, playing, first. The client without a channel has left the schedule
    // but did not join the sources.
    EXPECT_EQ(Manager().GetSources().Size(), 3u);
    EXPECT_EQ(playing.pauses, 1);
}

TEST_F(AudioUpdateTest, ANoSoundStartIsRetriedOnceAtTheFirstResume)
{
    // SetUp has already started the old manager, and this test needs one whose first start fails.
    // TearDown destroys whatever m_Manager points to, so the new one is stored there.
    DestroySingleObject(m_Manager);
    m_Manager = NewRegisteredObject<AudioManager>(kMemManager);
    m_Manager->Reset();
    SetManagerAtIndex(kManagerAudioManager, m_Manager);
    // The refusal must be in place before Awake, where the start happens, and is lifted before the
    // resume so that the retry can succeed.
    m_Faults.refusedOutputTypes = 1u << 0;
    Awake();
    ASSERT_TRUE(Manager().GetNoSoundFallback());
    Manager().SetApplicationPause(true);
    m_Faults.refusedOutputTypes = 0;
    Manager().SetApplicationPause(false);
    EXPECT_EQ(Manager().GetKitInitializationCount(), 2);
    EXPECT_FALSE(Manager().GetNoSoundFallback());
    int32_t output = -1;
    Manager().GetKitSystem()->GetOutput(&output);
    EXPECT_EQ(output, 2) << "headless, the automatic output is the no-sound one, not the fallback";
    // With the fallback gone there is nothing left to retry, so another pause and resume must
    // leave the count at 2.
    Manager().SetApplicationPause(true);
    Manager().SetApplicationPause(false);
    EXPECT_EQ(Manager().GetKitInitializationCount(), 2);
}
TEST_F(AudioUpdateTest, ListenerAttributesReachTheKitAndTheFirstListenersMatrixTheSpatializerData)
{
    float newest[16] = {};
    float older[16] = {};
    // Only the first element differs between the matrices, 2 against 5, which is enough to tell
    // whose matrix was taken.
    newest[0] = 2.0f;
    older[0] = 5.0f;
    RecordingClient first, second;
    first.matrix = older;
    second.matrix = newest;
    Manager().AddAudioListener(first);
    Manager().AddAudioListener(second);
    const KitVector position{1, 2, 3}, velocity{0, 0, 1}, forward{0, 0, -1}, up{0, 1, 0};
    Manager().UpdateListenerAttributes(position, velocity, forward, up);
    KitVector stored{};
    // Only the position is wanted, so the other outputs are passed as null.
    Manager().GetKitSystem()->Get3DListenerAttributes(0, &stored, nullptr, nullptr, nullptr);
    EXPECT_EQ(stored.y, 2.0f);
    EXPECT_EQ(Manager().GetSpatializerListenerData().listenerMatrix[0], 2.0f) << "the newest listener leads";
    EXPECT_EQ(Manager().GetSpatializerListenerData().sourceMatrix[0], 1.0f) << "the source matrix starts as identity";
}

TEST_F(AudioUpdateTest, ObjectsUnderARigidbodyUpdateTheirVelocityInFixedSteps)
{
    const auto make = [](Transform* parent) {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        if (parent)
            transform->SetParent(parent);
        return gameObject;
    };
    GameObject* root = make(nullptr);
    GameObject* child = make(root->GetTransformPtr());
    GameObject* alone = make(nullptr);
    // Checked before the body is added, so the change to 1 below can only come from the Rigidbody
    // on the parent.
    EXPECT_EQ(AudioManager::GetAutomaticUpdateMode(*child), 2);
    root->AddComponentInternal(NewRegisteredObject<Rigidbody>());
    EXPECT_EQ(AudioManager::GetAutomaticUpdateMode(*child), 1);
    // The object that carries the body counts as well as those below it, while an unrelated object
    // keeps mode 2.
    EXPECT_EQ(AudioManager::GetAutomaticUpdateMode(*root), 1);
    EXPECT_EQ(AudioManager::GetAutomaticUpdateMode(*alone), 2);
}
} // namespace AudioManagerUpdateTests
