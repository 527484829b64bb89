// Light culling of one camera pass over lights of a scene: what is gathered,
// the main light, fades and screen rectangles, the order and counters of the
// visible set and the shadow entries. The sphere test runs as jobs.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <vector>
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Camera/Culling/ExtractProjectionPlanes.h"
#include "Runtime/Math/Quaternion.h"
#include "tests/Runtime/Camera/LightTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace LightCullingTests
{
// A camera at the origin looking down -z: 60 degrees, near 0.3, far 100.
struct CulledLights
{
    VisibleLights visible;
    dynamic_array<ShadowCullingEntry> entries{kMemTempJobAlloc};
    dynamic_array<int32_t> remap;
    dynamic_array<uint8_t> fullShadowFlags;
    // The visible set holds references on the lights' shared data, which go back here. A test may
    // already have called ReleaseLights itself, so a second call on a released set has to do
    // nothing.
    ~CulledLights() { visible.ReleaseLights(); }
};

// Fixture that runs one culling pass with a fixed camera and waits until it has finished, so that
// a test sees only complete results.
class LightCullingTest : public LightWorldTest
{
protected:
    // With gather given, the particle lights it offers join the pass.
    void RunCulling(CulledLights& out, uint32_t cameraMask = 0xffffffffu,
                    void (*gather)(void*, const LightCullingView&, VisibleLights[2]) = nullptr, void* gatherData = nullptr)
    {
        // The camera sits at the origin looking down -z, so its view matrix is the identity and
        // the projection alone serves as world to clip. The planes extracted from it are therefore
        // in world space, like the light positions.
        Matrix4x4f projection;
        // With 60 degrees and aspect 1, half the visible width at depth d is about 0.577 * d: some
        // 5.8 at depth 10 and 11.5 at depth 20. The light positions in the tests are chosen
        // against this.
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        Plane planes[6];
        ExtractProjectionPlanes(projection, planes);
        ShadowCullData shadow;
        shadow.shadowDistance = 50.0f;
        LightCullingRequest request;
        request.cullingPlanes = planes;
        request.cullingPlaneCount = 6;
        request.camera.cullingMask = cameraMask;
        request.camera.worldToClip[0] = projection;
        request.camera.projectionNear = 0.3f;
        request.camera.projectionFar = 100.0f;
        request.shadow = &shadow;
        request.gatherParticleLights = gather;
        request.particleLightsUserData = gatherData;
        LightCullingTargets targets{&out.visible, &out.entries, &out.remap, &out.fullShadowFlags};
        JobFence culling, completion;
        StartLightCulling(request, targets, culling, completion);
        // Both fences are waited for before returning. The request points at the local planes and
        // shadow data, and the targets at the caller's arrays, so no job may still be running when
        // this frame ends.
        SyncFence(completion);
        SyncFence(culling);
    }
    void SetRotation(Light* light, const Vector3f& euler)
    {
        // An unrotated light shines along +z, towards the camera's back. A turn of 180 degrees
        // about y makes it shine down -z, the way the camera looks.
        light->GetGameObject().GetTransformPtr()->SetRotation(EulerToQuaternion(euler, kOrderZXY));
    }
    // Lights of one case leave the manager afterwards.
    void EndCase(std::vector<Light*>& lights)
    {
        // Deactivating the game object takes the light out of the manager, so the next case starts
        // with an empty walk. The light objects themselves are not destroyed here.
        for (Light* light : lights)
            light->GetGameObject().SetSelfActive(false);
        lights.clear();
    }
};

// Finds a light's record by the address of its shared data, since records do not point at the
// Light itself. Returns null when the light is not in the set; the pointer is good only while the
// lights array is unchanged.
const VisibleLight* FindRecord(const VisibleLights& visible, const Light* light)
{
    for (const VisibleLight& record : visible.lights)
        if (record.light == &light->GetSharedData())
            return &record;
    return nullptr;
}

// Each row builds its lights, runs one pass with its camera mask and checks the result. The lights
// of a row are handed to its check in the order of creation.
TEST_F(LightCullingTest, OneTableOfWhatIsGatheredChosenFadedAndDropped)
{
    struct Case
    {
        const char* name;
        std::function<void(LightCullingTest&, std::vector<Light*>&)> build;
        uint32_t cameraMask;
        std::function<void(const CulledLights&, const std::vector<Light*>&)> check;
    };
    const Case cases[] = {
        {"intensity 0.0009 is not gathered",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             l.push_back(t.MakeLight(kLightPoint, Vector3f(0, 0, -10)));
             // The light stands in plain view, so only its intensity can keep it out. The empty
             // flag array shows that it was refused while gathering, before the sphere test; a
             // light dropped by that test would still have a flag.
             l[0]->GetSettingsForChange().intensity = 0.0009f;
         },
         ~0u, [](const CulledLights& c, const std::vector<Light*>&) { EXPECT_TRUE(c.visible.lights.empty()); EXPECT_TRUE(c.fullShadowFlags.empty()); }},
        {"a disjoint culling mask is not gathered",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             l.push_back(t.MakeLight(kLightPoint, Vector3f(0, 0, -10)));
             // The light's mask is bit 3 (8) and the camera's is bit 4 (16). Their intersection is
             // 0, so the pass skips the light wherever it stands.
             l[0]->GetSettingsForChange().cullingMask = 1u << 3;
         },
         1u << 4, [](const CulledLights& c, const std::vector<Light*>&) { EXPECT_TRUE(c.visible.lights.empty()); }},
        {"equal directional lights: the earlier is main",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             // Both lights weigh the same. A later light has to be strictly better to take over as
             // main, so the first one keeps the place.
             l.push_back(t.MakeLight(kLightDirectional));
             l.push_back(t.MakeLight(kLightDirectional));
         },
         ~0u,
         [](const CulledLights& c, const std::vector<Light*>& l) {
             ASSERT_EQ(c.visible.lights.size(), 2u);
             EXPECT_TRUE(c.visible.hasMainLight);
             // The main light is put at index 0 of the visible set, which is how the rows below
             // recognise it.
             EXPECT_EQ(c.visible.lights[0].light, &l[0]->GetSharedData());
             EXPECT_EQ(c.visible.directionalCount, 2u);
         }},
        {"render mode 2 is never main",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             l.push_back(t.MakeLight(kLightDirectional));
             l[0]->GetSettingsForChange().renderMode = 2;
             // Eight times the intensity of the other light would win on brightness alone, so this
             // shows that the render mode rules the light out before brightness is compared.
             l[0]->GetSettingsForChange().intensity = 8.0f;
             l.push_back(t.MakeLight(kLightDirectional));
         },
         ~0u,
         [](const CulledLights& c, const std::vector<Light*>& l) {
             ASSERT_EQ(c.visible.lights.size(), 2u);
             EXPECT_EQ(c.visible.lights[0].light, &l[1]->GetSharedData());
         }},
        {"only a render mode 2 light: no main light",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             l.push_back(t.MakeLight(kLightDirectional));
             l[0]->GetSettingsForChange().renderMode = 2;
         },
         ~0u, [](const CulledLights& c, const std::vector<Light*>&) { EXPECT_FALSE(c.visible.hasMainLight); EXPECT_EQ(c.visible.lights.size(), 1u); }},
        {"shadowed beats 15.9 times brighter",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             l.push_back(t.MakeLight(kLightDirectional));
             // Shadows count for about a factor of 16 in the choice of the main light. This row
             // stays just under it with 15.9 and the shadowed light wins; the next goes just over
             // it with 16.1 and the bright light wins.
             l[0]->GetSettingsForChange().intensity = 15.9f;
             l.push_back(t.MakeLight(kLightDirectional));
             l[1]->GetSettingsForChange().shadows.type = 1;
         },
         ~0u,
         [](const CulledLights& c, const std::vector<Light*>& l) {
             EXPECT_EQ(c.visible.lights[0].light, &l[1]->GetSharedData());
             EXPECT_EQ(c.visible.anyDirectionalShadows, 1);
         }},
        {"16.1 times brighter beats shadowed",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             l.push_back(t.MakeLight(kLightDirectional));
             l[0]->GetSettingsForChange().shadows.type = 1;
             l.push_back(t.MakeLight(kLightDirectional));
             l[1]->GetSettingsForChange().intensity = 16.1f;
         },
         ~0u, [](const CulledLights& c, const std::vector<Light*>& l) { EXPECT_EQ(c.visible.lights[0].light, &l[1]->GetSharedData()); }},
        {"1.5 radii outside the far plane fades by half",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             // The far plane is at 100, so the centre lies 1.5 ranges outside it. A sphere only
             // touches the plane at 1 range and is dropped at 2, and halfway between the two the
             // fade is 0.5.
             l.push_back(t.MakeLight(kLightPoint, Vector3f(0, 0, -101.5f)));
             l[0]->GetSettingsForChange().range = 1.0f;
         },
         ~0u,
         [](const CulledLights& c, const std::vector<Light*>&) {
             ASSERT_EQ(c.visible.lights.size(), 1u);
             // The far plane comes out of the projection with a few thousandths of slack.
             EXPECT_NEAR(c.visible.lights[0].fade, 0.5f, 5e-3f);
             // A fading light stays in the set but is counted as off screen, and its screen
             // rectangle is empty.
             EXPECT_EQ(c.visible.lights[0].isOffscreen, 1);
             EXPECT_EQ(c.visible.offscreenCount[kVisiblePointLights], 1u);
             EXPECT_EQ(c.visible.lights[0].screenRects[0], Rectf(0, 0, 0, 0));
         }},
        {"2 radii outside is dropped",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             // At 102 with range 1 the light is exactly 2 ranges out and gets no record. Its flag
             // remains, because the flag array has one byte for each gathered local light, whether
             // or not it survives the sphere test.
             l.push_back(t.MakeLight(kLightPoint, Vector3f(0, 0, -102.0f)));
             l[0]->GetSettingsForChange().range = 1.0f;
         },
         ~0u, [](const CulledLights& c, const std::vector<Light*>&) { EXPECT_TRUE(c.visible.lights.empty()); EXPECT_EQ(c.fullShadowFlags.size(), 1u); }},
        {"inside the planes but nowhere on screen: fading with 1.0",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             // Behind the camera, shining away from what it sees.
             l.push_back(t.MakeLight(kLightSpot, Vector3f(0, 0, 1)));
             // The range of 5 around z = 1 reaches to z = -4, past the near plane at -0.3, so the
             // light passes the planes without any fade. Its cone opens towards +z, however, so it
             // covers nothing on the screen and counts as off screen.
             l[0]->GetSettingsForChange().range = 5.0f;
         },
         ~0u,
         [](const CulledLights& c, const std::vector<Light*>&) {
             ASSERT_EQ(c.visible.lights.size(), 1u);
             EXPECT_EQ(c.visible.lights[0].fade, 1.0f);
             EXPECT_EQ(c.visible.lights[0].isOffscreen, 1);
             EXPECT_EQ(c.visible.onscreenCount[kVisibleSpotLights], 0u);
             EXPECT_EQ(c.visible.offscreenCount[kVisibleSpotLights], 1u);
         }},
        {"a spot beyond the far plane: no rectangle, no shadows in view",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             l.push_back(t.MakeLight(kLightSpot, Vector3f(0, 0, -150)));
             LightSettings& s = l[0]->GetSettingsForChange();
             // From z = -150 a range of 40 comes no nearer than z = -110, still beyond the far
             // plane at 100. The light keeps a record but has no area on the screen.
             s.range = 40.0f;
             s.spotBoundingFactor = 2.0f;
             s.shadows.type = 1;
         },
         ~0u,
         [](const CulledLights& c, const std::vector<Light*>&) {
             ASSERT_EQ(c.visible.lights.size(), 1u);
             EXPECT_EQ(c.visible.lights[0].screenRects[0], Rectf(0, 0, 0, 0));
             // Shadows are switched on for this light, but none of them can fall in view, so it
             // gets no shadow entry and its index is -1.
             EXPECT_EQ(c.visible.lights[0].castsShadowsInView, 0);
             EXPECT_EQ(c.visible.lights[0].shadowCullingIndex, -1);
         }},
        {"kind 4 is never gathered, kind 3 not without realtime rectangle lights",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             // Both lights stand on the camera's axis at depth 10 and would be seen, so only their
             // type can keep them out.
             l.push_back(t.MakeLight(kLightDisc, Vector3f(0, 0, -10)));
             l.push_back(t.MakeLight(kLightRectangle, Vector3f(0, 0, -10)));
         },
         ~0u, [](const CulledLights& c, const std::vector<Light*>&) { EXPECT_TRUE(c.visible.lights.empty()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Light*> lights;
        c.build(*this, lights);
        {
            // The inner scope ends before EndCase, so the set gives back its references before the
            // lights are deactivated.
            CulledLights culled;
            RunCulling(culled, c.cameraMask);
            // A failed ASSERT inside a check returns only from that lambda. EndCase still runs,
            // and the following rows are not disturbed by leftover lights.
            c.check(culled, lights);
        }
        EndCase(lights);
    }
}

