// Realtime GI end to end on the OpenGL ES device over Mesa: a scene whose
// lightmap settings turn realtime GI on, one system and one probe set read
// from GI data files, a renderer of a Meta-pass material in the system, and
// a flat grey ambient. Within a few frames of the per-frame step the
// irradiance atlas read back from the device holds the solver's ambient
// output, every output is ready, the lightmap settings hold the atlas's
// three textures, the system's albedo reached the solver and light-probe
// users were told; with realtime GI off no step does anything.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <cmath>
#include <filesystem>
#include <memory>
#include "Platform/GI/GIOutputEncoding.h"
#include "Platform/GI/GISolverBuffers.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GI/Realtime/AtlasedSystem.h"
#include "Runtime/GI/Realtime/GIIrradianceFormat.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorConversion.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/GI/GIMetaShaderSupport.h"
#include "tests/Runtime/GI/Realtime/GIFixtureFiles.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace RealtimeGIGLESTests
{
// The value is arbitrary to the checks; it has to be the same for LoadSceneGIData and
// ApplySceneMapping, which SetUp calls one after the other.
constexpr int32_t kScene = 3;
constexpr uint32_t kRGB9E5GraphicsFormat = 73;
// The fixture files are written under these hashes and the scene mapping names the same ones, so a
// hash changed in one place only would leave the mapping pointing at data that was never written.
// The data and kit hashes of a system are not interchangeable: output textures are asked for by
// kSystemData, while systemsByGuid is keyed by kSystemKit.
const Hash128 kSystemData(0x91, 0x01);
const Hash128 kSystemKit(0x92, 0x01);
const Hash128 kProbeData(0x93, 0x02);
const Hash128 kProbeKit(0x94, 0x02);
const Hash128 kAtlas(0x95, 0x03);
const Hash128 kRendererValue(0x96, 0x04);
// Global because the callback is a plain function without a user pointer. SetUp sets it to zero
// for each test.
int gProbesChanged = 0;

void CountProbesChanged()
{
    ++gProbesChanged;
}

class RealtimeGIGLESTest : public vertex_color_shader::MaterialDrawingDeviceTest
{
protected:
    std::vector<uint8_t> BuildShaderBytes(std::string& skipReason) override { return BuildMetaQuadShaderBytes(skipReason); }

    // Builds the whole scene in dependency order: graphics caps and irradiance format, the files
    // on disk, render settings, lightmap settings with their mapping, and last the manager that
    // loads from all of these. When the object model isn't running nothing is made, and TearDown
    // makes the same check before it undoes anything.
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        MaterialDrawingDeviceTest::SetUp();
        if (!IsObjectModelRunning())
            return;
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
        // RGBM irradiance: an RGBA8 atlas the test reads back through a framebuffer.
        uint32_t& usages = GetGraphicsCaps().formatUsages[kRGB9E5GraphicsFormat];
        // The caps are shared by the whole process, so the old bits are kept for TearDown to put
        // back.
        m_FormatUsages = usages;
        // kSample is a bit index, not a mask, hence the shift. Only the sampling bit is cleared;
        // the other usages of the format stay as they were.
        usages &= ~(1u << FormatUsage::kSample);
        SetGIIrradianceFormat(kGIIrradianceFormatRGBM);

        char pattern[] = "/tmp/quarn-realtime-gi-gles-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and is copied to m_Folder only after the call.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        WriteGISystemFixtureFiles(m_Folder, kSystemData, kSystemKit, 4, 4);
        // The count of 3 has to agree with the positions, coefficients and probe-set range in
        // MakeLightProbes.
        WriteGIProbeSetFixtureFiles(m_Folder, kProbeData, kProbeKit, 3);

        m_RenderSettings = NewRegisteredObject<RenderSettings>();
        m_RenderSettings->m_AmbientMode = kAmbientModeFlat;
        // The ambient is the value the atlas and the probes are later compared with, after
        // conversion from gamma to linear. Equal channels let one expected number serve for red,
        // green and blue.
        m_RenderSettings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
        SetManagerAtIndex(kManagerRenderSettings, m_RenderSettings);

        m_Settings = NewRegisteredObject<LightmapSettings>();
        SetManagerAtIndex(kManagerLightmapSettings, m_Settings);
        m_Settings->SetLightmapsMode(0);
        // The renderer has to exist before the mapping is filled, because its entry below is keyed
        // by the renderer's instance ID.
        m_Renderer = MakeMetaQuadRenderer(m_ShaderBytes);
        LightmapSceneMapping& mapping = m_Settings->GetSceneMappingForChange();
        mapping.m_SystemAtlases.push_back(LightmapSceneAtlas{8, kAtlas, 0});
        // The 2, 2 here agree with the texel that ReadAtlasIrradiance reads, column 2 and row 2 of
        // the 8 by 8 atlas. Moving the system in the atlas means changing that offset too.
        mapping.m_Systems.push_back(LightmapSceneSystem{0, 1, 0, 2, 2, kSystemKit, kSystemData});
        mapping.m_Renderers.push_back(LightmapSceneRenderer{m_Renderer->GetInstanceID(), Vector4f(1, 1, 0, 0), 0, kRendererValue});
        mapping.m_Probesets.push_back(kProbeData);
        // The lookup is derived from m_Renderers, so it is rebuilt after the last entry has been
        // added.
        mapping.RebuildRendererLookup();
        m_Settings->SetLightProbes(MakeLightProbes());
        m_Settings->InstallAsCurrent();

        m_Manager = std::make_unique<GIRuntimeManager>();
        m_Manager->BeginSceneGILoad();
        // The data is loaded before the mapping is applied, and both calls take the mapping from
        // the settings, so it has to be complete by now.
        m_Manager->LoadSceneGIData(kScene, core::string(m_Folder.c_str()), m_Settings->GetSceneMapping());
        m_Manager->ApplySceneMapping(kScene, "", m_Settings->GetSceneMapping());
        // Zeroed and registered after the load, so that only notifications from the stepped frames
        // are counted.
        gProbesChanged = 0;
        GlobalCallbacks::Get().lightProbesChanged.Register(&CountProbesChanged);
    }
    void TearDown() override
    {
        if (IsObjectModelRunning())
        {
            GlobalCallbacks::Get().lightProbesChanged.Unregister(&CountProbesChanged);
            // Destroyed here by hand: left to the fixture's destructor, the manager would outlive
            // both the settings taken away below and the base class's TearDown.
            m_Manager.reset();
            SetCurrentLightmapSettingsData(nullptr);
            SetManagerAtIndex(kManagerLightmapSettings, nullptr);
            SetManagerAtIndex(kManagerRenderSettings, nullptr);
            // The format and the caps are global state, and later tests in the same process would
            // otherwise go on with RGBM.
            SetGIIrradianceFormat(kGIIrradianceFormatRGB9E5);
            GetGraphicsCaps().formatUsages[kRGB9E5GraphicsFormat] = m_FormatUsages;
            std::filesystem::remove_all(m_Folder);
        }
        MaterialDrawingDeviceTest::TearDown();
    }
    // Makes three probes at the origin with zero coefficients and no occlusion data, all belonging
    // to the one probe set. The zeros keep the baked side free of light, so it can't be mistaken
    // for the ambient.
    static LightProbes* MakeLightProbes()
    {
        LightProbes* probes = NewRegisteredObject<LightProbes>();
        LightProbeData data;
        data.m_Positions.resize_zeroed(3);
        data.m_ProbeSets.push_back(ProbeSetIndex{kProbeData, 0, 3});
        LightProbes::Coefficients coefficients(kMemTempAlloc);
        coefficients.resize_zeroed(3);
        EXPECT_TRUE(probes->SetBakedData(data, coefficients, dynamic_array<LightProbeOcclusion>(kMemTempAlloc)));
        return probes;
    }
    // A frame's step, the solver's worker then done with what it was given.
    void Frame()
    {
        // Waiting after each step keeps the number of frames a test needs from depending on how
        // fast the worker thread happens to run.
        m_Manager->Update();
        m_Manager->updateManager->FlushAndWait();
    }
    // The system's first texel of the irradiance atlas on the device, decoded.
    void ReadAtlasIrradiance(float rgb[3])
    {
        Texture2D* atlas = m_Manager->GetSystemOutputTexture(kSystemData, 0);
        ASSERT_NE(atlas, nullptr);
        void* native = device().GetNativeTexturePointer(atlas->GetTextureID());
        ASSERT_NE(native, nullptr);
        // The device knows the texture by its GL name, which the native pointer carries as an
        // integer. Four bytes a texel over 8 by 8 texels give the 256 bytes checked next.
        const std::vector<uint8_t> texels = ReadTextureLevel(uint32_t(reinterpret_cast<uintptr_t>(native)), GL_TEXTURE_2D, 0, 8, 8);
        ASSERT_EQ(texels.size(), 8u * 8u * 4u);
        // Row 2, column 2 of an 8 texel wide image is texel 18, so decoding starts at byte 72. The
        // exponent depends on the active colour space and has to match the one used for encoding.
        DecodeGIRGBM(&texels[(2 * 8 + 2) * 4], GIRGBMExponent(GetActiveColorSpace()), rgb);
    }

    std::string m_Folder;
    uint32_t m_FormatUsages = 0;
    RenderSettings* m_RenderSettings = nullptr;
    LightmapSettings* m_Settings = nullptr;
    MeshRenderer* m_Renderer = nullptr;
    std::unique_ptr<GIRuntimeManager> m_Manager;
};

