// The lights the GI solver is told of: one changed light is one removal and
// one addition, what is sent by kind and what is never sent, the scene
// lights' kinds, the falloff tables they share and their pruning, the
// solver's own copy of a light's curve, and a batch removal of many lights.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GI/Realtime/SceneLights.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/GI/Realtime/GIRuntimeStepTestSupport.h"

namespace GILightInputTests
{
// The tests hand lights to the manager, let UpdateLights turn them into activeLights, and then
// look at two places: the manager's own list and, after a flush, the solver's. Both are checked
// because a right list on the manager's side does not prove that the matching commands reached the
// solver.
class GILightInputTest : public GIRuntimeStepTest
{
protected:
    void SetUp() override
    {
        GIRuntimeStepTest::SetUp();
        LoadScene();
    }
    // A light of the type at the position, not in the scene: its parameters are what counts.
    Light* NewLight(int32_t type, float x, float bounce = 1.0f)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        go->AddComponentInternal(transform);
        Light* light = NewRegisteredObject<Light>();
        go->AddComponentInternal(light);
        light->SetLightType(type);
        // A bounce of 0 is a case of its own: SetExtraLights leaves such a light out.
        light->GetSettingsForChange().bounceIntensity = bounce;
        transform->SetPosition(Vector3f(x, 0, 0));
        // This has to follow SetPosition, because the manager is given the light's shared data and
        // not its transform.
        light->UpdateTransformData();
        return light;
    }
    void SetExtraLights(const std::vector<Light*>& lights)
    {
        // The pointer array lives only for this call, while the shared data it points to belongs
        // to the lights.
        std::vector<const SharedLightData*> shared;
        for (Light* light : lights)
            shared.push_back(&light->GetSharedData());
        m_Manager->SetExtraLights(shared.data(), shared.size());
    }
    // The keys come in the order of activeLights, so comparing two results also compares the
    // order.
    std::vector<Hash128> ActiveKeys()
    {
        std::vector<Hash128> keys;
        for (const GILightRecord& record : m_Manager->activeLights)
            keys.push_back(record.key);
        return keys;
    }
    size_t SolverLights()
    {
        // Lights reach the solver as queued commands, so a count taken without the flush could
        // still be that of an earlier state.
        Solver().FlushAndWait();
        return Solver().GetLightCount();
    }
};

// A record's key follows from the light's contents. A changed light is therefore never edited in
// place: its old key disappears and a new one takes its place.
TEST_F(GILightInputTest, OneLightsChangedColourIsOneRemovalAndOneAddition)
{
    Light* first = NewLight(kLightPoint, 0.0f);
    Light* second = NewLight(kLightPoint, 5.0f);
    SetExtraLights({first, second});
    m_Manager->UpdateLights();
    const std::vector<Hash128> before = ActiveKeys();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(SolverLights(), 2u);

    second->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // The lights are handed over again after the colour change, so that the extra list is built
    // from the new shared data.
    SetExtraLights({first, second});
    m_Manager->UpdateLights();
    const std::vector<Hash128> after = ActiveKeys();
    ASSERT_EQ(after.size(), 2u);
    // With keys A and B before and A and C after, only A is found in both lists. Two kept keys
    // would mean the change went unnoticed, and none would mean the untouched light was sent again
    // too.
    std::vector<Hash128> kept;
    for (const Hash128& key : after)
        if (std::find(before.begin(), before.end(), key) != before.end())
            kept.push_back(key);
    EXPECT_EQ(kept.size(), 1u) << "one key stayed, one was replaced";
    EXPECT_EQ(SolverLights(), 2u) << "the old one removed, the new one added";

    // The same lights again change nothing.
    SetExtraLights({first, second});
    m_Manager->UpdateLights();
    // The comparison is by position, so a reordered list would fail here as well.
    EXPECT_EQ(ActiveKeys(), after);
}

