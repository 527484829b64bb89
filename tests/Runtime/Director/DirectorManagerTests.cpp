// The director manager over a fake loop (its systems called directly): the
// command queue, the phases with their clocks, time update modes and job
// lists, the render-image condition, the audio-clock smoothing, the pause
// and the engine callbacks; and graphs prepared on job workers while they
// post commands and take port records.
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
DirectorManager& Manager()
{
    return GetDirectorManager();
}

// A graph with one recording playable under one output.
struct OneNodeGraph
{
    explicit OneNodeGraph(std::vector<std::string>* log = nullptr, uint32_t phase = 2, uint32_t mode = kPlayableGraphTimeGame)
    {
        playable = graph->CreatePlayable<RecordingPlayable>("p", log);
        graph->CreateOutput<RecordingOutput>(kPlayableDataAny)->SetSourcePlayable(playable);
        graph->SetPhase(phase);
        graph->SetTimeUpdateMode(mode);
    }
    void Play()
    {
        // Playing only queues a command. The drain carries it out at once, so a test can run a
        // phase right after this call.
        graph->Play();
        Manager().DrainCommands();
    }
    TestPlayableGraph graph;
    RecordingPlayable* playable;
};

// Stops and plays its graph again from each notice, a given number of times.
class PingPongPlayable : public RecordingPlayable
{
public:
    void OnPlayStateChanged(int32_t state) override
    {
        RecordingPlayable::OnPlayStateChanged(state);
        // The base call has already recorded this notice, so with a limit of 12 the twelfth is
        // stored but posts nothing more.
        if (m_States.size() >= m_Limit)
            return;
        if (state == kPlayablePlaying)
            GetGraph()->Stop();
        else
            GetGraph()->Play();
    }
    size_t m_Limit = 0;
};

TEST(DirectorManager, CommandsRunInPostingOrderAndStaleOnesAreDropped)
{
    {
        SCOPED_TRACE("play then stop before a drain");
        OneNodeGraph one;
        one.graph->Play();
        one.graph->Stop();
        EXPECT_TRUE(Manager().IsInStoppedList(*one.graph));
        Manager().DrainCommands();
        EXPECT_TRUE(Manager().IsInStoppedList(*one.graph));
        // Both commands ran in posting order, so the playable saw the play and then the stop,
        // although the graph ended where it began.
        EXPECT_EQ(one.playable->m_States, (std::vector<int32_t>{kPlayablePlaying, kPlayablePaused}));
    }
    {
        SCOPED_TRACE("destroying a graph with a play queued");
        // The log lives outside the graph, because the playable cannot be asked any more once the
        // destruction has run.
        std::vector<std::string> log;
        OneNodeGraph one(&log);
        one.graph->Play();
        const HPlayableGraph handle = one.graph.Handle();
        Manager().DestroyGraph(handle);
        // The handle turns invalid as soon as destruction is requested, while the graph itself
        // goes in the drain. The queued play then meets a stale handle and is dropped, so no play
        // notice is logged.
        EXPECT_FALSE(handle.IsValid()) << "before the command runs";
        Manager().DrainCommands();
        EXPECT_EQ(log, (std::vector<std::string>{"p: pause"})) << "only the destruction's pass ran";
    }
    {
        SCOPED_TRACE("codes above 5");
        OneNodeGraph one;
        const uint64_t frame = one.graph->GetFrameID();
        Manager().PostCommand(6, one.graph.Handle());
        Manager().PostCommand(0xFFFFFFFFu, one.graph.Handle());
        Manager().DrainCommands();
        EXPECT_TRUE(Manager().IsInStoppedList(*one.graph));
        EXPECT_EQ(one.playable->m_States.size(), 0u);
        // Unknown codes change no list and send no notice, but each still advances the frame ID by
        // one.
        EXPECT_EQ(one.graph->GetFrameID(), frame + 2);
    }
    {
        SCOPED_TRACE("commands posted during a drain, up to the tenth batch");
        TestPlayableGraph graph;
        auto* playable = graph->CreatePlayable<PingPongPlayable>();
        // Each notice posts the opposite command, which lands in the next batch, and one drain
        // runs at most ten batches. Odd notices are plays and even ones stops, so the first drain
        // ends on a stop with one play still queued. The second drain runs notices 11 and 12, and
        // the limit ends the chain.
        playable->m_Limit = 12;
        graph->CreateOutput<RecordingOutput>(kPlayableDataAny)->SetSourcePlayable(playable);
        graph->Play();
        Manager().DrainCommands();
        EXPECT_EQ(playable->m_States.size(), 10u);
        EXPECT_TRUE(Manager().IsInStoppedList(*graph)) << "the tenth batch was a stop";
        Manager().DrainCommands();
        EXPECT_EQ(playable->m_States.size(), 12u);
        EXPECT_TRUE(Manager().IsInStoppedList(*graph));
    }
}

