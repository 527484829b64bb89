// The albedo and emissive queues over a recording device: fast albedo
// updates at once and through read-backs, the two queues' order and budget,
// ApplyAlbedo's errors and its request to the solver, and a renderer's
// emissive colour set without rendering.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Platform/GI/GIDataObjects.h"
#include "Platform/GI/GISolverBuffers.h"
#include "Runtime/GI/Realtime/FastAlbedoUpdate.h"
#include "Runtime/GI/Realtime/GIAlbedoReadback.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullDeviceFormatCaps.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "tests/Runtime/GI/Realtime/GIRuntimeTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace GIAlbedoQueuesTests
{
constexpr int32_t kScene = 5;
const Hash128 kSystemData(0xD1, 0x01);
const Hash128 kSystemKit(0xE1, 0x01);
const Hash128 kAtlas(0xF1, 0x03);
const Hash128 kRendererValue(0x77, 0x88);

// Loads a scene with one system and one mesh renderer through a recording device, so that renders
// go ahead and each read-back waits until the test sets its status.
class GIAlbedoTest : public GIRuntimeTest
{
protected:
    // The caps, the render buffer manager and the recording device have to be in place before the
    // scene is loaded, since the manager may use them from then on.
    void SetUp() override
    {
        GIRuntimeTest::SetUp();
        FillNullDeviceFormatCaps(GetGraphicsCaps());
        RenderBufferManager::InitializeClass();
        m_Recorder = new ReadbackRecordingDevice();
        Install(m_Recorder);
        // Remembered because the tests switch read-backs on in the shared caps, and TearDown has
        // to put the old value back.
        m_HadAsyncReadback = GetGraphicsCaps().hasAsyncReadback;
        // One system of a 4 x 4 albedo texture; its renderer is a mesh renderer.
        WriteSystemFiles(kSystemData, kSystemKit, 4, 4);
        AddSystem(kSystemKit, kSystemData, AddAtlas(8, kAtlas));
        m_Renderer = NewRegisteredObject<MeshRenderer>();
        // The renderer is tied to system 0 by its index, and the system covers it through a
        // rendererSize of 1. The lookup is rebuilt afterwards, as it would not know the new entry
        // otherwise.
        Mapping().m_Renderers.push_back(LightmapSceneRenderer{m_Renderer->GetInstanceID(), Vector4f(1, 1, 0, 0), 0, kRendererValue});
        Mapping().m_Systems[0].rendererSize = 1;
        Mapping().RebuildRendererLookup();
        LoadAndApply(kScene);
        // Anything the load queued is dropped, so each test starts with an empty update queue and
        // can count its own entries.
        m_Manager->pendingAlbedoUpdates.clear();
    }
    // The order matters. The manager and the render textures go while the recording device is
    // still installed, then the fixture's null device takes its place, and only then is the
    // recorder deleted. The base TearDown comes last because it destroys that null device.
    void TearDown() override
    {
        m_Manager.reset();
        GetGraphicsCaps().hasAsyncReadback = m_HadAsyncReadback;
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        RenderTexture::ReleaseEveryRenderTexture();
        Install(&m_Device->Device());
        RenderBufferManager::CleanupClass();
        delete m_Recorder;
        GIRuntimeTest::TearDown();
    }
    // Sets both device pointers, so neither is left pointing at the recorder once it is deleted.
    static void Install(GfxDevice* device)
    {
        SetRealGfxDevice(device);
        SetGfxDevice(device);
    }
    // Dereferences the result without a check, so it may be used only while the system's data is
    // loaded.
    RadiosityData& Data() { return *m_Manager->dataStore.FindRadiosityData(kSystemData); }
    // The first entry of a solver buffer.
    static const float* FirstEntry(void* buffer, GISolverBufferKind kind) { return GetGISolverBufferEntries(buffer, kind); }
    // An entry is four floats, hence the count times 4.
    void FillEntries(void* buffer, GISolverBufferKind kind, float value)
    {
        float* entries = GetGISolverBufferEntries(buffer, kind);
        for (uint32_t i = 0; i < GetGISolverBufferCount(buffer) * 4; ++i)
            entries[i] = value;
    }

    // Made in SetUp and deleted in TearDown. The installed device pointers only borrow it.
    ReadbackRecordingDevice* m_Recorder = nullptr;
    MeshRenderer* m_Renderer = nullptr;
    bool m_HadAsyncReadback = false;
};

// Each call lacks one thing and has to return false: the manager, the system's data, a target for
// the asynchronous path, and last the material data.
TEST_F(GIAlbedoTest, AFastUpdateWithoutItsManagerDataOrBuffersFails)
{
    EXPECT_FALSE(FastAlbedoUpdate(nullptr, kSystemKit, Mapping(), false, nullptr, false)) << "no manager";
    EXPECT_FALSE(FastAlbedoUpdate(m_Manager.get(), Hash128(9, 9), Mapping(), false, nullptr, false)) << "no data";
    EXPECT_FALSE(FastAlbedoUpdate(m_Manager.get(), kSystemKit, Mapping(), false, nullptr, true)) << "asynchronous without a target";
    RadiosityData& data = Data();
    // The pointer is cleared right after the release so that nothing later uses the released
    // object.
    ReleaseGIDataObject(data.materialData);
    data.materialData = nullptr;
    EXPECT_FALSE(FastAlbedoUpdate(m_Manager.get(), kSystemKit, Mapping(), false, nullptr, false)) << "no material data";
}

// Fills the texels and solver buffers with marker values first, so that each check shows whether
// the update wrote there or left them alone.
TEST_F(GIAlbedoTest, TheSynchronousUpdateRendersTwiceTheSizeAndHandsItsTexelsToTheSolver)
{
    RadiosityData& data = Data();
    // The 4 x 4 albedo texels take 4 bytes each, 64 in all, and the emissive ones 8 bytes each,
    // 128 in all.
    std::memset(data.GetAlbedoTextureData(), 0xFF, 4 * 4 * 4);
    std::memset(data.GetEmissiveTextureData(), 0xAB, 4 * 4 * 8);
    FillEntries(data.GetAlbedoBuffer(), kGIBufferAlbedo, 7.0f);
    FillEntries(data.GetEmissiveBuffer(), kGIBufferEmissive, 5.0f);
    ScopedLogCapture log;
    ASSERT_TRUE(FastAlbedoUpdate(m_Manager.get(), kSystemKit, Mapping(), false, nullptr, false));
    // The render's black texels reach the texture data and the buffer.
    EXPECT_EQ(data.albedoTextureData[0], 0) << "the downsampled render replaced the texels";
    EXPECT_EQ(FirstEntry(data.albedoBuffer, kGIBufferAlbedo)[0], 0.0f);
    for (size_t i = 0; i < 4 * 4 * 8; ++i)
        ASSERT_EQ(data.emissiveTextureData[i], 0) << "without emission the emission texels are zero";
    EXPECT_EQ(FirstEntry(data.emissiveBuffer, kGIBufferEmissive)[0], 5.0f) << "and the emissive buffer is not touched";

    // The second call asks for emission, and now the emissive buffer is written too: its first red
    // value goes from the marker 5 to 0.
    ASSERT_TRUE(FastAlbedoUpdate(m_Manager.get(), kSystemKit, Mapping(), true, nullptr, false));
    EXPECT_EQ(FirstEntry(data.emissiveBuffer, kGIBufferEmissive)[3], 1.0f) << "the emission render's opaque black";
    EXPECT_EQ(FirstEntry(data.emissiveBuffer, kGIBufferEmissive)[0], 0.0f);
}

// Covers the asynchronous path twice: first a direct call with its own target, then the manager's
// queue through issue, waiting and arrival.
TEST_F(GIAlbedoTest, ReadBacksAreIssuedOnceAndCollectedWhenTheyArrive)
{
    // Both requests when emission is wanted, each of twice the texture's size.
    ScopedLogCapture log;
    GIAlbedoReadback both;
    ASSERT_TRUE(FastAlbedoUpdate(m_Manager.get(), kSystemKit, Mapping(), true, &both.target, true));
    EXPECT_EQ(m_Recorder->requests.size(), 2u);
    // The render is 8 x 8 for a 4 x 4 texture, so albedo needs 8 * 8 * 4 = 256 bytes and emission
    // 8 * 8 * 8 = 512.
    EXPECT_EQ(both.target.albedo.GetCapacity(), 8u * 8u * 4u);
    EXPECT_EQ(both.target.emission.GetCapacity(), 8u * 8u * 8u);
    // This target was passed in directly and is not in the manager's list, so the test has to
    // release it itself.
    ReleaseAlbedoReadbackTarget(both.target);
    // The recorder keeps raw pointers to the requests. Clearing them drops those of the released
    // target and lets the counts below start from zero.
    m_Recorder->requests.clear();

    // Without emission (realtime GI does not run here) only the albedo one,
    // and the update completes when it has arrived.
    GetGraphicsCaps().hasAsyncReadback = true;
    ASSERT_TRUE(m_Manager->UsesAlbedoReadback());
    m_Manager->pendingAlbedoUpdates.Insert(kSystemKit);
    // The return value says that the walk got to the end of the list within its budget, not that
    // the list is empty: the identifier stays queued until its read-back arrives.
    EXPECT_TRUE(m_Manager->ProcessAlbedoUpdates(1000000, Mapping())) << "the walk reached the list's end";
    ASSERT_EQ(m_Recorder->requests.size(), 1u);
    ASSERT_EQ(m_Manager->albedoReadbacks.size(), 1u);
    m_Manager->ProcessAlbedoUpdates(1000000, Mapping());
    EXPECT_EQ(m_Manager->pendingAlbedoUpdates.size(), 1u) << "still in flight";
    EXPECT_EQ(m_Recorder->requests.size(), 1u) << "not issued twice";
    // Status 0 is what the recording device also sets when a caller waits, so this stands for an
    // arrival. The next walk collects it.
    m_Recorder->requests[0]->SetStatus(0);
    m_Manager->ProcessAlbedoUpdates(1000000, Mapping());
    EXPECT_TRUE(m_Manager->pendingAlbedoUpdates.empty());
    EXPECT_TRUE(m_Manager->albedoReadbacks.empty());
    // A collected update moves its identifier from the update queue to the apply queue, which is
    // what later hands the buffers to the solver.
    ASSERT_EQ(m_Manager->pendingAlbedoApplies.size(), 1u);
    EXPECT_EQ(m_Manager->pendingAlbedoApplies.front(), kSystemKit);
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u) << "the render's texture went back";
}

