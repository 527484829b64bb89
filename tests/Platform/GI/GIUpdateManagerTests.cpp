// The null solver: requests at once before its worker runs and in order on
// it after; a step lights every due system and probe set with its
// environment's mean colour through the thread group's three phases; the
// busy query, the refusals, and the set-parameter requests of an absent target.
#include <gtest/gtest.h>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>
#include "Platform/GI/GIAllocation.h"
#include "Platform/GI/GINullSolutionSpace.h"
#include "Platform/GI/GIOutputEncoding.h"
#include "Platform/GI/GIProbeSet.h"
#include "Platform/GI/GIUpdateManager.h"
#include "Runtime/Threads/ThreadCreationRefusal.h"
#include "tests/Platform/GI/GISolverTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace GIUpdateManagerTests
{
const Hash128 kSystem(0x51, 0x1);
const Hash128 kProbeSet(0x9b, 0x2);
const Hash128 kEnvironment(0, 8);

// Owns a manager without a running worker and the precomputed objects the tests allocate from.
// Until the first UpdateStep, requests made through it take effect at once, which is why the
// helpers need no flush when used for setup.
struct SolverFixture
{
    // A group passed in is handed over to the manager: the tests create it with GINew and never
    // delete it themselves.
    explicit SolverFixture(GIThreadGroup* group = nullptr)
    {
        GIUpdateManagerProperties properties;
        properties.m_ThreadGroup = group;
        manager = std::make_unique<GIUpdateManager>(properties);
        // The workspace and the core carry the same identifier, and it is the name by which later
        // requests find the system. The numbers are five input sample points, a 2 x 2 output and
        // two probes.
        NameGIObject(workspace, kSystem, 5);
        NameGIObject(core, kSystem, 2, 2);
        NameGIObject(probeCore, kProbeSet, 2);
    }
    // A system of a 2 x 2 output lit by kEnvironment, added with its two outputs.
    GISystemBase* AddLitSystem(GIGpuTexture* irradiance, GIGpuTexture* directionality, int32_t irradianceFormat)
    {
        // Either texture may be null, which leaves the system without that output. The system is
        // still lit, as the input lighting test relies on.
        GISystemBase* system = manager->AllocateSystem(&workspace, nullptr, 1);
        EXPECT_TRUE(manager->AddSystem(system));
        system->SetSolutionSpace(manager->AllocateSolutionSpace(&core, irradiance, directionality, irradianceFormat));
        // Has to come after AddSystem: the request looks the system up by its identifier and does
        // nothing if none is held.
        manager->SetSystemParameter(kSystem, &GISystemBase::SetEnvironment, kEnvironment);
        return system;
    }
    // Faces of one texel each: red 0..5, green as given, blue 1.
    void SetEnvironment(float green = 0.5f)
    {
        // The mean over the faces is what the tests expect back: red (0 + 1 + 2 + 3 + 4 + 5) / 6 =
        // 2.5, green as given and blue 1. Six faces of one RGBA texel make 24 floats.
        std::vector<float> texels;
        for (int face = 0; face < 6; ++face)
            texels.insert(texels.end(), {float(face), green, 1.0f, 1.0f});
        manager->SetEnvironment(kEnvironment, 1, texels.data());
    }

    std::unique_ptr<GIUpdateManager> manager;
    GIInputWorkspace workspace;
    GIRadSystemCore core;
    GIRadProbeSetCore probeCore;
};

TEST(GIUpdateManager, RunsRequestsAtOnceBeforeItsWorkerStartsAndInOrderOnItAfter)
{
    SolverFixture solver;
    GIUpdateManager& manager = *solver.manager;
    GISystemBase* system = manager.AllocateSystem(&solver.workspace, nullptr, 1);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetIdentifier(), kSystem);
    // A system that was never solved reports -1, which differs from the 0 of one whose solves are
    // used up.
    EXPECT_EQ(system->GetSolveCounter(), -1);
    ASSERT_TRUE(manager.AddSystem(system));
    EXPECT_TRUE(manager.HoldsSystem(kSystem));
    EXPECT_EQ(manager.GetSystemCount(), 1u) << "no worker yet: the add ran at once";

    // The first step starts the worker, so the requests after it are queued instead of run at
    // once.
    manager.UpdateStep();
    EXPECT_TRUE(manager.IsWorkerRunning());
    manager.SetUpdateCounter(3);
    manager.RemoveSystem(kSystem);
    // HoldsSystem already counts the removal although the worker may not have reached it.
    // GetSystemCount tells what has been carried out, so it is only read after the flush.
    EXPECT_FALSE(manager.HoldsSystem(kSystem)) << "answered from what was requested";
    manager.FlushAndWait();
    EXPECT_EQ(manager.GetSystemCount(), 0u);
    EXPECT_EQ(manager.GetCompletedStepCount(), 1u);

    manager.Stop();
    EXPECT_FALSE(manager.IsWorkerRunning());
    // With the worker stopped, the flush below has to return and not wait for a thread that is
    // gone.
    manager.MarkAll(); // at once again: nothing to wait for
    manager.FlushAndWait();
}

