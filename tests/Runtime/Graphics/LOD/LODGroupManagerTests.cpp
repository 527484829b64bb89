// The LOD group manager over groups described by the tests: records, the
// choice of LOD per camera, animated cross-fades, camera records and
// transform changes.
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <vector>
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "tests/Runtime/Camera/RendererSceneTestSupport.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace LODGroupManagerTests
{
// Feeds hand-made group descriptions to a LOD group manager and checks the records it builds and
// the LOD masks and fades it returns. Most tests add a group, step this fake clock, compute the
// LODs for a camera and read the result at the group's record index; entry 0 is reserved, so a
// first group sits at 1. Choices and running fades are kept per camera id, so the order of steps
// matters. Records point back at descriptions that live on the test's stack, so each group is
// removed before it goes out of scope.
double gNow = 10.0;
double Now()
{
    return gNow;
}

uint32_t Bits(float value)
{
    // -0.0f == 0.0f is true, so a fade of negative zero can only be told from a plain zero by its
    // bits.
    return std::bit_cast<uint32_t>(value);
}

void SetLODs(LODGroupDescription& group, std::initializer_list<float> heights, std::initializer_list<float> widths = {})
{
    // The count comes from the heights alone. Fewer widths than heights leave the remaining LODs
    // with the width they had.
    group.lodCount = static_cast<int32_t>(heights.size());
    int32_t i = 0;
    for (const float height : heights)
        group.lods[i++].screenRelativeHeight = height;
    i = 0;
    for (const float width : widths)
        group.lods[i++].fadeTransitionWidth = width;
}

// A camera at the origin with a 90 degree field of view: the relative
// distance of a group is twice its distance over the bias.
LODParameters CameraAt(const Vector3f& position)
{
    // 2 * tan(45 degrees) is 2, so a group 1.5 away has a relative distance of 3 at bias 1.
    LODParameters parameters;
    parameters.cameraPosition = position;
    parameters.fieldOfView = 90.0f;
    return parameters;
}

class LODGroupManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is a global that tests move forward, so each one starts again from 10.
        gNow = 10.0;
        m_Manager.SetClockForTests(&Now);
    }
    // One computation a step, each in a frame of its own.
    LODDataArray Step(const LODParameters& parameters, float deltaTime = 0.1f, int32_t camera = 1)
    {
        // A tenth of a second is well past the millisecond for which a choice is reused, so each
        // step computes anew. The default camera id stays the same, which lets fades carry on from
        // step to step.
        gNow += 0.1;
        return m_Manager.CalculateLODs(camera, parameters, deltaTime);
    }

    LODGroupManager m_Manager;
};

