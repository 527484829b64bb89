// Shadow map drawing on the null device: the split of casters into jobs,
// the light events around each pass, the casters' sort keys and batch
// breaks, culling of two-sided casters, the depth precision by device type,
// the normal bias of soft cascades, the receivers' cascade values and
// keywords, and the screen-space mask (its target, its filter pass, the
// message when the settings turn it off).
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/Shadows/ShadowBuiltinValues.h"
#include "Runtime/Camera/Shadows/ShadowLightEvents.h"
#include "Runtime/Camera/Shadows/ShadowMapJobHeader.h"
#include "Runtime/Camera/Shadows/ShadowMapJobHeaderScratch.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/GfxDevice/TextureIdAllocator.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Runtime/Camera/ShadowTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ShadowMapDrawingTests
{
// The defaulted comparison lets a test compare whole event lists at once, so order, number and
// masks must all match.
struct FiredEvent
{
    int32_t event;
    uint32_t mask;
    bool operator==(const FiredEvent&) const = default;
};
// These are globals because the listener is a plain function without a context argument. SetUp
// empties them, and tests that loop over cases empty the list they check before each case.
std::vector<FiredEvent> gEvents;
std::vector<Vector4f> gPassBiases;

// The bias is read at the moment the before-pass event fires, so it must already be set for the
// pass by then. One entry is stored per pass, which lets a test count passes too.
void RecordEvent(const SharedLightData&, int32_t event, uint32_t mask)
{
    gEvents.push_back({event, mask});
    if (event == kLightEventBeforeShadowMapPass)
        gPassBiases.push_back(GetGfxDevice().GetBuiltinParamsForWrite().vectors[GetShadowBuiltinValues().lightShadowBias]);
}

// Compares exactly, without tolerance: the matrices checked with it are meant to be copied or left
// alone, not recomputed.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (a.Get(row, column) != b.Get(row, column))
                return false;
    return true;
}

// The vertex count carries the node's index: node 0 draws 3 vertices, node 1 draws 6, node 2 draws
// 9. A logged draw line thus names its caster.
void DrawCaster(const RenderNode*, uint32_t nodeIndex, uint32_t, int32_t)
{
    GetGfxDevice().DrawNullGeometry(kPrimitiveTriangles, int32_t(3 * (nodeIndex + 1)), 1);
}

// Answers a fixed job count, to see the split capped by the device.
class JobCountDevice : public GfxDeviceNull
{
public:
    // The renderer type can be chosen so that a test can pose as another kind of device while
    // still running on the null one.
    explicit JobCountDevice(int32_t renderer = kGfxRendererNull) : GfxDeviceNull(renderer) {}
    int32_t GetAsyncJobCount(uint32_t, JobFence&) override { return jobs; }
    int32_t jobs = 1;
};