// A worker the system refuses is asked for once and said once; the steps
// then run at once on the caller.
TEST(GIUpdateManager, AWorkerTheSystemRefusesIsAskedForOnceAndTheStepsRunOnTheCaller)
{
    SolverFixture solver;
    GIUpdateManager& manager = *solver.manager;
    ScopedLogCapture log;
    {
        // The refusal lasts only for this block. All three steps fall inside it, so a count of 1
        // means that the second and third step did not ask for a thread again.
        ScopedThreadCreationRefusal refusal;
        for (int step = 0; step < 3; ++step)
            manager.UpdateStep();
        EXPECT_EQ(refusal.GetRefusedCount(), 1);
    }
    EXPECT_FALSE(manager.IsWorkerRunning());
    // No flush is needed before this: steps on the calling thread are complete when UpdateStep
    // returns.
    EXPECT_EQ(manager.GetCompletedStepCount(), 3u);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Realtime GI steps run on the calling thread: the system refused a thread (error " + std::to_string(EAGAIN) + ")");
}

TEST(GIUpdateManager, AStepLightsEachOutputWithItsEnvironmentInTheDestinationsFormat)
{
    struct Case
    {
        int32_t irradianceOutput;
        int32_t colorSpace;
    };
    // RGBM is run in both colour spaces because its exponent depends on them, and RGB9E5 in one.
    for (const Case& test : {Case{kGIIrradianceOutputRGB9E5, 1}, Case{kGIIrradianceOutputRGBM, 1}, Case{kGIIrradianceOutputRGBM, 0}})
    {
        SCOPED_TRACE(test.irradianceOutput * 10 + test.colorSpace);
        SolverFixture solver;
        // 2 x 2 texels in rows of 3, so the padding shows what was not written.
        std::vector<uint32_t> irradiancePixels(6, 0xDEADBEEF), directionPixels(6, 0xDEADBEEF);
        // The requested encoding has to match the texture's format, or the output would not be
        // attached and nothing would be written.
        const int32_t irradianceFormat = test.irradianceOutput == kGIIrradianceOutputRGB9E5 ? kGITextureFormatRGB9E5 : kGITextureFormatRGBA8;
        // The pitch is in bytes: 12 is three texels of four bytes, one more than the output is
        // wide.
        BufferTextureUpdater irradianceUpdater(irradiancePixels.data(), 12, irradianceFormat, test.colorSpace);
        BufferTextureUpdater directionUpdater(directionPixels.data(), 12, kGITextureFormatRGBA8);
        BufferGpuTexture irradiance(irradianceUpdater), direction(directionUpdater);
        GISystemBase* system = solver.AddLitSystem(&irradiance, &direction, test.irradianceOutput);
        solver.SetEnvironment();
        solver.manager->UpdateStep();
        // The pixels belong to this test but are written by the worker, so they must not be read
        // before the flush returns.
        solver.manager->FlushAndWait();

        const GISolutionSpace& space = *system->GetSolutionSpace();
        EXPECT_FALSE(space.HasNewOutput());
        EXPECT_TRUE(space.IsOutputValid(kGIOutputIrradiance));
        EXPECT_TRUE(space.IsOutputValid(kGIOutputDirectionality));
        // Rows start at indices 0 and 3, so these four are the output and 2 and 5 are the padding.
        for (int texel : {0, 1, 3, 4})
        {
            float rgb[3];
            if (irradianceFormat == kGITextureFormatRGB9E5)
                DecodeGIRGB9E5(irradiancePixels[size_t(texel)], rgb);
            else
                DecodeGIRGBM(reinterpret_cast<const uint8_t*>(&irradiancePixels[size_t(texel)]), GIRGBMExponent(test.colorSpace), rgb);
            // The mean of the environment's faces. The tolerance covers the precision of both
            // encodings.
            EXPECT_NEAR(rgb[0], 2.5f, 0.03f);
            EXPECT_NEAR(rgb[1], 0.5f, 0.03f);
            EXPECT_NEAR(rgb[2], 1.0f, 0.03f);
            const uint8_t* direction = reinterpret_cast<const uint8_t*>(&directionPixels[size_t(texel)]);
            EXPECT_EQ(std::vector<int>(direction, direction + 4), (std::vector<int>{128, 128, 128, 0}));
        }
        // The padding keeps its fill value, which shows that the writer steps by the pitch and
        // stops at the output's width.
        EXPECT_EQ(irradiancePixels[2], 0xDEADBEEFu);
        EXPECT_EQ(directionPixels[5], 0xDEADBEEFu);
    }
}