// The two paths treat a failure differently: the synchronous one removes the identifier after one
// try, the read-back one keeps it when no request could be issued but ends the update when an
// issued request fails.
TEST_F(GIAlbedoTest, AFailedIssueKeepsItsIdentifierOnTheReadBackPathAndTheSynchronousPathDropsIt)
{
    ScopedLogCapture log;
    const Hash128 unknown(0x01, 0x01);
    m_Manager->pendingAlbedoUpdates.Insert(unknown);
    m_Manager->ProcessAlbedoUpdates(1000000, Mapping());
    EXPECT_TRUE(m_Manager->pendingAlbedoUpdates.empty()) << "tried once";

    GetGraphicsCaps().hasAsyncReadback = true;
    m_Manager->pendingAlbedoUpdates.Insert(unknown);
    m_Manager->ProcessAlbedoUpdates(1000000, Mapping());
    m_Manager->ProcessAlbedoUpdates(1000000, Mapping());
    // After two walks the identifier is still there once, and no read-back entry was made for it.
    EXPECT_EQ(m_Manager->pendingAlbedoUpdates.size(), 1u) << "issued again on a later walk";
    EXPECT_TRUE(m_Manager->albedoReadbacks.empty());

    // A request that failed in flight never arrives: it ends the update instead of holding it forever.
    m_Manager->pendingAlbedoUpdates.clear();
    m_Manager->pendingAlbedoUpdates.Insert(kSystemKit);
    m_Manager->ProcessAlbedoUpdates(1000000, Mapping());
    ASSERT_EQ(m_Recorder->requests.size(), 1u);
    m_Recorder->requests[0]->SetStatus(kAsyncReadbackFailed);
    m_Manager->ProcessAlbedoUpdates(1000000, Mapping());
    EXPECT_TRUE(m_Manager->pendingAlbedoUpdates.empty());
    // The failed update must not reach the apply queue, as there are no new texels to hand over.
    EXPECT_TRUE(m_Manager->pendingAlbedoApplies.empty()) << "nothing arrived to apply";
    EXPECT_TRUE(m_Manager->albedoReadbacks.empty());
}