// Builds shadow map headers by hand, without culling a scene, and records the light events fired
// while they are drawn. Tests make a header, add casters to it, draw it and give the resulting map
// back to the buffer pool. The headers stay alive until TearDown, so references to them remain
// good throughout a test.
class ShadowDrawingTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        gEvents.clear();
        gPassBiases.clear();
        SetLightEventListener(&RecordEvent);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasDepthTexture = caps.hasNativeShadowMap = caps.depthCubeRenderTextures = true;
        caps.formatUsages[kGraphicsFormatShadowAuto] = ~0u;
        SerializedShader stored;
        MakePlaceholderStoredShader(stored, "Caster", 1);
        // The tag marks the pass as the one that draws shadow casters, so the placeholder shader
        // can serve in a shadow map.
        stored.m_SubShaders[0].m_Passes[0].m_State.m_Tags.Set("LightMode", "SHADOWCASTER");
        m_Shader = CreateShaderFromStoredForm(stored);
        m_Material = Material::CreateMaterial(m_Shader, 0);
        m_MaterialData = m_Material->AcquireSharedData();
        m_Light = NewShadowedLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    }
    void TearDown() override
    {
        SetLightEventListener(nullptr);
        // The headers were built on the light, and their draw items hold the material data by
        // plain pointer. They are released before either of those loses the fixture's reference.
        for (ShadowMapJobHeader* header : m_Headers)
            header->Release();
        m_Light->Release();
        m_MaterialData->Release();
        CameraRenderTest::TearDown();
    }

    // A header of a light of the type with one 64-texel split (six faces for a point light).
    ShadowMapJobHeader& MakeHeader(int32_t lightType)
    {
        // All headers of a test share this one light, so making a header of another type changes
        // the light under the earlier ones too. The header keeps its own copy of the type.
        m_Light->type = lightType;
        ShadowMapJobHeader* header = NewThreadShared<ShadowMapJobHeader>(kMemTempJobAlloc, __FILE__, __LINE__, *m_Light,
                                                                         MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), ShadowCullData());
        m_Headers.push_back(header);
        header->lightType = lightType;
        header->shadowType = 1;
        // Map and tile start out the same size. Tests with two cascades widen only the map to 128
        // and leave the tile at 64.
        header->width = header->height = header->tileWidth = header->tileHeight = 64;
        header->format = kGraphicsFormatShadowAuto;
        header->isCubemap = lightType == kLightPoint ? 1 : 0;
        header->splitsComputed = 1;
        // Only split 0 is filled in. A test with a second cascade has to copy it to split 1 and
        // raise the split count.
        header->splits[0].valid = 1;
        // The two sides differ on purpose, so that a test can tell which of them scales the normal
        // bias.
        header->splits[0].texelSize = Vector2f(0.5f, 0.25f);
        header->bias = 0.05f;
        header->normalBias = 0.4f;
        return *header;
    }
    // A caster drawn in the splits of the mask, with one draw item per sub-mesh.
    RenderNode& AddCaster(ShadowMapJobHeader& header, uint8_t splitMask, int32_t subMeshes = 1, uint32_t shadowMode = 1)
    {
        // The returned reference lasts only until the next caster is added, since the array may
        // then move its nodes.
        dynamic_array<RenderNode>& nodes = header.casterQueue.GetNodes();
        const uint32_t index = static_cast<uint32_t>(nodes.size());
        RenderNode& node = nodes.emplace_back();
        node.worldAABB = AABB(Vector3f(0, 0, float(index)), Vector3f(1, 1, 1));
        node.drawCallback = &DrawCaster;
        node.rendererData.flags = kRendererMesh | (shadowMode << kRendererShadowModeShift);
        // The nodes go straight into the array, so the queue has to be told their number
        // separately.
        header.casterQueue.SetUsedCount(static_cast<uint32_t>(nodes.size()));
        // A caster's draw items form a half-open range. Two casters with two sub-meshes each get 0
        // to 2 and 2 to 4.
        const uint32_t first = static_cast<uint32_t>(header.drawItems.size());
        for (int32_t s = 0; s < subMeshes; ++s)
            header.drawItems.push_back(ShadowCasterDrawItem{s, 0, m_Shader, m_MaterialData});
        header.sharedCasters.push_back(ShadowCasterItem{index, first, static_cast<uint32_t>(header.drawItems.size())});
        // The masks run parallel to the shared casters: entry i of one belongs to entry i of the
        // other, so both must grow together. Bit n of a mask puts the caster in split n.
        header.sharedCasterSplitMasks.push_back(splitMask);
        return node;
    }
    // Leaves just the draws and the cull mode changes, in call order, so expectations need not
    // list the rest of the pass set-up.
    std::vector<std::string> DrawLines()
    {
        return Lines({GfxDeviceOp::kDrawNullGeometry, GfxDeviceOp::kSetForceCullMode});
    }

    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    SharedMaterialData* m_MaterialData = nullptr;
    SharedLightData* m_Light = nullptr;
    // Holds one reference per header, given back in TearDown.
    std::vector<ShadowMapJobHeader*> m_Headers;
};

// The number of jobs asked for is the caster count divided by 128, rounded up, and the device may
// answer with fewer. 300 casters ask for 3 jobs of 100 each, or 2 of 150 when the device allows 2.
// With 100 shared and 157 visible casters, two jobs get 128 positions each. The first takes the
// 100 shared and 28 visible ones, and the last takes 129 because it also gets the remainder.
TEST(ShadowCasterJobs, OneJobPer128PositionsBegunCappedByTheDeviceSharedCastersFirst)
{
    struct Case
    {
        const char* what;
        uint32_t shared, visible;
        int32_t deviceJobs;
        // The four numbers are shared begin, shared count, visible begin and visible count. A part
        // with a count of 0 also begins at 0, as in the third job of "shared then visible".
        std::vector<ShadowCasterJobRange> ranges;
    };
    const Case cases[] = {
        {"nothing to draw", 0, 0, 8, {}},
        {"one job begun", 100, 0, 8, {{0, 100, 0, 0}}},
        {"three begun", 300, 0, 8, {{0, 100, 0, 0}, {100, 100, 0, 0}, {200, 100, 0, 0}}},
        {"capped by the device", 300, 0, 2, {{0, 150, 0, 0}, {150, 150, 0, 0}}},
        {"shared then visible", 200, 100, 3, {{0, 100, 0, 0}, {100, 100, 0, 0}, {0, 0, 0, 100}}},
        {"a job straddles both, the last takes the rest", 100, 157, 2, {{0, 100, 0, 28}, {0, 0, 28, 129}}},
        {"visible only", 0, 129, 4, {{0, 0, 0, 64}, {0, 0, 64, 65}}},
    };
    ScopedNullGfxDevice scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        JobCountDevice device;
        device.jobs = c.deviceJobs;
        JobFence fence;
        const int32_t jobs = GetShadowCasterJobCount(device, c.shared + c.visible, fence);
        // Stops here on a wrong count, because the split below depends on it.
        ASSERT_EQ(jobs, static_cast<int32_t>(c.ranges.size()));
        dynamic_array<ShadowCasterJobRange> ranges(kMemTempAlloc);
        SplitShadowCasterJobs(c.shared, c.visible, jobs, ranges);
        // Must hold before the loop, which indexes both lists by the same number.
        ASSERT_EQ(ranges.size(), c.ranges.size());
        for (size_t i = 0; i < ranges.size(); ++i)
        {
            EXPECT_EQ(ranges[i].sharedBegin, c.ranges[i].sharedBegin) << i;
            EXPECT_EQ(ranges[i].sharedCount, c.ranges[i].sharedCount) << i;
            EXPECT_EQ(ranges[i].visibleBegin, c.ranges[i].visibleBegin) << i;
            EXPECT_EQ(ranges[i].visibleCount, c.ranges[i].visibleCount) << i;
        }
    }
}