TEST(DirectorManager, ADrainStartedInsideAGraphsPassWaitsUntilThePassEnds)
{
    // The playable destroys its own graph, then something drains, as the
    // first sight of a script class does from a script callback.
    std::vector<std::string> log;
    OneNodeGraph one(&log);
    one.Play();
    log.clear();
    // The lambda captures nothing, so the handle reaches it through a static.
    static HPlayableGraph destroyed;
    destroyed = one.graph.Handle();
    one.playable->m_OnPrepare = [](RecordingPlayable&) {
        Manager().DestroyGraph(destroyed);
        // A listener of this list drains the command queue. Running the destroy here would delete
        // the graph while its own prepare is still on the stack, so the drain has to wait.
        GlobalCallbacks::Get().scriptMethodsPopulated.Invoke(nullptr);
    };
    ScopedLogCapture errors;
    Manager().SampleFrameTime(0.1f, 0.1f);
    Manager().RunPhase(2);
    EXPECT_EQ(log, (std::vector<std::string>{"p: prepare"})) << "the graph outlived its pass";
    Manager().DrainCommands();
    EXPECT_EQ(log, (std::vector<std::string>{"p: prepare", "p: pause"})) << "then the destroy ran";
    EXPECT_EQ(errors.Count(), 0u) << "no recursive pass was started";
}

TEST(DirectorManager, TheTenSystemsAreInThePlayerLoop)
{
    // Names include the stage, so a system registered under another stage is not found either.
    for (const char* name : {"EarlyUpdate/DirectorSampleTime", "FixedUpdate/DirectorFixedSampleTime", "FixedUpdate/DirectorFixedUpdate",
                             "FixedUpdate/DirectorFixedUpdatePostPhysics", "Update/DirectorUpdate",
                             "PreLateUpdate/DirectorUpdateAnimationBegin", "PreLateUpdate/DirectorUpdateAnimationEnd",
                             "PreLateUpdate/DirectorDeferredEvaluate", "PostLateUpdate/DirectorLateUpdate",
                             "PostLateUpdate/DirectorRenderImage"})
        EXPECT_NE(FindPlayerLoopSystem(name), nullptr) << name;
}

TEST(DirectorManager, EachGraphIsPreparedInItsPhaseWithItsClock)
{
    OneNodeGraph manual(nullptr, 2, kPlayableGraphTimeManual);
    OneNodeGraph fixed(nullptr, 0, kPlayableGraphTimeGame);
    OneNodeGraph unscaled(nullptr, 2, kPlayableGraphTimeUnscaledGame);
    manual.Play();
    fixed.Play();
    unscaled.Play();
    EXPECT_TRUE(manual.graph->IsPlaying());
    EXPECT_FALSE(Manager().IsInPlayingList(*manual.graph)) << "a manual graph never joins the playing list";
    for (int frame = 0; frame < 2; ++frame)
    {
        for (int step = 0; step < 3; ++step)
        {
            // The two steps differ on purpose: a graph in game time must add the 0.02 and not the
            // 0.1.
            Manager().SampleFixedTime(0.02f, 0.1f);
            Manager().RunPhase(0);
        }
        Manager().SampleFrameTime(0.05f, 0.1f);
        // The fixed steps above have already run phase 0, so the frame part starts at phase 2.
        for (uint32_t phase = 2; phase < kDirectorPhaseCount; ++phase)
            Manager().RunPhase(phase);
    }
    // Two frames of three steps at 0.02 make 0.12. The unscaled graph adds 0.1 per frame and
    // reaches 0.2, where the scaled delta would give 0.1.
    EXPECT_NEAR(fixed.playable->m_LocalTime, 0.12, 1e-6) << "the fixed step, once per fixed update";
    EXPECT_NEAR(unscaled.playable->m_LocalTime, 0.2, 1e-6);
    EXPECT_EQ(manual.playable->m_LocalTime, 0.0);
    // A manual graph takes no time from the phases and moves only by the delta passed here.
    manual.graph->Evaluate(0, 0, 0.5);
    EXPECT_EQ(manual.playable->m_LocalTime, 0.5);
}

