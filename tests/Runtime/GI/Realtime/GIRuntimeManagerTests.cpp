// The GI runtime manager: its starting state and the process's runtime, the
// scene GI folder, loading a scene's GI data (also from another thread),
// applying a mapping up to the light probes and the lightmap settings, the
// GI settings sent to the solver, the recreation of the update manager and
// the loading thread's requests.
#include <gtest/gtest.h>
#include <algorithm>
#include <thread>
#include "Platform/Device/DeviceInfo.h"
#include "Platform/GI/GIProbeSet.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GI/Realtime/AtlasedSystem.h"
#include "Runtime/GI/Realtime/QuarnGPUTexture.h"
#include "Runtime/GI/Realtime/QuarnGPUTextureUpdater.h"
#include "Runtime/GI/Realtime/SceneLights.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Runtime/GI/Realtime/GIRuntimeTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace GIRuntimeManagerTests
{
constexpr int32_t kScene = 41;
// Each object has a data hash, which names its files, and a kit hash, under which the manager
// keeps it. guidToHash leads from the kit to the data.
const Hash128 kSystemData(0xA1, 0x01);
const Hash128 kSystemKit(0xB1, 0x01);
const Hash128 kProbeData(0xA2, 0x02);
const Hash128 kProbeKit(0xB2, 0x02);
const Hash128 kAtlas(0xC1, 0x03);

// The usual order is to write the files, describe them in the mapping, make the light probes, and
// then load and apply. Applying connects the parts, so whatever it should find has to exist by
// then.
class GIRuntimeManagerTest : public GIRuntimeTest
{
protected:
    // One system of a 4 x 4 output at (2, 2) of a 16-texel atlas, one probe set of 3 probes at probe 1 of 5.
    LightProbes* LoadOneSystemAndProbeSet()
    {
        WriteSystemFiles(kSystemData, kSystemKit, 4, 4);
        WriteProbeSetFiles(kProbeData, kProbeKit, 3);
        AddSystem(kSystemKit, kSystemData, AddAtlas(16, kAtlas), 2, 2);
        Mapping().m_Probesets.push_back(kProbeData);
        // The set covers probes 1, 2 and 3 of the five, so probes 0 and 4 belong to no set. That
        // shows whether offsets into the shared buffer are kept.
        LightProbes* probes = MakeLightProbes({ProbeSetIndex{kProbeData, 1, 3}}, 5);
        LoadAndApply(kScene);
        return probes;
    }
};

TEST_F(GIRuntimeManagerTest, StartsWithTheStateItIsSpecifiedWith)
{
    const GIRuntimeManager& manager = *m_Manager;
    EXPECT_FALSE(manager.solveToConvergence);
    EXPECT_EQ(manager.albedoVersion, 0);
    EXPECT_EQ(manager.outputVersion, 0);
    EXPECT_EQ(manager.workerThreadCount, 1);
    EXPECT_EQ(manager.updateManager, nullptr);
    const GIWorkerProperties& properties = manager.workerProperties;
    EXPECT_EQ(properties.maxQueuedSteps, 1);
    // The floats are compared as one list, so a failure prints all six values side by side.
    EXPECT_EQ(std::vector<float>({properties.indirectOutputScale, properties.bounceScale, properties.runtimeScale, properties.fifth,
                                  properties.sixth, properties.seventh}),
              std::vector<float>({1.0f, 0.9f, 1.0f, 0.0625f, 1.0f, 0.0f}));
    EXPECT_EQ(properties.flags, 0x3C);
    EXPECT_TRUE(manager.asyncAlbedoReadback);
    EXPECT_EQ(manager.environmentHash, Hash128());
    EXPECT_EQ(manager.environmentResolution, 8u);
    EXPECT_EQ(manager.environmentGuid, Hash128(0, 8));
    EXPECT_EQ(manager.environmentBuffer, nullptr);
    EXPECT_TRUE(manager.updateAtlasTextures);
    EXPECT_FALSE(manager.sceneGILoadPending.load());
    EXPECT_FALSE(manager.allOutputsReady);
    EXPECT_EQ(manager.solverUpdateCount, 0u);
    // The count is read from the device here; other tests set processorCount themselves to get a
    // fixed number of workers.
    EXPECT_EQ(manager.processorCount, int32_t(GetProcessorCount()));
    EXPECT_EQ(manager.irradianceFormat, 22);
    EXPECT_EQ(manager.lightmapsMode, 0);
    EXPECT_TRUE(manager.albedoReadbacks.empty());
    EXPECT_EQ(manager.falloffTables.GetCachedCount(), 0u);
    ASSERT_NE(manager.sceneLights, nullptr);
    EXPECT_EQ(manager.sceneLights->GetLightCount(), 0u);
    // A renderer id that is not known is refused and leaves nothing in the pending list.
    EXPECT_FALSE(m_Manager->UpdateRendererAlbedo(12345));
    EXPECT_EQ(m_Manager->GetPendingAlbedoUpdateCount(), 0u);
}

TEST_F(GIRuntimeManagerTest, ItsSceneLightsListenFromTheFirstUpdateManagerUntilItGoes)
{
    // The listener list belongs to the process-wide light manager, so the lambda searches it for
    // this one pointer instead of relying on its size.
    auto listens = [](SceneLights* lights) {
        const dynamic_array<LightManager::LightListener*>& listeners = GetLightManager().GetListeners();
        return std::find(listeners.begin(), listeners.end(), lights) != listeners.end();
    };
    SceneLights* lights = m_Manager->sceneLights;
    EXPECT_FALSE(listens(lights)) << "no realtime GI yet";
    m_Manager->GetOrCreateUpdateManager();
    EXPECT_TRUE(listens(lights));
    m_Manager->RecreateUpdateManager();
    // Recreation must not register the same listener a second time, or each light event would
    // reach it twice.
    EXPECT_EQ(std::count(GetLightManager().GetListeners().begin(), GetLightManager().GetListeners().end(), lights), 1);
    m_Manager.reset();
    // The manager is gone, so the pointer is only compared as an address and must not be
    // dereferenced.
    EXPECT_FALSE(listens(lights));
}

TEST_F(GIRuntimeManagerTest, TheProcessRuntimeIsTheGIInterfaceWithItsStepAndOneShutdownCallback)
{
    IGlobalIllumination* before = GetIGlobalIllumination();
    // Another test may have left a runtime behind, so the test begins by destroying it and checks
    // that neither the manager nor the step remains.
    DestroyGIRuntime();
    EXPECT_EQ(GetGIRuntimeManager(), nullptr);
    EXPECT_EQ(GetGIFrameStep(), nullptr);
    CreateGIRuntime();
    // The second call is deliberate: creating again must not add a second cleanup callback.
    CreateGIRuntime();
    ASSERT_NE(GetGIRuntimeManager(), nullptr);
    EXPECT_EQ(GetIGlobalIllumination(), GetGIRuntimeManager());
    EXPECT_NE(GetGIFrameStep(), nullptr);
    const CallbackArray<>& cleanup = GlobalCallbacks::Get().playerCleanup;
    int registrations = 0;
    // The callback array stores its functions under one general type, so the address is cast to
    // that type before it is compared.
    for (uint32_t i = 0; i < cleanup.GetCount(); ++i)
        registrations += cleanup.GetEntry(i).function == reinterpret_cast<CallbackArrayBase::AnyFunction>(&DestroyGIRuntime);
    EXPECT_EQ(registrations, 1);

    // Once the caps are known, RGB9E5 where the device samples it.
    GlobalCallbacks::Get().gfxCapsInitialized.Invoke();
    EXPECT_EQ(GetGIIrradianceFormat(), GetGraphicsCaps().IsFormatSupported(73, FormatUsage::kSample) ? 22 : 4);
    // The format is shared by the process, so it is set back whatever the device gave.
    SetGIIrradianceFormat(kGIIrradianceFormatRGB9E5);
    // The earlier pointer is only tested for null and never restored, since the object behind it
    // may be the runtime destroyed above.
    if (!before)
        SetIGlobalIllumination(nullptr);
}

TEST_F(GIRuntimeManagerTest, TheSceneGIFolderIsBesideTheScenesPathOrItsBuildSettingsPath)
{
    struct Case
    {
        const char* path;
        const char* folder;
    };
    // The folder is the scene's directory, then GI, then the file name without its extension. A
    // path without a directory begins with GI, and an empty path gives an empty folder instead of
    // a bare GI.
    for (const Case& test : {Case{"Assets/Scenes/Plant.scene", "Assets/Scenes/GI/Plant"}, Case{"Plant.quarn", "GI/Plant"}, Case{"", ""}})
        EXPECT_EQ(MakeSceneGIFolder(core::string(test.path)), test.folder) << test.path;

    BuildSettings* build = NewRegisteredObject<BuildSettings>();
    build->GetScenesForEditing().push_back(core::string("Assets/Scenes/Menu.quarn"));
    build->GetScenesForEditing().push_back(core::string("Assets/Levels/Two.quarn"));
    SetManagerAtIndex(kManagerBuildSettings, build);
    // An index of -1 means the scene is not in the build settings, so its own path is used. The
    // scene below has index 1 and takes the second path of the list, not its own path of level1.
    RuntimeScene* unbuilt = RuntimeScene::Create(kMemTempAlloc, "Assets/Extra/Side.quarn", "", GUID(), -1);
    RuntimeScene* built = RuntimeScene::Create(kMemTempAlloc, "level1", "", GUID(), 1);
    core::string folder;
    m_Manager->GetSceneGIFolder(unbuilt, folder);
    EXPECT_EQ(folder, "Assets/Extra/GI/Side");
    m_Manager->GetSceneGIFolder(built, folder);
    EXPECT_EQ(folder, "Assets/Levels/GI/Two");
    // Without a scene the result is emptied, so the folder of the call before does not linger in
    // the string.
    m_Manager->GetSceneGIFolder(nullptr, folder);
    EXPECT_EQ(folder, "");
    unbuilt->Release();
    built->Release();
    SetManagerAtIndex(kManagerBuildSettings, nullptr);

    // A scene the runtime knows nothing of still gets the current mapping.
    AddSystem(kSystemKit, kSystemData, AddAtlas(16, kAtlas));
    ScopedLogCapture log;
    m_Manager->ActivateSceneGI(987654);
    EXPECT_EQ(log.CountContaining("RadiosityData is missing."), 1u);
    EXPECT_NE(m_Manager->updateManager, nullptr);
}

TEST_F(GIRuntimeManagerTest, AFolderWithoutFilesQueuesNothingLogsEachFileAndEndsTheLoad)
{
    AddSystem(kSystemKit, kSystemData, AddAtlas(16, kAtlas));
    Mapping().m_Probesets.push_back(kProbeData);
    m_Manager->BeginSceneGILoad();
    EXPECT_TRUE(m_Manager->sceneGILoadPending.load());
    ScopedLogCapture log;
    // Files that cannot be opened do not make the load fail: it returns true and ends the pending
    // state. If that state stayed set, the frame step would keep ending early.
    EXPECT_TRUE(m_Manager->LoadSceneGIData(kScene, Folder(), m_Settings->GetSceneMapping()));
    // One system asks for six files and one probe set for two, which makes the eight messages.
    EXPECT_EQ(log.Count(), 8u) << "six system files and two probe-set files";
    EXPECT_EQ(log.CountContaining("Failed opening GI file at relative path: '"), 8u);
    EXPECT_FALSE(m_Manager->sceneGILoadPending.load());
    EXPECT_EQ(m_Manager->dataStore.GetPendingSceneCount(), 0u);
}

TEST_F(GIRuntimeManagerTest, DataLoadedOnAnotherThreadJoinsTheSolveWithItsAtlasAndProbeOutput)
{
    WriteSystemFiles(kSystemData, kSystemKit, 4, 4);
    WriteProbeSetFiles(kProbeData, kProbeKit, 3);
    AddSystem(kSystemKit, kSystemData, AddAtlas(16, kAtlas), 2, 2);
    Mapping().m_Probesets.push_back(kProbeData);
    LightProbes* probes = MakeLightProbes({ProbeSetIndex{kProbeData, 1, 3}}, 5);
    // Loading and the two requests run on another thread, while applying the mapping stays with
    // the main thread. The join comes first, so nothing here overlaps.
    std::thread loading([&] {
        m_Manager->BeginSceneGILoad();
        m_Manager->LoadSceneGIData(kScene, Folder(), m_Settings->GetSceneMapping());
        m_Manager->UpdateAllAlbedo();
        m_Manager->InvalidateEnvironment();
    });
    loading.join();
    ScopedLogCapture log;
    m_Manager->ApplySceneMapping(kScene, "", m_Settings->GetSceneMapping());
    EXPECT_EQ(log.Count(), 0u);

    EXPECT_TRUE(HoldsSystemOf(kSystemData));
    ASSERT_EQ(m_Manager->systemsByGuid.count(kSystemKit), 1u);
    EXPECT_EQ(m_Manager->guidToHash[kSystemKit], kSystemData);
    // The entry comes from the system joining the solve. The request for all albedo made by the
    // loading thread has not been taken yet.
    EXPECT_EQ(m_Manager->pendingAlbedoUpdates.size(), 1u);
    EXPECT_TRUE(m_Manager->updateManager->HoldsProbeSet(kProbeKit));
    EXPECT_EQ(m_Manager->guidToHash[kProbeKit], kProbeData);

    // The light probes take the buffer of 27 floats per probe.
    EXPECT_EQ(m_Manager->probeOutput.size(), 5u);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &m_Manager->probeOutput);
    const GIProbeSetEntry& entry = m_Manager->probeSetsByGuid[kProbeKit];
    ASSERT_NE(entry.probeSet, nullptr);
    // The set begins at probe 1, so it writes to elements 1 to 3 and leaves 0 and 4 alone.
    EXPECT_EQ(entry.probeSet->GetOutput(), m_Manager->probeOutput[1].sh);

    // One texture triple per atlas, as device texture ids.
    const dynamic_array<LightmapTextureEntry>& published = m_Settings->GetSharedData().dynamicLightmaps;
    ASSERT_EQ(published.size(), 1u);
    Texture2D* textures[3];
    for (int32_t index = 0; index < 3; ++index)
    {
        textures[index] = m_Manager->GetSystemOutputTexture(kSystemData, index);
        ASSERT_NE(textures[index], nullptr) << index;
    }
    // The place in the triple decides the use: index 0 is the colour, 1 the directional texture
    // and 2 the shadow mask.
    EXPECT_EQ(published[0].color, textures[0]->GetTextureID());
    EXPECT_EQ(published[0].directional, textures[1]->GetTextureID());
    EXPECT_EQ(published[0].shadowMask, textures[2]->GetTextureID());

    // The requests of the loading thread wait for the main thread.
    EXPECT_EQ(m_Manager->environmentHash, Hash128());
    m_Manager->ApplyLoadingRequests();
    // All ones is the value that stands for an invalidated environment, different from the empty
    // hash of one that was never sent.
    EXPECT_EQ(m_Manager->environmentHash, Hash128(~0ull, ~0ull));
}