TEST_F(ShadowDrawingTest, EachKindOfLightRunsItsEventsWithItsPassMasks)
{
    // The masks share one word: bits 0 to 5 are the point light's faces (63), bits 6 to 9 the
    // cascades (64 + 128 + 256 + 512 = 960) and bit 10 the spot map (1024). A rectangle light
    // takes the cascade bits.
    EXPECT_EQ(GetShadowPassMask(kLightPoint), 63u);
    EXPECT_EQ(GetShadowPassMask(kLightSpot), 1024u);
    EXPECT_EQ(GetShadowPassMask(kLightDirectional), 960u);
    EXPECT_EQ(GetShadowPassMask(kLightRectangle), 960u);

    // The point light's list has 14 events: one before the map, a pair around each of the six
    // faces, and one after.
    std::vector<FiredEvent> point = {{kLightEventBeforeShadowMap, 63}};
    for (uint32_t face = 0; face < 6; ++face)
    {
        point.push_back({kLightEventBeforeShadowMapPass, 1u << face});
        point.push_back({kLightEventAfterShadowMapPass, 1u << face});
    }
    point.push_back({kLightEventAfterShadowMap, 63});
    const struct
    {
        const char* what;
        int32_t lightType, cascades;
        // In the literal lists 0 and 1 enclose the whole map, and 4 and 5 enclose one pass. The
        // outer pair carries the light's full mask, the inner pair the bit of its own pass, such
        // as 64 and then 128 for two cascades.
        std::vector<FiredEvent> events;
    } cases[] = {
        {"two cascades", kLightDirectional, 2, {{0, 960}, {4, 64}, {5, 64}, {4, 128}, {5, 128}, {1, 960}}},
        {"spot", kLightSpot, 1, {{0, 1024}, {4, 1024}, {5, 1024}, {1, 1024}}},
        {"point", kLightPoint, 1, point},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The listener keeps appending, so without this a case would also see the events of the
        // one before.
        gEvents.clear();
        ShadowMapJobHeader& header = MakeHeader(c.lightType);
        header.cascadeColumns = header.splitsComputed = c.cascades;
        header.splits[1] = header.splits[0];
        header.width = 64 * c.cascades;
        // Six set bits cover a point light's faces, and the lower ones cover the cascades of the
        // other cases.
        AddCaster(header, 0x3F);
        RenderTexture* map = RenderLightShadowMap(header, m_Context, 0);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(gEvents, c.events);
        EXPECT_STREQ(map->GetName(), "Shadowmap");
        GetRenderBufferManager()->ReleaseTempBuffer(map);
    }
    // A buffer runs at an event when its mask meets the event's: one for
    // cascade 0 (0x40) at the first cascade's pass, one for the spot map
    // (0x400) never at a cascade.
    const FiredEvent firstCascade = cases[0].events[1];
    EXPECT_NE(firstCascade.mask & 0x40u, 0u);
    EXPECT_EQ(firstCascade.mask & 0x400u, 0u);
    EXPECT_EQ(cases[0].events[3].mask & 0x40u, 0u) << "not at the second cascade";
}

// The casters draw 3, 6 and 9 vertices in the order they are added. Their masks put the first in
// split 0, the second in both and the third in split 1. Only the first has shadow mode 2, the
// two-sided one.
TEST_F(ShadowDrawingTest, TwoSidedCastersDrawWithoutCullingAndTheNextSplitsCastersCullAgain)
{
    ShadowMapJobHeader& header = MakeHeader(kLightDirectional);
    header.cascadeColumns = header.splitsComputed = 2;
    header.splits[1] = header.splits[0];
    header.width = 128;
    AddCaster(header, 1, 1, 2);
    AddCaster(header, 3);
    AddCaster(header, 2);
    // Logging starts after the set-up, so the log holds only the calls made while drawing the map.
    device().SetLogging(true);
    RenderTexture* map = RenderLightShadowMap(header, m_Context, 0);
    ASSERT_NE(map, nullptr);
    // -1 stands for no forced cull mode and 0 for culling off. Two-sidedness is the top bit of the
    // sort key, so two-sided casters gather at the end of a split and the mode changes once. Each
    // split starts and ends with -1, so nothing carries over to the next.
    const std::vector<std::string> expected = {
        // Split 0: the single-sided caster sorts first, the two-sided one last with culling off.
        "SetForceCullMode -1", "DrawNullGeometry 0 6 1", "SetForceCullMode 0", "DrawNullGeometry 0 3 1", "SetForceCullMode -1",
        // Split 1: no forcing from the first.
        "SetForceCullMode -1", "DrawNullGeometry 0 6 1", "DrawNullGeometry 0 9 1", "SetForceCullMode -1"};
    EXPECT_EQ(DrawLines(), expected);
    GetRenderBufferManager()->ReleaseTempBuffer(map);
}

