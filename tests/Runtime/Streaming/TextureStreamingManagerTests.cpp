// The streaming manager over real textures and renderers on the null device
// with a recording loader: when streaming is active, which textures stream,
// registration at the first activation, swap removal, the renderer slices,
// the entries gathered from mesh, materials and lightmaps, mip requests
// within the I/O limit, the walk back after the budget goes to 0, and the
// job on a worker.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialSavedProperties.h"
#include "Runtime/Streaming/TextureStreamingManager.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace TextureStreamingManagerTests
{
// Takes the place of the real mip loader: it loads nothing, notes what the manager asks for and
// gives the answers a test has set. With accept at true and done at false, a request is taken and
// then stays pending until the test sets done.
class RecordingMipLoader : public TextureMipLoader
{
public:
    bool RequestMip(Texture2D& texture, int32_t mip) override
    {
        // Recorded before the answer is given, so a refused request is in the list as well.
        requests.emplace_back(&texture, mip);
        return accept;
    }
    bool IsLoadDone(const Texture2D&) override { return done; }

    std::vector<std::pair<Texture2D*, int32_t>> requests;
    bool accept = true;
    // One answer for all textures: once it is true, every pending load counts as finished the next
    // time the manager asks.
    bool done = false;
};

// Each test starts with the caps flag set and a budget above 0, but with streaming not yet
// switched on. A test makes the manager register objects by calling SetActive(true), and whether
// its textures exist before or after that call decides the mip they start at.
class TextureStreamingManagerTest : public RendererWorldTest
{
protected:
    void SetUp() override
    {
        RendererWorldTest::SetUp();
        GetGraphicsCaps().hasMipStreaming = true;
        m_Quality = NewRegisteredObject<QualitySettings>();
        SetManagerAtIndex(kManagerQualitySettings, m_Quality);
        ASSERT_NE(GetTextureStreamingManager(), nullptr) << "created with the texture module";
        // The job runs within Update, so a test may read results and job data right after a frame.
        // With the job on a worker, SyncJob has to come before such a read.
        Manager().SetRunJobInline(true);
        Manager().SetMipLoader(&m_Loader);
        // 512 MB is far more than the small textures here need, so the budget doesn't lower any
        // mip unless a test sets a smaller one.
        Manager().SetMemoryBudget(512.0f);
    }
    void TearDown() override
    {
        // Undoes the master limit of 1 that one test sets; it is static state of Texture and would
        // carry over into the next test.
        Texture::SetTextureQuality(0, false);
        // The loader is a member of the fixture, so the manager must let go of the pointer before
        // the fixture is destroyed.
        Manager().SetMipLoader(nullptr);
        SetManagerAtIndex(kManagerQualitySettings, nullptr);
        RendererWorldTest::TearDown();
    }

    static TextureStreamingManager& Manager() { return *GetTextureStreamingManager(); }
    // Settings of the current quality level. The tests that change the I/O limit do so before
    // SetActive(true).
    QualityLevel& Quality() { return m_Quality->GetCurrentForChange(); }

    // A 2D texture of the size with a full mip chain (mipCount 0) or the count.
    static Texture2D* MakeTexture(int32_t size, bool streaming = true, int32_t mipCount = 0, bool streamData = true, int32_t priority = 0)
    {
        // The streaming flag, the priority and the stream data are all set before
        // InitializeStorage, because an active manager registers the texture at that first layout
        // and sorts it into streaming or non-streaming by what it finds then.
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        texture->Reset();
        texture->SetStreamingMipmaps(streaming);
        texture->SetStreamingMipmapsPriority(priority);
        if (streamData)
        {
            // The values only make the stream data non-empty, which a texture needs to stream; the
            // recording loader reads no pixels from the path.
            StreamingInfo info;
            info.size = 4;
            info.path = "pixels.resS";
            texture->SetStreamData(info);
        }
        // A mipCount of 1 has to drop the mip chain flag too; 0 keeps the flag and asks for the
        // full chain, for example 7 levels for size 64.
        EXPECT_TRUE(texture->InitializeStorage(size, size, kTexFormatRGBA32, mipCount != 1 ? kTextureCreationMipChain : 0, 1, mipCount));
        return texture;
    }
    // A renderer whose one material uses the textures with the tilings, over a
    // mesh with both UV sets (metrics 2 and 3).
    TestRenderer* MakeTexturedRenderer(const std::vector<std::pair<Texture2D*, Vector2f>>& textures, bool withUV0 = true,
                                       const Vector3f& position = Vector3f(0, 0, 0))
    {
        Transform* transform = Make("Textured");
        transform->SetLocalPosition(position);
        TestRenderer* renderer = AddTestRenderer(transform);
        Mesh* mesh = NewRegisteredObject<Mesh>();
        const Vector3f corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        EXPECT_TRUE(mesh->SetVertices(corners, 4));
        if (withUV0)
            mesh->SetChannel(kShaderChannelTexCoord0, kChannelFormatFloat32, 2, uvs);
        mesh->SetChannel(kShaderChannelTexCoord1, kChannelFormatFloat32, 2, uvs);
        // The metrics are set by hand rather than measured from the quad, so that the expected
        // densities are round: 2 divided by the tiling for material textures and 3 divided by the
        // lightmap scale for lightmaps.
        mesh->SetMeshMetric(0, 2.0f);
        mesh->SetMeshMetric(1, 3.0f);
        MeshFilter* filter = NewRegisteredObject<MeshFilter>();
        renderer->GetGameObject().AddComponentInternal(filter);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        Material* material = NewRegisteredObject<Material>();
        int32_t slot = 0;
        for (const auto& [texture, tiling] : textures)
        {
            QuarnTexEnv env;
            env.m_Texture = PPtr<Texture>(texture);
            env.m_Scale = tiling;
            // The first texture goes to _MainTex and any further one to _DetailTex, so pass two at
            // most: a third would be set under the second one's name.
            material->GetSavedProperties().m_TexEnvs.Set(PropertyIDFromName(slot++ == 0 ? "_MainTex" : "_DetailTex"), env);
        }
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
        return renderer;
    }
    void AddCamera(const Vector3f& position)
    {
        StreamingCameraParams camera{};
        camera.position = position;
        camera.fieldOfView = 60.0f;
        camera.pixelHeight = 1080;
        camera.aspect = 1.0f;
        Manager().GetExtraCameras().push_back(camera);
    }
    // One frame with a camera at the position.
    void Frame(const Vector3f& camera = Vector3f(0, 0, 0))
    {
        AddCamera(camera);
        Manager().Update();
    }
    // Only for textures that stream. Non-streaming textures have an index of 0 or more as well,
    // but it counts in a separate list, so here it would pick the record of some other texture.
    static const TextureStreamingRecord& RecordOf(const Texture2D& texture)
    {
        return Manager().GetData().GetTexture(texture.GetStreamingIndex());
    }

    // Built with the fixture, so the null device is in place before SetUp and lasts until after
    // TearDown.
    ScopedNullGfxDevice m_Scope;
    QualitySettings* m_Quality = nullptr;
    RecordingMipLoader m_Loader;
};

TEST_F(TextureStreamingManagerTest, StreamingIsActiveWithTheCapsFlagTheSwitchAndABudget)
{
    // The first row has all three conditions and is active; each other row takes away just one of
    // them.
    struct Case
    {
        bool caps, active;
        float budget;
        bool expected;
    } cases[] = {{true, true, 1.0f, true}, {false, true, 1.0f, false}, {true, false, 1.0f, false}, {true, true, 0.0f, false}};
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasMipStreaming = c.caps;
        Manager().SetActive(c.active);
        Manager().SetMemoryBudget(c.budget);
        EXPECT_EQ(Manager().IsStreamingActive(), c.expected) << c.caps << c.active << c.budget;
    }
    // Megabytes are multiplied by 1048576, so 1.5 gives 1572864 bytes. Converting NaN, a negative
    // or a too large float to uint64_t is undefined in C++, so the setter has to sort these out
    // first: the former two give 0, infinity gives the largest value.
    struct Budget
    {
        float megabytes;
        uint64_t bytes;
    } budgets[] = {{1.5f, 1572864u}, {512.0f, 536870912u}, {0.0f, 0u}, {-3.0f, 0u}, {NAN, 0u}, {-INFINITY, 0u}, {INFINITY, UINT64_MAX}};
    for (const Budget& b : budgets)
    {
        Manager().SetMemoryBudget(b.megabytes);
        EXPECT_EQ(Manager().GetMemoryBudget(), b.bytes) << b.megabytes;
    }
}