TEST(DirectorManager, RenderImageRunsOnlyForARenderedFrameOnAValidDevice)
{
    ScopedNullGfxDevice device;
    OneNodeGraph one(nullptr, 6, kPlayableGraphTimeGame);
    one.Play();
    // Called through the entry the player loop uses, so that its checks of the render flags and
    // the device are part of the test.
    PlayerLoopSystemCallback renderImage = FindPlayerLoopSystem("PostLateUpdate/DirectorRenderImage");
    ASSERT_NE(renderImage, nullptr);
    struct Case
    {
        const char* name;
        bool render;
        bool skip;
        bool valid;
        bool prepared;
    };
    const Case cases[] = {
        {"rendered", true, false, true, true},
        {"not rendered", false, false, true, false},
        {"rendering skipped", true, true, true, false},
        {"device not valid", true, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The playable is shared by all cases, so each one looks at the change in its count and
        // does not depend on those before it.
        const int before = one.playable->m_PrepareFrames;
        Manager().SampleFrameTime(0.1f, 0.1f);
        SetPlayerRenderFlags(c.render, c.skip);
        device.Device().SetValidState(c.valid);
        renderImage();
        EXPECT_EQ(one.playable->m_PrepareFrames - before, c.prepared ? 1 : 0);
    }
    // The flags are global to the player and would otherwise carry over into later tests.
    SetPlayerRenderFlags(false, false);
}

void MakeSiblingIneligible(RecordingPlayable& playable)
{
    static_cast<Playable*>(playable.m_UserData)->SetJobEligible(false);
    // Clears itself so that it acts in the first frame only. The second frame then shows the
    // normal pass on the main thread.
    playable.m_OnPrepare = nullptr;
}

TEST(DirectorManager, AGraphWhoseJobMeetsAnIneligiblePlayableMovesToTheMainThread)
{
    TestPlayableGraph graph;
    graph->SetTimeUpdateMode(kPlayableGraphTimeGame);
    auto* root = graph->CreatePlayable<RecordingPlayable>();
    auto* first = graph->CreatePlayable<RecordingPlayable>();
    auto* second = graph->CreatePlayable<RecordingPlayable>();
    ASSERT_TRUE(Playable::Connect(first, 0, root, -1));
    ASSERT_TRUE(Playable::Connect(second, 0, root, -1));
    graph->CreateOutput<RecordingOutput>(kPlayableDataAny)->SetSourcePlayable(root);
    // The root is prepared before its inputs, so it can make the second one ineligible while the
    // job is still on its way there.
    root->m_UserData = second;
    root->m_OnPrepare = &MakeSiblingIneligible;
    graph->Play();
    Manager().SampleFrameTime(0.1f, 0.1f);
    Manager().RunPhase(2);
    // The graph was on the job list when the phase began, and the count still shows that. The job
    // prepares the first input and leaves out the second.
    EXPECT_EQ(Manager().GetJobGraphCount(2), 1u);
    EXPECT_EQ(first->m_PrepareFrames, 1);
    EXPECT_EQ(second->m_PrepareFrames, 0) << "a worker never prepares it";
    EXPECT_FALSE(graph->IsJobEligible());
    Manager().SampleFrameTime(0.1f, 0.1f);
    Manager().RunPhase(2);
    // By the second frame the graph has changed lists, and the main thread prepares the playable
    // that the job left out.
    EXPECT_EQ(Manager().GetJobGraphCount(2), 0u);
    EXPECT_EQ(Manager().GetMainThreadGraphCount(2), 1u);
    EXPECT_EQ(second->m_PrepareFrames, 1);
}

// An audio module whose DSP clock the test sets.
class FakeAudio : public IAudio
{
public:
    uint64_t GetDSPClock() override { return m_Clock; }
    uint32_t GetOutputSampleRate() override { return 48000; }
    // Several limits in the clock tests come from this length: half a buffer is 512 samples and
    // two buffers are 2048.
    uint32_t GetDSPBufferLength() override { return 1024; }
    uint64_t m_Clock = 0;
};

class DirectorClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The audio module is global, so the current one is kept to be put back. Resetting the
        // clocks makes the next sample count as a first use.
        m_Previous = GetIAudio();
        Manager().ResetClocks();
    }
    void TearDown() override
    {
        // The fake is a member of this fixture and dies with it, so the global pointer must not be
        // left on it.
        SetIAudio(m_Previous);
        Manager().ResetClocks();
    }
    // A frame of 1/64 s: 750 samples at 48 kHz.
    const DirectorClock& Sample(uint64_t reading)
    {
        m_Audio.m_Clock = reading;
        // 0.015625 is exact in binary, so the 750 samples per frame carry no rounding error and
        // most values below can be compared for equality.
        Manager().SampleFrameTime(0.015625f, 0.015625f);
        // This refers to the manager's own clock, so a reference taken from the first sample also
        // shows the later ones.
        return Manager().GetFrameClock();
    }
    IAudio* m_Previous = nullptr;
    FakeAudio m_Audio;
};

