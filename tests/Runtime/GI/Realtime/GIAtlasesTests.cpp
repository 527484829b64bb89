// Shared output atlases: two systems of one atlas share its record and
// textures until both are gone, each writes at its own place in them, the
// outputs count as ready once written and uploaded, the solver writes
// while the main thread uploads, and a render thread uploads the pixels as
// they were under the lock.
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>
#include <cstring>
#include "Platform/GI/GIOutputEncoding.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GI/Realtime/AtlasTextureRecord.h"
#include "Runtime/GI/Realtime/AtlasedSystem.h"
#include "Runtime/GI/Realtime/QuarnGPUTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/Runtime/GI/Realtime/GIRuntimeTestSupport.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace GIAtlasesTests
{
// Texels (0..3, 0..3) and (8..11, 4..7) hold the two systems, so a side of 16 leaves texels around
// both that nothing should write.
constexpr int32_t kScene = 3;
constexpr int32_t kAtlasSize = 16;
// The data hashes name the files and find output textures; the kit hashes are the keys of
// systemsByGuid.
const Hash128 kFirstData(0xD1, 1), kFirstKit(0xE1, 1);
const Hash128 kSecondData(0xD2, 2), kSecondKit(0xE2, 2);

class GIAtlasesTest : public GIRuntimeTest
{
public:
    // Two 4 x 4 systems in one atlas: the first at (0, 0), the second at (8, 4).
    void LoadTwoSystems()
    {
        // Both systems get this one atlas index, which is what makes them share a record.
        const int32_t atlas = AddAtlas(kAtlasSize, Hash128(0xA7, 1));
        // The fill bytes 9 and 77 differ so that a texel of the RGBX texture shows which system it
        // came from.
        WriteSystemFiles(kFirstData, kFirstKit, 4, 4, 9);
        WriteSystemFiles(kSecondData, kSecondKit, 4, 4, 77);
        AddSystem(kFirstKit, kFirstData, atlas, 0, 0);
        AddSystem(kSecondKit, kSecondData, atlas, 8, 4);
        LoadAndApply(kScene);
    }
    // Takes the first atlas of the map, so it needs at least one loaded and must not be called
    // once the unused atlases are released.
    AtlasTextureRecord& Record() { return *m_Manager->atlases.begin()->second; }
    // Looked up through the second system, yet the pointer is the start of the whole atlas
    // texture: that system's own texels begin at row 4, column 8.
    const uint8_t* Pixels(int32_t index) { return m_Manager->GetSystemOutputTexture(kSecondData, index)->GetPixelData()->data.data(); }
    // Lights the systems with a grey environment and solves once.
    void SolveOnce()
    {
        // Six faces of 1 x 1 texel with four floats each; the 1 passed below is that resolution.
        std::vector<float> texels(6 * 4, 0.5f);
        m_Manager->updateManager->SetEnvironment(m_Manager->environmentGuid, 1, texels.data());
        m_Manager->updateManager->UpdateStep();
        m_Manager->updateManager->FlushAndWait();
    }
};

TEST_F(GIAtlasesTest, TwoSystemsShareOneRecordWhoseTexturesGoOnlyAfterBoth)
{
    LoadTwoSystems();
    ASSERT_EQ(m_Manager->atlases.size(), 1u);
    AtlasedSystem* first = m_Manager->systemsByGuid[kFirstKit];
    AtlasedSystem* second = m_Manager->systemsByGuid[kSecondKit];
    EXPECT_EQ(first->atlas, second->atlas);
    // Two systems times the two outputs the solver writes, irradiance and direction. The third
    // texture, RGBX, adds no reference.
    EXPECT_EQ(Record().referenceCount.load(), 4) << "one per output of each system";
    // The IDs are kept apart from the record because they must still be looked up at the end, when
    // the record no longer exists.
    int32_t textureIDs[3];
    for (int32_t index = 0; index < 3; ++index)
        textureIDs[index] = Record().textureInstanceIDs[index];

    // Each output lands at its system's first texel: data + y × row bytes + x × pixel bytes.
    const size_t rowBytes = kAtlasSize * 4;
    // A row is 16 x 4 = 64 bytes, so the second system starts at 4 x 64 + 8 x 4 = 288.
    for (int32_t index = 0; index < 2; ++index)
        EXPECT_EQ(second->outputs[index]->GetTextureUpdater()->GetTextureData(), Pixels(index) + 4 * rowBytes + 8 * 4) << index;
    EXPECT_EQ(Pixels(2)[4 * rowBytes + 8 * 4], 77) << "the second system's RGBX texels";
    EXPECT_EQ(Pixels(2)[0], 9) << "the first system's";

    Mapping().m_Systems.erase(Mapping().m_Systems.begin());
    m_Manager->ApplySceneMapping(kScene, "", m_Settings->GetSceneMapping());
    // Work the new mapping queued for the solver has to finish before the count is read; the
    // second system's two references then remain.
    m_Manager->updateManager->FlushAndWait();
    EXPECT_EQ(Record().referenceCount.load(), 2);
    {
        ScopedLogCapture log;
        // A direct release of a record still in use is refused with one log entry, and the ID
        // lookups below show that the textures survived it.
        m_Manager->ReleaseAtlasTextures(Record());
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, "Attempting to release atlas texture that is in use. Cannot release texture.");
    }
    m_Manager->ReleaseUnusedAtlases();
    for (int32_t id : textureIDs)
        EXPECT_NE(Object::IDToPointer(id), nullptr);

    Mapping().m_Systems.clear();
    m_Manager->ApplySceneMapping(kScene, "", m_Settings->GetSceneMapping());
    m_Manager->updateManager->FlushAndWait();
    // With no system left the count is zero, so this same call, which kept the atlas above, now
    // drops the record and its three textures.
    m_Manager->ReleaseUnusedAtlases();
    EXPECT_TRUE(m_Manager->atlases.empty());
    for (int32_t id : textureIDs)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST_F(GIAtlasesTest, TheSolverWritesOnlyEachSystemsRectangle)
{
    LoadTwoSystems();
    SolveOnce();
    const size_t rowBytes = kAtlasSize * 4;
    const uint8_t* irradiance = Pixels(0);
    const uint8_t* direction = Pixels(1);
    auto texel = [&](const uint8_t* pixels, int x, int y) { return pixels + size_t(y) * rowBytes + size_t(x) * 4; };
    float rgb[3];
    uint32_t packed;
    // Texel (11, 7) is the last one of the second system, so a wrong row stride or a rectangle cut
    // short would show here.
    std::memcpy(&packed, texel(irradiance, 11, 7), 4);
    // The manager picks the irradiance format, so the test decodes whichever is in use; the
    // tolerance below allows for the precision lost in packing.
    if (m_Manager->irradianceFormat == kGIIrradianceFormatRGB9E5)
        DecodeGIRGB9E5(packed, rgb);
    else
        DecodeGIRGBM(texel(irradiance, 11, 7), GIRGBMExponent(GetActiveColorSpace()), rgb);
    EXPECT_NEAR(rgb[0], 0.5f, 0.02f);
    EXPECT_EQ(std::vector<int>(texel(direction, 8, 4), texel(direction, 8, 4) + 4), (std::vector<int>{128, 128, 128, 0}));
    // Just right of the second system, just past its last row, just left of it, and just right of
    // the first system. A write one texel too wide would leave a value other than zero.
    for (const auto& [x, y] : {std::pair<int, int>{12, 4}, {8, 8}, {7, 5}, {4, 0}})
    {
        std::memcpy(&packed, texel(irradiance, x, y), 4);
        EXPECT_EQ(packed, 0u) << x << "," << y << " lies outside both systems";
    }
}

TEST_F(GIAtlasesTest, OutputsAreReadyOnceWrittenAndUploadedAndNonDirectionalIgnoresDirectionality)
{
    EXPECT_TRUE(m_Manager->AreAllOutputsReady()) << "no systems";
    LoadTwoSystems();
    EXPECT_FALSE(m_Manager->AreAllOutputsReady()) << "nothing solved yet";
    SolveOnce();
    EXPECT_FALSE(m_Manager->AreAllOutputsReady()) << "written, not uploaded";
    // The result tells whether anything was uploaded, so the repeated call returns false: the
    // first one cleared the dirty state.
    EXPECT_TRUE(m_Manager->UploadDirtyAtlasTextures());
    EXPECT_FALSE(m_Manager->UploadDirtyAtlasTextures()) << "nothing dirty any more";
    EXPECT_TRUE(m_Manager->AreAllOutputsReady());

    // Clearing a flag by hand makes one texture unready without another solve, which shows which
    // textures each lightmaps mode looks at.
    Record().valid[1].store(0);
    EXPECT_TRUE(m_Manager->AreAllOutputsReady()) << "non-directional: texture 1 is not looked at";
    m_Manager->lightmapsMode = 1;
    EXPECT_FALSE(m_Manager->AreAllOutputsReady());
    m_Manager->lightmapsMode = 0;
    // Texture 1 is still marked invalid here but is ignored again in mode 0, so texture 2 alone
    // decides the result.
    Record().valid[2].store(0);
    EXPECT_FALSE(m_Manager->AreAllOutputsReady()) << "texture 2 still counts";
}

TEST_F(GIAtlasesTest, TheSolverWritesWhileTheMainThreadUploads)
{
    LoadTwoSystems();
    std::vector<float> texels(6 * 4, 0.25f);
    m_Manager->updateManager->SetEnvironment(m_Manager->environmentGuid, 1, texels.data());
    int uploads = 0;
    for (int round = 0; round < 40; ++round)
    {
        m_Manager->updateManager->UpdateStep();
        // No flush between step and upload, so the two threads can overlap on the same textures.
        // The bool adds one for each round that uploaded something.
        uploads += m_Manager->UploadDirtyAtlasTextures();
        // The answer depends on timing and is not checked; the call is here to read the flags
        // while the solver may be setting them.
        m_Manager->AreAllOutputsReady();
    }
    m_Manager->updateManager->FlushAndWait();
    // After the flush nothing writes any more, so this picks up whatever the rounds missed and
    // makes the checks below independent of timing.
    uploads += m_Manager->UploadDirtyAtlasTextures();
    EXPECT_GT(uploads, 0);
    EXPECT_TRUE(m_Manager->AreAllOutputsReady());
}

// The render thread's device: each 2D upload waits until the test opens
// the gate (at most a few seconds), then keeps the bytes it reads.
class GatedUploadDevice : public GfxDeviceNull
{
public:
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t width, int32_t height,
                         GraphicsFormat format, int32_t mipCount, uint32_t flags) override
    {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // The predicate covers a gate opened before the wait began as well as spurious
            // wakeups. A timeout is not reported: the upload simply goes on.
            m_Opened.wait_for(lock, std::chrono::seconds(5), [this] { return m_Open; });
        }
        // Copied only after the gate, so the bytes are what the memory holds at that moment, not
        // when the upload was requested.
        uploads.emplace_back(data, data + size);
        GfxDeviceNull::UploadTexture2D(texture, dimension, data, size, width, height, format, mipCount, flags);
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open = true;
        m_Opened.notify_all();
    }
    // Filled on the render thread without the mutex; read it only after a fence has shown that the
    // uploads are done.
    std::vector<std::vector<uint8_t>> uploads;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Opened;
    bool m_Open = false;
};