TEST_F(GIRuntimeManagerTest, AMissingOutputIsWarnedOfAndPublishedAsZero)
{
    AddSystem(kSystemKit, kSystemData, AddAtlas(16, kAtlas));
    ScopedLogCapture log;
    // The mapping names the system but its files were never written, so applying finds no output
    // for it.
    LoadAndApply(kScene);
    const std::string message = "GI output for inputsystem: " + std::string(Hash128ToString(kSystemKit).c_str()) + " (" +
                                Hash128ToString(kSystemData).c_str() + ") is missing.";
    EXPECT_EQ(log.CountContaining(message.c_str()), 1u);
    const dynamic_array<LightmapTextureEntry>& published = m_Settings->GetSharedData().dynamicLightmaps;
    // The atlas keeps its entry even without textures, so the list still has one entry for each
    // atlas of the mapping.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].color, 0u);
    EXPECT_EQ(published[0].shadowMask, 0u);
}

TEST_F(GIRuntimeManagerTest, GISettingsReachTheSolverWhenForcedOrChangedOnly)
{
    LoadOneSystemAndProbeSet();
    GIUpdateManager& solver = *m_Manager->updateManager;
    AtlasedSystem& system = *m_Manager->systemsByGuid[kSystemKit];
    // The counter serves as a marker. It is set to 5, and if the settings are sent the solver
    // resets it to -1; if nothing is sent it is still 5.
    auto counterAfter = [&](bool force) {
        system.SetSolveCounter(5);
        m_Manager->UpdateGISettings(force);
        // The counter is read after the flush, because sent settings take effect in the solver's
        // own queue.
        solver.FlushAndWait();
        return system.GetSolveCounter();
    };
    EXPECT_EQ(counterAfter(false), 5) << "unchanged since the update manager was made";
    m_Settings->GetGISettingsForChange().m_BounceScale = 0.5f;
    EXPECT_EQ(counterAfter(false), -1);
    EXPECT_FLOAT_EQ(solver.GetWorkerProperties().bounceScale, 0.5f);
    // A new manager starts with 1 here, so the 2 shows that the value was filled in when the
    // settings were sent.
    EXPECT_EQ(solver.GetWorkerProperties().maxQueuedSteps, 2);
    EXPECT_FLOAT_EQ(solver.GetWorkerProperties().fifth, 0.2f);
    EXPECT_EQ(solver.GetWorkerProperties().flags & 0x40, 0);
    // Sending brought both copies into line, so a second call finds no difference.
    EXPECT_EQ(counterAfter(false), 5) << "sent once";
    // The manager's copy now differs from what it would send, which is enough for a new send
    // although the GI settings did not change.
    m_Manager->workerProperties.flags |= 0x40;
    EXPECT_EQ(counterAfter(false), -1);
    EXPECT_EQ(counterAfter(true), -1);
}