// The first row meets every condition and each later row breaks exactly one of them, so a
// condition that is ignored fails under its own name. The widened bias is 0.4 * 3.65 * 0.5 = 0.73,
// and the plain one 0.4 * 0.5 = 0.2.
TEST_F(ShadowDrawingTest, SoftCascadesWidenTheNormalBiasOnlyWhenEveryConditionHolds)
{
    const struct
    {
        const char* what;
        int32_t shadowType;
        bool softFilter, cascades, noSoftShadows;
        int32_t qualityShadows;
        float qualityDistance;
        float normalBias;
    } cases[] = {
        {"all hold", 2, true, true, false, 2, 50.0f, 0.4f * 3.65f},
        {"hard shadows", 1, true, true, false, 2, 50.0f, 0.4f},
        {"no soft filter", 2, false, true, false, 2, 50.0f, 0.4f},
        {"no cascades", 2, true, false, false, 2, 50.0f, 0.4f},
        {"soft shadows forbidden", 2, true, true, true, 2, 50.0f, 0.4f},
        {"hard-only quality", 2, true, true, false, 1, 50.0f, 0.4f},
        {"no shadow distance", 2, true, true, false, 2, 0.0f, 0.4f},
    };
    GraphicsCaps& caps = GetGraphicsCaps();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Emptied so that the count of one below refers to this case's single pass.
        gPassBiases.clear();
        // The capabilities are global, so both flags are written for each row and nothing is left
        // over from the previous one.
        caps.hasShadowSoftFilter = c.softFilter;
        caps.noSoftShadows = c.noSoftShadows;
        ShadowMapJobHeader& header = MakeHeader(kLightDirectional);
        header.shadowType = c.shadowType;
        header.useCascadedShadowMaps = c.cascades ? 1 : 0;
        header.qualityShadows = c.qualityShadows;
        header.qualityShadowDistance = c.qualityDistance;
        AddCaster(header, 1);
        RenderTexture* map = RenderLightShadowMap(header, m_Context, 0);
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(gPassBiases.size(), 1u);
        // The larger texel side (0.5) scales the normal bias.
        EXPECT_FLOAT_EQ(gPassBiases[0].z, c.normalBias * 0.5f);
        // Stays 1 for this directional light whether or not the bias is widened.
        EXPECT_FLOAT_EQ(gPassBiases[0].y, 1.0f);
        // The depth bias of 0.05 is scaled by the z entry of the device's projection, so its sign
        // follows the device's depth convention. The expected value asks the device and does not
        // assume a convention.
        EXPECT_FLOAT_EQ(gPassBiases[0].x, -0.05f * device().GetDeviceProjectionMatrix().Get(2, 2));
        GetRenderBufferManager()->ReleaseTempBuffer(map);
    }
    // The last row already leaves this flag false. The line keeps the global state right if the
    // rows are reordered.
    caps.noSoftShadows = false;
}