TEST_F(GILightInputTest, ExtraLightsAreSentByKindAndThoseWithoutBounceOrOfAnAreaNever)
{
    Light* spot = NewLight(kLightSpot, 1.0f);
    Light* directional = NewLight(kLightDirectional, 2.0f);
    Light* point = NewLight(kLightPoint, 3.0f);
    Light* area = NewLight(kLightRectangle, 4.0f);
    Light* unbounced = NewLight(kLightPoint, 6.0f, 0.0f);
    // Two filters act one after the other. Of the five lights SetExtraLights drops the one with
    // zero bounce, leaving four, and UpdateLights then passes over the area light, leaving three.
    SetExtraLights({spot, directional, point, area, unbounced});
    EXPECT_EQ(m_Manager->extraLights.size(), 4u) << "the light without bounce intensity is left out";
    m_Manager->UpdateLights();
    std::vector<uint32_t> kinds;
    for (const GILightRecord& record : m_Manager->activeLights)
    {
        kinds.push_back(record.input.kind);
        EXPECT_EQ(record.input.falloffModel, kGIExtraLightFalloffModel);
        if (record.input.kind == kGILightInputSpot)
        {
            // NewLight sets no angle, so the 30 degrees are the light's own starting value, about
            // 0.524 radians as a full cone.
            EXPECT_FLOAT_EQ(record.input.outerAngle, 30.0f / 360.0f * 2.0f * 3.14159265f);
            // The inner cone is scaled on the tangent of the half angle, not on the angle: tan(15
            // degrees) is 0.268, times 0.71875 is 0.193, and twice its arc tangent is about 0.381
            // radians, or 21.8 degrees.
            EXPECT_FLOAT_EQ(record.input.innerAngle, 2.0f * std::atan(std::tan(record.input.outerAngle / 2.0f) * 0.71875f));
        }
        if (record.input.kind == kGILightInputPoint)
        {
            EXPECT_EQ(record.input.direction[2], 0.0f) << "a point light has no direction";
        }
    }
    // Sorting frees the check from the order of activeLights. The expected list must then be
    // written in ascending order of the kind values.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<uint32_t>{kGILightInputSpot, kGILightInputDirectional, kGILightInputPoint}))
        << "the area light is never sent";
    EXPECT_EQ(SolverLights(), 3u);
}

TEST_F(GILightInputTest, SceneLightsBecomeRecordsOfTheirKindWhenTheyShine)
{
    // SetLightRequest takes a plain function pointer, so the conversion is a static member that
    // captures nothing and has to work out each record from the index alone.
    struct Conversion
    {
        static bool Request(Light* const* lights, int32_t count, LightDataGI* records)
        {
            // Types 0 directional, 1 point, 2 spot, 3 rectangle, and a dark point light.
            for (int32_t i = 0; i < count; ++i)
            {
                records[i].instanceID = lights[i]->GetInstanceID();
                // The type comes from the index and not from the light, as all five lights are
                // created as point lights. Indices 0 to 3 give types 0 to 3, and index 4 gives a
                // second point light.
                records[i].type = uint8_t(i < 4 ? i : 1);
                // The last colour member is the intensity: 2 for the first four lights and 0 for
                // the fifth, which makes that one dark although its colour is not black.
                records[i].indirectColor = LightDataGIColor{1.0f, 0.5f, 0.25f, i < 4 ? 2.0f : 0.0f};
                records[i].range = 4.0f;
                records[i].falloff = 1;
                records[i].position[0] = float(i);
            }
            return true;
        }
    };
    m_Manager->sceneLights->SetLightRequest(&Conversion::Request);
    std::vector<Light*> lights;
    for (int i = 0; i < 5; ++i)
    {
        lights.push_back(NewLight(kLightPoint, float(i)));
        // NewLight leaves the object outside the scene; activating it is what makes its light one
        // of the scene lights.
        lights.back()->GetGameObject().SetSelfActive(true);
    }
    m_Manager->UpdateLights();
    std::vector<uint32_t> kinds;
    for (const GILightRecord& record : m_Manager->activeLights)
    {
        kinds.push_back(record.input.kind);
        // The green of 0.5 times the intensity of 2 gives 1.0.
        EXPECT_FLOAT_EQ(record.input.colour[1], 1.0f) << "colour times intensity";
        // The fourth component stays 1 and is not multiplied by the intensity, which would have
        // made it 2.
        EXPECT_EQ(record.input.colour[3], 1.0f);
        EXPECT_EQ(record.input.falloffModel, 1u);
    }
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<uint32_t>{kGILightInputSpot, kGILightInputDirectional, kGILightInputPoint}))
        << "the rectangle is never sent and the dark light is skipped";
    // The lights were put into the scene by this test, so it takes them out again by destroying
    // their game objects.
    for (Light* light : lights)
        DestroySingleObject(&light->GetGameObject());
}