TEST_F(TextureStreamingManagerTest, RegistrationStartsAtTheFirstActivationAndOnlyStreamingTexturesGetRecords)
{
    struct Case
    {
        const char* what;
        bool streaming;
        int32_t mipCount;
        bool streamData;
        bool streams;
    } cases[] = {
        {"streaming mips, a chain and stream data", true, 0, true, true},
        {"one mip", true, 1, true, false},
        {"without m_StreamingMipmaps", false, 0, true, false},
        {"without stream data", true, 0, false, false},
    };
    // All four textures are laid out before activation, so it is SetActive(true) that has to find
    // and register them.
    std::vector<Texture2D*> textures;
    for (const Case& c : cases)
        textures.push_back(MakeTexture(64, c.streaming, c.mipCount, c.streamData));
    TestRenderer* renderer = MakeTestRenderer();
    Manager().AddTexture(*textures[0]);
    EXPECT_EQ(textures[0]->GetStreamingIndex(), -1) << "nothing registers before the first activation";
    EXPECT_EQ(renderer->GetStreamingIndex(), -1);

    Manager().SetActive(true);
    EXPECT_TRUE(Manager().IsPopulated());
    EXPECT_EQ(Manager().GetStreamingTextureCount(), 1);
    EXPECT_EQ(Manager().GetNonStreamingTextureCount(), 3);
    // The sum expected for the three non-streaming textures is 16384 bytes for the single level
    // plus 21844 for each of the two full chains, 60072 in all. A full chain counts its 1 × 1
    // level once here, while the streaming record's 21852 bytes count it three times.
    uint64_t nonStreaming = 0;
    for (size_t i = 0; i < textures.size(); ++i)
    {
        EXPECT_GE(textures[i]->GetStreamingIndex(), 0) << cases[i].what;
        if (cases[i].streams)
        {
            EXPECT_EQ(RecordOf(*textures[i]).GetLoadedMip(), 0) << "loaded before activation: at full detail";
            // Levels 0..8: the 1 × 1 level counts three times.
            EXPECT_EQ(RecordOf(*textures[i]).MipMemory(0), 4 * (64 * 64 + 32 * 32 + 16 * 16 + 8 * 8 + 16 + 4 + 3));
        }
        else
            nonStreaming += cases[i].mipCount == 1 ? 64 * 64 * 4 : 4 * (64 * 64 + 32 * 32 + 16 * 16 + 8 * 8 + 16 + 4 + 1);
    }
    EXPECT_EQ(Manager().GetNonStreamingMemory(), nonStreaming);
    EXPECT_EQ(renderer->GetStreamingIndex(), 0) << "the scene's renderers register too";
    EXPECT_EQ(Manager().GetRendererCount(), 1);

    // Unlike the textures above, this one is laid out while the manager is active. It starts at
    // mip 2, which is 16 × 16, and streams up from there.
    Texture2D* later = MakeTexture(64);
    EXPECT_EQ(RecordOf(*later).GetLoadedMip(), 2) << "registered at its first layout, loaded at the largest reduction";
    EXPECT_EQ(RecordOf(*later).GetRequestedMip(), 2);
    EXPECT_EQ(Manager().GetLoadedMipLevel(*later), 2);
    EXPECT_EQ(Manager().GetLoadedMipLevel(*textures[1]), 0) << "a texture without a record is at mip 0";
    Manager().AddTexture(*later);
    EXPECT_EQ(Manager().GetStreamingTextureCount(), 2) << "registered once";
}