TEST_F(RealtimeGIGLESTest, WithinAFewFramesTheAtlasOnTheDeviceHoldsTheAmbientAndEveryOutputIsReady)
{
    ASSERT_NE(m_Manager->updateManager, nullptr);
    // Ten frames are an upper limit, not an expected count; the loop stops as soon as the outputs
    // are ready, and the assertion after it catches a run that never gets there.
    for (int frame = 0; frame < 10 && !m_Manager->allOutputsReady; ++frame)
        Frame();
    ASSERT_TRUE(m_Manager->allOutputsReady);
    EXPECT_TRUE(m_Manager->AreAllOutputsReady());

    const float ambient = GammaToLinearSpace(0.5f);
    // A failed assertion inside ReadAtlasIrradiance returns only from that helper. The zeros then
    // stay in place and don't pass for the ambient below.
    float rgb[3] = {};
    ReadAtlasIrradiance(rgb);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(rgb[channel], ambient, 0.01f) << channel;

    // The lightmap settings hold the atlas's three textures for rendering.
    const dynamic_array<LightmapTextureEntry>& published = m_Settings->GetSharedData().dynamicLightmaps;
    ASSERT_EQ(published.size(), 1u);
    // Output indices 0, 1 and 2 of the system correspond to the colour, directional and shadow
    // mask slots, in that order.
    EXPECT_EQ(published[0].color, m_Manager->GetSystemOutputTexture(kSystemData, 0)->GetTextureID());
    EXPECT_EQ(published[0].directional, m_Manager->GetSystemOutputTexture(kSystemData, 1)->GetTextureID());
    EXPECT_EQ(published[0].shadowMask, m_Manager->GetSystemOutputTexture(kSystemData, 2)->GetTextureID());
    EXPECT_GT(gProbesChanged, 0) << "light-probe users were told of the probe output";
    EXPECT_FLOAT_EQ(m_Manager->probeOutput[0].sh[0], ambient) << "the probes hold the ambient too";

    // The Meta pass's albedo, rendered on the device, reached the solver.
    const AtlasedSystem& system = *m_Manager->systemsByGuid[kSystemKit];
    // The buffer's contents are only meaningful once an albedo has been applied, so this is
    // asserted before the entries are read.
    ASSERT_TRUE(system.GetAlbedoData().changed);
    const float* albedo = GetGISolverBufferEntries(system.GetAlbedoData().albedoBuffer, kGIBufferAlbedo);
    ASSERT_NE(albedo, nullptr);
    EXPECT_GT(albedo[0], 0.0f) << "red of the quad";
    // Exactly zero green beside a positive red shows that the quad's own colour arrived, not a
    // white or grey default.
    EXPECT_EQ(albedo[1], 0.0f);
    // Both queues have to be empty: one holds albedo updates still to be made, the other results
    // still to be applied.
    EXPECT_TRUE(m_Manager->pendingAlbedoUpdates.empty());
    EXPECT_TRUE(m_Manager->pendingAlbedoApplies.empty());
}

TEST_F(RealtimeGIGLESTest, WithRealtimeGIOffNoStepDoesAnything)
{
    // One frame runs with realtime GI on, so that the counters compared below come from a manager
    // that has already worked.
    Frame();
    m_Settings->GetGISettingsForChange().m_EnableRealtimeLightmaps = false;
    m_Settings->InstallAsCurrent();
    // The snapshots are taken after Frame has waited for the worker, so no step still in flight
    // can move a counter later on.
    const uint32_t solved = m_Manager->solverUpdateCount;
    const int32_t uploaded = m_Manager->outputVersion, albedo = m_Manager->albedoVersion;
    // Kept as a snapshot and not expected to be true, since a single frame need not be enough to
    // make every output ready.
    const bool ready = m_Manager->allOutputsReady;
    const uint32_t completed = m_Manager->updateManager->GetCompletedStepCount();
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    EXPECT_EQ(m_Manager->solverUpdateCount, solved);
    EXPECT_EQ(m_Manager->outputVersion, uploaded);
    EXPECT_EQ(m_Manager->albedoVersion, albedo);
    EXPECT_EQ(m_Manager->allOutputsReady, ready);
    EXPECT_EQ(m_Manager->updateManager->GetCompletedStepCount(), completed);
}
}
