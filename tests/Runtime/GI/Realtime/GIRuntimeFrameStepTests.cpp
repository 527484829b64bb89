// The GI runtime's per-frame step on the null solver: when it does nothing
// at all, where it ends early, the time budget, the solver held back while
// albedo renders shrink their list, solving to convergence, the atlas
// uploads and releases, and the light-probe callbacks; and many steps while
// the solver's workers run.
#include <gtest/gtest.h>
#include <vector>
#include "Platform/GI/GIAllocation.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GI/Realtime/AtlasTextureRecord.h"
#include "Runtime/GI/Realtime/GIUpdateBudget.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/CommandLine.h"
#include "tests/Runtime/GI/Realtime/GIRuntimeStepTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace GIRuntimeFrameStepTests
{
// The callback is a plain function without a user pointer, so its count has to be a global. The
// test that uses it sets it back to 0 first.
int gProbesChanged = 0;
void CountProbesChanged()
{
    ++gProbesChanged;
}

// Tests compare the manager's counters and lists before and after a step. Work that the solver
// does on its own threads is only read after a flush, or given several steps to arrive.
class GIRuntimeFrameStepTest : public GIRuntimeStepTest
{
protected:
    // The step's observable state.
    struct Snapshot
    {
        bool allOutputsReady;
        uint32_t solverUpdateCount;
        int32_t albedoVersion, outputVersion, previousPending;
        size_t pendingUpdates, pendingApplies;
        Hash128 environmentHash;
        // The comparison is generated from the members, so a field added to the struct is compared
        // without further work.
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot Take() const
    {
        const GIRuntimeManager& m = *m_Manager;
        // The pending lists go in by size only. An entry replaced by another would not be noticed.
        return Snapshot{m.allOutputsReady, m.solverUpdateCount, m.albedoVersion, m.outputVersion, m.previousPendingAlbedoCount,
                        m.pendingAlbedoUpdates.size(), m.pendingAlbedoApplies.size(), m.environmentHash};
    }
    // Stops the systems and probe sets solving, so nothing writes their outputs.
    void StopSolving()
    {
        // The first flush lets steps already queued finish, so that none of them writes after the
        // counters are cleared. The second waits until the cleared counters have taken effect.
        Solver().FlushAndWait();
        Solver().SetUpdateCounter(0);
        Solver().FlushAndWait();
    }
    // This takes the first atlas and needs at least one, so a scene must be loaded.
    AtlasTextureRecord& Atlas() { return *m_Manager->atlases.begin()->second; }
};

TEST_F(GIRuntimeFrameStepTest, NothingChangesWhenRealtimeGIIsOffTheRunIsHeadlessOrThereIsNoUpdateManager)
{
    struct Case
    {
        const char* what;
        bool load;
        // The pointer is a plain function pointer, so the lambdas capture nothing and get the
        // fixture as their argument.
        void (*arrange)(GIRuntimeFrameStepTest&);
    };
    const Case cases[] = {
        {"realtime GI off", true, [](GIRuntimeFrameStepTest& t) { t.GI().m_EnableRealtimeLightmaps = false; }},
        {"headless", true, [](GIRuntimeFrameStepTest&) {
             const char* const arguments[] = {"quarn-player", "-headless"};
             SetupCommandLine(2, arguments);
         }},
        {"no update manager", false, [](GIRuntimeFrameStepTest&) {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new manager has no update manager until something is loaded, which is how the case
        // that does not load gets its condition.
        m_Manager = std::make_unique<GIRuntimeManager>();
        if (c.load)
            LoadScene();
        // The entry is bait: a step that did run would take up this unknown system and the list
        // would shrink, which the snapshot shows.
        m_Manager->pendingAlbedoUpdates.Insert(Hash128(7, 7));
        c.arrange(*this);
        // The settings are installed after arrange has changed them, so that the step sees the
        // change.
        m_Settings->InstallAsCurrent();
        const Snapshot before = Take();
        Step(3);
        EXPECT_TRUE(Take() == before);
        EXPECT_FALSE(m_Manager->allOutputsReady);
        // The command line and the settings outlive the case, so both are put back before the next
        // one.
        ResetCommandLineForTests();
        GI().m_EnableRealtimeLightmaps = true;
        m_Settings->InstallAsCurrent();
    }
}

TEST_F(GIRuntimeFrameStepTest, ANewTierCPUUsageMakesTheStepRecreateTheUpdateManager)
{
    LoadScene();
    m_Manager->processorCount = 4;
    // A quarter of 4 processors gives 1 worker and the half set below gives 2, so the second value
    // differs enough to force a new update manager.
    m_Graphics->GetTierSettings(GetGraphicsCaps().activeTier).realtimeGICPUUsage = 25;
    StepSettled();
    EXPECT_EQ(m_Manager->workerThreadCount, 1);
    m_Graphics->GetTierSettings(GetGraphicsCaps().activeTier).realtimeGICPUUsage = 50;
    // The new update manager takes the system again, and with it its albedo render, which this device refuses.
    ScopedLogCapture log;
    Step();
    EXPECT_EQ(m_Manager->workerThreadCount, 2);
    EXPECT_TRUE(HoldsSystemOf(kStepSystemData));
}

TEST_F(GIRuntimeFrameStepTest, ALoadInProgressOrABusySolverEndsTheStepAfterTheReadinessRefresh)
{
    LoadScene();
    // The flag is set by hand although nothing was solved, so that seeing it false afterwards
    // proves the refresh came before the early end.
    m_Manager->allOutputsReady = true;
    m_Manager->sceneGILoadPending.store(true);
    Snapshot before = Take();
    Step();
    EXPECT_FALSE(m_Manager->allOutputsReady) << "refreshed: nothing was solved yet";
    EXPECT_EQ(m_Manager->solverUpdateCount, before.solverUpdateCount);
    m_Manager->sceneGILoadPending.store(false);

    // A solver that may hold no queued step is always busy, until the
    // settings are sent again (the manager's copy asks for that).
    m_Manager->workerProperties.maxQueuedSteps = 0;
    // The limit is changed in the manager's copy and sent to the solver directly, so both agree
    // and no difference between them prompts a new send.
    Solver().SetWorkerProperties(m_Manager->workerProperties);
    before = Take();
    Step(2);
    EXPECT_EQ(m_Manager->solverUpdateCount, before.solverUpdateCount);
    // The environment hash is still the empty one, so the step ended before it came to the
    // environment.
    EXPECT_EQ(m_Manager->environmentHash, Hash128()) << "nothing after the busy test";
    // Solving to convergence passes over the busy test, so the same solver that was refused two
    // steps now gets work.
    m_Manager->solveToConvergence = true;
    Step();
    EXPECT_GT(m_Manager->solverUpdateCount, before.solverUpdateCount) << "solving to convergence goes on";
}

TEST_F(GIRuntimeFrameStepTest, TheBudgetIsTheGISettingsFirstWordAndOf0AppliesOneAlbedoPerStep)
{
    EXPECT_EQ(GISettings().m_UpdateBudgetMilliseconds, 8u);
    const uint64_t now = GetTimeTicks();
    // A budget of 0 counts as spent at the very moment it starts. Work loops that look at the
    // budget after an item therefore still do one.
    EXPECT_TRUE(IsGIBudgetSpent(now, 0));
    EXPECT_FALSE(IsGIBudgetSpent(now, kUnspentBudget));

    LoadScene();
    GI().m_UpdateBudgetMilliseconds = 0;
    m_Settings->InstallAsCurrent();
    const Hash128 unknown(0xFF, 0);
    // The first step takes the known system, as the empty log shows, and the second one tries the
    // unknown system.
    m_Manager->pendingAlbedoApplies.Insert(kStepSystemKit);
    m_Manager->pendingAlbedoApplies.Insert(unknown);
    ScopedLogCapture log;
    StepSettled();
    EXPECT_EQ(m_Manager->pendingAlbedoApplies.size(), 1u) << "one apply in the step";
    EXPECT_EQ(m_Manager->albedoVersion, 1);
    EXPECT_EQ(log.Count(), 0u);
    StepSettled();
    EXPECT_EQ(m_Manager->pendingAlbedoApplies.size(), 1u) << "the unknown one is kept";
    // The version goes up with the pass itself, even though its only apply failed and was kept for
    // another try.
    EXPECT_EQ(m_Manager->albedoVersion, 2);
    ASSERT_EQ(log.Count(), 2u) << "one try, two lines";
    EXPECT_EQ(log.Entry(1).message, "Failed to issue albedo update.");
    m_Manager->pendingAlbedoApplies.Erase(unknown);
    StepSettled();
    EXPECT_EQ(m_Manager->albedoVersion, 2) << "no apply pass over an empty list";
    AtlasedSystem& system = *m_Manager->systemsByGuid[kStepSystemKit];
    EXPECT_TRUE(system.GetAlbedoData().changed);

    // Every system is marked for a fresh solve only by the pass that empties the list.
    system.SetMarked(false);
    m_Manager->pendingAlbedoApplies.Insert(kStepSystemKit);
    m_Manager->pendingAlbedoApplies.Insert(unknown);
    m_Manager->ApplyPendingAlbedo(0);
    // The mark is read only after a flush, so that a change still queued for the solver is not
    // missed.
    Solver().FlushAndWait();
    EXPECT_FALSE(system.IsMarked()) << "the unknown one is left";
    m_Manager->pendingAlbedoApplies.Erase(unknown);
    // Now the known system is the only entry, so this pass empties the list and the mark appears.
    m_Manager->pendingAlbedoApplies.Insert(kStepSystemKit);
    m_Manager->ApplyPendingAlbedo(0);
    Solver().FlushAndWait();
    EXPECT_TRUE(system.IsMarked());
    EXPECT_TRUE(m_Manager->pendingAlbedoApplies.empty());
}

TEST_F(GIRuntimeFrameStepTest, WhileAlbedoWorkShrinksTheSolverWaitsAndThenRunsOnEveryFifthStep)
{
    LoadScene();
    GI().m_UpdateBudgetMilliseconds = 0;
    m_Settings->InstallAsCurrent();
    // Unknown systems: each render is tried once and dropped, one per step.
    for (uint64_t id = 1; id <= 4; ++id)
        m_Manager->pendingAlbedoUpdates.Insert(Hash128(0x1000 + id, 0));
    const uint32_t solved = m_Manager->solverUpdateCount;
    Step(3);
    EXPECT_EQ(m_Manager->solverUpdateCount, solved) << "shrinking: environment, lights, applies and solve wait";
    EXPECT_EQ(m_Manager->environmentHash, Hash128());

    // A list that keeps its size: the solver part runs on every fifth step.
    m_Manager->deferredStepCounter = 0;
    m_Manager->previousPendingAlbedoCount = int32_t(m_Manager->pendingAlbedoUpdates.size());
    std::vector<bool> ran;
    uint64_t next = 0x2000;
    for (int step = 0; step < 10; ++step)
    {
        // One new entry goes in and the step drops one, so the size after each step is the same.
        // The ids keep rising and never meet those used above, since an id already in the list
        // would not make it longer.
        m_Manager->pendingAlbedoUpdates.Insert(Hash128(next++, 0));
        const uint32_t before = m_Manager->solverUpdateCount;
        Step();
        ran.push_back(m_Manager->solverUpdateCount != before);
    }
    // The fifth and the tenth step run the solver part, which are places 4 and 9 here.
    EXPECT_EQ(ran, (std::vector<bool>{false, false, false, false, true, false, false, false, false, true}));
    EXPECT_EQ(m_Manager->environmentHash, m_Manager->GetCurrentEnvironmentHash()) << "the environment went with the solver part";
}

TEST_F(GIRuntimeFrameStepTest, SolvingToConvergenceStepsOnceWithoutSystemsAndUntilNoneHasSolvesLeft)
{
    // An update manager without any system is made directly, because without one the step would do
    // nothing at all.
    m_Manager->GetOrCreateUpdateManager();
    m_Manager->solveToConvergence = true;
    Step();
    EXPECT_EQ(m_Manager->solverUpdateCount, 1u) << "no systems: one update step";

    m_Manager = std::make_unique<GIRuntimeManager>();
    LoadScene();
    StepSettled();
    m_Manager->solveToConvergence = true;
    const uint32_t before = m_Manager->solverUpdateCount;
    Step();
    EXPECT_GT(m_Manager->solverUpdateCount, before);
    // A counter of 0 or below means that the system has no solves left.
    for (const auto& [kit, system] : m_Manager->systemsByGuid)
        EXPECT_LE(system->GetSolveCounter(), 0);
}

TEST_F(GIRuntimeFrameStepTest, DirtyAtlasTexturesAreUploadedAndClearedAndADestroyedOneOnlyCleared)
{
    LoadScene();
    StepSettled(3);
    StopSolving();
    // This step takes up what was written before the solving stopped, after which the flags can
    // only be set by the test itself.
    StepSettled();
    AtlasTextureRecord& atlas = Atlas();
    for (int32_t index = 0; index < kGIAtlasTextureCount; ++index)
        EXPECT_EQ(atlas.dirty[index].load(), 0) << index;

    Texture2D* irradiance = static_cast<Texture2D*>(Object::IDToPointer(atlas.textureInstanceIDs[0]));
    ASSERT_NE(irradiance, nullptr);
    // The record still holds the id of the destroyed texture, so its lookup finds nothing in the
    // next step.
    DestroySingleObject(static_cast<Object*>(Object::IDToPointer(atlas.textureInstanceIDs[1])));
    atlas.dirty[0].store(1);
    atlas.dirty[1].store(1);
    const int32_t version = m_Manager->outputVersion;
    StepSettled();
    EXPECT_EQ(atlas.dirty[0].load(), 0);
    EXPECT_EQ(atlas.dirty[1].load(), 0) << "cleared though its texture is gone";
    EXPECT_TRUE(irradiance->IsUploaded());
    // Two flags were set but the version goes up by one, as it counts steps with new output and
    // not textures.
    EXPECT_EQ(m_Manager->outputVersion, version + 1);
    StepSettled();
    EXPECT_EQ(m_Manager->outputVersion, version + 1) << "nothing dirty";
}

TEST_F(GIRuntimeFrameStepTest, NewProbeOutputTellsLightProbeUsersAndUnusedAtlasRecordsAreReleased)
{
    LoadScene();
    GlobalCallbacks::Get().lightProbesChanged.Register(&CountProbesChanged);
    gProbesChanged = 0;
    // The output arrives when the workers are done with it, so the loop allows up to 50 steps and
    // stops at the first call.
    for (int step = 0; step < 50 && gProbesChanged == 0; ++step)
        StepSettled();
    EXPECT_GT(gProbesChanged, 0);
    // A step notes what the solver wrote by the step before.
    StopSolving();
    // The first of these steps may still report output from before the stop, so the count is taken
    // only after both.
    StepSettled(2);
    const int told = gProbesChanged;
    StepSettled(2);
    EXPECT_EQ(gProbesChanged, told) << "no new output";
    // The callback list is shared by the whole process, so the function must not stay registered
    // beyond this test.
    GlobalCallbacks::Get().lightProbesChanged.Unregister(&CountProbesChanged);

    const Hash128 unused(0x77, 0x77);
    // No system refers to this record. The manager releases it in the step, so the test does not
    // free it.
    m_Manager->atlases[unused] = GINew<AtlasTextureRecord>("AtlasTextureRecord");
    StepSettled();
    EXPECT_EQ(m_Manager->atlases.count(unused), 0u);
    EXPECT_EQ(m_Manager->atlases.size(), 1u) << "the system's own atlas stays";
}

// Under ThreadSanitizer: a step that uploads while the solver's workers
// write. The ambient changes every round, so every round's solve writes new
// output; a step uploads it, or the next round's step together with that
// round's own when the workers were quicker than its upload.
TEST_F(GIRuntimeFrameStepTest, StepsUploadWhileTheSolversWorkersWrite)
{
    // All of 4 processors gives 4 workers, which is checked at the end. Both values are set before
    // the scene is loaded.
    m_Manager->processorCount = 4;
    m_Graphics->GetTierSettings(GetGraphicsCaps().activeTier).realtimeGICPUUsage = 100;
    LoadScene();
    StepSettled(2);
    const int32_t start = m_Manager->outputVersion;
    constexpr int kRounds = 100;
    for (int round = 0; round < kRounds; ++round)
    {
        // The grey runs from 0.0 to 0.9 and starts again, so two rounds in a row never have the
        // same ambient.
        const float grey = float(round % 10) / 10.0f;
        m_RenderSettings->m_AmbientSkyColor = ColorRGBAf(grey, grey, grey, 1.0f);
        Step();
        StepSettled();
    }
    // One more step collects output of the last round that its own steps did not upload.
    StepSettled();
    EXPECT_EQ(m_Manager->workerThreadCount, 4);
    const int32_t uploads = m_Manager->outputVersion - start;
    // Uploads of two neighbouring rounds may fall together but not more, so 100 rounds give
    // between 50 and 100.
    EXPECT_GE(uploads, kRounds / 2);
    EXPECT_LE(uploads, kRounds);
    for (int32_t index = 0; index < kGIAtlasTextureCount; ++index)
        EXPECT_EQ(Atlas().dirty[index].load(), 0) << index;
}
}