// Removal moves the last element into the gap, so the index stored in the moved object has to be
// updated along with the list. A stale index would make a later removal or lookup hit the wrong
// object.
TEST_F(TextureStreamingManagerTest, SwapRemovalKeepsTheStoredIndicesOfMovedTexturesAndRenderers)
{
    Manager().SetActive(true);
    Texture2D* plain[3] = {MakeTexture(16, false), MakeTexture(32, false), MakeTexture(64, false)};
    const uint64_t before = Manager().GetNonStreamingMemory();
    // The textures have indices 0, 1 and 2. Removing index 0 moves the last one there, and the
    // middle one stays at 1.
    DestroySingleObject(plain[0]);
    EXPECT_EQ(plain[2]->GetStreamingIndex(), 0);
    EXPECT_EQ(plain[1]->GetStreamingIndex(), 1);
    EXPECT_EQ(Manager().GetNonStreamingMemory(), before - 4 * (16 * 16 + 8 * 8 + 16 + 4 + 1));
    // The old layout's 4 * (1024 + 341) = 5460 bytes must leave the sum before the new 256 bytes
    // are added, otherwise the total would grow with each new layout.
    plain[1]->InitializeStorage(8, 8, kTexFormatRGBA32, 0, 1, 1);
    EXPECT_EQ(Manager().GetNonStreamingMemory(), 4u * (64 * 64 + 32 * 32 + 16 * 16 + 8 * 8 + 16 + 4 + 1) + 8 * 8 * 4)
        << "a new layout is counted anew";

    TestRenderer* renderers[3] = {MakeTestRenderer("A"), MakeTestRenderer("B"), MakeTestRenderer("C")};
    // Disabling takes a renderer out just as destroying does: A leaves index 0 and C moves there
    // from 2. The manager's list and the records in its data have to move in step, so the counts
    // of both are checked.
    renderers[0]->SetEnabled(false);
    EXPECT_EQ(renderers[0]->GetStreamingIndex(), -1);
    EXPECT_EQ(renderers[2]->GetStreamingIndex(), 0);
    EXPECT_EQ(Manager().GetRenderer(0), renderers[2]);
    EXPECT_EQ(Manager().GetRenderer(1), renderers[1]);
    EXPECT_EQ(Manager().GetData().GetRendererCount(), 2);
    // C now sits at index 0, so its removal moves B from 1 to 0.
    DestroyObjectUnchecked(renderers[2], 0);
    EXPECT_EQ(renderers[1]->GetStreamingIndex(), 0);
    EXPECT_EQ(Manager().GetRendererCount(), 1);
}