// From the low end, a key holds the depth (16 bits), sub-mesh (8), mesh (15), odd negative scale
// (bit 39), material (22 bits from bit 40) and two-sidedness (bit 63). Sorting therefore groups by
// two-sidedness first and material next, and depth counts last. The break reason comes from
// comparing two neighbouring keys.
TEST(ShadowCasterKeys, KeyBitsAndBatchBreakReasons)
{
    SharedMaterialData* material = NewThreadShared<SharedMaterialData>(kMemMaterial, __FILE__, __LINE__);
    // This id, the mesh value and the sub-mesh index are all wider than their fields, so the test
    // sees that they are cut and do not spill into the bits above. 0x4ABCDEF becomes 0x2BCDEF,
    // 0x18003 becomes 3 and 0x1FF becomes 0xFF.
    material->ownerMaterialID = 0x4ABCDEF;
    RenderNode node;
    node.worldAABB = AABB(Vector3f(0, 0, 0.25f), Vector3f(1, 1, 1));
    node.meshValue = 0x18003;
    node.transformType = kTransformOddNegativeScale;
    node.rendererData.flags = kRendererMesh | (2u << kRendererShadowModeShift);
    const ShadowCasterDrawItem item{0x1FF, 0, nullptr, material};
    const Matrix4x4f identity = Matrix4x4f::identity;
    // 0.25 * 16383 is 4095.75, which the conversion cuts to 4095 and does not round up.
    const uint64_t expected = uint64_t(int32_t(0.25f * 16383.0f)) | (uint64_t(0xFF) << 16) | (uint64_t(3) << 24) | (uint64_t(1) << 39) |
                              (uint64_t(0x2BCDEF) << 40) | (uint64_t(1) << 63);
    EXPECT_EQ(MakeShadowCasterKey(node, item, identity), expected);

    // Static batches key by their first sub-mesh; depth beyond the far plane clamps.
    RenderNode batched = node;
    batched.rendererData.staticBatchSubMeshCount = 2;
    batched.rendererData.staticBatchFirstSubMesh = 7;
    // The low 24 bits, otherwise depth and sub-mesh, hold just the 7. A batch's casters thus sort
    // by their place in the batch, not by depth.
    EXPECT_EQ(MakeShadowCasterKey(batched, item, identity) & 0xFFFFFFu, 7u);
    RenderNode far = node;
    far.worldAABB.m_Center.z = 3.0f;
    // Depth 3 is held at 1, which gives 16383. Without the clamp 49149 would run into the upper
    // bits of the field, and a negative depth would set bits across the whole key.
    EXPECT_EQ(MakeShadowCasterKey(far, item, identity) & 0xFFFFu, 16383u);
    far.worldAABB.m_Center.z = -3.0f;
    EXPECT_EQ(MakeShadowCasterKey(far, item, identity) & 0xFFFFu, 0u);
    // Released only now, because the draw item used for the keys above holds it by plain pointer.
    material->Release();

    const uint64_t base = uint64_t(5) << 40;
    const struct
    {
        const char* what;
        uint64_t previous, key;
        uint32_t reason;
    } cases[] = {
        {"low bits only", base | 1, base | 0x38000FF, 0},
        {"two-sidedness", base, base | (uint64_t(1) << 63), 9},
        {"two-sidedness and material", base, (uint64_t(6) << 40) | (uint64_t(1) << 63), 9},
        {"material", base, uint64_t(6) << 40, 10},
        {"odd negative scale", base, base | (uint64_t(1) << 39), 5},
        {"bit 62", base, base | (uint64_t(1) << 62), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetShadowCasterBreakReason(c.previous, c.key), c.reason) << c.what;
}

// Precision 2 is asked for in each case. Device type 16 keeps it, while 8 and 11 get 1.
TEST_F(ShadowDrawingTest, OnlyTheListedDeviceTypesKeepTheAskedDepthPrecision)
{
    for (const auto& [renderer, depth] : {std::pair{16, 2u}, std::pair{8, 1u}, std::pair{11, 1u}})
    {
        SCOPED_TRACE(renderer);
        JobCountDevice typed(renderer);
        // Both the real and the current device are switched, and both are put back at the end of
        // the round, because this device lives only that long.
        SetRealGfxDevice(&typed);
        SetGfxDevice(&typed);
        ShadowMapJobHeader& header = MakeHeader(kLightSpot);
        header.depthBufferCode = 2;
        RenderTexture* map = RenderLightShadowMap(header, m_Context, 0);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetRenderTextureDesc().depthFormat, depth);
        GetRenderBufferManager()->ReleaseTempBuffer(map);
        // The map must not remain the active target once the device it was drawn on has gone.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        SetRealGfxDevice(&device());
        SetGfxDevice(&device());
    }
}