// Removes the system from the mapping while its read-back is in flight. The manager has to drop
// the queue entry, the read-back and the render's texture together, or a later walk would work on
// a system that is gone.
TEST_F(GIAlbedoTest, ASystemLeavingTheSolverTakesItsPendingRenderAndItsReadBackInFlight)
{
    GetGraphicsCaps().hasAsyncReadback = true;
    m_Manager->pendingAlbedoUpdates.Insert(kSystemKit);
    m_Manager->ProcessAlbedoUpdates(1000000, Mapping());
    ASSERT_EQ(m_Manager->albedoReadbacks.size(), 1u) << "in flight";

    // Systems, renderers and the lookup built from them are emptied together, so the mapping stays
    // consistent when it is applied again for the same scene.
    Mapping().m_Systems.clear();
    Mapping().m_Renderers.clear();
    Mapping().RebuildRendererLookup();
    m_Manager->ApplySceneMapping(kScene, "", m_Settings->GetSceneMapping());
    EXPECT_EQ(m_Manager->systemsByGuid.count(kSystemKit), 0u);
    EXPECT_TRUE(m_Manager->pendingAlbedoUpdates.empty()) << "no walk issues it again";
    EXPECT_TRUE(m_Manager->albedoReadbacks.empty());
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u) << "the render's texture went back";
}