TEST_F(LightCullingTest, AnUnsupportedTypeIsLoggedWithTheLightAndCullingGoesOn)
{
    // Type 5 is none of the supported kinds. It is made before the point light, so the pass has to
    // go on past it to reach the good one.
    Light* odd = MakeLight(5, Vector3f(0, 0, -10));
    Light* point = MakeLight(kLightPoint, Vector3f(0, 0, -10));
    // Capturing starts after the lights are made, so the entries come from the culling pass and
    // the message is expected exactly once.
    ScopedLogCapture capture;
    CulledLights culled;
    RunCulling(culled);
    ASSERT_EQ(capture.CountContaining("Unsupported light type"), 1u);
    EXPECT_EQ(capture.Entry(0).instanceID, odd->GetInstanceID());
    ASSERT_EQ(culled.visible.lights.size(), 1u);
    EXPECT_EQ(culled.visible.lights[0].light, &point->GetSharedData());
}

TEST_F(LightCullingTest, AMixedSceneGivesTheOrderCountersFlagsAndShadowEntries)
{
    Light* dimSun = MakeLight(kLightDirectional);
    // The first sun has shadows but loses the main place: the second is 20 times as bright, more
    // than the factor of about 16 that shadows are worth.
    dimSun->GetSettingsForChange().shadows.type = 1;
    Light* sun = MakeLight(kLightDirectional);
    LightSettings& sunSettings = sun->GetSettingsForChange();
    sunSettings.intensity = 20.0f;
    // The same baking output is given to one directional and one point light, so that both mixed
    // shadowmask flags, directional and local, are expected to be set below.
    sunSettings.bakingOutput = {-1, -1, 1, 2, true};
    // This light is created before the spot and the other point light, yet it must come last: it
    // lies 1.5 ranges beyond the far plane and is therefore off screen.
    Light* farPoint = MakeLight(kLightPoint, Vector3f(0, 0, -101.5f));
    farPoint->GetSettingsForChange().range = 1.0f;
    farPoint->GetSettingsForChange().shadows.type = 1;
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 0, -10));
    // Turned round, the spot shines away from the camera into the view, so it is on screen.
    // Unrotated it would shine back towards the camera.
    SetRotation(spot, Vector3f(0, 180, 0));
    spot->GetSettingsForChange().shadows.type = 1;
    Light* point = MakeLight(kLightPoint, Vector3f(3, 0, -20));
    point->GetSettingsForChange().range = 2.0f;
    point->GetSettingsForChange().bakingOutput = {-1, -1, 1, 2, true};

    CulledLights culled;
    RunCulling(culled);
    const VisibleLights& v = culled.visible;
    ASSERT_EQ(v.lights.size(), 5u);
    // The set is ordered as main light, remaining directional lights, on-screen spots, on-screen
    // points, then the fading lights. Creation order decides only within such a group.
    const std::vector<const SharedLightData*> expected = {&sun->GetSharedData(), &dimSun->GetSharedData(), &spot->GetSharedData(),
                                                          &point->GetSharedData(), &farPoint->GetSharedData()};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(v.lights[i].light, expected[i]) << i;
    EXPECT_TRUE(v.hasMainLight);
    EXPECT_EQ(v.directionalCount, 2u);
    EXPECT_EQ(v.onscreenCount[kVisibleSpotLights], 1u);
    EXPECT_EQ(v.onscreenCount[kVisiblePointLights], 1u);
    EXPECT_EQ(v.onscreenCount[kVisibleAreaLights], 0u);
    EXPECT_EQ(v.offscreenCount[kVisiblePointLights], 1u);
    EXPECT_EQ(v.anyDirectionalShadows, 1);
    EXPECT_EQ(v.directionalMixedShadowmask, 1);
    EXPECT_EQ(v.localMixedShadowmask, 1);
    // The remap has one element per visible light and is the identity here: index i maps to i.
    EXPECT_EQ(culled.remap.size(), 5u);
    for (size_t i = 0; i < culled.remap.size(); ++i)
        EXPECT_EQ(culled.remap[i], static_cast<int32_t>(i));
    // The three are the far point, the spot and the near point. The two directional lights take no
    // part in the sphere test and have no flag.
    EXPECT_EQ(culled.fullShadowFlags.size(), 3u) << "one per gathered local light";

    // The shadowed sun and the on-screen spot get entries; the fading point does not.
    EXPECT_EQ(v.lights[1].shadowCullingIndex, 0);
    EXPECT_EQ(v.lights[2].shadowCullingIndex, 1);
    // This light has shadows switched on as well; being off screen is what denies it an entry.
    EXPECT_EQ(v.lights[4].shadowCullingIndex, -1);
    ASSERT_EQ(culled.entries.size(), 2u);
    // Record and entry name each other: light 2 holds entry index 1, and entry 1 holds light index
    // 2. Code that reorders the lights must keep both sides in step.
    EXPECT_EQ(culled.entries[1].visibleLightIndex, 2);
    // The caster box starts inverted, with its minimum at plus and its maximum at minus infinity,
    // which makes it empty. The first caster added then sets both corners, with no special case.
    EXPECT_EQ(culled.entries[1].casterBounds.m_Min.x, INFINITY);
    EXPECT_EQ(culled.entries[1].casterBounds.m_Max.x, -INFINITY);

    const VisibleLight& onscreenPoint = v.lights[3];
    EXPECT_GT(onscreenPoint.screenRects[0].width, 0.0f);
    // Screen rectangles run from 0 to 1 with the centre at 0.5. The light's box spans x from 1 to
    // 5; x = 1 at its far depth of 22 lands at about 0.5 + 0.5 * 1 / 12.7 = 0.54, so even its left
    // edge is right of the centre.
    EXPECT_GT(onscreenPoint.screenRects[0].x, 0.5f) << "right of the centre";
    EXPECT_EQ(onscreenPoint.bounds, AABB(Vector3f(3, 0, -20), Vector3f(2, 2, 2)));
    EXPECT_NEAR(onscreenPoint.luminance, 1.0f, 1e-5f);
    // A directional light has no position to bound, so its box is infinite and its rectangle is
    // the full screen.
    EXPECT_EQ(v.lights[0].bounds.m_Extent.x, INFINITY);
    EXPECT_EQ(v.lights[0].screenRects[0], Rectf(0, 0, 1, 1));
    EXPECT_EQ(v.lights[2].needsShadowCulling, 1) << "the spot lies within the shadow distance";
    EXPECT_EQ(FindRecord(v, spot)->lightType, kLightSpot);
    EXPECT_EQ(spot->GetSharedData().GetRefCount(), 2) << "the visible set holds one reference";
}

