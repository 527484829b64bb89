// Shadows of the forward loop on the null device: which lights get a shadow
// record from their receivers, the shadow maps rendered (or taken from the
// camera's cache) before the draws, the directional light's screen-space
// mask, and the values and keywords a receiving draw is given.
#include <gtest/gtest.h>
#include <limits>
#include <vector>
#include "Runtime/Camera/PersistentShadowMaps.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoopData.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/Shadows/ShadowBuiltinValues.h"
#include "Runtime/Camera/Shadows/ShadowLightEvents.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Runtime/Camera/Shadows/ShadowMapJobTest.h"
#include "tests/Support/BuiltinShaderFiles.h"

namespace ForwardShadowsTests
{
// Drives the forward loop's shadow steps by hand on a null device and checks what they leave
// behind. The longest path runs from Prepare, which has to come first because NewLoop dereferences
// the results' shadow record, through NewLoop and RenderLoopShadows, which gathers receivers,
// creates the jobs and renders, to checks on the loop's records, the cache and the built-in
// values. Light events land in this list through a listener that SetUp installs and TearDown
// removes, and their counts tell a rendered shadow map from one taken out of the cache.
std::vector<int32_t> gEvents;

// Installed by address and handed no fixture, so it can reach the recorded events only through the
// list at namespace scope.
void RecordEvent(const SharedLightData&, int32_t event, uint32_t)
{
    gEvents.push_back(event);
}

// Counts since the list was last cleared. Tests that render several cases clear it at the start of
// each one, so a count of 1 there means once in that case.
size_t CountEvents(int32_t event)
{
    size_t count = 0;
    for (int32_t fired : gEvents)
        count += fired == event ? 1 : 0;
    return count;
}

class ForwardShadowsTest : public ShadowMapJobTest
{
protected:
    // The base fixture goes first because the caps, quality settings and camera changed below
    // belong to the environment it sets up. The scene has to exist before the render loop context
    // that is created over it.
    void SetUp() override
    {
        ShadowMapJobTest::SetUp();
        gEvents.clear();
        SetLightEventListener(&RecordEvent);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasDepthTexture = caps.hasNativeShadowMap = caps.hasShadows = true;
        // Sets every usage bit of the automatic shadow format, so no format check on this device
        // can turn shadow maps off.
        caps.formatUsages[kGraphicsFormatShadowAuto] = ~0u;
        Quality().shadows = 1;
        // The same 40 that the tests pass to AddShadowReceiver as the distance limit; a change
        // here has to be made there too.
        Quality().shadowDistance = 40.0f;
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, 64.0f, 32.0f));
        GetRenderManager().SetCurrentCamera(m_Camera);
        m_Scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
        CreateRenderLoopContext(*m_Camera, m_Scene, m_Camera->GetRenderLoop());
        m_Cache = PersistentShadowMaps::Create();
    }
    // Undoes SetUp from the users down to what they use: the loops give up their shadows and their
    // reference, then the cache is emptied and destroyed, then the context and the scene go. The
    // listener is removed before the base fixture tears down, so nothing fired from there is
    // recorded.
    void TearDown() override
    {
        for (ForwardShaderRenderLoop* loop : m_Loops)
        {
            // Has to come before Release, which may drop the last reference to the loop and with
            // it the records this call reads.
            ReleaseForwardShadows(*loop);
            loop->Release();
        }
        PersistentShadowMaps::Clear(m_Cache);
        PersistentShadowMaps::Destroy(m_Cache);
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
        m_Scene->Release();
        GetRenderManager().SetCurrentCamera(nullptr);
        SetLightEventListener(nullptr);
        ShadowMapJobTest::TearDown();
    }

    // A loop of this camera's render, reading the results' shadow view and the test's cache.
    ForwardShaderRenderLoop& NewLoop()
    {
        RenderLoopContext& context = *m_Camera->GetRenderLoop().context;
        // Needs a finished Prepare, since the results' shadow record is dereferenced here. The
        // cache pointer is shared by the loops of a test, which is how a later loop finds what an
        // earlier one rendered.
        context.shadowCullingData = *m_Results->shadowRecord;
        context.shadowMapCache = m_Cache;
        ForwardShaderRenderLoop* loop = NewThreadShared<ForwardShaderRenderLoop>(kMemTempJobAlloc, __FILE__, __LINE__, context, nullptr);
        loop->shadowProjection = Quality().shadowProjection;
        // The list holds the loop for TearDown, so a test must not release a loop it got from
        // here.
        m_Loops.push_back(loop);
        return *loop;
    }
    // Gathering, jobs and rendering as the loop does them for one light with receivers around z = 10.
    const VisibleLight* RenderLoopShadows(ForwardShaderRenderLoop& loop, VisibleLight& light)
    {
        // Centre and half size: the box covers x -3 to 3, y -0.5 to 0.5 and z 7 to 13, around the
        // caster that the rendering tests put at (0, 0, 10).
        const AABB receivers(Vector3f(0, 0, 10), Vector3f(3, 0.5f, 3));
        const VisibleLight* main = nullptr;
        // A directional light takes the main light's path, where receivers grow one set of bounds
        // on the loop. Other types get a record in shadowedLights, and main stays null for them.
        if (light.light->type == kLightDirectional)
        {
            GrowShadowReceiverBounds(loop.mainReceiverBounds, receivers);
            main = &light;
        }
        else
            AddShadowReceiver(receivers, light, m_Results->shadowRecord->worldToCamera, loop.shadowedLights, 40.0f);
        // Returns the main light if it keeps its shadows, otherwise null. The result is stored on
        // the loop before rendering and handed on to it, so both agree on which light is the main
        // one.
        const VisibleLight* kept = CreateShadowJobs(loop, main, *m_Results);
        loop.mainLightShadow = kept;
        RenderForwardShadows(loop, kept, true, 0, *m_Results->shadowRecord, m_Context);
        return kept;
    }
    // A missing record is reported as a test failure, but a reference still has to be returned, so
    // the main light's record stands in and the caller's checks can go on.
    const ForwardShadowRecord& RecordOf(const ForwardShaderRenderLoop& loop, const VisibleLight& light)
    {
        const ForwardShadowRecord* record = FindForwardShadowRecord(loop, &light);
        EXPECT_NE(record, nullptr);
        return record ? *record : loop.mainLightShadowRecord;
    }
    // The graphics settings' screen-space shadow shader: the built-in one.
    void UseBuiltinMaskShader(ScopedBuiltinShaders& shaders)
    {
        ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
        Object* shader = GetBuiltinResourceManager().GetResource(Shader::GetClassType(), "Internal-ScreenSpaceShadows.shader");
        ASSERT_NE(shader, nullptr);
        BuiltinShaderSettings& settings = m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
        settings.m_Mode = 1;
        settings.m_Shader = static_cast<Shader*>(shader);
    }

    SharedRendererScene* m_Scene = nullptr;
    PersistentShadowMaps* m_Cache = nullptr;
    std::vector<ForwardShaderRenderLoop*> m_Loops;
};

