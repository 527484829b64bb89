// The GI runtime's scene lights: its change system, changed lights
// converted in one batch and queued again whole when the conversion fails,
// the mode filter, the set and its hash; and the scripts' own conversion.
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>
#include <algorithm>
#include "Runtime/GI/GIInputHashes.h"
#include "Runtime/GI/Realtime/SceneLights.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Camera/LightTestSupport.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace SceneLightsTests
{
// The engine's internal calls the scripts' light conversion reads lights
// through, registered before the test domain starts as the start-up does.
void RegisterSceneLightsTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gSceneLightsTestInternalCallsStaticInit(&RegisterSceneLightsTestInternalCalls, nullptr, 10);

// A conversion that records its batches: each record carries the light's
// id, the mode given for it (0 by default) and its intensity and id as
// content (the intensity only when sameContent is set).
struct FakeConversion
{
    // The request is handed over as a plain function pointer with no context, so its state is
    // static and has to be reset around each test.
    static inline std::vector<std::vector<int32_t>> batches;
    static inline std::map<int32_t, uint8_t> modes;
    static inline bool fails = false;
    static inline bool sameContent = false;

    static bool Request(Light* const* lights, int32_t count, LightDataGI* records)
    {
        // A batch is added even for a call that fails, so the number of batches is the number of
        // calls.
        std::vector<int32_t>& batch = batches.emplace_back();
        for (int32_t i = 0; i < count; ++i)
        {
            batch.push_back(lights[i]->GetInstanceID());
            records[i].instanceID = lights[i]->GetInstanceID();
            // The key is looked up with count first because operator[] alone would insert an entry
            // for each light without a mode.
            records[i].mode = modes.count(records[i].instanceID) ? modes[records[i].instanceID] : 0;
            records[i].color.intensity = lights[i]->GetIntensity();
            // Normally the id makes each light's content unique; with sameContent set, lights of
            // equal intensity give equal records.
            records[i].shape0 = sameContent ? 0.0f : float(records[i].instanceID);
        }
        // The records are filled in even on failure, so the return value alone tells the caller
        // not to use them.
        return !fails;
    }
    static void Reset()
    {
        batches.clear();
        modes.clear();
        fails = false;
        sameContent = false;
    }
};

class SceneLightsTest : public LightWorldTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because MakeSceneLights needs the light manager.
        LightWorldTest::SetUp();
        FakeConversion::Reset();
        m_SceneLights = MakeSceneLights(true);
    }
    void TearDown() override
    {
        // The listener is taken out before it is destroyed, or the manager would be left with a
        // dead reference. The pointer may already be null, as the change system test drops the
        // instance itself.
        if (m_SceneLights)
            GetLightManager().RemoveListener(*m_SceneLights);
        m_SceneLights.reset();
        FakeConversion::Reset();
        LightWorldTest::TearDown();
    }
    static std::unique_ptr<SceneLights> MakeSceneLights(bool keepMode)
    {
        auto lights = std::make_unique<SceneLights>("GIRuntime", keepMode);
        // Replaces the scripts' conversion, so tests built on this need no script domain.
        lights->SetLightRequest(&FakeConversion::Request);
        GetLightManager().AddListener(*lights);
        return lights;
    }
    static std::vector<int32_t> IdsOf(SceneLights& lights, Hash128* hash = nullptr)
    {
        Hash128 setHash;
        // Passing true asks for the lights themselves as well as the set's hash.
        const SceneLightList list = lights.GetLights(true, setHash);
        if (hash)
            *hash = setHash;
        std::vector<int32_t> ids;
        for (size_t i = 0; i < list.count; ++i)
            ids.push_back(list.lights[i].record.instanceID);
        // Sorted so that tests compare sets of ids and do not depend on the order of the list.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::unique_ptr<SceneLights> m_SceneLights;
};

TEST_F(SceneLightsTest, ItsChangeSystemIsNamedAfterTheInstanceAndHearsPlacementAndLightChanges)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const int32_t system = m_SceneLights->GetChangeSystem();
    ASSERT_GE(system, 0);
    EXPECT_STREQ(dispatch.GetSystemName(system), "GIRuntime.m_TCSHandle");
    // Each system owns one bit of a 64-bit mask, at the position given by its handle.
    const uint64_t bit = 1ull << system;
    // The change kinds are bit positions, hence the shift, and each is asked for alone so that one
    // missing kind is named in the failure.
    for (uint32_t kind : {kTransformChangeTranslation, kTransformChangeRotation, kTransformChangeScale, kTransformChangeLight})
        EXPECT_NE(dispatch.GetSystemsForChangeKinds(1u << kind) & bit, 0u) << kind;
    // Renderer changes have no effect on a light's record, so the system must not be woken for
    // them.
    EXPECT_EQ(dispatch.GetSystemsForChangeKinds(1u << kTransformChangeRenderer) & bit, 0u);
    // Copied before the instance goes away, as the name is looked up by this handle afterwards.
    const int32_t handle = system;
    GetLightManager().RemoveListener(*m_SceneLights);
    m_SceneLights.reset();
    EXPECT_STRNE(dispatch.GetSystemName(handle), "GIRuntime.m_TCSHandle") << "unregistered with its instance";
}

