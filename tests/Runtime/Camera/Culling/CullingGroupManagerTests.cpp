// Culling groups and their manager: registration and the swap on removal,
// the two "SendEvents" calls per pass with the changes they carry, groups of
// other cameras, the beyond-last-band rule, scripts that destroy a group or
// the camera from an event, and a camera's culling running the groups.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Camera/Culling/CullingGroupTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace CullingGroupManagerTests
{
using Events = std::vector<CullingGroupEvent>;
// The passes started through Cull use this as a plain number that is matched against a group's
// target; no camera object with this id is created for them.
constexpr int32_t kCamera = 7;
// A state byte holds the visible bit and, below it, the band, so kVisible | 1 means visible in
// band 1 and a plain 1 means invisible in band 1.
constexpr uint8_t kVisible = kCullingGroupVisibleBit;

TEST_F(CullingGroupTest, DestroyingAMiddleGroupMovesTheLastIntoItsSlot)
{
    CullingGroup* a = MakeGroup(kCamera, nullptr);
    CullingGroup* b = MakeGroup(kCamera, nullptr);
    CullingGroup* c = MakeGroup(kCamera, nullptr);
    EXPECT_EQ(a->GetManagerIndex(), 0);
    EXPECT_EQ(c->GetManagerIndex(), 2);
    // Checked as a difference, so the test does not depend on how many groups were alive before.
    const int32_t live = GetLiveCullingGroupCount();
    DestroyCullingGroup(b);
    EXPECT_EQ(GetLiveCullingGroupCount(), live - 1);
    const dynamic_array<CullingGroup*>& groups = GetCullingGroupManager().GetGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], a);
    EXPECT_EQ(groups[1], c);
    // The moved group must learn its new slot, since a stale index of 2 would point past the end
    // of the list.
    EXPECT_EQ(c->GetManagerIndex(), 1);
    EXPECT_EQ(a->GetManagerIndex(), 0);
}

TEST_F(CullingGroupTest, AGroupWithoutSpheresGetsTwoEmptyCallsWithItsObject)
{
    ScriptingObjectPtr wrapper = nullptr;
    MakeGroup(kCamera, nullptr, &wrapper);
    Cull(kCamera);
    // Both calls are made even when there is nothing to report.
    ASSERT_EQ(m_Recorder.calls.size(), 2u);
    for (const SentCullingEvents& call : m_Recorder.calls)
    {
        EXPECT_EQ(call.group, wrapper);
        EXPECT_TRUE(call.events.empty());
    }
}

TEST_F(CullingGroupTest, ChangesGoVisibleFirstThenTheRestOnceEach)
{
    // Inside, outside, inside beyond the band of 5, outside beyond it.
    ScriptingArrayPtr spheres = Spheres({Vector4f(0, 0, 0, 1), Vector4f(30, 0, 0, 1), Vector4f(8, 0, 0, 1), Vector4f(0, 40, 0, 1)});
    CullingGroup* group = MakeGroup(kCamera, spheres);
    const float bands[] = {5.0f, 100.0f};
    // Distances are measured from the origin, less the radius, in squares: sphere 2 has 64 - 1 =
    // 63, above 5 * 5 = 25, so band 1. Spheres 1 and 3 have 899 and 1599, which are also above 25
    // but below 100 * 100.
    group->SetDistanceBands(bands, 2);

    Cull(kCamera);
    ASSERT_EQ(m_Recorder.calls.size(), 2u);
    // Sphere 2 became visible and changed band in the same pass: one event, in the first call.
    EXPECT_EQ(m_Recorder.calls[0].events, (Events{{0, 0, kVisible}, {2, 0, kVisible | 1}}));
    EXPECT_EQ(m_Recorder.calls[1].events, (Events{{1, 0, 1}, {3, 0, 1}})) << "the band changes of invisible spheres";

    m_Recorder.calls.clear();
    // The first pass left its states as the previous ones, so an identical pass finds no
    // difference.
    Cull(kCamera);
    ASSERT_EQ(m_Recorder.calls.size(), 2u);
    EXPECT_TRUE(m_Recorder.calls[0].events.empty() && m_Recorder.calls[1].events.empty()) << "nothing changed";

    // Sphere 0 leaves the view, sphere 1 enters it.
    Vector4f* elements = Scripting::GetScriptingArrayStart<Vector4f>(spheres);
    // The elements are swapped inside the managed array without setting it again: the group reads
    // the current contents on each pass.
    std::swap(elements[0], elements[1]);
    m_Recorder.calls.clear();
    Cull(kCamera);
    ASSERT_EQ(m_Recorder.calls.size(), 2u);
    // Sphere 1 goes from band 1 to visible in band 0 and is sent before sphere 0, which has the
    // lower index but is now invisible.
    EXPECT_EQ(m_Recorder.calls[0].events, (Events{{1, 1, kVisible}}));
    EXPECT_EQ(m_Recorder.calls[1].events, (Events{{0, kVisible, 1}}));
    EXPECT_EQ(group->GetPreviousState(0), 1);
}