// 1300 / 512 is about 2.5 and rounds up to 3 slices. One slice is handled per frame, so the fourth
// frame starts over at slice 0 and each renderer is visited once in three frames.
TEST_F(TextureStreamingManagerTest, ThirteenHundredRenderersAtFiveHundredTwelvePerFrameCycleThreeSlices)
{
    Manager().SetActive(true);
    Texture2D* texture = MakeTexture(64);
    for (int32_t i = 0; i < 1300; ++i)
        MakeTestRenderer("Many");
    Manager().SetRenderersPerFrame(512);
    std::vector<int32_t> slices;
    for (int32_t frame = 0; frame < 4; ++frame)
    {
        Frame();
        slices.push_back(Manager().GetJobData().slice);
    }
    EXPECT_EQ(slices, (std::vector<int32_t>{0, 1, 2, 0}));
    EXPECT_EQ(Manager().GetResults().GetSliceCount(), 3);
    EXPECT_TRUE(texture->GetStreamingIndex() >= 0);
}

TEST_F(TextureStreamingManagerTest, EntriesComeFromTheMaterialsTexturesAndTheLightmapWithItsOwnUVSet)
{
    Manager().SetActive(true);
    Texture2D* main = MakeTexture(256);
    Texture2D* untiled = MakeTexture(256);
    Texture2D* plain = MakeTexture(256, false);
    Texture2D* lightmap = MakeTexture(256);
    // A material texture's density is the UV set 0 metric divided by the product of its tiling: 2
    // / (2 * 4) = 0.25. The second texture's product is 0 * 5 = 0, which can't be divided by, so
    // its density stays at 2.
    TestRenderer* renderer = MakeTexturedRenderer({{main, Vector2f(2, 4)}, {untiled, Vector2f(0, 5)}});
    Material* material = renderer->ResolveMaterial(0);
    QuarnTexEnv plainEnv;
    plainEnv.m_Texture = PPtr<Texture>(plain);
    material->GetSavedProperties().m_TexEnvs.Set(PropertyIDFromName("_PlainTex"), plainEnv);
    renderer->GetRendererData().lightmapIndex = 0;
    // The lightmap's scale product is 0.5 * 0.5 = 0.25, so its density is the UV set 1 metric of 3
    // divided by 0.25, which is 12.
    renderer->GetRendererData().lightmapScaleOffset = Vector4f(0.5f, 0.5f, 0, 0);
    // The second id is the directional map; 0 means there is none.
    const StreamingLightmap lightmaps[1] = {{lightmap->GetInstanceID(), 0}};
    Manager().SetLightmaps(lightmaps, 1);
    // Registration alone doesn't mark a texture as referenced; that takes a frame whose slice
    // gathers the entries of a renderer using it.
    EXPECT_FALSE(RecordOf(*main).IsReferenced());
    Frame();

    const TextureStreamingData& data = Manager().GetData();
    const RendererStreamingRecord& record = data.GetRenderer(renderer->GetStreamingIndex());
    ASSERT_EQ(record.GetEntryCount(), 3u) << "the non-streaming texture and the missing directional map add nothing";
    EXPECT_FALSE(record.NeedsRebuild());
    EXPECT_TRUE(record.IsEnabled());
    std::vector<std::pair<int32_t, float>> entries;
    for (uint32_t e = 0; e < record.GetEntryCount(); ++e)
        entries.emplace_back(data.GetEntries(record)[e].textureIndex, data.GetEntries(record)[e].uvDensity);
    // Sorted so the check doesn't depend on the order of gathering. The expected list is in
    // ascending index order, since the three streaming textures were made in that order.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::pair<int32_t, float>>{
                           {main->GetStreamingIndex(), 2.0f / 8.0f},
                           {untiled->GetStreamingIndex(), 2.0f},
                           {lightmap->GetStreamingIndex(), 3.0f / 0.25f},
                       }));
    EXPECT_TRUE(RecordOf(*main).IsReferenced());
    EXPECT_TRUE(RecordOf(*lightmap).IsReferenced());
    EXPECT_EQ(record.areaScale, 1.0f);

    // A texture change of the renderer's own material rebuilds the entries at its next slice.
    Material* own = renderer->GetOrCreateMaterialInstance(0, true);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->GetOwnerRendererID(), renderer->GetInstanceID());
    // Leaves no texture in the renderer's own material, so the rebuild can find nothing but the
    // lightmap.
    own->GetSavedProperties().m_TexEnvs.Clear();
    own->SetTexture(PropertyIDFromName("_MainTex"), nullptr);
    EXPECT_TRUE(Manager().GetData().GetRenderer(renderer->GetStreamingIndex()).NeedsRebuild());
    Frame();
    EXPECT_EQ(Manager().GetData().GetRenderer(renderer->GetStreamingIndex()).GetEntryCount(), 1u) << "the lightmap alone";
}