TEST_F(DirectorClockTest, WithoutAnAudioModuleADSPClockGraphKeepsTime0)
{
    SetIAudio(nullptr);
    OneNodeGraph one(nullptr, 2, kPlayableGraphTimeDSPClock);
    one.Play();
    for (int frame = 0; frame < 3; ++frame)
    {
        Manager().SampleFrameTime(0.1f, 0.1f);
        Manager().RunPhase(2);
    }
    // The graph is still prepared in each frame. Its time stands still because it follows the
    // audio clock, while the game delta goes on as usual.
    EXPECT_EQ(one.playable->m_PrepareFrames, 3);
    EXPECT_EQ(one.playable->m_LocalTime, 0.0);
    EXPECT_EQ(Manager().GetFrameClock().audioSamplePosition, 0u);
    EXPECT_EQ(Manager().GetFrameClock().deltaTime, 0.1f);
}

TEST_F(DirectorClockTest, TheAudioClockFollowsTheDSPClockWithSmoothedDrift)
{
    SetIAudio(&m_Audio);
    OneNodeGraph one(nullptr, 2, kPlayableGraphTimeDSPClock);
    one.Play();
    // First use: the position starts at the reading, no time passes.
    const DirectorClock& clock = Sample(10000);
    EXPECT_EQ(clock.sampleRate, 48000u);
    EXPECT_EQ(clock.bufferLength, 1024u);
    EXPECT_EQ(clock.audioSamplePosition, 10000u);
    EXPECT_EQ(clock.gameSamplePosition, 10000u) << "more than two buffers apart: taken over";
    EXPECT_EQ(clock.audioDeltaTime, 0.0f);
    // A drift of half a buffer is no reason to correct.
    Sample(11024);
    // The drift is the mean of the old drift and the new distance between reading and position: (0
    // + 1024) / 2 = 512. That is exactly half a buffer and not beyond it, so the position moves by
    // the plain 750.
    EXPECT_EQ(clock.drift, 512.0);
    EXPECT_EQ(clock.audioSamplePosition, 10750u);
    EXPECT_EQ(clock.audioDeltaTime, 0.015625f);
    Manager().RunPhase(2);
    // Beyond it the advance grows by half the drift over the frame.
    Sample(12048);
    // The reading is 1298 ahead of the position 10750, so the drift becomes 256 + 649 = 905, which
    // is beyond 512 and starts the correction.
    EXPECT_EQ(clock.drift, 256.0 + (12048.0 - 10750.0) * 0.5);
    const double advance = 750.0 + 905.0 * 0.015625 * 0.5;
    // The advance is about 757.07 samples. The position takes the whole 757, and the rest is kept
    // as the fraction so that it is not lost.
    EXPECT_EQ(clock.audioSamplePosition, 10750u + 757u);
    EXPECT_DOUBLE_EQ(clock.audioSampleFraction, advance - 757.0);
    EXPECT_FLOAT_EQ(clock.audioDeltaTime, static_cast<float>(advance / 48000.0));
    // The game position gets no correction: 10000 plus two frames of 750.
    EXPECT_EQ(clock.gameSamplePosition, 11500u);
    Manager().RunPhase(2);
    // The sum of the two frames whose phase was run. The first sample passed no time and had no
    // phase run after it.
    EXPECT_NEAR(one.playable->m_LocalTime, 0.015625 + advance / 48000.0, 1e-6);
    // An unchanged reading leaves the drift.
    Sample(12048);
    // Averaging again would have given (905 + 541) / 2 = 723, so a reading that has not moved must
    // be recognised and left out.
    EXPECT_EQ(clock.drift, 905.0);
}