// A width is a share of the gap to the previous height, 1 for LOD 0, turned into a distance. LOD
// 0: 0.5 + 0.2 * (1 - 0.5) = 0.6, so w0 = 1 / 0.5 - 1 / 0.6 = 0.333. LOD 2: 0.1 + 0.4 * (0.25 -
// 0.1) = 0.16, so w2 = 10 - 6.25 = 3.75.
TEST_F(LODGroupManagerTest, RecordsHoldDistancesAndFadesPerFadeMode)
{
    FakeSceneRenderer billboard(kRendererBillboard);
    FakeSceneRenderer mesh(kRendererMesh);
    // Negative zero marks a LOD that uses the geometry fade; the two bit patterns below mark
    // animated fades, without and with a fade from the previous LOD.
    const float z = -0.0f;
    const float a = std::bit_cast<float>(kLODFadeAnimatedBits);
    const float p = std::bit_cast<float>(kLODFadeAnimatedFromPreviousBits);
    // Heights 0.5 / 0.25 / 0.1 with widths 0.2 / 0 / 0.4.
    const float w0 = 2.0f - 1.0f / 0.6f, w2 = 10.0f - 1.0f / 0.16f;
    struct Case
    {
        float size;
        int32_t fadeMode;
        bool animated;
        bool billboardLast;
        float fades[3];
    };
    // With size 0 all distances and fades collapse to 0. In geometry mode only the last LOD
    // cross-fades, to culled, unless it holds a billboard: then the LOD before it cross-fades too,
    // which turns its negative zero into its own width, 0 here, or into the animated marker.
    const Case cases[] = {
        {0.0f, kLODFadeModeCrossFade, false, false, {0, 0, 0}},
        {1.0f, kLODFadeModeNone, false, false, {0, 0, 0}},
        {1.0f, kLODFadeModeCrossFade, false, false, {w0, 0, w2}},
        {1.0f, kLODFadeModeCrossFade, true, false, {a, p, p}},
        {1.0f, kLODFadeModeGeometry, false, false, {z, z, w2}},
        {1.0f, kLODFadeModeGeometry, true, false, {z, z, a}},
        {1.0f, kLODFadeModeGeometry, true, true, {z, a, p}},
        {1.0f, kLODFadeModeGeometry, false, true, {z, 0, w2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        LODGroupDescription group;
        SetLODs(group, {0.5f, 0.25f, 0.1f}, {0.2f, 0.0f, 0.4f});
        group.size = c.size;
        group.fadeMode = c.fadeMode;
        group.animateCrossFading = c.animated;
        group.lods[2].renderers.push_back(c.billboardLast ? &billboard : &mesh);
        m_Manager.AddLODGroup(group);
        const LODGroupRecord& record = m_Manager.GetGroupRecord(group.recordIndex);
        EXPECT_EQ(record.group, &group);
        EXPECT_EQ(record.lodCount, 3);
        // Size over height: 1 / 0.5 = 2 for LOD 0, and 1 / 0.1 = 10 for the last LOD, which is
        // also the culling distance.
        EXPECT_FLOAT_EQ(record.distances[0], 2.0f * c.size);
        EXPECT_FLOAT_EQ(record.cullingDistance, 10.0f * c.size);
        for (int32_t i = 0; i < 3; ++i)
        {
            // Markers and negative zero by their bits, widths by value.
            if (std::signbit(c.fades[i]))
                EXPECT_EQ(Bits(record.fades[i]), Bits(c.fades[i])) << i;
            else
                EXPECT_NEAR(record.fades[i], c.fades[i], 1e-5f) << i;
        }
        m_Manager.RemoveLODGroup(group);
        EXPECT_EQ(group.recordIndex, 0);
    }
    // Record 0 is never given to a group and stays when all groups are gone.
    EXPECT_EQ(m_Manager.GetGroupRecordCount(), 1u);
}

// Culled takes the bit after the last LOD in an animated fade. Eight LODs use up all eight bits of
// the mask, so LOD 7 has no bit left to fade out to.
TEST_F(LODGroupManagerTest, EightFadingLODsWarnOnceAndLeaveTheLastWithoutFade)
{
    FakeSceneRenderer mesh;
    for (const bool animated : {false, true})
    {
        LODGroupDescription group;
        group.instanceID = 1234;
        SetLODs(group, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f}, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f});
        group.fadeMode = kLODFadeModeCrossFade;
        group.animateCrossFading = animated;
        group.lods[7].renderers.push_back(&mesh);
        // The capture has to be in place before AddLODGroup, which is where the warning is logged.
        // It is new in each round, so the count of 1 holds for each group on its own.
        ScopedLogCapture capture;
        m_Manager.AddLODGroup(group);
        EXPECT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Cross-fading from LOD7 to Culled is disabled.");
        EXPECT_EQ(capture.Entry(0).instanceID, 1234);
        const LODGroupRecord& record = m_Manager.GetGroupRecord(group.recordIndex);
        // Only the fade out to culled is lost: when animated, LOD 7 still fades in from LOD 6.
        EXPECT_EQ(Bits(record.fades[7]), animated ? kLODFadeAnimatedFromPreviousBits : 0u);
        if (animated)
            EXPECT_EQ(Bits(record.fades[6]), kLODFadeAnimatedFromPreviousBits);
        else
            EXPECT_GT(record.fades[6], 0.0f);
        m_Manager.RemoveLODGroup(group);
    }
}