TEST_F(CullingGroupTest, WithoutKeepVisibleASpherePastTheLastBandIsInvisible)
{
    for (bool keep : {true, false})
    {
        m_Recorder.calls.clear();
        CullingGroup* group = MakeGroup(kCamera, Spheres({Vector4f(6, 0, 0, 1), Vector4f(1, 0, 0, 1)}));
        // The sphere at x = 6 has 36 - 1 = 35, more than 2 * 2 = 4, so it is past the only band
        // although it is inside the box. The one at x = 1 has 1 - 1 = 0 and stays in band 0.
        const float bands[] = {2.0f};
        group->SetDistanceBands(bands, 1);
        group->SetKeepVisibleBeyondLastBand(keep);
        Cull(kCamera);
        EXPECT_EQ(group->GetState(0), keep ? (kVisible | 1) : 1) << keep;
        EXPECT_EQ(group->GetState(1), kVisible) << "inside the band";
        DestroyCullingGroup(group);
    }
    // Without bands the rule does not apply.
    CullingGroup* plain = MakeGroup(kCamera, Spheres({Vector4f(6, 0, 0, 1)}));
    plain->SetKeepVisibleBeyondLastBand(false);
    Cull(kCamera);
    EXPECT_EQ(plain->GetState(0), kVisible);
}

TEST_F(CullingGroupTest, AGroupOfAnotherCameraGetsNoEventsButFreshStates)
{
    CullingGroup* other = MakeGroup(8, Spheres({Vector4f(0, 0, 0, 1), Vector4f(0, 0, 3, 1)}));
    Cull(8);
    ASSERT_EQ(other->GetState(0), kVisible);
    m_Recorder.calls.clear();

    Cull(kCamera);
    EXPECT_TRUE(m_Recorder.calls.empty());
    EXPECT_EQ(other->GetState(0), 0) << "no visibility test: the bit is cleared";
    // Sphere 1 has 9 - 1 = 8, above 1, so it gets band 1; sphere 0 stays in band 0.
    const float bands[] = {1.0f};
    other->SetDistanceBands(bands, 1);
    Cull(kCamera);
    EXPECT_TRUE(m_Recorder.calls.empty());
    EXPECT_EQ(other->GetState(0), 0);
    EXPECT_EQ(other->GetState(1), 1) << "the bands are computed";
    EXPECT_EQ(other->GetPreviousState(1), kVisible) << "only the target camera's passes report";

    // Changes are measured against the last pass of camera 8, not against the states written in
    // between. Sphere 0 was visible then and is visible again, so it sends nothing. Sphere 1 only
    // changed its band, and being visible it goes into the first call.
    Cull(8);
    ASSERT_EQ(m_Recorder.calls.size(), 2u);
    EXPECT_EQ(m_Recorder.calls[0].events, (Events{{1, kVisible, kVisible | 1}}));
    EXPECT_TRUE(m_Recorder.calls[1].events.empty());
}

TEST_F(CullingGroupTest, TheReferenceTransformWinsOverThePoint)
{
    CullingGroup* group = MakeGroup(kCamera, nullptr);
    group->SetReferencePoint(Vector3f(1, 2, 3));
    EXPECT_EQ(group->GetReferencePoint(), Vector3f(1, 2, 3));
    Transform* transform = Make("Reference");
    transform->SetPosition(Vector3f(4, 5, 6));
    // The point set before is left in place, but the transform's position is returned while the
    // reference resolves.
    group->SetReferenceTransform(PPtr<Transform>::FromInstanceID(transform->GetInstanceID()));
    EXPECT_EQ(group->GetReferencePoint(), Vector3f(4, 5, 6));
}