TEST_F(LightCullingTest, ShadowEntriesNeedBothFlagsAndShadows)
{
    Light* light = MakeLight(kLightSpot);
    // One shared record serves all five rows. The loop further down rewrites its shadow type
    // before each call, which needs the const taken away.
    SharedLightData& data = const_cast<SharedLightData&>(light->GetSharedData());
    VisibleLights visible;
    const struct
    {
        uint8_t needs, casts;
        int32_t shadowType;
        int32_t index;
    } cases[] = {{1, 1, 1, 0}, {1, 0, 1, -1}, {0, 1, 1, -1}, {1, 1, 0, -1}, {1, 1, 2, 1}};
    for (const auto& c : cases)
    {
        VisibleLight& record = visible.lights.emplace_back();
        // The pointer is stored without taking a reference, so this set must not be passed to
        // ReleaseLights.
        record.light = &data;
        record.needsShadowCulling = c.needs;
        record.castsShadowsInView = c.casts;
        // A leftover value of 7 stands in the field beforehand. The rows that expect -1 thus prove
        // that it is written, not merely left at a default.
        record.shadowCullingIndex = 7;
    }
    dynamic_array<ShadowCullingEntry> entries;
    for (size_t i = 0; i < visible.lights.size(); ++i)
    {
        data.shadows.type = cases[i].shadowType;
        // The call covers the half-open range from i to i + 1, a single light. Entries are
        // appended to what earlier calls left, so the fifth light gets index 1 after the first got
        // 0.
        AssignShadowCullingEntries(visible, entries, i, i + 1);
        EXPECT_EQ(visible.lights[i].shadowCullingIndex, cases[i].index) << i;
    }
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].visibleLightIndex, 0);
    // Entries are packed: the three refused lights in between leave no gap, and the entry's own
    // light index leads back to light 4.
    EXPECT_EQ(entries[1].visibleLightIndex, 4);
    EXPECT_EQ(entries[1].casterOutput.listCount, 0);
}