TEST_F(ForwardShadowsTest, ReceiversOfOneLightShareOneRecordAndLightsBeyondTheShadowDistanceGetNone)
{
    AddCaster(Vector3f(0, 0, 10));
    Prepare();
    // The spot hangs 5 above the receivers and looks straight down at them.
    SharedLightData* spot = NewShadowMapTestLight(kLightSpot, Vector3f(0, 5, 10), Vector3f(0, -1, 0));
    VisibleLight& light = AddLight(spot);
    const Matrix4x4f& worldToCamera = m_Results->shadowRecord->worldToCamera;
    ForwardShaderRenderLoop& loop = NewLoop();
    const AABB receivers[] = {AABB(Vector3f(-2, 0, 8), Vector3f(1, 1, 1)), AABB(Vector3f(3, -1, 12), Vector3f(1, 2, 1)),
                              AABB(Vector3f(0, 0, 10), Vector3f(0.5f, 0.5f, 0.5f))};
    // Three calls for the same light have to end in one record whose bounds are the union of the
    // boxes.
    for (const AABB& box : receivers)
        AddShadowReceiver(box, light, worldToCamera, loop.shadowedLights, 40.0f);
    ASSERT_EQ(loop.shadowedLights.size(), 1u);
    // The first box spans (-3, -1, 7) to (-1, 1, 9) and the second (2, -3, 11) to (4, 1, 13). The
    // third lies within their union and adds nothing.
    EXPECT_EQ(loop.shadowedLights[0].receiverBounds, MinMaxAABB(Vector3f(-3, -3, 7), Vector3f(4, 1, 13)));
    EXPECT_EQ(CreateShadowJobs(loop, nullptr, *m_Results), nullptr) << "no main light";
    ASSERT_NE(loop.shadowedLights[0].job, nullptr);
    // The bounds are written by the job's setup, so they may be read only after this fence.
    SyncFence(loop.shadowedLights[0].job->setupFence);
    const MinMaxAABB bounds = loop.shadowedLights[0].job->casterBounds;
    // The caster bounds are the receiver bounds grown by 0.01 on each side: -3 becomes -3.01 here,
    // and 13 becomes 13.01 below.
    EXPECT_NEAR(bounds.m_Min.x, -3.01f, 1e-5f);
    EXPECT_NEAR(bounds.m_Max.z, 13.01f, 1e-5f);

    // Lights wholly beyond the 40 m shadow distance (their camera-space depth less their range).
    SharedLightData* far = NewShadowMapTestLight(kLightPoint, Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    m_Lights.push_back(far);
    // The test is depth less range against 40. 70 - 10 = 60 is too far, 45 - 10 = 35 reaches in,
    // and 50 - 10 = 40 still counts because the limit is inclusive. The rectangle uses its area
    // range, 70 - 35 = 35, where its plain range would have left it out at 60. The directional
    // light gets its record in spite of 500 - 1 = 499.
    const struct
    {
        const char* what;
        int32_t type;
        float depth, range, areaRange;
        bool recorded;
    } cases[] = {
        {"point beyond", kLightPoint, 70.0f, 10.0f, 0.0f, false},
        {"point reaching in", kLightPoint, 45.0f, 10.0f, 0.0f, true},
        {"point exactly at the distance", kLightPoint, 50.0f, 10.0f, 0.0f, true},
        {"area light by its area range", kLightRectangle, 70.0f, 10.0f, 35.0f, true},
        {"directional lights are never too far", kLightDirectional, 500.0f, 1.0f, 0.0f, true},
    };
    for (const auto& c : cases)
    {
        // One light object is rewritten for each case, so all the fields the distance test depends
        // on have to be set again.
        far->type = c.type;
        far->range = c.range;
        far->areaRange = c.areaRange;
        far->localToWorld.SetTranslate(Vector3f(0, 0, c.depth));
        VisibleLight visible;
        visible.light = far;
        // A new list per case, so its size is 0 or 1 and says whether this light was recorded.
        dynamic_array<ForwardShadowRecord> records(kMemTempAlloc);
        AddShadowReceiver(receivers[0], visible, worldToCamera, records, 40.0f);
        EXPECT_EQ(records.size(), c.recorded ? 1u : 0u) << c.what;
    }
}

TEST_F(ForwardShadowsTest, ACachedShadowMapIsTakenInsteadOfRenderingItAgain)
{
    ScopedBuiltinShaders shaders({{83, "Internal-ScreenSpaceShadows"}});
    UseBuiltinMaskShader(shaders);
    AddCaster(Vector3f(0, 0, 10));
    // The two types cover both kinds of cached texture: the shadow map itself for the spot, and
    // the screen-space mask for the directional light.
    for (const int32_t type : {kLightSpot, kLightDirectional})
    {
        SCOPED_TRACE(type);
        gEvents.clear();
        Prepare();
        VisibleLight& light = AddLight(NewShadowMapTestLight(type, Vector3f(0, 5, 10), Vector3f(0, -1, 0.1f)));
        // The opaque list renders the map (and a directional light's mask) and the camera keeps it.
        ForwardShaderRenderLoop& opaque = NewLoop();
        RenderLoopShadows(opaque, light);
        EXPECT_EQ(CountEvents(kLightEventBeforeShadowMap), 1u);
        EXPECT_EQ(CountEvents(kLightEventBeforeScreenspaceMask), type == kLightDirectional ? 1u : 0u);
        // Set for both types, so it stands for the finished shadow pass and not for the mask.
        EXPECT_NE(opaque.flags & kForwardLoopShadowsCollected, 0);
        const ShadowMapRecord* cached = PersistentShadowMaps::Find(m_Cache, light.light->instanceID);
        ASSERT_NE(cached, nullptr);
        ASSERT_NE(cached->shadowMap, nullptr);
        // For a directional light the cache ends up with the mask, not the map the mask was made
        // from, because the mask is what later draws sample.
        EXPECT_STREQ(cached->shadowMap->GetName(), type == kLightDirectional ? "Screenspace ShadowMap" : "Shadowmap");
        EXPECT_EQ(RecordOf(opaque, light).shadowMap.textureID, int32_t(cached->shadowMap->GetTextureID()));

        // A later list of the same camera (the transparent one, another pass) draws with the cached map.
        ForwardShaderRenderLoop& later = NewLoop();
        // Gathers receivers and asks for jobs exactly as the first loop did. The cache is the one
        // thing that can keep the event count at 1.
        RenderLoopShadows(later, light);
        EXPECT_EQ(CountEvents(kLightEventBeforeShadowMap), 1u) << "rendered once per light and camera";
        const ForwardShadowRecord& record = RecordOf(later, light);
        // No job is created for a cached map. The record points at the cache's own entry instead,
        // so the entry has to outlive the draws of this loop.
        EXPECT_EQ(record.job, nullptr);
        EXPECT_EQ(record.cachedShadowMap, cached);
        EXPECT_EQ(record.shadowMap.textureID, int32_t(cached->shadowMap->GetTextureID()));
        // Emptied before the next light type, so that light starts without a cached map and has to
        // render its own.
        PersistentShadowMaps::Clear(m_Cache);
        ReleaseAll();
    }
}

TEST_F(ForwardShadowsTest, WithoutCascadedShadowMapsDirectionalReceiversGetNeitherMaskNorKeywords)
{
    ScopedBuiltinShaders shaders({{83, "Internal-ScreenSpaceShadows"}});
    UseBuiltinMaskShader(shaders);
    AddCaster(Vector3f(0, 0, 10));
    for (const bool cascades : {true, false})
    {
        SCOPED_TRACE(cascades);
        gEvents.clear();
        // Set before Prepare, so culling and rendering both see the same tier setting.
        Tier().useCascadedShadowMaps = cascades;
        Prepare();
        VisibleLight& sun = AddLight(NewShadowMapTestLight(kLightDirectional, Vector3f(0, 5, 10), Vector3f(0, -1, 0.1f)));
        ForwardShaderRenderLoop& loop = NewLoop();
        // The light stays the main light and its shadow map is rendered in both cases; the setting
        // decides about the mask and the keywords that follow.
        ASSERT_EQ(RenderLoopShadows(loop, sun), &sun);
        EXPECT_EQ(CountEvents(kLightEventBeforeShadowMap), 1u);
        EXPECT_EQ(CountEvents(kLightEventBeforeScreenspaceMask), cascades ? 1u : 0u);
        // Walks the keyword bits as a range, which relies on the enumerators from Depth to
        // SingleCascade being consecutive.
        for (int32_t bit = kShadowKeywordDepth; bit <= kShadowKeywordSingleCascade; ++bit)
            EXPECT_FALSE(m_Context.keywords.IsEnabled(bit)) << "cleared before the draws: " << bit;

        // What a receiving draw of the main light is given.
        ShaderPassContext draw;
        // Starts as the opposite of the expected result, so the check below fails unless the call
        // really writes it.
        bool keywordsOn = !cascades;
        SetupShadowReceiver(loop, sun, loop.mainLightShadowRecord, true, draw, device().GetBuiltinParamsForWrite(), keywordsOn);
        EXPECT_EQ(keywordsOn, cascades);
        EXPECT_EQ(draw.keywords.IsEnabled(kShadowKeywordScreen), cascades);
        // Off in both cases: with cascades the receiver reads the screen-space mask, and without
        // them it gets no shadow keyword at all.
        EXPECT_FALSE(draw.keywords.IsEnabled(kShadowKeywordDepth));
        PersistentShadowMaps::Clear(m_Cache);
        ReleaseAll();
    }
}

TEST_F(ForwardShadowsTest, ReceiverValuesFadeTowardsTheShadowDistance)
{
    Prepare();
    ForwardShaderRenderLoop& loop = NewLoop();
    SharedLightData* light = NewShadowMapTestLight(kLightPoint, Vector3f(1, 2, 3), Vector3f(0, 0, 1));
    m_Lights.push_back(light);
    light->range = 10.0f;
    light->shadows.strength = 0.75f;
    light->shadows.bias = 0.05f;
    light->shadows.nearPlane = 0.2f;
    VisibleLight visible;
    visible.light = light;
    ShaderTextureBinding map;
    map.textureID = 42;
    map.dimension = kTexDim2D;
    // One over width, one over height, width, height, for a map of 64 by 32. The unequal sides
    // show up a swap of the two axes in the offsets checked below.
    map.texelSize = Vector4f(1.0f / 64.0f, 1.0f / 32.0f, 64.0f, 32.0f);
    Matrix4x4f matrices[4];
    // Each matrix carries its index as its x translation, so a value found in the built-ins names
    // the matrix it came from.
    for (int i = 0; i < 4; ++i)
        matrices[i].SetTranslate(Vector3f(float(i), 0, 0));
    GfxBuiltinParams& builtins = device().GetBuiltinParamsForWrite();
    const ShadowBuiltinValues& values = GetShadowBuiltinValues();
    const float cameraFar = m_Results->shadowRecord->projectionFar;
    const float infinity = std::numeric_limits<float>::infinity();
    // The x value is 1 - strength = 0.25. With a distance of 40 the fade is a fifth of it, 8 long,
    // and ends at 50: z * d + w = (d - 42) / 8 gives 0 at d = 42 and 1 at d = 50. Without a fade
    // end z is 0 and w is 1, the same result at any depth, and y is infinite although the distance
    // is still 40.
    const struct
    {
        const char* what;
        float distance, fadeEnd;
        Vector4f expected;
    } cases[] = {
        {"fade over the last fifth", 40.0f, 50.0f, Vector4f(0.25f, cameraFar / 40.0f, 1.0f / 8.0f, -(50.0f - 8.0f) / 8.0f)},
        {"no fade end", 40.0f, 0.0f, Vector4f(0.25f, infinity, 0.0f, 1.0f)},
    };
    for (const auto& c : cases)
    {
        loop.shadowDistance = c.distance;
        loop.shadowFadeEnd = c.fadeEnd;
        ASSERT_TRUE(SetShadowReceiverValues(loop, visible, map, matrices, m_Context, builtins)) << c.what;
        // Both built-ins have to hold the same four numbers. EXPECT_FLOAT_EQ accepts two equal
        // infinities, which the second case needs.
        for (const int32_t index : {values.lightShadowData, values.lightmapFade})
        {
            const Vector4f value = builtins.vectors[index];
            EXPECT_FLOAT_EQ(value.x, c.expected.x) << c.what;
            EXPECT_FLOAT_EQ(value.y, c.expected.y) << c.what;
            EXPECT_FLOAT_EQ(value.z, c.expected.z) << c.what;
            EXPECT_FLOAT_EQ(value.w, c.expected.w) << c.what;
        }
    }
    // A two-dimensional sampler finds the map, and its texel size beside it.
    const ShaderValueLookup sampled = LookupShaderTexture(&m_Context.properties, nullptr, nullptr, PropertyIDFromName("_ShadowMapTexture"), kTexDim2D);
    EXPECT_EQ(sampled.textureID, 42u);
    const Vector4f* texelSize = m_Context.properties.FindVector(PropertyIDFromName("_ShadowMapTexture_TexelSize"));
    ASSERT_NE(texelSize, nullptr);
    EXPECT_EQ(*texelSize, map.texelSize);
    // The fourth matrix, found by its x of 3, shows that the whole array was copied in order.
    EXPECT_EQ(builtins.matrices[values.firstWorldToShadow + 3].GetPosition(), Vector3f(3, 0, 0));
    // Half a texel to each side, 0.5 / 64 across and 0.5 / 32 down, with opposite signs in the two
    // middle offsets.
    EXPECT_EQ(builtins.vectors[values.firstShadowOffset + 1], Vector4f(0.5f / 64.0f, -0.5f / 32.0f, 0, 0));
    EXPECT_EQ(builtins.vectors[values.firstShadowOffset + 2], Vector4f(-0.5f / 64.0f, 0.5f / 32.0f, 0, 0));
    // The light's position with the reciprocal of its range, 1 / 10, in w.
    EXPECT_EQ(builtins.vectors[values.lightPositionRange], Vector4f(1, 2, 3, 0.1f));
    // The far plane lies just past the range of 10 and the near plane is the light's own setting,
    // so x is 10.1 / -9.9, about -1.02. The z value is the shadow bias.
    const float farPlane = 10.1f, nearPlane = 0.2f;
    EXPECT_FLOAT_EQ(builtins.vectors[values.lightProjectionParams].x, farPlane / (nearPlane - farPlane));
    EXPECT_FLOAT_EQ(builtins.vectors[values.lightProjectionParams].z, 0.05f);

    // Without a map nothing is set, and the draw's shadow keywords go off.
    map.textureID = 0;
    // A value the function would not produce, so an unchanged vector proves that nothing was
    // written.
    builtins.vectors[values.lightShadowData] = Vector4f(9, 9, 9, 9);
    EXPECT_FALSE(SetShadowReceiverValues(loop, visible, map, matrices, m_Context, builtins));
    EXPECT_EQ(builtins.vectors[values.lightShadowData], Vector4f(9, 9, 9, 9));
    ForwardShadowRecord empty;
    bool keywordsOn = true;
    // Switched on first, otherwise finding it off afterwards would prove nothing.
    m_Context.keywords.Enable(kShadowKeywordCube);
    SetupShadowReceiver(loop, visible, empty, false, m_Context, builtins, keywordsOn);
    EXPECT_FALSE(keywordsOn);
    EXPECT_FALSE(m_Context.keywords.IsEnabled(kShadowKeywordCube));
}

TEST_F(ForwardShadowsTest, TheReceivingVolumeIsTheReceiverSphereElseTheShadowFrustum)
{
    Prepare();
    ShadowCullData sphere = *m_Results->shadowRecord;
    sphere.useSphereCulling = true;
    sphere.shadowCullCenter = Vector3f(0, 0, 20);
    sphere.shadowCullRadius = 10.0f;
    // Kept as the square of the radius by hand; the two fields have to agree.
    sphere.shadowCullSquareRadius = 100.0f;
    ShadowCullData frustum = *m_Results->shadowRecord;
    frustum.useSphereCulling = false;
    // The sphere spans z 10 to 30. A box at 35 with half depth 5.5 comes within 29.5 - 20 = 9.5 of
    // its centre and counts, while half depth 1 stops at 34, a distance of 14. For the frustum,
    // the box at 60 starts at 59, past the 40 of the quality settings.
    const struct
    {
        const char* what;
        const ShadowCullData& data;
        AABB box;
        bool inside;
    } cases[] = {
        {"centre in the sphere", sphere, AABB(Vector3f(0, 0, 25), Vector3f(1, 1, 1)), true},
        {"box reaching into the sphere", sphere, AABB(Vector3f(0, 0, 35), Vector3f(1, 1, 5.5f)), true},
        {"outside the sphere", sphere, AABB(Vector3f(0, 0, 35), Vector3f(1, 1, 1)), false},
        {"in the shadow frustum", frustum, AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)), true},
        {"behind the camera", frustum, AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1)), false},
        {"beyond the shadow distance", frustum, AABB(Vector3f(0, 0, 60), Vector3f(1, 1, 1)), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InShadowReceiverVolume(c.data, c.box), c.inside) << c.what;

    // One condition is broken at a time and put back before the next, so each refusal has a single
    // cause.
    GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_TRUE(ShouldCollectShadows(m_Camera));
    Quality().shadowDistance = 0.0f;
    EXPECT_FALSE(ShouldCollectShadows(m_Camera)) << "no distance";
    Quality().shadowDistance = 40.0f;
    Quality().shadows = 0;
    EXPECT_FALSE(ShouldCollectShadows(m_Camera)) << "off in the quality level";
    Quality().shadows = 1;
    caps.hasShadows = false;
    EXPECT_FALSE(ShouldCollectShadows(m_Camera)) << "not on the device";
}
} // namespace ForwardShadowsTests