TEST_F(CullingGroupTest, AGroupDestroyedByItsFirstCallSendsNoMoreAndTheNextGroupStillSends)
{
    ScriptingObjectPtr first = nullptr, second = nullptr;
    CullingGroup* dying = MakeGroup(kCamera, Spheres({Vector4f(0, 0, 0, 1)}), &first);
    MakeGroup(kCamera, Spheres({Vector4f(0, 0, 0, 1)}), &second);
    // The group is destroyed while the manager is in the middle of sending its events. Clearing
    // the pointer keeps the later calls from destroying it twice.
    m_Recorder.onCall = [&] {
        if (dying)
        {
            DestroyCullingGroup(dying);
            dying = nullptr;
        }
    };
    Cull(kCamera);
    // One call from the dying group and two from the other. The removal moves the second group
    // into slot 0, so a loop that simply stepped on to slot 1 would miss it.
    ASSERT_EQ(m_Recorder.calls.size(), 3u);
    EXPECT_EQ(m_Recorder.calls[0].group, first);
    EXPECT_EQ(m_Recorder.calls[1].group, second) << "the group moved into the freed slot is not skipped";
    EXPECT_EQ(m_Recorder.calls[1].events, (Events{{0, 0, kVisible}}));
    EXPECT_EQ(m_Recorder.calls[2].group, second);
}

TEST_F(CullingGroupTest, SpheresOfAnotherElementSizeAreRefused)
{
    CullingGroup* group = MakeGroup(kCamera, nullptr);
    // Elements of 4 bytes, where a sphere needs four floats, or 16 bytes. The array is refused
    // with one logged error and the group keeps its count of 0.
    ScriptingArrayPtr ints = Scripting::NewScriptingArray(CoreClass("LayerMask"), 4, 8);
    ScopedLogCapture capture;
    group->SetBoundingSpheres(ints, 8);
    EXPECT_EQ(group->GetSphereCount(), 0);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Culling group bounding spheres must be an array of four-float elements.");

    group->SetBoundingSpheres(Spheres(3), 10);
    EXPECT_EQ(group->GetSphereCount(), 3) << "clamped to the array";
    // A negative count is clamped to zero.
    group->SetBoundingSphereCount(-1);
    EXPECT_EQ(group->GetSphereCount(), 0);
}

// Runs the groups through a real camera's culling instead of calling the manager directly. The
// render manager is global, so it is reset both before and after each test.
class CullingGroupCameraTest : public CullingGroupTest
{
protected:
    void SetUp() override
    {
        CullingGroupTest::SetUp();
        ResetRenderManagerForTests();
    }
    void TearDown() override
    {
        // The base goes first, so the groups and the test world are torn down before the render
        // manager is reset.
        CullingGroupTest::TearDown();
        ResetRenderManagerForTests();
    }
    // A camera at the origin looking along +z.
    Camera* MakeCamera()
    {
        Transform* transform = Make("Camera");
        Camera* camera = NewRegisteredObject<Camera>();
        transform->GetGameObject().AddComponentInternal(camera);
        return camera;
    }
};

TEST_F(CullingGroupCameraTest, ACamerasCullingSendsItsGroupsEvents)
{
    Camera* camera = MakeCamera();
    // One sphere is in front of the camera and one behind it. The one behind starts invisible and
    // stays so, which is no change and sends no event. The second group targets a different id and
    // must stay silent.
    MakeGroup(camera->GetInstanceID(), Spheres({Vector4f(0, 0, 20, 1), Vector4f(0, 0, -20, 1)}));
    MakeGroup(camera->GetInstanceID() + 1, Spheres({Vector4f(0, 0, 20, 1)}));
    CullResults results;
    camera->StandaloneCull(nullptr, "", results);
    EXPECT_TRUE(results.valid);
    ASSERT_EQ(m_Recorder.calls.size(), 2u) << "only the group targeting the camera";
    EXPECT_EQ(m_Recorder.calls[0].events, (Events{{0, 0, kVisible}}));
    EXPECT_TRUE(m_Recorder.calls[1].events.empty());
}

TEST_F(CullingGroupCameraTest, ACameraDestroyedByAGroupsScriptEndsItsCulling)
{
    Camera* camera = MakeCamera();
    MakeGroup(camera->GetInstanceID(), Spheres({Vector4f(0, 0, 20, 1)}));
    // The camera is destroyed during the first of the two calls, while StandaloneCull is still
    // running on it. The pointer is cleared so that the second call does not destroy it again.
    m_Recorder.onCall = [&] {
        if (camera)
        {
            DestroySingleObject(camera);
            camera = nullptr;
        }
    };
    CullResults results;
    camera->StandaloneCull(nullptr, "", results);
    // Culling has to notice after the events that its camera is gone, and leaves the results
    // invalid.
    EXPECT_FALSE(results.valid);
    // The group outlives the camera, so its second call is still sent.
    EXPECT_EQ(m_Recorder.calls.size(), 2u);
}
} // namespace CullingGroupManagerTests