TEST_F(LightCullingTest, ManyLightsAreCulledInBlocksInWalkOrder)
{
    std::vector<Light*> lights;
    for (int i = 0; i < 100; ++i)
    {
        // Indices divisible by 3 go to z = 50, far behind the camera: 34 of the 100. The other 66
        // stand at depth 20 with x between -3 and 3, well inside the view's half width of about
        // 11.5.
        const bool inside = i % 3 != 0;
        lights.push_back(MakeLight(kLightPoint, Vector3f(static_cast<float>(i % 7) - 3.0f, 0, inside ? -20.0f : 50.0f)));
        lights.back()->GetSettingsForChange().range = 1.0f;
    }
    CulledLights culled;
    RunCulling(culled);
    std::vector<const SharedLightData*> expected;
    for (int i = 0; i < 100; ++i)
        if (i % 3 != 0)
            expected.push_back(&lights[i]->GetSharedData());
    ASSERT_EQ(culled.visible.lights.size(), expected.size());
    // Jobs may finish in any order, but the survivors must appear in the order in which the lights
    // were made.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(culled.visible.lights[i].light, expected[i]) << i;
    EXPECT_EQ(culled.visible.onscreenCount[kVisiblePointLights], expected.size());
}

// The particle lights a test offers: lone records of their own, placed on the camera's axis.
struct OfferedParticleLights
{
    // Group 0 holds spots and group 1 points, matching the two output sets that Offer fills.
    std::vector<SharedLightData*> records[2];
    int calls = 0;
    bool sawView = false;
    // Gives back the reference each record was created with. The visible set has its own, so the
    // two owners can let go independently.
    ~OfferedParticleLights()
    {
        for (auto& group : records)
            for (SharedLightData* r : group)
                r->Release();
    }
    SharedLightData* Add(int32_t group, int32_t type, float z)
    {
        SharedLightData* r = NewThreadShared<SharedLightData>(kMemTempAlloc, __FILE__, __LINE__);
        r->type = type;
        r->range = 1.0f;
        // Shadows are on for the offered lights, so a missing shadow entry cannot be explained by
        // the shadow type.
        r->shadows.type = 1;
        r->localToWorld.SetTranslate(Vector3f(0, 0, z));
        // Precalc comes after the type, range and matrix are set, so that whatever it works out
        // agrees with them. Changing those fields later would call for another run.
        r->Precalc();
        records[group].push_back(r);
        return r;
    }
    // The request takes a plain function pointer, so this is static and gets its object back
    // through the user data.
    static void Offer(void* userData, const LightCullingView& view, VisibleLights out[2])
    {
        OfferedParticleLights& self = *static_cast<OfferedParticleLights*>(userData);
        ++self.calls;
        self.sawView = view.farDistance > 0.0f;
        LightCullingCamera camera;
        const Rectf rects[2] = {Rectf(0, 0, 1, 1), Rectf(0, 0, 0, 0)};
        for (int32_t k = 0; k < 2; ++k)
            for (SharedLightData* r : self.records[k])
            {
                VisibleLight& entry = out[k].lights.emplace_back();
                FillLocalVisibleLight(view, camera, nullptr, *r, Vector4f(r->GetPosition(), r->range), rects, false, true, 1.0f, entry);
                // Cleared after filling, because filling may set it. An entry is given only to
                // lights with both shadow flags and a shadow type; with this flag at 0 the
                // particle lights get none.
                entry.needsShadowCulling = 0;
            }
    }
};