TEST_F(GILightInputTest, FalloffTablesAreSharedByModelAndPrunedToTheLightsBeyondTwiceTheirCount)
{
    // Seven tables against four lights is within twice the count, 7 <= 8, so all stay. Against
    // three lights it is beyond, 7 > 6, and pruning runs.
    struct Case
    {
        int lights;
        size_t tablesAfter;
    };
    // Extra lights use the default table: pruning drops every other table.
    for (const Case& c : {Case{4, 7}, Case{3, 0}})
    {
        SCOPED_TRACE(c.lights);
        // Each range makes a table of its own. In the second case the seven tables of the first
        // are still cached, so the same requests find them and the count is again exactly 7.
        for (int range = 1; range <= 7; ++range)
            m_Manager->GetFalloffTable(2, float(range));
        ASSERT_EQ(m_Manager->falloffTables.GetCachedCount(), 7u);
        std::vector<Light*> lights;
        for (int i = 0; i < c.lights; ++i)
            lights.push_back(NewLight(kLightPoint, float(i)));
        // This replaces the previous extra lights, so the second case really has three lights and
        // not seven.
        SetExtraLights(lights);
        m_Manager->UpdateLights();
        EXPECT_EQ(m_Manager->falloffTables.GetCachedCount(), c.tablesAfter);
    }

    // Both model and range differ between the two calls and the pointer is still the same, so the
    // default table does not depend on the range.
    EXPECT_EQ(m_Manager->GetFalloffTable(3, 2.0f), m_Manager->GetFalloffTable(4, 9.0f)) << "the default table";
    EXPECT_EQ(m_Manager->GetFalloffTable(0, 2.0f), m_Manager->GetFalloffTable(0, 2.0f));
    // The range is equal here, which leaves the model as the only thing that can tell the two
    // tables apart.
    EXPECT_NE(m_Manager->GetFalloffTable(0, 2.0f), m_Manager->GetFalloffTable(1, 2.0f));
}

TEST_F(GILightInputTest, TheSolverKeepsItsOwnCopyOfALightsFalloffCurve)
{
    Light* point = NewLight(kLightPoint, 1.0f);
    SetExtraLights({point});
    m_Manager->UpdateLights();
    ASSERT_EQ(SolverLights(), 1u);
    // The reference points into extraLights and is used to the end of the test, so SetExtraLights
    // must not be called again below.
    const GILightRecord& record = m_Manager->extraLights[0];
    QuarnInputLightFalloffTable* table = m_Manager->GetFalloffTable(int32_t(record.input.falloffModel), record.input.range);
    ASSERT_NE(table, nullptr);
    // The values are copied before ReleaseTableData, since the table's own samples are not to be
    // read afterwards.
    const std::vector<float> expected(table->GetValues(), table->GetValues() + kLightFalloffTableSize);
    // The table's samples go once the solver has taken the curve.
    table->ReleaseTableData();
    const GILightCommand* held = Solver().FindLight(record.key);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->hasFalloff);
    // Comparing whole vectors also demands that the solver's sample count equals the table's size.
    EXPECT_EQ(std::vector<float>(held->falloff, held->falloff + kGILightFalloffSampleCount), expected);
}

TEST_F(GILightInputTest, TwoHundredLightsRemovedAtOnceLeaveTheOneThatStays)
{
    std::vector<Light*> lights;
    for (int i = 0; i < 200; ++i)
        lights.push_back(NewLight(kLightPoint, float(i)));
    // The lights differ only in their x position, which is enough to give 200 separate keys.
    SetExtraLights(lights);
    m_Manager->UpdateLights();
    ASSERT_EQ(m_Manager->activeLights.size(), 200u);
    EXPECT_EQ(SolverLights(), 200u);

    // The light that stays is from the middle of the list, so 199 removals around it are made in
    // one UpdateLights.
    SetExtraLights({lights[117]});
    // The key is read before the update and has to match the one already active; otherwise the
    // light would be removed and added again.
    const Hash128 stays = m_Manager->extraLights[0].key;
    m_Manager->UpdateLights();
    EXPECT_EQ(ActiveKeys(), std::vector<Hash128>{stays});
    EXPECT_EQ(SolverLights(), 1u);

    // Fewer than 125 keys and up to 499 indices stay in place; more go to the temporary heap.
    EXPECT_FALSE(GIRemovedLightKeys(124).IsOnTempHeap());
    EXPECT_TRUE(GIRemovedLightKeys(200).IsOnTempHeap());
    EXPECT_FALSE(GIRemovedLightIndices(499).IsOnTempHeap());
    EXPECT_TRUE(GIRemovedLightIndices(500).IsOnTempHeap());
    SortedHashArray<GILightRecord> records(kMemTempAlloc);
    for (uint64_t key = 1; key <= 6; ++key)
        records.PushBack(GILightRecord{Hash128(key, 0), GILightInput()});
    // The indices mean positions before anything is erased. Positions 0, 2 and 5 hold keys 1, 3
    // and 6, which leaves 2, 4 and 5. Erasing one by one with shifting positions would take key 4
    // in place of 3.
    const uint32_t removed[3] = {0, 2, 5};
    records.EraseIndices(removed, 3);
    std::vector<uint64_t> left;
    for (const GILightRecord& record : records)
        left.push_back(record.key.u64[0]);
    EXPECT_EQ(left, (std::vector<uint64_t>{2, 4, 5}));
}
}