TEST_F(GIRuntimeManagerTest, ANewWorkerCountFormatOrModeMakesANewUpdateManagerHoldingEveryLoadedSystem)
{
    LoadOneSystemAndProbeSet();
    GraphicsSettings* graphics = NewRegisteredObject<GraphicsSettings>();
    SetManagerAtIndex(kManagerGraphicsSettings, graphics);
    struct Case
    {
        const char* change;
        void (*apply)(GIRuntimeManager&, LightmapSettings&, GraphicsSettings&);
    };
    // The cases run on one manager and build on each other, so after the loop all three changes
    // hold together. That is what the checks below the loop rely on.
    const Case cases[] = {
        {"worker count", [](GIRuntimeManager& manager, LightmapSettings&, GraphicsSettings& graphics) {
             // Half of 4 processors gives 2 workers in place of 1.
             manager.processorCount = 4;
             graphics.GetTierSettings(GetGraphicsCaps().activeTier).realtimeGICPUUsage = 50;
         }},
        {"irradiance format", [](GIRuntimeManager&, LightmapSettings&, GraphicsSettings&) { SetGIIrradianceFormat(kGIIrradianceFormatRGBM); }},
        {"lightmaps mode", [](GIRuntimeManager&, LightmapSettings& settings, GraphicsSettings&) { settings.SetLightmapsMode(1); }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.change);
        EXPECT_FALSE(m_Manager->UpdateManagerNeedsRecreate());
        test.apply(*m_Manager, *m_Settings, *graphics);
        EXPECT_TRUE(m_Manager->UpdateManagerNeedsRecreate());
        // A made-up light and a made-up hash are planted before the recreation. Both must be gone
        // after it, because the new solver knows neither, and a kept record would make the manager
        // believe its light had been sent.
        m_Manager->activeLights.PushBack(GILightRecord{Hash128(1, 1), GILightInput()});
        m_Manager->environmentHash = Hash128(~0ull, ~0ull);
        m_Manager->RecreateUpdateManager();
        EXPECT_FALSE(m_Manager->UpdateManagerNeedsRecreate());
        EXPECT_TRUE(m_Manager->activeLights.empty());
        EXPECT_EQ(m_Manager->environmentHash, Hash128());
        EXPECT_TRUE(HoldsSystemOf(kSystemData));
        EXPECT_TRUE(m_Manager->updateManager->HoldsProbeSet(kProbeKit));
        // Systems are added through the queue, so the count is right only after the flush.
        m_Manager->updateManager->FlushAndWait();
        EXPECT_EQ(m_Manager->updateManager->GetSystemCount(), 1u) << "added again to the new one";
        EXPECT_EQ(m_Manager->workerProperties.maxQueuedSteps, 2) << "settings sent with force";
    }
    EXPECT_EQ(m_Manager->workerThreadCount, 2);
    EXPECT_EQ(m_Manager->irradianceFormat, kGIIrradianceFormatRGBM);
    EXPECT_EQ(m_Manager->lightmapsMode, 1);
    EXPECT_EQ(m_Manager->updateManager->GetProperties().m_IrradianceOutputFormat, kGIIrradianceOutputRGBM);
    EXPECT_EQ(m_Manager->updateManager->GetProperties().m_SolveType, 1);
    // The texture updater is looked at as well, since the output texture has to follow the new
    // format and not just the solver.
    const QuarnGPUTextureUpdater* updater =
        static_cast<QuarnGPUTextureUpdater*>(m_Manager->systemsByGuid[kSystemKit]->outputs[0]->GetTextureUpdater());
    EXPECT_TRUE(updater->IsFormatCompatible(kGITextureFormatRGBA8));
    // The format and the graphics settings are shared by the process, so both are put back for
    // later tests.
    SetGIIrradianceFormat(kGIIrradianceFormatRGB9E5);
    SetManagerAtIndex(kManagerGraphicsSettings, nullptr);
}