// First come the values for four cascades, then the single-cascade keyword, then the keywords by
// light type. The values are read back from the device's builtin parameters, where shaders find
// them.
TEST_F(ShadowDrawingTest, ReceiversGetTheCascadeValuesAndTheKeywordsOfTheirLight)
{
    Matrix4x4f toShadow[4];
    for (int i = 0; i < 4; ++i)
        toShadow[i].SetScale(Vector3f(float(i + 1), 1.0f, 1.0f));
    // Five borders describe four cascades: the near vector takes the first four, the far vector
    // the last four. Cascade 1 thus runs from 5 to 10.
    const float distances[5] = {0.5f, 5.0f, 10.0f, 20.0f, 40.0f};
    // The first three numbers are the centre and the fourth is the squared radius, which is also
    // gathered into one vector for the four spheres.
    const Vector4f spheres[4] = {Vector4f(0, 0, 1, 4), Vector4f(0, 0, 2, 9), Vector4f(0, 0, 3, 16), Vector4f(0, 0, 4, 25)};
    GfxBuiltinParams& builtins = device().GetBuiltinParamsForWrite();
    const ShadowBuiltinValues& values = GetShadowBuiltinValues();
    builtins.matrices[values.firstWorldToShadow] = Matrix4x4f::identity;
    SetCascadedShadowShaderValues(toShadow, 4, distances, spheres, m_Context);
    EXPECT_TRUE(SameMatrix(builtins.matrices[values.firstWorldToShadow], Matrix4x4f::identity)) << "matrix 0 is the caller's";
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(SameMatrix(builtins.matrices[values.firstWorldToShadow + i], toShadow[i])) << i;
    EXPECT_EQ(builtins.vectors[values.lightSplitsNear], Vector4f(0.5f, 5.0f, 10.0f, 20.0f));
    EXPECT_EQ(builtins.vectors[values.lightSplitsFar], Vector4f(5.0f, 10.0f, 20.0f, 40.0f));
    EXPECT_EQ(builtins.vectors[values.firstSplitSphere + 2], spheres[2]);
    EXPECT_EQ(builtins.vectors[values.splitSquaredRadii], Vector4f(4, 9, 16, 25));
    const Vector4f scales = builtins.vectors[values.cascadeScales];
    EXPECT_FLOAT_EQ(scales.x, 1.0f);
    // Cascade scales compare the first matrix's x scale with that of each cascade: 1 / 2 for the
    // second, 1 / 4 for the fourth. The small term on both sides keeps the division defined for a
    // scale of 0 and leaves the first ratio at 1.
    EXPECT_FLOAT_EQ(scales.y, (1.0f + 1e-6f) / (2.0f + 1e-6f));
    EXPECT_FLOAT_EQ(scales.w, (1.0f + 1e-6f) / (4.0f + 1e-6f));
    EXPECT_FALSE(m_Context.keywords.IsEnabled(kShadowKeywordSingleCascade));
    // The same arrays with a count of 1 switch the keyword on, which a count of 4 left off.
    SetCascadedShadowShaderValues(toShadow, 1, distances, spheres, m_Context);
    EXPECT_TRUE(m_Context.keywords.IsEnabled(kShadowKeywordSingleCascade));

    // Keyword bits 5 to 9: depth, screen, cube, soft, split spheres.
    const struct
    {
        const char* what;
        int32_t lightType, shadowType;
        bool splitSpheres, screenSpace, softAllowed;
        // The lowest bit is the depth keyword. 0b11010 thus reads as split spheres, soft and
        // screen, with depth off because screen-space shadows replace it. Spheres appear only for
        // directional lights that cast shadows.
        uint32_t keywords;
    } cases[] = {
        {"directional, screen-space, soft, spheres", kLightDirectional, 2, true, true, true, 0b11010},
        {"directional, soft not allowed", kLightDirectional, 2, true, false, false, 0b10001},
        {"directional without shadows takes no spheres", kLightDirectional, 0, true, false, true, 0b00001},
        {"point, hard", kLightPoint, 1, true, false, true, 0b00100},
        {"point, screen-space wins", kLightPoint, 1, false, true, true, 0b00010},
        {"spot, soft", kLightSpot, 2, true, false, true, 0b01001},
    };
    for (const auto& c : cases)
    {
        // Switched on beforehand to show that setting a light's keywords leaves this one alone. It
        // belongs to the cascade values.
        m_Context.keywords.Enable(kShadowKeywordSingleCascade);
        SetShadowKeywords(m_Context, c.lightType, c.shadowType, c.splitSpheres, c.screenSpace, c.softAllowed);
        uint32_t on = 0;
        // Relies on the five keywords being numbered one after the other from the depth keyword.
        for (int32_t bit = 0; bit < 5; ++bit)
            on |= m_Context.keywords.IsEnabled(kShadowKeywordDepth + bit) ? 1u << bit : 0u;
        EXPECT_EQ(on, c.keywords) << c.what;
        EXPECT_TRUE(m_Context.keywords.IsEnabled(kShadowKeywordSingleCascade)) << c.what;
    }
    ClearShadowKeywords(m_Context);
    // Clearing goes one further than setting: the loop includes the single-cascade keyword.
    for (int32_t bit = kShadowKeywordDepth; bit <= kShadowKeywordSingleCascade; ++bit)
        EXPECT_FALSE(m_Context.keywords.IsEnabled(bit)) << bit;
}

// The lines a recording client passes on: it drops a projection inversion
// equal to its mirror (each activation of a target sets one) and waits for
// its jobs on its own side. Frames of more than one activation therefore
// hash apart across the modes while their other calls agree.
std::vector<std::string> ClientComparableLines(const GfxDeviceNull& device)
{
    std::vector<std::string> lines;
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. The caller filters both runs the same way.
    for (const std::string& line : GfxClientTestLines(device))
        if (line.rfind("SetInvertProjectionMatrix", 0) != 0 && line != "SyncPendingJobs")
            lines.push_back(line);
    return lines;
}