TEST_F(LODGroupManagerTest, ChoosesTheFirstLODWhoseDistanceIsAhead)
{
    struct Case
    {
        // Doubled by the 90 degree camera: 1.5 gives 3, between 2 and 4, so LOD 1. At 5 the
        // relative distance is 10, the last threshold itself, and that already counts as culled.
        float distance;
        float bias;
        // LODs below this level are skipped, so 1 turns LOD 0 into LOD 1 even up close. At 3, with
        // three LODs, none is left and the mask is 0.
        int32_t maximumLevel;
        // -1 leaves the choice to the distance; 2 picks LOD 2 although the group is near enough
        // for LOD 0.
        int32_t forced;
        // Twice this value takes the place of the relative distance: 2.5 gives 5, between 4 and
        // 10, so LOD 2, even though the group is only 0.1 away.
        float orthoSize; // 0: perspective
        int32_t fadeMode;
        uint8_t mask;
        // Cross-fade at 0.9: the relative distance 1.8 is 0.2 short of the threshold 2, and 0.2 /
        // 0.333 = 0.6 of LOD 0 remains. Geometry at 1.5: (3 - 2) / (4 - 2) = 0.5. For LOD 0 the
        // previous distance is 1, so 0.75 gives (1.5 - 1) / (2 - 1) = 0.5, and 0.25 falls before
        // it and clamps to 0.
        float fade;
    };
    // Sizes 1, heights 0.5 / 0.25 / 0.1: LOD distances 2, 4 and 10.
    const Case cases[] = {
        {0.5f, 1.0f, 0, -1, 0.0f, kLODFadeModeNone, 1, 0.0f},
        {1.5f, 1.0f, 0, -1, 0.0f, kLODFadeModeNone, 2, 0.0f},
        {4.0f, 1.0f, 0, -1, 0.0f, kLODFadeModeNone, 4, 0.0f},
        {5.0f, 1.0f, 0, -1, 0.0f, kLODFadeModeNone, 0, 0.0f},
        // Bias 2 doubles every threshold.
        {1.5f, 2.0f, 0, -1, 0.0f, kLODFadeModeNone, 1, 0.0f},
        {3.5f, 2.0f, 0, -1, 0.0f, kLODFadeModeNone, 2, 0.0f},
        {0.5f, 1.0f, 1, -1, 0.0f, kLODFadeModeNone, 2, 0.0f},
        {0.5f, 1.0f, 3, -1, 0.0f, kLODFadeModeNone, 0, 0.0f},
        {0.5f, 1.0f, 0, 2, 0.0f, kLODFadeModeNone, 4, 0.0f},
        // Orthographic: the size alone counts.
        {100.0f, 1.0f, 0, -1, 0.5f, kLODFadeModeNone, 1, 0.0f},
        {0.1f, 1.0f, 0, -1, 2.5f, kLODFadeModeNone, 4, 0.0f},
        // Width of LOD 0 is 2 - 1 / 0.6: within it the next LOD fades in.
        {0.9f, 1.0f, 0, -1, 0.0f, kLODFadeModeCrossFade, 3, 0.2f / (2.0f - 1.0f / 0.6f)},
        {0.5f, 1.0f, 0, -1, 0.0f, kLODFadeModeCrossFade, 1, 0.0f},
        // Geometry fade: how far the group is between the previous distance and its own.
        {0.75f, 1.0f, 0, -1, 0.0f, kLODFadeModeGeometry, 1, 0.5f},
        {0.25f, 1.0f, 0, -1, 0.0f, kLODFadeModeGeometry, 1, 0.0f},
        {1.5f, 1.0f, 0, -1, 0.0f, kLODFadeModeGeometry, 2, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        LODGroupDescription group;
        SetLODs(group, {0.5f, 0.25f, 0.1f}, {0.2f, 0.0f, 0.0f});
        // With no transform set, the local reference point serves as the world position.
        group.localReferencePoint = Vector3f(0, 0, c.distance);
        group.fadeMode = c.fadeMode;
        group.forcedLOD = c.forced;
        // Bias and maximum level belong to the manager and would carry over from the case before,
        // so both are set each time.
        m_Manager.SetLODBias(c.bias);
        m_Manager.SetMaximumLODLevel(c.maximumLevel);
        m_Manager.AddLODGroup(group);
        LODParameters parameters = CameraAt(Vector3f(0, 0, 0));
        parameters.isOrthographic = c.orthoSize > 0.0f;
        parameters.orthoSize = c.orthoSize;
        const LODDataArray data = Step(parameters);
        EXPECT_EQ(data.count, 2u);
        // EXPECT_EQ does not stop the test, so this keeps a wrong count from leading to reads past
        // the arrays.
        if (data.count == 2u)
        {
            EXPECT_EQ(data.activeLODMask[0], 0);
            EXPECT_EQ(data.activeLODMask[1], c.mask);
            EXPECT_NEAR(data.lodFade[1], c.fade, 1e-5f);
        }
        m_Manager.RemoveLODGroup(group);
    }
}

TEST_F(LODGroupManagerTest, ACameraIsComputedOncePerMillisecond)
{
    LODGroupDescription group;
    SetLODs(group, {0.5f, 0.25f, 0.1f});
    group.localReferencePoint = Vector3f(0, 0, 0.5f);
    m_Manager.AddLODGroup(group);
    // Relative distance 1, within LOD 0.
    EXPECT_EQ(m_Manager.CalculateLODs(7, CameraAt(Vector3f(0, 0, 0)), 0.1f).activeLODMask[1], 1);
    // Moved away, but within the same millisecond: the stored choice stands.
    gNow += 0.0005;
    // At 4 away the relative distance is 8, which would be LOD 2 if it were computed.
    EXPECT_EQ(m_Manager.CalculateLODs(7, CameraAt(Vector3f(0, 0, -3.5f)), 0.1f).activeLODMask[1], 1);
    // Now 1.5 ms since the last computation, so the new position counts.
    gNow += 0.001;
    EXPECT_EQ(m_Manager.CalculateLODs(7, CameraAt(Vector3f(0, 0, -3.5f)), 0.1f).activeLODMask[1], 4);
    // A group added since is computed at once.
    LODGroupDescription added;
    SetLODs(added, {0.5f});
    m_Manager.AddLODGroup(added);
    // The clock has not moved, yet the larger group count forces a new computation. It covers the
    // old group as well: with the camera back at the origin, that one returns from LOD 2 to LOD 0.
    const LODDataArray data = m_Manager.CalculateLODs(7, CameraAt(Vector3f(0, 0, 0)), 0.1f);
    EXPECT_EQ(data.count, 3u);
    EXPECT_EQ(data.activeLODMask[1], 1);
    EXPECT_EQ(data.activeLODMask[2], 1);
    // Groups leave their manager before they go.
    m_Manager.RemoveLODGroup(added);
    m_Manager.RemoveLODGroup(group);
}

TEST_F(LODGroupManagerTest, AnimatedCrossFadesStepWithTheFrameTime)
{
    // Distances 2 and 10; LOD 0 fades into LOD 1, LOD 1 from LOD 0 and out to culled.
    LODGroupDescription group;
    SetLODs(group, {0.5f, 0.1f});
    group.fadeMode = kLODFadeModeCrossFade;
    group.animateCrossFading = true;
    m_Manager.AddLODGroup(group);
    struct StepCase
    {
        // Relative distances are 1 for LOD 0, 4 for LOD 1 and 12 for culled.
        float distance;
        float deltaTime;
        // Two bits are set while a fade runs: 3 is LOD 0 with LOD 1, 6 is LOD 1 with the culled
        // state, whose bit is 4 in a group of two LODs.
        uint8_t mask;
        // The share of the finer of the two: it falls from 1 when moving away and rises from 0
        // when coming back. The first step of a fade shows the starting value and the next ones
        // move it by 0.25; on reaching the end the mask drops to one bit and the fade to 0.
        float fade;
    };
    // A fade step of 0.25 for a frame time of 0.125.
    const StepCase steps[] = {
        {0.5f, 0.125f, 1, 0.0f},  {2.0f, 0.125f, 3, 1.0f},  {2.0f, 0.125f, 3, 0.75f}, {2.0f, 0.125f, 3, 0.5f},
        {2.0f, 0.125f, 3, 0.25f}, {2.0f, 0.125f, 2, 0.0f},  {2.0f, 0.125f, 2, 0.0f},  {0.5f, 0.125f, 3, 0.0f},
        {0.5f, 0.125f, 3, 0.25f}, {0.5f, 0.125f, 3, 0.5f},  {0.5f, 0.125f, 3, 0.75f}, {0.5f, 0.125f, 1, 0.0f},
        // A paused frame switches at once.
        {2.0f, 0.0f, 2, 0.0f},
        // Past the culling distance LOD 1 fades out, then only the culled bit stays.
        {6.0f, 0.125f, 6, 1.0f},  {6.0f, 0.125f, 6, 0.75f}, {6.0f, 0.125f, 6, 0.5f},  {6.0f, 0.125f, 6, 0.25f},
        {6.0f, 0.125f, 4, 0.0f},  {6.0f, 0.125f, 4, 0.0f},
        // Back from culled, LOD 1 fades in over the culled state.
        {2.0f, 0.125f, 6, 0.0f},  {2.0f, 0.125f, 6, 0.25f},
    };
    // Each row goes on from the state the row before left for this camera, so rows can't be
    // reordered or run alone.
    for (const StepCase& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "step " << (&s - steps));
        const LODDataArray data = Step(CameraAt(Vector3f(0, 0, -s.distance)), s.deltaTime);
        EXPECT_EQ(data.activeLODMask[1], s.mask);
        EXPECT_FLOAT_EQ(data.lodFade[1], s.fade);
    }
    m_Manager.RemoveLODGroup(group);
}