TEST_F(GIAtlasesTest, ARenderThreadUploadsTheAtlasPixelsAsTheyWereUnderTheLock)
{
    LoadTwoSystems();
    SolveOnce();
    GfxDevice* const previous = &GetGfxDevice();
    GfxClientTestRunOf<GatedUploadDevice> run;
    ASSERT_TRUE(run.started);
    // The manager uploads through the current device, so the threaded client has to be installed
    // before the upload and the old one put back afterwards.
    SetGfxDevice(&*run.client);
    std::vector<std::vector<uint8_t>> written;
    std::vector<Texture2D*> textures;
    for (int32_t index = 0; index < 3; ++index)
    {
        Object* object = Object::IDToPointer(Record().textureInstanceIDs[index]);
        ASSERT_NE(object, nullptr) << index;
        textures.push_back(static_cast<Texture2D*>(object));
        const SharedTextureData& pixels = *textures.back()->GetPixelData();
        // The expected bytes, copied while the solver is idle after SolveOnce.
        written.emplace_back(pixels.data.begin(), pixels.data.begin() + pixels.imageSize);
    }
    EXPECT_TRUE(m_Manager->UploadDirtyAtlasTextures());
    // The solver writes again once the lock is free, before the render thread has read anything.
    for (Texture2D* texture : textures)
    {
        Mutex::AutoLock lock(Record().lock);
        const dynamic_array<uint8_t>& pixels = texture->GetPixelData()->data;
        // Had the upload command kept a pointer to these live pixels, the gated device would read
        // 0xAB everywhere and the comparison at the end would fail.
        std::memset(const_cast<uint8_t*>(pixels.data()), 0xAB, pixels.size());
    }
    // The gate opens before the fence wait; the other way round, the render thread would sit out
    // its timeout at each upload.
    run.real.Open();
    run.client->WaitOnCPUFence(run.client->InsertCPUFence());
    SetGfxDevice(previous);
    ASSERT_EQ(run.real.uploads.size(), 3u);
    for (size_t index = 0; index < 3; ++index)
        EXPECT_EQ(run.real.uploads[index], written[index]) << "texture " << index;
}
}