// Cascades and a point light's six faces of casters drawn two frames
// running, straight on the null device and through the threaded client: the
// real device sees the same calls (the first frame, which makes the
// programs, is left out).
TEST_F(ShadowDrawingTest, TheThreadedClientDrawsTheSameShadowMapAsTheDirectDevice)
{
    struct Case
    {
        int32_t lightType;
        int32_t splits;
        size_t draws; // in the second frame: two sub-meshes per split a caster touches
    };
    // The casters below have the masks 0x3F, 0x05, 0x22 and 0x10. Of two cascades they touch 2, 1,
    // 1 and 0, so 4 casters drawn with two sub-meshes make 8 draws. Of six faces they touch 6, 2,
    // 2 and 1, which makes 22.
    const Case cases[] = {
        {kLightDirectional, 2, 2 * (2 + 1 + 1 + 0)},
        {kLightPoint, 6, 2 * (6 + 2 + 2 + 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "light " << c.lightType);
        // Calls go in through the first device and are logged by the second. In the direct run
        // both are the same object, while in the threaded run the first is the client in front of
        // the real one.
        const auto drawTwoFrames = [this, &c](GfxDevice& device, GfxDeviceNull& real)
        {
            SetRealGfxDevice(&real);
            SetGfxDevice(&device);
            // Both runs number their maps from the first texture id.
            ResetTextureIDsForTests();
            // Each run makes its own shader and material in place of the fixture's, so that no
            // program made on one device is used on the other.
            SerializedShader stored;
            MakePlaceholderStoredShader(stored, "Caster", 1);
            stored.m_SubShaders[0].m_Passes[0].m_State.m_Tags.Set("LightMode", "SHADOWCASTER");
            Shader* shader = CreateShaderFromStoredForm(stored);
            Material* material = Material::CreateMaterial(shader, 0);
            SharedMaterialData* data = material->AcquireSharedData();
            for (int frame = 0; frame < 2; ++frame)
            {
                if (frame == 1)
                {
                    // Waits for the first frame to reach the real device before its log is
                    // emptied. Calls still under way would otherwise turn up in the second frame's
                    // log.
                    device.FinishRendering();
                    real.ClearLoggedCalls();
                }
                ShadowMapJobHeader& header = MakeHeader(c.lightType);
                // A point light needs none of this: its six faces follow from the light type.
                if (c.lightType == kLightDirectional)
                {
                    header.cascadeColumns = header.splitsComputed = c.splits;
                    header.splits[1] = header.splits[0];
                    header.width = 64 * c.splits;
                }
                for (uint8_t mask : {0x3F, 0x05, 0x22, 0x10})
                {
                    // The caster with mask 0x22 is two-sided, so the comparison also covers
                    // changes of the cull mode.
                    AddCaster(header, mask, 2, mask == 0x22 ? 2u : 1u);
                    // AddCaster filled its two new items, the last two in the list, with the
                    // fixture's material and shader. They are replaced by those of this run.
                    header.drawItems.back().materialData = header.drawItems[header.drawItems.size() - 2].materialData = data;
                    header.drawItems.back().shader = header.drawItems[header.drawItems.size() - 2].shader = shader;
                }
                RenderTexture* map = RenderLightShadowMap(header, m_Context, 0);
                ASSERT_NE(map, nullptr);
                GetRenderBufferManager()->ReleaseTempBuffer(map);
                RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
                device.PresentFrame();
            }
            // The maps and programs go with the device that made them.
            GetRenderBufferManager()->DestroyAll();
            data->Release();
            DestroySingleObject(material);
            DestroySingleObject(shader);
            // Lets the deletions above reach the device before the fixture's own device takes over
            // again.
            device.FinishRendering();
            SetRealGfxDevice(&this->device());
            SetGfxDevice(&this->device());
        };
        GfxDeviceNull direct;
        direct.SetLogging(true);
        drawTwoFrames(direct, direct);
        const std::vector<std::string> expected = ClientComparableLines(direct);
        size_t draws = 0;
        // Counting the draws makes sure there is something to compare, since two empty logs would
        // also be equal.
        for (const std::string& line : expected)
            draws += line.rfind("DrawNullGeometry", 0) == 0 ? 1 : 0;
        EXPECT_EQ(draws, c.draws) << "each caster's two sub-meshes in each split it touches";

        GfxClientTestRunOf<GfxDeviceNull> run(kGfxThreadingModeThreaded);
        // The client is used right below, so the test stops if the threaded run did not start.
        ASSERT_TRUE(run.started);
        drawTwoFrames(*run.client, run.real);
        // The client is gone before the real device's log is read, so no call of its can arrive
        // during the comparison.
        run.client.reset();
        EXPECT_EQ(ClientComparableLines(run.real), expected);
    }
}

// Adds a 64 by 32 camera, set as the current one, to the shadow drawing fixture. The mask takes
// its size from that camera.
class ScreenSpaceShadowTest : public ShadowDrawingTest
{
protected:
    void SetUp() override
    {
        ShadowDrawingTest::SetUp();
        m_Camera = MakeCamera();
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, 64.0f, 32.0f));
        GetRenderManager().SetCurrentCamera(m_Camera);
    }
    void TearDown() override
    {
        // The render manager must let go of the camera before the base fixture tears down.
        GetRenderManager().SetCurrentCamera(nullptr);
        ShadowDrawingTest::TearDown();
    }
    // Taken from the pool, so that the pool's in-use count shows whether the code under test has
    // given it back.
    RenderTexture* ShadowMap()
    {
        return GetRenderBufferManager()->GetTempBuffer(64, 64, 1, 1, kGraphicsFormatShadowAuto, 0, 1, 0);
    }
    // Returns a reference, so assignments through it change the graphics settings themselves.
    BuiltinShaderSettings& Settings() { return m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows); }

    Camera* m_Camera = nullptr;
};

TEST_F(ScreenSpaceShadowTest, TurnedOffTheMaskIsRefusedWithOneMessageAndTheMapGoesBack)
{
    ScopedLogCapture log;
    // Forgets messages already logged once, as an earlier one of the same text would keep this
    // test's message from appearing.
    ClearLoggedOnceMessages();
    Settings().m_Mode = 0;
    RenderBufferManager& pool = *GetRenderBufferManager();
    // Five refused frames must give a single message, which the count at the end checks.
    for (int frame = 0; frame < 5; ++frame)
    {
        RenderTexture* map = ShadowMap();
        ASSERT_NE(map, nullptr);
        // The call takes over the map even when it refuses to make a mask. The caller must not
        // release it again.
        EXPECT_EQ(RenderScreenSpaceShadows(*m_Camera, *m_Light, map, 1, false, m_Context, 0), nullptr);
        EXPECT_EQ(pool.GetInUseTextureCount(), 0u) << "the map went back to the pool";
    }
    // On, but without a shader there is no material either.
    Settings().m_Mode = 1;
    EXPECT_EQ(RenderScreenSpaceShadows(*m_Camera, *m_Light, ShadowMap(), 1, false, m_Context, 0), nullptr);
    // Five refusals and the missing shader together leave one message, so the second situation
    // adds none of its own.
    EXPECT_EQ(log.CountContaining("Screenspace cascaded shadow map support is disabled in graphics settings"), 1u);
}