TEST_F(LightCullingTest, ParticleLightsFollowTheScenesOwnOnScreenSpotAndPointLightsWithoutShadowEntries)
{
    // The second round has no scene light at all. The pass must still run and call the gather
    // function once, unlike a request with neither lights nor a gather function.
    for (bool sceneLights : {true, false})
    {
        OfferedParticleLights offered;
        SharedLightData* particleSpot = offered.Add(0, kLightSpot, -5.0f);
        SharedLightData* particlePoints[2] = {offered.Add(1, kLightPoint, -6.0f), offered.Add(1, kLightPoint, -7.0f)};
        std::vector<Light*> lights;
        if (sceneLights)
        {
            lights.push_back(MakeLight(kLightSpot, Vector3f(0, 0, -10)));
            SetRotation(lights.back(), Vector3f(0, 180, 0));
            lights.back()->GetSettingsForChange().shadows.type = 1;
            lights.push_back(MakeLight(kLightPoint, Vector3f(3, 0, -20)));
            // This point light fades beyond the far plane. It shows that particle lights are
            // placed after the on-screen lights of their kind but ahead of the off-screen ones.
            lights.push_back(MakeLight(kLightPoint, Vector3f(0, 0, -101.5f)));
            lights.back()->GetSettingsForChange().range = 1.0f;
        }
        CulledLights culled;
        RunCulling(culled, 0xffffffffu, &OfferedParticleLights::Offer, &offered);
        EXPECT_EQ(offered.calls, 1);
        EXPECT_TRUE(offered.sawView);
        const VisibleLights& v = culled.visible;
        std::vector<const SharedLightData*> expected;
        if (sceneLights)
            expected = {&lights[0]->GetSharedData(), particleSpot, &lights[1]->GetSharedData(), particlePoints[0], particlePoints[1],
                        &lights[2]->GetSharedData()};
        else
            expected = {particleSpot, particlePoints[0], particlePoints[1]};
        ASSERT_EQ(v.lights.size(), expected.size()) << sceneLights;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(v.lights[i].light, expected[i]) << sceneLights << ", " << i;
        // Particle lights are included in the on-screen counters: one scene spot plus one offered
        // gives 2, and one scene point plus two offered gives 3. The particle counts below state
        // how many of those were offered.
        EXPECT_EQ(v.onscreenCount[kVisibleSpotLights], sceneLights ? 2u : 1u);
        EXPECT_EQ(v.onscreenCount[kVisiblePointLights], sceneLights ? 3u : 2u);
        EXPECT_EQ(v.particleLightCount[0], 1u);
        EXPECT_EQ(v.particleLightCount[1], 2u);
        for (const VisibleLight& entry : v.lights)
        {
            const bool particle = entry.light == particleSpot || entry.light == particlePoints[0] || entry.light == particlePoints[1];
            EXPECT_TRUE(!particle || entry.shadowCullingIndex == -1) << "a particle light has no shadow entry";
        }
        // The single entry belongs to the scene's shadowed spot, which is at index 0 because there
        // is no directional light.
        ASSERT_EQ(culled.entries.size(), sceneLights ? 1u : 0u);
        if (sceneLights)
        {
            EXPECT_EQ(culled.entries[0].visibleLightIndex, 0);
        }
        EXPECT_EQ(particleSpot->GetRefCount(), 2) << "the visible set holds the offered reference";
        // Released by hand rather than at the end of the scope, so that the count can be seen to
        // fall back to the one reference the offering struct owns.
        culled.visible.ReleaseLights();
        EXPECT_EQ(particleSpot->GetRefCount(), 1);
        EndCase(lights);
    }
}

TEST_F(LightCullingTest, NoLightSchedulesNothing)
{
    VisibleLights visible;
    // Both flags start with values left over from an earlier pass. They have to be reset even
    // though no job is scheduled to do it.
    visible.hasMainLight = true;
    visible.anyDirectionalShadows = 1;
    LightCullingRequest request;
    JobFence culling, completion;
    // The other three targets are null and the request has no planes, so the function must return
    // before it touches any of them.
    StartLightCulling(request, LightCullingTargets{&visible, nullptr, nullptr, nullptr}, culling, completion);
    // A fence that names no group has nothing to wait for, so a caller may sync it without knowing
    // that the pass was empty.
    EXPECT_FALSE(culling.NamesGroup());
    EXPECT_FALSE(completion.NamesGroup());
    EXPECT_FALSE(visible.hasMainLight);
    EXPECT_EQ(visible.anyDirectionalShadows, 0);
}
} // namespace LightCullingTests