TEST_F(LODGroupManagerTest, CameraRecordsExpireAndGoWithTheirCamera)
{
    LODGroupDescription first, second;
    SetLODs(first, {0.5f});
    SetLODs(second, {0.5f});
    first.localReferencePoint = Vector3f(0, 0, 0.5f);
    second.localReferencePoint = Vector3f(0, 0, 3.0f);
    m_Manager.AddLODGroup(first);
    m_Manager.AddLODGroup(second);
    // Camera 1 is computed at 10.1 and camera 2 at 10.2.
    Step(CameraAt(Vector3f(0, 0, 0)), 0.1f, 1);
    Step(CameraAt(Vector3f(0, 0, 0)), 0.1f, 2);
    EXPECT_EQ(m_Manager.GetCameraRecordCount(), 2u);
    // At 10.65 camera 1 is 0.55 seconds old and expires, while camera 2 at 0.45 stays.
    gNow += 0.45;
    m_Manager.ExpireCameraData();
    EXPECT_EQ(m_Manager.GetCameraRecordCount(), 1u);
    // An id without a record is ignored.
    m_Manager.RemoveCamera(99);
    EXPECT_EQ(m_Manager.GetCameraRecordCount(), 1u);

    // The last group takes the removed one's place, with the camera's state for it.
    const LODDataArray before = m_Manager.CalculateLODs(2, CameraAt(Vector3f(0, 0, 0)), 0.1f);
    // The first group is at relative distance 1, inside its only LOD; the second at 6 is beyond
    // its limit of 2, so culled.
    EXPECT_EQ(before.activeLODMask[1], 1);
    EXPECT_EQ(before.activeLODMask[2], 0);
    m_Manager.RemoveLODGroup(first);
    EXPECT_EQ(second.recordIndex, 1);
    EXPECT_EQ(m_Manager.GetGroupRecord(1).group, &second);
    const LODDataArray after = m_Manager.CalculateLODs(2, CameraAt(Vector3f(0, 0, 0)), 0.1f);
    EXPECT_EQ(after.count, 2u);
    // Entry 1 now stands for the second group. A 1 here would be the removed group's choice left
    // behind.
    EXPECT_EQ(after.activeLODMask[1], 0);
    m_Manager.RemoveLODGroup(second);

    m_Manager.RemoveCamera(2);
    EXPECT_EQ(m_Manager.GetCameraRecordCount(), 0u);
}