TEST(GIUpdateManager, SolveCountersCountDownAndMarkAllSolvesOnceMore)
{
    SolverFixture solver;
    uint32_t pixels[4] = {};
    BufferTextureUpdater updater(pixels, 8, kGITextureFormatRGB9E5);
    BufferGpuTexture texture(updater);
    GISystemBase* system = solver.AddLitSystem(&texture, nullptr, kGIIrradianceOutputRGB9E5);
    solver.SetEnvironment();
    // Filled with 7 so that the zeros expected at the end must have been written by a solve.
    std::vector<float> records(2 * kGIProbeCoefficientFloats, 7.0f);
    GIProbeSet* probeSet = solver.manager->AllocateProbeSet(&solver.probeCore, 0, nullptr, kGIProbeOutputSH, records.data(), records.size() * 4);
    ASSERT_NE(probeSet, nullptr);
    ASSERT_TRUE(solver.manager->AddProbeSet(probeSet));
    solver.manager->SetProbeSetParameter(kProbeSet, &GIProbeSet::SetEnvironment, kEnvironment);
    // Two solves are due from here: the first two steps use them up, and the third finds nothing
    // to do.
    solver.manager->SetUpdateCounter(2);

    // Each solve of steps 2 and 4 finds another environment than the one before.
    std::vector<int32_t> probeStates;
    std::vector<bool> written;
    for (int step = 0; step < 4; ++step)
    {
        // With an unchanged environment the second solve would produce the same output and skip
        // writing it, and the step would look as if it had not solved.
        if (step == 1)
            solver.SetEnvironment(0.25f);
        if (step == 3)
        {
            solver.SetEnvironment();
            // The counter ran out two steps earlier, so without this the new environment alone
            // would not lead to a solve.
            solver.manager->MarkAll();
        }
        // Cleared before each step, so a value other than 0 afterwards can only come from this
        // step's write.
        pixels[0] = 0;
        solver.manager->UpdateStep();
        solver.manager->FlushAndWait();
        written.push_back(pixels[0] != 0);
        probeStates.push_back(probeSet->GetUpdateCounter());
    }
    // The two sequences agree: the third step neither writes the pixel nor raises the probe set's
    // counter, which stays at 2. The fourth does both.
    EXPECT_EQ(written, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(probeStates, (std::vector<int32_t>{1, 2, 2, 3}));
    // A converged system's output is not written again.
    pixels[0] = 0;
    // The environment stays as it was in step 4, so the system has already converged while the
    // probe set is solved again and its counter goes from 3 to 4.
    solver.manager->MarkAll();
    solver.manager->UpdateStep();
    solver.manager->FlushAndWait();
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(probeSet->GetUpdateCounter(), 4) << "the probe set was solved";
    EXPECT_EQ(system->GetSolveCounter(), 0);
    for (int probe = 0; probe < 2; ++probe)
        for (int i = 0; i < kGIProbeCoefficientFloats; ++i)
        {
            // Red begins at 0, green at 9 and blue at 18. Only the first coefficient of each
            // channel is set, because a probe is lit with the one mean colour. Green is 0.5 again
            // since step 4 restored the environment.
            const float expected = i == 0 ? 2.5f : i == 9 ? 0.5f : i == 18 ? 1.0f : 0.0f;
            EXPECT_FLOAT_EQ(records[size_t(probe * kGIProbeCoefficientFloats + i)], expected) << probe << " " << i;
        }
}

TEST(GIUpdateManager, TheWorkerStartsTheGroupRunsThreePhasesAStepAndStopsItAtItsEnd)
{
    RecordingThreadGroup* group = GINew<RecordingThreadGroup>("RecordingThreadGroup", 3);
    SolverFixture solver(group);
    uint32_t pixels[4] = {};
    BufferTextureUpdater updater(pixels, 8, kGITextureFormatRGB9E5);
    BufferGpuTexture texture(updater);
    solver.AddLitSystem(&texture, nullptr, kGIIrradianceOutputRGB9E5);
    solver.SetEnvironment();
    EXPECT_TRUE(group->Calls().empty()) << "no worker before the first step";
    for (int step = 0; step < 2; ++step)
    {
        solver.manager->UpdateStep();
        // Needed between the steps: only one unfinished step is allowed by default, so a second
        // one sent too early would be refused and its phases would be missing from the calls.
        solver.manager->FlushAndWait();
    }
    EXPECT_NE(pixels[0], 0u) << "solved on the group";
    // Stop makes the worker end the group, and the group can still be read afterwards. With no
    // worker left, threadIndices can be read without the lock.
    solver.manager->Stop();
    const std::vector<std::string> phases = {"GI Input Lighting", "GI Solvers", "GI Dynamic Object Interpolation"};
    std::vector<std::string> expected = {"Start"};
    for (int step = 0; step < 2; ++step)
        expected.insert(expected.end(), phases.begin(), phases.end());
    expected.push_back("Stop");
    EXPECT_EQ(group->Calls(), expected);
    // Two steps of three phases with three tasks each: 2 * 3 * 3 = 18.
    ASSERT_EQ(group->threadIndices.size(), 18u);
    EXPECT_EQ(std::vector<int32_t>(group->threadIndices.begin(), group->threadIndices.begin() + 3), (std::vector<int32_t>{0, 1, 2}));
}

TEST(GIUpdateManager, IsBusyWhileAsManyStepsAreUnfinishedAsTheWorkerPropertiesAllow)
{
    // Holding Execute keeps a step unfinished for as long as the test needs, so the busy answers
    // do not depend on timing.
    RecordingThreadGroup* group = GINew<RecordingThreadGroup>("RecordingThreadGroup", 1, true);
    SolverFixture solver(group);
    GIUpdateManager& manager = *solver.manager;
    EXPECT_FALSE(manager.IsBusy());
    manager.UpdateStep();
    EXPECT_TRUE(manager.IsBusy()) << "limit 1 until properties are sent";
    manager.UpdateStep(); // refused: one step is still unfinished
    GIWorkerProperties properties;
    properties.maxQueuedSteps = 2;
    // Takes effect although the worker is held inside a phase: one unfinished step is now below
    // the limit of 2.
    manager.SetWorkerProperties(properties);
    EXPECT_FALSE(manager.IsBusy());
    manager.UpdateStep();
    EXPECT_TRUE(manager.IsBusy());
    // Two accepted steps of three phases need six releases. With fewer, the flush below would wait
    // forever on a held Execute. Releases given early are kept by the semaphore.
    for (int phase = 0; phase < 6; ++phase)
        group->ReleaseOne();
    manager.FlushAndWait();
    EXPECT_FALSE(manager.IsBusy());
    // Two and not three, because the step sent while the limit was reached was dropped and not
    // queued for later.
    EXPECT_EQ(manager.GetCompletedStepCount(), 2u);
    EXPECT_EQ(manager.GetWorkerProperties().maxQueuedSteps, 2);
}

TEST(GIUpdateManager, RefusesWhatNamesNothingOrDoesNotFitAndIgnoresAbsentTargets)
{
    SolverFixture solver;
    GIUpdateManager& manager = *solver.manager;
    GIInputWorkspace shortWorkspace;
    // An identifier takes 16 bytes of the payload, so 15 is the longest that cannot name a system.
    shortWorkspace.payload.resize_uninitialized(15);
    EXPECT_EQ(manager.AllocateSystem(nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(manager.AllocateSystem(&shortWorkspace, nullptr, 1), nullptr);
    EXPECT_EQ(manager.AllocateSolutionSpace(nullptr, nullptr, nullptr, kGIIrradianceOutputRGB9E5), nullptr);

    float records[2 * kGIProbeCoefficientFloats] = {};
    GIRadProbeSetCore shortCore;
    struct ProbeCase
    {
        const GIRadProbeSetCore* core;
        int32_t kind;
        float* destination;
        size_t bytes;
    };
    // Every row breaks one condition: no core, a core whose payload names nothing, another output
    // kind, no destination, and a destination one byte short of two probes' records.
    const ProbeCase refused[] = {{nullptr, 9, records, sizeof(records)},
                                 {&shortCore, 9, records, sizeof(records)},
                                 {&solver.probeCore, 8, records, sizeof(records)},
                                 {&solver.probeCore, 9, nullptr, sizeof(records)},
                                 {&solver.probeCore, 9, records, sizeof(records) - 1}};
    for (const ProbeCase& test : refused)
        EXPECT_EQ(manager.AllocateProbeSet(test.core, 0, nullptr, test.kind, test.destination, test.bytes), nullptr);

    GISystemBase* first = manager.AllocateSystem(&solver.workspace, nullptr, 1);
    GISystemBase* second = manager.AllocateSystem(&solver.workspace, nullptr, 1);
    EXPECT_FALSE(manager.AddSystem(nullptr));
    EXPECT_TRUE(manager.AddSystem(first));
    EXPECT_FALSE(manager.AddSystem(second)) << "one system per identifier";
    // A refused system was not taken over by the manager, so the caller still has to destroy it.
    manager.DestroyUnaddedSystem(second);

    // None of the next requests names anything that is held. No worker runs yet, so they are over
    // when they return and the checks need no flush.
    manager.SetSystemParameter(Hash128(7, 7), &GISystemBase::SetEnvironment, kEnvironment);
    GISystemAlbedoData albedo;
    albedo.changed = true;
    manager.SetSystemAlbedoData(Hash128(7, 7), &GISystemBase::SetAlbedoData, albedo);
    manager.SetProbeSetParameter(kProbeSet, &GIProbeSet::SetEnvironment, kEnvironment);
    manager.CopyInputLighting(Hash128(7, 7), nullptr);
    EXPECT_EQ(first->GetEnvironment(), Hash128());
    EXPECT_FALSE(first->GetAlbedoData().changed);
    // The same request with the held identifier arrives, so it was the absent target that made the
    // earlier one do nothing.
    manager.SetSystemAlbedoData(kSystem, &GISystemBase::SetAlbedoData, albedo);
    EXPECT_TRUE(first->GetAlbedoData().changed) << "the held system takes it";
}

TEST(GIUpdateManager, AnOutputWhoseTextureTakesAnotherFormatIsNotAttached)
{
    SolverFixture solver;
    uint32_t pixels[4] = {};
    BufferTextureUpdater rgbm(pixels, 8, kGITextureFormatRGBA8);
    BufferGpuTexture texture(rgbm);
    ScopedLogCapture log;
    // One RGBA8 texture serves as both outputs: it does not fit the RGB9E5 irradiance but does fit
    // directionality. The mismatch costs only that one output, and the solution space is still
    // returned.
    GISolutionSpace* space = solver.manager->AllocateSolutionSpace(&solver.core, &texture, &texture, kGIIrradianceOutputRGB9E5);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "SetGpuTexture: incompatible texture format");
    const GINullSolutionSpace& null = static_cast<const GINullSolutionSpace&>(*space);
    EXPECT_FALSE(null.IsAttached(kGIOutputIrradiance));
    EXPECT_TRUE(null.IsAttached(kGIOutputDirectionality));
    // The space was never given to a system, so the test has to delete it.
    GIDelete(space, "GISolutionSpace");
}

TEST(GIUpdateManager, CopiesTheLitInputSamplePointsOfAHeldSystem)
{
    SolverFixture solver;
    solver.AddLitSystem(nullptr, nullptr, kGIIrradianceOutputRGB9E5);
    solver.SetEnvironment();
    solver.manager->UpdateStep();
    dynamic_array<float> lighting(kMemTempAlloc);
    // Queued behind the step, so it copies lit values. The worker fills the array later, which
    // means it must stay alive and unread until the flush returns.
    solver.manager->CopyInputLighting(kSystem, &lighting);
    solver.manager->FlushAndWait();
    ASSERT_EQ(lighting.size(), 20u) << "five sample points";
    // Four floats per point put the last of the five points at 4 * 4 = 16, with its alpha at 19.
    EXPECT_FLOAT_EQ(lighting[16], 2.5f);
    EXPECT_FLOAT_EQ(lighting[19], 1.0f);
}

TEST(GIUpdateManager, KeepsTheLightsItIsGivenByIdentifier)
{
    SolverFixture solver;
    GILightCommand light;
    light.identifier = Hash128(1, 2);
    solver.manager->UpdateLight(light);
    // A second update under the same identifier replaces the light and adds none, so three updates
    // leave two lights.
    solver.manager->UpdateLight(light);
    light.identifier = Hash128(3, 4);
    solver.manager->UpdateLight(light);
    EXPECT_EQ(solver.manager->GetLightCount(), 2u);
    solver.manager->RemoveLight(Hash128(1, 2));
    EXPECT_EQ(solver.manager->GetLightCount(), 1u);
}
}