// Uses identifiers without any data, which the synchronous path drops after one try, so the calls
// show the order and the budget alone.
TEST_F(GIAlbedoTest, TheQueuesHoldEachIdentifierOnceServeThemInOrderAndABudgetOf0TakesOnePerCall)
{
    SortedIdentifierVector& pending = m_Manager->pendingAlbedoUpdates;
    // Four inserts leave three entries, since (3, 0) comes twice. They are sorted by the first
    // number and then the second: (1, 2), (1, 5), (3, 0).
    for (const Hash128& id : {Hash128(3, 0), Hash128(1, 5), Hash128(1, 2), Hash128(3, 0)})
        pending.Insert(id);
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending.front(), Hash128(1, 2));
    // A spent budget still lets one entry through per call, so the queue moves on even at 0. The
    // result is false while entries are left behind.
    EXPECT_FALSE(m_Manager->ProcessAlbedoUpdates(0, Mapping()));
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending.front(), Hash128(1, 5)) << "the smallest went first";
    EXPECT_FALSE(m_Manager->ProcessAlbedoUpdates(0, Mapping()));
    EXPECT_TRUE(m_Manager->ProcessAlbedoUpdates(0, Mapping())) << "the last one empties the list";
    // An empty list counts as finished and returns true.
    EXPECT_TRUE(m_Manager->ProcessAlbedoUpdates(0, Mapping()));
}