TEST_F(GIRuntimeManagerTest, RecreationWhileTheWorkerStepsFlushesAndJoinsIt)
{
    LoadOneSystemAndProbeSet();
    for (int round = 0; round < 3; ++round)
    {
        // The steps are not followed by a flush, so the recreation below meets a worker that may
        // still be busy.
        for (int step = 0; step < 5; ++step)
            m_Manager->updateManager->UpdateStep();
        EXPECT_TRUE(m_Manager->updateManager->IsWorkerRunning());
        m_Manager->RecreateUpdateManager();
        EXPECT_TRUE(HoldsSystemOf(kSystemData));
    }
    // This step is left unfinished, so that the end of the test also tears the update manager down
    // with work under way.
    m_Manager->updateManager->UpdateStep();
}

TEST_F(GIRuntimeManagerTest, LoadingThreadRequestsAreTakenByTheMainThread)
{
    LoadOneSystemAndProbeSet();
    // Loading has already queued the system, so the list is cleared to make sure that the entry
    // found later comes from the requests.
    m_Manager->pendingAlbedoUpdates.clear();
    std::thread loading([&] {
        for (int i = 0; i < 500; ++i)
        {
            m_Manager->UpdateAllAlbedo();
            m_Manager->InvalidateEnvironment();
        }
    });
    // The main thread takes requests while the other thread still makes them, so the two really
    // meet.
    for (int i = 0; i < 500; ++i)
        m_Manager->ApplyLoadingRequests();
    loading.join();
    // The last requests may have come after the last turn of the loop, so one more call after the
    // join picks them up.
    m_Manager->ApplyLoadingRequests();
    EXPECT_EQ(m_Manager->environmentHash, Hash128(~0ull, ~0ull));
    // However many requests were made, the system is listed once.
    ASSERT_EQ(m_Manager->pendingAlbedoUpdates.size(), 1u);
    EXPECT_EQ(m_Manager->pendingAlbedoUpdates[0], kSystemKit);
}

TEST_F(GIRuntimeManagerTest, GoingAwayTheRuntimeTakesItsBufferBackFromTheLightProbes)
{
    LightProbes* probes = LoadOneSystemAndProbeSet();
    // The light probes hold a pointer into the manager, which would be left dangling if the
    // manager went without taking it back.
    ASSERT_EQ(probes->GetRealtimeCoefficients(), &m_Manager->probeOutput);
    Texture2D* irradiance = m_Manager->GetSystemOutputTexture(kSystemData, 0);
    ASSERT_NE(irradiance, nullptr);
    // The id is kept instead of the pointer, because it can still be looked up after the texture
    // is destroyed.
    const int32_t textureID = irradiance->GetInstanceID();
    // A step is queued and not waited for, so the destruction has to deal with a solver that may
    // still be writing to the buffers.
    m_Manager->updateManager->UpdateStep();
    ScopedLogCapture log;
    m_Manager.reset();
    EXPECT_EQ(probes->GetRealtimeCoefficients(), nullptr);
    EXPECT_EQ(Object::IDToPointer(textureID), nullptr) << "the atlas textures go with it";
    // An empty log shows that the runtime was taken down without a warning or an error.
    EXPECT_EQ(log.Count(), 0u);
}
}