TEST_F(DirectorClockTest, TheDriftIsA32BitDifferenceAcrossAWrapAndBelowThePosition)
{
    SetIAudio(&m_Audio);
    const uint64_t wrap = uint64_t{1} << 32;
    const DirectorClock& clock = Sample(wrap - 100);
    // The reading is 1024 ahead of the position across the 32-bit boundary, so the drift is the
    // same 512 as without a wrap, and the position moves on by 750 to wrap + 650.
    Sample(wrap + 924);
    EXPECT_EQ(clock.drift, 512.0);
    EXPECT_EQ(clock.audioSamplePosition, wrap + 650);
    // A reading behind the position: a negative difference.
    Sample(wrap + 400);
    // The reading is 250 behind the position, so the mean is 512 / 2 - 250 / 2 = 131. Taken as
    // unsigned, the distance would be about four billion.
    EXPECT_EQ(clock.drift, 256.0 - 125.0);
}

TEST_F(DirectorClockTest, AfterAResumeTheFirstDeltaIs0AndThePositionRestartsAtTheReading)
{
    SetIAudio(&m_Audio);
    Sample(10000);
    Sample(11000);
    Sample(12000);
    EXPECT_GT(Manager().GetFrameClock().audioDeltaTime, 0.0f);
    Manager().OnApplicationPause(true);
    EXPECT_TRUE(Manager().IsApplicationPaused());
    Manager().OnApplicationPause(false);
    // The position was near 11500 before the pause. Without a restart the jump to 500000 would
    // enter the drift and distort many frames.
    const DirectorClock& clock = Sample(500000);
    EXPECT_EQ(clock.audioDeltaTime, 0.0f);
    EXPECT_EQ(clock.audioSamplePosition, 500000u);
    EXPECT_EQ(clock.drift, 0.0);
}

TEST(DirectorManager, ThePauseReachesEveryPlayableOfEveryPlayingGraph)
{
    OneNodeGraph playing;
    // Connected to no output, so it is reached only if the pause walks all playables of the graph
    // and not just the tree under an output.
    playing.graph->CreatePlayable<RecordingPlayable>();
    OneNodeGraph stopped;
    playing.Play();
    Manager().OnApplicationPause(true);
    Manager().OnApplicationPause(false);
    EXPECT_EQ(playing.playable->m_Pauses, (std::vector<bool>{true, false}));
    auto* second = static_cast<RecordingPlayable*>(PlayableGraph::GetNextPlayable(*playing.playable));
    EXPECT_EQ(second->m_Pauses.size(), 2u);
    EXPECT_TRUE(stopped.playable->m_Pauses.empty());
    EXPECT_FALSE(Manager().IsApplicationPaused());
}

TEST(DirectorManager, EngineCallbacksDrainClearTheCacheAndResetTheClocks)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Both clean-up lists hold the same listener.
    bool shared = false;
    // Entries are compared by function, since the lists hold separate entries for the same
    // listener.
    for (uint32_t i = 0; i < callbacks.afterCleanupAllObjects.GetCount(); ++i)
        shared = shared || callbacks.beforeCleanupAllObjects.IsRegistered(callbacks.afterCleanupAllObjects.GetEntry(i).function);
    EXPECT_TRUE(shared);

    OneNodeGraph one;
    one.graph->Play();
    const uint8_t generation = Manager().GetScriptCallbackGeneration();
    callbacks.afterCleanupAllObjects.Invoke();
    // The play was only queued, so being in this list shows that the clean-up callback drained the
    // queue.
    EXPECT_TRUE(Manager().IsInPlayingList(*one.graph));
    one.graph->Stop();
    callbacks.scriptMethodsPopulated.Invoke(nullptr);
    EXPECT_TRUE(Manager().IsInStoppedList(*one.graph));
    // Two callbacks were invoked and each moves the generation on by one. It wraps at 4, so a
    // start at 3 ends at 1.
    EXPECT_EQ(Manager().GetScriptCallbackGeneration(), (generation + 2) % 4);

    Manager().SampleFrameTime(0.1f, 0.1f);
    callbacks.didResetTime.Invoke();
    // The first sample after a reset has nothing to measure from and gives 0; the one after it is
    // normal again.
    Manager().SampleFrameTime(0.1f, 0.1f);
    EXPECT_EQ(Manager().GetFrameClock().deltaTime, 0.0f) << "game time restarted";
    EXPECT_EQ(Manager().GetFrameClock().unscaledDeltaTime, 0.0f);
    Manager().SampleFrameTime(0.1f, 0.1f);
    EXPECT_EQ(Manager().GetFrameClock().deltaTime, 0.1f);
}