// Walks through the failures of ApplyAlbedo around one success. The log is counted in total, so
// every message from an earlier step stays in the later numbers.
TEST_F(GIAlbedoTest, ApplyAlbedoNamesWhatIsMissingAndGivesTheSolverBothBuffers)
{
    ScopedLogCapture log;
    EXPECT_FALSE(m_Manager->ApplyAlbedo(Hash128(4, 4)));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Failed to apply albedo. SystemCoreData 00000000000000000000000000000000 not found.");

    ASSERT_TRUE(m_Manager->ApplyAlbedo(kSystemKit));
    // The new albedo data goes through the update manager, so it has to be flushed before the
    // system's data is read.
    m_Manager->updateManager->FlushAndWait();
    const GISystemAlbedoData& albedo = m_Manager->systemsByGuid[kSystemKit]->GetAlbedoData();
    EXPECT_TRUE(albedo.changed);
    EXPECT_EQ(albedo.albedoBuffer, Data().albedoBuffer);
    EXPECT_EQ(albedo.emissiveBuffer, Data().emissiveBuffer);
    EXPECT_EQ(albedo.otherInputs[0], nullptr);

    RadiosityData& data = Data();
    ReleaseGIDataObject(data.materialData);
    data.materialData = nullptr;
    EXPECT_FALSE(m_Manager->ApplyAlbedo(kSystemKit));
    ASSERT_EQ(log.Count(), 2u);
    const std::string missing = log.Entry(1).message;
    // A position of 0 means that the message starts with this text. What follows the labels is not
    // compared, because it can differ from run to run.
    EXPECT_EQ(missing.rfind("ApplyAlbedo: missing buffer... albedo:", 0), 0u) << missing;
    EXPECT_NE(missing.find(" materialData:"), std::string::npos) << missing;

    // Each failed try of the apply loop says so; a budget of 0 tries once per step.
    m_Manager->pendingAlbedoApplies.Insert(kSystemKit);
    m_Manager->ApplyPendingAlbedo(0);
    // The one try adds two messages: entry 2 from ApplyAlbedo itself and entry 3 from the loop
    // around it.
    ASSERT_EQ(log.Count(), 4u);
    EXPECT_EQ(log.Entry(3).message, "Failed to issue albedo update.");
    EXPECT_EQ(m_Manager->pendingAlbedoApplies.size(), 1u) << "kept";
    // Still 1 after one successful apply and three failed ones, so a failure does not raise the
    // version.
    EXPECT_EQ(m_Manager->albedoVersion, 1);
}

// Sets a colour directly and checks three results: the dynamic material entry, the emissive buffer
// and the queue that hands them to the solver.
TEST_F(GIAlbedoTest, ARenderersEmissiveColourIsMadeLinearDynamicAndQueuedForTheSolver)
{
    // This renderer is not in the scene mapping, so there is no system to update; the call returns
    // false and leaves the queue empty.
    MeshRenderer* stranger = NewRegisteredObject<MeshRenderer>();
    EXPECT_FALSE(m_Manager->UpdateRendererEmissionColor(*stranger, ColorRGBAf(1, 1, 1, 1)));
    EXPECT_TRUE(m_Manager->pendingAlbedoApplies.empty()) << "nothing queued";

    // Three different channels make a swapped order show, and a blue of 1 has to stay 1 after the
    // conversion to linear.
    const ColorRGBAf colour(0.5f, 0.25f, 1.0f, 1.0f);
    ASSERT_TRUE(m_Manager->UpdateRendererEmissionColor(*m_Renderer, colour));
    const float* material = FirstEntry(Data().dynamicMaterialWorkspace, kGIBufferDynamicMaterials);
    EXPECT_FLOAT_EQ(material[0], GammaToLinearSpace(0.5f));
    EXPECT_FLOAT_EQ(material[1], GammaToLinearSpace(0.25f));
    EXPECT_FLOAT_EQ(material[2], 1.0f);
    EXPECT_EQ(material[3], 1.0f) << "its emission is dynamic";
    EXPECT_FLOAT_EQ(FirstEntry(Data().emissiveBuffer, kGIBufferEmissive)[1], GammaToLinearSpace(0.25f));
    // The identifier goes straight to the apply queue, since the buffers already hold the new
    // colour and no render is needed.
    ASSERT_EQ(m_Manager->pendingAlbedoApplies.size(), 1u);
    EXPECT_EQ(m_Manager->pendingAlbedoApplies.front(), kSystemKit);
}
}