TEST_F(SceneLightsTest, ChangedLightsAreConvertedInOneBatchAndAFailedBatchIsQueuedAgainWhole)
{
    Light* a = MakeLight(kLightPoint, Vector3f(0, 0, 0), "A");
    Light* b = MakeLight(kLightSpot, Vector3f(1, 0, 0), "B");
    Light* c = MakeLight(kLightDirectional, Vector3f(2, 0, 0), "C");
    // No light has been modified since it was made, so being created is enough to queue it.
    m_SceneLights->Update();
    ASSERT_EQ(FakeConversion::batches.size(), 1u) << "one call for all three";
    std::vector<int32_t> batch = FakeConversion::batches[0];
    // The order within a batch is left open, so both sides are sorted before they are compared.
    std::sort(batch.begin(), batch.end());
    std::vector<int32_t> expected{a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(batch, expected);
    EXPECT_EQ(IdsOf(*m_SceneLights), expected);
    m_SceneLights->Update();
    EXPECT_EQ(FakeConversion::batches.size(), 1u) << "nothing changed";

    FakeConversion::fails = true;
    // One light changes through its own property and another through its transform; B is left
    // alone, so the batch must hold exactly two.
    a->SetIntensity(2.0f);
    c->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(5, 5, 5));
    m_SceneLights->Update();
    ASSERT_EQ(FakeConversion::batches.size(), 2u);
    EXPECT_EQ(FakeConversion::batches[1].size(), 2u);
    // No light is touched between the two updates, so a third batch can come only from the lights
    // put back after the failure.
    FakeConversion::fails = false;
    m_SceneLights->Update();
    ASSERT_EQ(FakeConversion::batches.size(), 3u) << "the failed batch again";
    batch = FakeConversion::batches[2];
    std::sort(batch.begin(), batch.end());
    std::vector<int32_t> changed{a->GetInstanceID(), c->GetInstanceID()};
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(batch, changed);

    // An inactive light is not queued; a removed one leaves the set.
    b->GetGameObject().SetSelfActive(false);
    // There is no Update between switching B off and this check: the light leaves the set at once,
    // not with the next conversion.
    EXPECT_EQ(IdsOf(*m_SceneLights), changed);
    m_SceneLights->Update();
    EXPECT_EQ(FakeConversion::batches.size(), 3u);
}

