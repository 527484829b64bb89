#pragma once
// The GI runtime with scripting up, so the render pipeline answers that
// realtime GI runs, a flat grey ambient, graphics settings, a budget no
// step spends, and one system (a 4 x 4 output in an 8-texel atlas) and one
// probe set of 3 probes loaded from fixture files: what the per-frame step,
// light input and environment suites drive.
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/Realtime/AtlasedSystem.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/GI/Realtime/GIRuntimeTestSupport.h"
#include "tests/Support/KavexManagerTestSupport.h"

class GIRuntimeStepTest : public GIRuntimeTest
{
public:
    static constexpr int32_t kStepScene = 12;
    static constexpr uint32_t kUnspentBudget = 1000000;
    static inline const Hash128 kStepSystemData{0x5A, 0x01};
    static inline const Hash128 kStepSystemKit{0x5B, 0x01};
    static inline const Hash128 kStepProbeData{0x5C, 0x02};
    static inline const Hash128 kStepProbeKit{0x5D, 0x02};
    static inline const Hash128 kStepAtlas{0x5E, 0x03};

    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        GIRuntimeTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
        m_Graphics = NewRegisteredObject<GraphicsSettings>();
        SetManagerAtIndex(kManagerGraphicsSettings, m_Graphics);
        m_RenderSettings = NewRegisteredObject<RenderSettings>();
        m_RenderSettings->m_AmbientMode = kAmbientModeFlat;
        m_RenderSettings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
        SetManagerAtIndex(kManagerRenderSettings, m_RenderSettings);
        GI().m_UpdateBudgetMilliseconds = kUnspentBudget;
        m_Settings->InstallAsCurrent();
    }
    void TearDown() override
    {
        m_Manager.reset();
        SetManagerAtIndex(kManagerRenderSettings, nullptr);
        SetManagerAtIndex(kManagerGraphicsSettings, nullptr);
        GIRuntimeTest::TearDown();
    }

    GISettings& GI() { return m_Settings->GetGISettingsForChange(); }
    // Loads and applies the system and the probe set. The system's albedo
    // render, which this device cannot do, is taken off the queue.
    void LoadScene()
    {
        if (!m_Written)
        {
            WriteSystemFiles(kStepSystemData, kStepSystemKit, 4, 4);
            WriteProbeSetFiles(kStepProbeData, kStepProbeKit, 3);
            AddSystem(kStepSystemKit, kStepSystemData, AddAtlas(8, kStepAtlas));
            Mapping().m_Probesets.push_back(kStepProbeData);
            MakeLightProbes({ProbeSetIndex{kStepProbeData, 0, 3}}, 3);
            m_Written = true;
        }
        LoadAndApply(kStepScene);
        m_Manager->pendingAlbedoUpdates.clear();
    }
    // The step, n times.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            m_Manager->Update();
    }
    // The step, then the solver's worker done with what it queued, so the
    // next step never finds it busy.
    void StepSettled(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            m_Manager->Update();
            m_Manager->updateManager->FlushAndWait();
        }
    }
    HLRTManager& Solver() { return *m_Manager->updateManager; }

    GraphicsSettings* m_Graphics = nullptr;
    RenderSettings* m_RenderSettings = nullptr;
    bool m_Written = false;
};