TEST(LODGroupHelpers, RenderersKnowTheirLODsAndLeaveThem)
{
    FakeSceneRenderer a, b, c;
    LODGroupDescription group;
    SetLODs(group, {0.5f, 0.25f, 0.1f});
    group.lods[0].renderers.push_back(&a);
    group.lods[0].renderers.push_back(&b);
    group.lods[0].renderers.push_back(&c);
    group.lods[2].renderers.push_back(&a);
    // In LODs 0 and 2: 1 + 4 = 5.
    EXPECT_EQ(group.GetLODMask(a), 5);
    EXPECT_EQ(group.GetLODMask(b), 1);
    group.RemoveRenderer(a);
    EXPECT_EQ(group.GetLODMask(a), 0);
    ASSERT_EQ(group.lods[0].renderers.size(), 2u);
    // Removal puts the last entry in the gap, so {a, b, c} becomes {c, b}. Order within a LOD is
    // not kept.
    EXPECT_EQ(group.lods[0].renderers[0], &c);
    EXPECT_EQ(group.lods[0].renderers[1], &b);
    EXPECT_TRUE(group.lods[2].renderers.empty());
}

class LODGroupTransformTest : public TransformTest
{
};

TEST_F(LODGroupTransformTest, MovedGroupsFollowTheirTransformAndScaleRebuildsTheRecord)
{
    LODGroupManager manager;
    Transform* parent = Make("Parent");
    Transform* transform = Make("Group", parent);
    parent->SetPosition(Vector3f(10, 0, 0));
    LODGroupDescription group;
    SetLODs(group, {0.5f, 0.1f});
    group.transform = transform;
    group.localReferencePoint = Vector3f(0, 1, 0);
    manager.AddLODGroup(group);
    // The same reference is read after each update, which works because the updates below change
    // the record in place.
    const LODGroupRecord& record = manager.GetGroupRecord(group.recordIndex);
    EXPECT_EQ(record.worldReferencePoint, Vector3f(10, 1, 0));
    manager.UpdateChangedGroups();

    // A quarter turn about z takes the offset (0, 1, 0) to (-1, 0, 0), so the reference point
    // lands at 10 - 1 = 9. Rotation leaves the size alone, and the distances with it.
    parent->SetLocalRotation(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
    manager.UpdateChangedGroups();
    EXPECT_NEAR(record.worldReferencePoint.x, 9.0f, 1e-5f);
    EXPECT_NEAR(record.worldReferencePoint.y, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(record.distances[1], 10.0f);

    // The size follows the largest scale by absolute value, 3, so the last distance becomes 3 /
    // 0.1 = 30. The offset (0, 1, 0) scales to (0, -3, 0), which the parent turns to (3, 0, 0),
    // hence x = 13.
    transform->SetLocalScale(Vector3f(1, -3, 2));
    manager.UpdateChangedGroups();
    EXPECT_FLOAT_EQ(record.worldSize, 3.0f);
    EXPECT_NEAR(record.distances[1], 30.0f, 1e-4f);
    EXPECT_NEAR(record.cullingDistance, 30.0f, 1e-4f);
    EXPECT_NEAR(record.worldReferencePoint.x, 13.0f, 1e-4f);

    // Removed, the group's transform is no longer followed.
    manager.RemoveLODGroup(group);
    // A change after removal must find no record to rebuild; only the reserved one is left.
    transform->SetLocalScale(Vector3f(1, 1, 1));
    manager.UpdateChangedGroups();
    EXPECT_EQ(manager.GetGroupRecordCount(), 1u);
}
} // namespace LODGroupManagerTests