TEST_F(SceneLightsTest, TheModeFilterKeepsOrDropsARecordByTheKeepModeFlag)
{
    // Both instances listen to the same manager and use the same conversion, so they differ only
    // in the flag.
    std::unique_ptr<SceneLights> other = MakeSceneLights(false);
    struct Case
    {
        uint8_t mode;
        bool keptWithKeepMode, keptWithout;
    };
    // Mode 0 stays only with the flag, modes 1 and 2 only without it, mode 3 in neither instance
    // and mode 4 in both.
    const Case cases[] = {{0, true, false}, {1, false, true}, {2, false, true}, {3, false, false}, {4, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        Light* light = MakeLight(kLightPoint);
        // Set after the light exists, as its id is the key, and before the updates that convert
        // it.
        FakeConversion::modes[light->GetInstanceID()] = c.mode;
        m_SceneLights->Update();
        other->Update();
        EXPECT_EQ(!IdsOf(*m_SceneLights).empty(), c.keptWithKeepMode);
        EXPECT_EQ(!IdsOf(*other).empty(), c.keptWithout);
        // A record that turns to a dropped mode takes the light out.
        FakeConversion::modes[light->GetInstanceID()] = 3;
        // Changing the map is invisible to the instances; a real change to the light is needed to
        // have it converted again.
        light->SetIntensity(light->GetIntensity() + 1.0f);
        m_SceneLights->Update();
        other->Update();
        EXPECT_TRUE(IdsOf(*m_SceneLights).empty());
        EXPECT_TRUE(IdsOf(*other).empty());
        // Each case must start from an empty set, or the emptiness checks would see an earlier
        // light.
        DestroySingleObject(&light->GetGameObject());
    }
    // Must come before the end of the test, where the unique pointer destroys the instance.
    GetLightManager().RemoveListener(*other);
}

TEST_F(SceneLightsTest, TheSetHashIsAllOnesWhenEmptyCountsEqualRecordsOnceAndIsKeptWhileNothingChanges)
{
    Hash128 hash;
    EXPECT_TRUE(IdsOf(*m_SceneLights, &hash).empty());
    // All ones marks an empty set that was asked for, and is distinct from the zero hash given
    // when no lights are asked for.
    EXPECT_EQ(hash, Hash128(~0ull, ~0ull));
    // Starts at a value other than zero so that the call has to overwrite it to pass.
    Hash128 none(1, 1);
    EXPECT_EQ(m_SceneLights->GetLights(false, none).count, 0u);
    EXPECT_EQ(none, Hash128()) << "asked for no lights";

    // Two lights of one intensity are one record.
    FakeConversion::sameContent = true;
    Light* a = MakeLight(kLightPoint, Vector3f(0, 0, 0), "A");
    MakeLight(kLightPoint, Vector3f(3, 0, 0), "B");
    m_SceneLights->Update();
    // Both lights are still tracked; equal records are merged only in the list that GetLights
    // returns.
    EXPECT_EQ(m_SceneLights->GetLightCount(), 2u);
    EXPECT_EQ(IdsOf(*m_SceneLights, &hash).size(), 1u) << "one of the two equal records stays";
    // The instance id is left at 0 here and the hashes still agree, so the id is not part of a
    // record's content hash.
    LightDataGI record = {};
    record.color.intensity = 1.0f;
    const Hash128 content = HashLightDataGI(record);
    uint64_t first = 0, second = 0;
    // The set's hash is taken over the content hashes of its distinct records. With one record
    // left, that is a hash over the 16 bytes of its content hash, seeded with zeros.
    SpookyHash::Hash128(content.u64, sizeof(content.u64), &first, &second);
    EXPECT_EQ(hash, Hash128(first, second));

    // The same content again keeps the hash; a new one changes it.
    a->SetIntensity(1.0f);
    // Moving the light has it converted again, but the fake stores no position, so the new record
    // equals the old one.
    a->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 1, 0));
    m_SceneLights->Update();
    Hash128 again;
    IdsOf(*m_SceneLights, &again);
    EXPECT_EQ(again, hash);
    // The intensities are now 4 and 1, so the two records are no longer equal and the set itself
    // has changed.
    a->SetIntensity(4.0f);
    m_SceneLights->Update();
    IdsOf(*m_SceneLights, &again);
    EXPECT_NE(again, hash);
}

// The scripts' conversion of a real light, through "RequestLights".
class SceneLightsScriptsTest : public LightWorldTest
{
protected:
    void SetUp() override
    {
        // The domain has to exist before the manager below is started in it; a failure here ends
        // the set-up and the test body is not run.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        LightWorldTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
    }
};

TEST_F(SceneLightsScriptsTest, TheScriptsConvertEachLightIntoItsRecord)
{
    Light* point = MakeLight(kLightPoint, Vector3f(1, 2, 3), "Point");
    point->SetRange(7.0f);
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 0, 0), "Spot");
    Light* lights[2] = {point, spot};
    // Cleared first, so a field checked against a nonzero value must have been written by the
    // scripts.
    LightDataGI records[2] = {};
    // Calls the conversion directly, so the records can be checked without the filter or the
    // merging of equal ones.
    ASSERT_TRUE(RequestLightsFromScripts(lights, 2, records));
    EXPECT_EQ(records[0].instanceID, point->GetInstanceID());
    EXPECT_EQ(records[0].type, kLightDataGIPoint);
    // Mode 0 is one that an instance with the keep-mode flag retains, which the count at the end
    // of this test depends on.
    EXPECT_EQ(records[0].mode, 0);
    EXPECT_FLOAT_EQ(records[0].range, 7.0f);
    EXPECT_FLOAT_EQ(records[0].position[2], 3.0f);
    EXPECT_EQ(records[1].instanceID, spot->GetInstanceID());
    EXPECT_EQ(records[1].type, kLightDataGISpot);

    // No request function is set, so this instance goes through its default conversion, and both
    // lights have to arrive in its set.
    SceneLights sceneLights("GIRuntime", true);
    GetLightManager().AddListener(sceneLights);
    sceneLights.Update();
    Hash128 hash;
    EXPECT_EQ(sceneLights.GetLights(true, hash).count, 2u);
    GetLightManager().RemoveListener(sceneLights);
}
}