TEST_F(TextureStreamingManagerTest, FreedEntryStorageBeyondATenthIsCompactedAtTheNextUpdate)
{
    Manager().SetActive(true);
    std::vector<TestRenderer*> renderers;
    for (int32_t i = 0; i < 5; ++i)
        renderers.push_back(MakeTexturedRenderer({{MakeTexture(64), Vector2f(1, 1)}}));
    Frame();
    EXPECT_EQ(Manager().GetData().GetUsedEntryCount(), 5u);
    Material* own = renderers[0]->GetOrCreateMaterialInstance(0, true);
    // Sets the texture the material already has, the only one in its list. The renderer's entry is
    // released all the same, and the rebuild gathers one entry again.
    own->SetTexture(PropertyIDFromName("_MainTex"), own->GetSavedProperties().m_TexEnvs.begin()->value.m_Texture.Resolve());
    EXPECT_EQ(Manager().GetData().GetFreedEntryCount(), 1u) << "released until its next slice";
    // 1 / 5 = 0.2 is above the limit of 0.1, so the storage shrinks to 4 entries; the rebuild of
    // the released renderer then brings it back to 5.
    Frame();
    EXPECT_EQ(Manager().GetData().GetFreedEntryCount(), 0u) << "1 of 5 freed is past 0.1";
    EXPECT_EQ(Manager().GetData().GetEntryStorageSize(), 5u);
    EXPECT_EQ(Manager().GetData().GetRenderer(renderers[0]->GetStreamingIndex()).GetEntryCount(), 1u) << "rebuilt";
}