TEST_F(ScreenSpaceShadowTest, TheMaskIsClearedToWhiteWithoutGreenAndDrawnWithTheFilterPass)
{
    ScopedBuiltinShaders shaders({{83, "Internal-ScreenSpaceShadows"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    Shader* shader = static_cast<Shader*>(GetBuiltinResourceManager().GetResource(Shader::GetClassType(), "Internal-ScreenSpaceShadows.shader"));
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->GetPassCount(), 4);
    // Passes by their "ShadowmapFilter" tag, in source order.
    for (const auto& [soft, inverse, pass] : {std::tuple{false, false, 0}, std::tuple{false, true, 1}, std::tuple{true, false, 2}, std::tuple{true, true, 3}})
        EXPECT_EQ(SelectScreenSpaceShadowPass(*shader, soft, inverse), pass) << soft << inverse;

    Settings().m_Mode = 1;
    Settings().m_Shader = shader;
    RenderTexture* map = ShadowMap();
    device().SetLogging(true);
    RenderTexture* mask = RenderScreenSpaceShadows(*m_Camera, *m_Light, map, 2, true, m_Context, 0);
    ASSERT_NE(mask, nullptr);
    EXPECT_STREQ(mask->GetName(), "Screenspace ShadowMap");
    EXPECT_EQ(mask->GetDataWidth(), 64);
    EXPECT_EQ(mask->GetDataHeight(), 32);
    // The whole list is compared, so a second clear would fail here as well.
    EXPECT_EQ(Lines({GfxDeviceOp::kClear}), std::vector<std::string>{"Clear 1 1 0 1 0 1 0"});
    // The one texture still in use is the mask, which the test itself releases further down.
    EXPECT_EQ(GetRenderBufferManager()->GetInUseTextureCount(), 1u) << "the map went back once the mask was made";
    // No shadow map is drawn here, so the pair around the mask is all the listener hears.
    EXPECT_EQ(gEvents, (std::vector<FiredEvent>{{kLightEventBeforeScreenspaceMask, kShadowPassMaskAll}, {kLightEventAfterScreenspaceMask, kShadowPassMaskAll}}));
    // Receivers: screen-space, soft, split spheres.
    EXPECT_TRUE(m_Context.keywords.IsEnabled(kShadowKeywordScreen));
    EXPECT_TRUE(m_Context.keywords.IsEnabled(kShadowKeywordSoft));
    EXPECT_TRUE(m_Context.keywords.IsEnabled(kShadowKeywordSplitSpheres));
    EXPECT_FALSE(m_Context.keywords.IsEnabled(kShadowKeywordDepth));
    GetRenderBufferManager()->ReleaseTempBuffer(mask);
    // The settings would otherwise keep pointing at a shader that belongs to the scoped set loaded
    // above.
    Settings().m_Shader = nullptr;
}

// The first shader lacks a pass for soft with inverse projection, and the second has no tags at
// all. Softness wins over projection: the missing combination goes to the soft pass 2, not to the
// hard inverse pass 1. Without any matching tag the choice is pass 0.
TEST_F(ScreenSpaceShadowTest, AMissingFilterPassFallsBackAsTheTableSays)
{
    SerializedShader stored;
    MakePlaceholderStoredShader(stored, "Mask", 3);
    const char* tags[] = {"HardShadow", "HardShadow_FORCE_INV_PROJECTION_IN_PS", "PCF_SOFT"};
    for (int i = 0; i < 3; ++i)
        stored.m_SubShaders[0].m_Passes[size_t(i)].m_State.m_Tags.Set("ShadowmapFilter", tags[i]);
    // Created before the stored form is filled again for the untagged shader, since both use the
    // same variable.
    Shader* partial = CreateShaderFromStoredForm(stored);
    MakePlaceholderStoredShader(stored, "Untagged", 2);
    Shader* untagged = CreateShaderFromStoredForm(stored);
    const struct
    {
        const char* what;
        Shader* shader;
        bool soft, inverse;
        int32_t pass;
    } cases[] = {
        {"soft inverse without its own pass: the soft one", partial, true, true, 2},
        {"soft", partial, true, false, 2},
        {"hard inverse", partial, false, true, 1},
        {"hard", partial, false, false, 0},
        {"soft, untagged", untagged, true, false, 0},
        {"hard inverse, untagged", untagged, false, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectScreenSpaceShadowPass(*c.shader, c.soft, c.inverse), c.pass) << c.what;
}
} // namespace ShadowMapDrawingTests