// Each prepare grows the root's inputs (port records taken on the worker);
// the second frame makes a leaf ineligible (commands posted from it).
void GrowAndMaybeStopJobs(RecordingPlayable& root)
{
    root.SetInputCount(root.GetInputCount() + 5);
    // The user data is null for graphs that should stay on the workers, so those only grow their
    // inputs.
    if (root.m_PrepareFrames == 2 && root.m_UserData)
        static_cast<Playable*>(root.m_UserData)->SetJobEligible(false);
}

TEST(DirectorJobs, GraphsPreparedOnWorkersPostCommandsAndTakePortRecords)
{
    // The first round creates no job queue and the second uses one worker; both must end with the
    // same counts.
    for (int workers : {0, 1})
    {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        if (workers)
            CreateJobQueue("Director", "Director worker", workers);
        constexpr int kGraphs = 12;
        std::vector<std::unique_ptr<TestPlayableGraph>> graphs;
        std::vector<RecordingPlayable*> leaves;
        for (int i = 0; i < kGraphs; ++i)
        {
            auto& graph = graphs.emplace_back(std::make_unique<TestPlayableGraph>());
            (*graph)->SetTimeUpdateMode(kPlayableGraphTimeGame);
            auto* root = (*graph)->CreatePlayable<RecordingPlayable>();
            auto* leaf = (*graph)->CreatePlayable<RecordingPlayable>();
            ASSERT_TRUE(Playable::Connect(leaf, 0, root, -1));
            (*graph)->CreateOutput<RecordingOutput>(kPlayableDataAny)->SetSourcePlayable(root);
            root->m_OnPrepare = &GrowAndMaybeStopJobs;
            // Odd graphs get their leaf to switch off and even ones get none, which makes six
            // graphs of each kind.
            root->m_UserData = i % 2 ? leaf : nullptr;
            leaves.push_back(leaf);
            (*graph)->Play();
        }
        for (int frame = 0; frame < 4; ++frame)
        {
            Manager().SampleFrameTime(0.1f, 0.1f);
            Manager().RunPhase(2);
        }
        EXPECT_EQ(Manager().GetJobGraphCount(2), static_cast<uint32_t>(kGraphs / 2));
        EXPECT_EQ(Manager().GetMainThreadGraphCount(2), static_cast<uint32_t>(kGraphs / 2));
        for (int i = 0; i < kGraphs; ++i)
        {
            EXPECT_EQ((*graphs[i])->IsJobEligible(), i % 2 == 0) << i;
            // An odd graph's leaf is left out in frame 2 and prepared on the main thread in frames
            // 3 and 4, which makes 3.
            EXPECT_EQ(leaves[i]->m_PrepareFrames, i % 2 ? 3 : 4) << "the frame it turned ineligible is skipped";
            // One input from the connection and five from each of four prepares make 21, whichever
            // thread ran them.
            EXPECT_EQ((*graphs[i])->GetFirstPlayable()->GetInputCount(), 1 + 4 * 5);
        }
        uint32_t records = 0;
        for (uint32_t capacityClass = 0; capacityClass < DirectorManager::kPortRecordClassCount; ++capacityClass)
            records += Manager().GetPortRecordsInUse(capacityClass);
        // 12 graphs with two playables each use 24 records. The roots outgrew earlier records on
        // the way, so a higher sum would mean that those were not given back.
        EXPECT_EQ(records, static_cast<uint32_t>(2 * kGraphs)) << "one record per playable";
        EXPECT_EQ(Manager().GetPortRecordsInUse(3), static_cast<uint32_t>(kGraphs)) << "21 inputs: class 3";
        // The graphs go before the queue that ran their jobs, and before the next round counts
        // port records again.
        graphs.clear();
        if (workers)
            DestroyJobQueue();
    }
}
} // namespace