TEST_F(TextureStreamingManagerTest, WithoutTheFirstUVSetOnlyTheLightmapIsGathered)
{
    Manager().SetActive(true);
    Texture2D* main = MakeTexture(64);
    Texture2D* lightmap = MakeTexture(64);
    TestRenderer* renderer = MakeTexturedRenderer({{main, Vector2f(1, 1)}}, false);
    renderer->GetRendererData().lightmapIndex = 0;
    // The main texture doubles as the directional map. It is therefore gathered through the
    // lightmap with density 3; had the material been gathered too, there would be a third entry
    // with density 2.
    const StreamingLightmap lightmaps[1] = {{lightmap->GetInstanceID(), main->GetInstanceID()}};
    Manager().SetLightmaps(lightmaps, 1);
    Frame();
    const RendererStreamingRecord& record = Manager().GetData().GetRenderer(renderer->GetStreamingIndex());
    ASSERT_EQ(record.GetEntryCount(), 2u);
    EXPECT_EQ(Manager().GetData().GetEntries(record)[0].uvDensity, 3.0f) << "lightmaps use UV set 1";
    EXPECT_EQ(Manager().GetData().GetEntries(record)[1].uvDensity, 3.0f);
}

TEST_F(TextureStreamingManagerTest, ARequestIsRaisedToTheMasterLimitAndItsLoadEndsWhenTheUploadIsDone)
{
    // Limits textures to mip 1 and below in detail. The camera and the renderer are both at the
    // origin, so the job would otherwise ask for mip 0.
    Texture::SetTextureQuality(1, false);
    Manager().SetActive(true);
    Texture2D* texture = MakeTexture(256);
    MakeTexturedRenderer({{texture, Vector2f(1, 1)}});
    EXPECT_EQ(RecordOf(*texture).GetLoadedMip(), 2);
    // The first frame's job only fills the load list, and the second frame's Update sends the
    // request. Tests that wait for a request therefore need two frames.
    Frame();
    EXPECT_TRUE(m_Loader.requests.empty()) << "the job's list is used one frame later";
    Frame();
    ASSERT_EQ(m_Loader.requests.size(), 1u);
    EXPECT_EQ(m_Loader.requests[0], std::make_pair(texture, 1)) << "mip 0 is raised to the master limit";
    EXPECT_EQ(RecordOf(*texture).GetRequestedMip(), 1);
    EXPECT_EQ(Manager().GetPendingLoads(), 1);
    EXPECT_EQ(Manager().GetTargetMips()[texture->GetStreamingIndex()].desiredMip, 1);
    // The loader still answers that the load isn't done, so it stays pending, the loaded mip stays
    // at 2 and the same mip isn't requested again.
    Frame();
    EXPECT_EQ(Manager().GetPendingLoads(), 1) << "pending until the upload is done";
    EXPECT_EQ(m_Loader.requests.size(), 1u);
    m_Loader.done = true;
    Frame();
    EXPECT_EQ(Manager().GetPendingLoads(), 0);
    EXPECT_EQ(RecordOf(*texture).GetLoadedMip(), 1);
    EXPECT_EQ(Manager().GetMipRequestCount(), 1u);

    // A texture that refuses keeps its mips.
    Texture2D* refusing = MakeTexture(256);
    MakeTexturedRenderer({{refusing, Vector2f(1, 1)}});
    // One frame fills the list and the next one asks and is refused. The requested mip must stay
    // at 2 and nothing may be left pending, as a load that never started would hold an I/O request
    // for good.
    m_Loader.accept = false;
    for (int32_t frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_EQ(RecordOf(*refusing).GetRequestedMip(), 2);
    EXPECT_EQ(Manager().GetPendingLoads(), 0);
}

TEST_F(TextureStreamingManagerTest, NoRequestIsMadeWhileTheFileRequestsAreAllInFlight)
{
    // Five textures compete for three requests, so two of them have to wait.
    Quality().streamingMipmapsMaxFileIORequests = 3;
    Manager().SetActive(true);
    for (int32_t i = 0; i < 5; ++i)
        MakeTexturedRenderer({{MakeTexture(128), Vector2f(1, 1)}});
    Frame();
    EXPECT_EQ(Manager().GetResults().GetLoadListCount(), 3) << "the list holds as many as the I/O requests";
    Frame();
    EXPECT_EQ(m_Loader.requests.size(), 3u);
    EXPECT_EQ(Manager().GetPendingLoads(), 3);
    Frame();
    Frame();
    EXPECT_EQ(m_Loader.requests.size(), 3u) << "with 3 of 3 pending no request";
    // Finished loads are taken in before new requests go out within the same Update. All 3
    // requests become free, the 2 waiting textures use them, and those two stay pending because
    // they are first asked about in the next frame.
    m_Loader.done = true;
    Frame();
    EXPECT_EQ(Manager().GetPendingLoads(), 2) << "the loads done free their requests, two more go out";
    EXPECT_EQ(m_Loader.requests.size(), 5u);
}

TEST_F(TextureStreamingManagerTest, ABudgetOfZeroResetsTheResultsAndWalksTexturesBackWithinTheFreeRequests)
{
    Quality().streamingMipmapsMaxFileIORequests = 2;
    Manager().SetActive(true);
    Texture2D* textures[3] = {MakeTexture(64), MakeTexture(64), MakeTexture(64)};
    for (Texture2D* texture : textures)
        MakeTexturedRenderer({{texture, Vector2f(1, 1)}});
    // The far camera leaves no need for detail, so the later walk to mip 0 comes from the reset.
    // After this single frame no request has been sent yet, so both I/O requests are free.
    Frame(Vector3f(0, 0, 1e5f));
    m_Loader.done = true;
    // The results go back to mip 0 at once, but the textures are still loaded at mip 2, so the
    // reset stays pending until the updates below have brought them back.
    Manager().SetMemoryBudget(0.0f);
    EXPECT_FALSE(Manager().IsStreamingActive());
    EXPECT_TRUE(Manager().IsResetPending());
    for (const TextureMipResult& result : Manager().GetResults().GetResults())
        EXPECT_EQ(result.budgetMip, 0);

    std::vector<size_t> requestsPerFrame;
    for (int32_t frame = 0; frame < 4; ++frame)
    {
        const size_t before = m_Loader.requests.size();
        // Update is called without a new camera, since the walk back doesn't need one. The first
        // call requests two textures, the second finishes those and requests the third, the third
        // call finishes that one, and the fourth has nothing to do.
        Manager().Update();
        requestsPerFrame.push_back(m_Loader.requests.size() - before);
    }
    EXPECT_EQ(requestsPerFrame, (std::vector<size_t>{2, 1, 0, 0}));
    for (Texture2D* texture : textures)
        EXPECT_EQ(RecordOf(*texture).GetLoadedMip(), 0);
    EXPECT_FALSE(Manager().IsResetPending());
    const StreamingMemoryFigures& figures = Manager().GetMemoryFigures();
    EXPECT_EQ(figures.full, 3u * RecordOf(*textures[0]).MipMemory(0));
    EXPECT_EQ(figures.desired, figures.full);
}

// Both runs must agree because a job's results are used one frame later in either mode, so the
// thread it runs on must not shift when a mip is requested.
TEST_F(TextureStreamingManagerTest, TheSameFramesOnAWorkerGiveEqualResults)
{
    auto run = [&](bool inlineJob) {
        // A fresh manager each time, so both runs start alike.
        DestroyTextureStreamingManager();
        CreateTextureStreamingManager();
        // The new manager has none of the settings made in SetUp, so the loader, the budget and
        // the job mode are set again before activation.
        Manager().SetMipLoader(&m_Loader);
        Manager().SetMemoryBudget(512.0f);
        Manager().SetRunJobInline(inlineJob);
        Manager().SetActive(true);
        std::vector<TestRenderer*> renderers;
        std::vector<Texture2D*> textures;
        // Sizes 32, 64, 128 and 256 with priorities 0 to 2, so that the budget has to choose
        // between unlike textures.
        for (int32_t i = 0; i < 12; ++i)
            textures.push_back(MakeTexture(32 << (i % 4), true, 0, true, i % 3));
        for (int32_t i = 0; i < 20; ++i)
            renderers.push_back(MakeTexturedRenderer({{textures[i % 12], Vector2f(1, 1)}, {textures[(i * 5) % 12], Vector2f(2, 2)}}, true,
                                                     Vector3f(0, 0, float(i * 40))));
        // 20 renderers at 8 per frame make 3 slices, so five frames go once round and into the
        // second round.
        Manager().SetRenderersPerFrame(8);
        // About 52,400 bytes, hardly more than two full 64 × 64 chains of 21852 bytes, so the
        // budget really forces mips down.
        Manager().SetMemoryBudget(0.05f);
        std::vector<int32_t> mips;
        for (int32_t frame = 0; frame < 5; ++frame)
        {
            // Loads finish in frames 1 and 3 only, so the runs are compared with finished and with
            // pending loads.
            m_Loader.done = frame % 2 == 1;
            Frame(Vector3f(0, 0, float(frame * 50)));
        }
        // On a worker the last frame's job may still be writing the results that are read next.
        Manager().SyncJob();
        for (const TextureMipResult& result : Manager().GetResults().GetResults())
        {
            mips.push_back(result.desiredMip);
            mips.push_back(result.budgetMip);
        }
        mips.push_back(Manager().GetResults().GetLoadListCount());
        mips.push_back(Manager().GetPendingLoads());
        // Activating the next run's manager registers the textures and renderers that exist by
        // then, so leftovers of this run would make the second run start differently.
        for (TestRenderer* renderer : renderers)
            DestroyObjectUnchecked(renderer, 0);
        for (Texture2D* texture : textures)
            DestroySingleObject(texture);
        return mips;
    };
    const std::vector<int32_t> inlineMips = run(true);
    const size_t inlineRequests = m_Loader.requests.size();
    m_Loader.requests.clear();
    const std::vector<int32_t> workerMips = run(false);
    EXPECT_EQ(workerMips, inlineMips);
    EXPECT_EQ(m_Loader.requests.size(), inlineRequests);
}
} // namespace TextureStreamingManagerTests
