// The trail renderer: recording points by distance, expiry with the sliding
// tail, emitting, the growing ring, autodestruction during rendering only,
// geometry sizes, the stored form of version 1 and recording while in the scene.
#include <gtest/gtest.h>
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Graphics/LineRendererTestSupport.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"

namespace TrailRendererTests
{
// Trails in the scene record points when the renderers are updated after a move, so the scene
// tests set the transform and call UpdateAll. Other tests drive the point functions directly with
// times of their own. The delayed call manager is needed because an emptied autodestructing trail
// queues its destruction there instead of dying at once.
class TrailRendererTest : public LineWorldTest
{
protected:
    void SetUp() override
    {
        LineWorldTest::SetUp();
        m_Calls = NewRegisteredObject<DelayedCallManager>(kMemManager);
        SetManagerAtIndex(kManagerDelayedCallManager, m_Calls);
    }
    void TearDown() override
    {
        // Pending destructions are dropped while the manager is still installed, so none is left
        // over for objects the base tears down.
        m_Calls->ClearAll();
        SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
        LineWorldTest::TearDown();
    }
    TrailRenderer* MakeTrail() { return MakeLineType<TrailRenderer>("Trail"); }
    static void UpdateAll() { GetRendererUpdateManager().UpdateRendererBoundingVolumes(GetRendererScene()); }

    DelayedCallManager* m_Calls = nullptr;
};

TEST_F(TrailRendererTest, ANewTrailIsOfKindFiveWithoutProbesAndTheDefaultsOfReset)
{
    TrailRenderer* trail = MakeTrail();
    EXPECT_EQ(trail->GetRendererKind(), kRendererTrail);
    EXPECT_EQ(trail->GetFlags() & kRendererProbeUsageMask, 0u);
    EXPECT_EQ((trail->GetFlags() >> kRendererMotionVectorShift) & 3u, 1u) << "motion vectors stay";
    EXPECT_EQ(trail->GetTime(), 5.0f);
    EXPECT_FLOAT_EQ(trail->GetMinVertexDistance(), 0.1f);
    EXPECT_TRUE(trail->GetEmitting());
    EXPECT_EQ(trail->GetLivePointCount(), 0);
    // Infinity marks empty bounds: the first point then lowers the minimum to itself.
    EXPECT_EQ(trail->GetPointBoundsMin().x, std::numeric_limits<float>::infinity());
}

TEST_F(TrailRendererTest, APointIsRecordedOnlyFartherThanTheMinimumDistance)
{
    TrailRenderer* trail = MakeTrail();
    trail->AddPosition(Vector3f(0, 0, 0), 0.0f);
    // The default distance is 0.1 and the comparison is strict. The rejected point leaves no
    // trace: 0.11 is measured from the point at 0, not from 0.1, or the step of 0.01 would be
    // refused.
    trail->AddPosition(Vector3f(0.1f, 0, 0), 0.1f);
    EXPECT_EQ(trail->GetLivePointCount(), 1) << "exactly the distance records nothing";
    trail->AddPosition(Vector3f(0.11f, 0, 0), 0.2f);
    ASSERT_EQ(trail->GetLivePointCount(), 2);
    EXPECT_EQ(trail->GetLivePoint(1).position, Vector3f(0.11f, 0, 0));
}

TEST_F(TrailRendererTest, TheOldestPointStaysUntilTheNextExpiredAndTheTailSlides)
{
    TrailRenderer* trail = MakeTrail();
    trail->AddPoint(Vector3f(0, 0, 0), 1.0f);
    trail->AddPoint(Vector3f(2, 0, 0), 2.0f);
    // With a lifetime of 5 the points expire at 6 and 7. At 6.5 the older one stays because the
    // tail needs it as the far end of the segment to the next point.
    trail->RemoveExpiredPoints(false, 6.5f);
    ASSERT_EQ(trail->GetLivePointCount(), 2) << "the first expired, the second has not";
    Vector3f positions[3];
    float factors[3];
    trail->BuildPointList(Vector3f(5, 0, 0), 6.5f, positions, factors);
    EXPECT_EQ(positions[0], Vector3f(5, 0, 0)) << "the head first";
    EXPECT_EQ(positions[1], Vector3f(2, 0, 0)) << "then the newest";
    // (6.5 - 6) / (7 - 6) = 0.5 of the way from x = 0 to x = 2 gives 1, so the tail shortens
    // smoothly rather than jumping to the next point.
    EXPECT_EQ(positions[2], Vector3f(1, 0, 0)) << "the tail halfway to the next point";
    trail->RemoveExpiredPoints(false, 7.01f);
    EXPECT_EQ(trail->GetLivePointCount(), 0);

    TrailRenderer* single = MakeTrail();
    single->AddPoint(Vector3f(0, 0, 0), 1.0f);
    single->RemoveExpiredPoints(false, 6.0f);
    EXPECT_EQ(single->GetLivePointCount(), 1) << "not at 6.0 itself";
    // A lone point has no successor to wait for and goes as soon as its own time has passed.
    single->RemoveExpiredPoints(false, 6.001f);
    EXPECT_EQ(single->GetLivePointCount(), 0);
}

TEST_F(TrailRendererTest, NotEmittingGivesTheHeadAndNewPointsNoWidth)
{
    TrailRenderer* trail = MakeTrail();
    trail->AddPoint(Vector3f(0, 0, 0), 0.0f);
    trail->SetEmitting(false);
    // The width factor is settled when a point is recorded; switching emitting off affects the
    // head and later points but not earlier ones.
    trail->AddPoint(Vector3f(1, 0, 0), 0.5f);
    Vector3f positions[3];
    float factors[3];
    trail->BuildPointList(Vector3f(2, 0, 0), 1.0f, positions, factors);
    EXPECT_EQ(factors[0], 0.0f) << "head";
    EXPECT_EQ(factors[1], 0.0f) << "recorded meanwhile";
    EXPECT_EQ(factors[2], 1.0f) << "recorded earlier";
}

TEST_F(TrailRendererTest, AFullRingGrowsByOneSlotKeepingTheOrder)
{
    TrailRenderer* trail = MakeTrail();
    for (int i = 0; i < 3; ++i)
        trail->AddPoint(Vector3f(static_cast<float>(i), 0, 0), static_cast<float>(i));
    EXPECT_EQ(trail->GetCapacity(), 3);
    trail->SetTime(0.5f);
    // With a lifetime of 0.5 the points expire at 0.5, 1.5 and 2.5. At 1.6 the second has expired
    // too, which frees the first, while the second stays for the third.
    trail->RemoveExpiredPoints(false, 1.6f);
    ASSERT_EQ(trail->GetLivePointCount(), 2) << "the oldest went";
    trail->AddPoint(Vector3f(3, 0, 0), 3.0f);
    EXPECT_EQ(trail->GetCapacity(), 3) << "a free slot is reused";
    // The ring is full, and x = 3 sits in the slot the oldest point left. Growing has to keep the
    // order of recording, so the loop below expects 1, 2, 3, 4.
    trail->AddPoint(Vector3f(4, 0, 0), 4.0f);
    EXPECT_EQ(trail->GetCapacity(), 4);
    ASSERT_EQ(trail->GetLivePointCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(trail->GetLivePoint(i).position.x, static_cast<float>(i + 1)) << i;
}

TEST_F(TrailRendererTest, TheGeometryCountsTheHeadAndCorners)
{
    TrailRenderer* trail = MakeTrail();
    trail->GetParametersForWriting().numCornerVertices = 1;
    // Neither value is 0, so the zeros below must come from the call: a trail without points
    // doesn't count its head either.
    int32_t points = -1;
    uint64_t vertices = 1;
    trail->ComputeGeometrySize(points, vertices);
    EXPECT_EQ(points, 0);
    EXPECT_EQ(vertices, 0u);
    for (int i = 0; i < 3; ++i)
        trail->AddPoint(Vector3f(static_cast<float>(i), 0, 0), 0.0f);
    trail->ComputeGeometrySize(points, vertices);
    EXPECT_EQ(points, 4);
    // Three points and the head. At two vertices each they give 8, and the corner setting adds 4.
    EXPECT_EQ(vertices, 12u);
    trail->GetParametersForWriting().numCapVertices = 2;
    trail->ComputeGeometrySize(points, vertices);
    EXPECT_EQ(vertices, 12u + 16u);
}

TEST_F(TrailRendererTest, PointsAreRecordedWhileInTheSceneAndDrawnFromTheHead)
{
    TrailRenderer* trail = MakeTrail();
    Transform* transform = trail->GetGameObject().GetTransformPtr();
    ASSERT_GE(TrailRenderer::GetAddPointSystem(), 0);
    m_Time->SetTime(1.0);
    UpdateAll();
    transform->SetPosition(Vector3f(1, 0, 0));
    UpdateAll();
    ASSERT_EQ(trail->GetLivePointCount(), 2) << "the start position and the moved one";
    EXPECT_EQ(trail->GetLivePoint(0).position, Vector3f(0, 0, 0));
    EXPECT_EQ(trail->GetLivePoint(1).position, Vector3f(1, 0, 0));
    EXPECT_EQ(trail->GetPointBoundsMax(), Vector3f(1, 0, 0));

    PrepareView(kRendererTrail, {trail});
    // The head sits at the transform, here on top of the newest point, and still counts: three
    // points at two vertices make 6.
    EXPECT_EQ(trail->GetDrawRecord().vertexCount, 6u);
    const std::vector<uint8_t> bytes = WrittenBytes(trail->GetDrawRecord());
    ASSERT_EQ(bytes.size(), 6u * 24u);
    EXPECT_NEAR(VertexPosition(bytes, 24, 0).x, 1.0f, 1e-5f) << "t = 0 is the head";

    // Disabling takes the renderer out of the scene, so the update records nothing for the move to
    // x = 5.
    trail->SetEnabled(false);
    transform->SetPosition(Vector3f(5, 0, 0));
    UpdateAll();
    EXPECT_EQ(trail->GetLivePointCount(), 2) << "out of the scene nothing is recorded";
}

TEST_F(TrailRendererTest, AnEmptiedAutodestructingTrailGoesInTheNextViewOnly)
{
    TrailRenderer* trail = MakeTrail();
    trail->SetAutodestruct(true);
    Transform* transform = trail->GetGameObject().GetTransformPtr();
    m_Time->SetTime(1.0);
    UpdateAll();
    transform->SetPosition(Vector3f(1, 0, 0));
    UpdateAll();
    ASSERT_GT(trail->GetLivePointCount(), 0);
    // Points recorded at 1 ended at 6, so this update finds them expired, but the transform path
    // must not queue the destruction.
    m_Time->SetTime(20.0);
    transform->SetPosition(Vector3f(2, 0, 0));
    UpdateAll();
    EXPECT_EQ(m_Calls->GetCallCount(), 0u) << "never from the transform handler";

    // Whatever was recorded at 20 has ended by 40, so the view finds the trail empty.
    m_Time->SetTime(40.0);
    PrepareView(kRendererTrail, {trail});
    EXPECT_EQ(trail->GetDrawRecord().vertexCount, 0u);
    EXPECT_EQ(m_Calls->GetCallCount(), 1u) << "the game object's destruction is due at once";

    TrailRenderer* idle = MakeTrail();
    idle->SetAutodestruct(true);
    PrepareView(kRendererTrail, {idle});
    EXPECT_EQ(m_Calls->GetCallCount(), 1u) << "a trail that never had points stays";
}

TEST_F(TrailRendererTest, VersionOneColoursAndWidthsBecomeFiveKeysAndACurve)
{
    StoredTreeBuilder tree;
    tree.Open("Base", "TrailRenderer", false, 1).Leaf("m_Time", "float", 4).Leaf("m_StartWidth", "float", 4).Leaf("m_EndWidth", "float", 4);
    tree.Open("m_Colors", "DeprecatedColors");
    const char* names[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
    for (const char* name : names)
        tree.Open(name, "ColorRGBA", false, 2).Leaf("rgba", "unsigned int", 4).Close();
    tree.Close().Close();
    StoredBytes bytes;
    // Same order as the leaves: time 2, start width 3, end width 1.5.
    bytes.Put<float>(2.0f).Put<float>(3.0f).Put<float>(1.5f);
    for (uint8_t i = 0; i < 5; ++i)
        bytes.Put<uint32_t>(ColorRGBA(static_cast<uint8_t>(i * 50), 0, 0, 255).GetUInt32());
    StoredLayoutReader stored(tree, bytes);
    TrailRenderer* trail = MakeTrail();
    stored.Reader().TransferRoot(*trail, "TrailRenderer");
    EXPECT_EQ(trail->GetTime(), 2.0f);
    const LineParameters& parameters = trail->GetParameters();
    EXPECT_EQ(parameters.widthMultiplier, 3.0f);
    ASSERT_EQ(parameters.widthCurve.GetKeyCount(), 2);
    // The start width becomes the multiplier, so the end key holds 1.5 / 3 = 0.5.
    EXPECT_FLOAT_EQ(parameters.widthCurve.GetKey(1).value, 0.5f);
    ASSERT_EQ(parameters.colorGradient.GetNumColorKeys(), 5);
    ASSERT_EQ(parameters.colorGradient.GetNumAlphaKeys(), 5);
    for (int i = 0; i < 5; ++i)
    {
        // Key times are fractions of 65535. A quarter would be 16383.75, which a whole number
        // can't hold, hence the tolerance of 1e-4.
        EXPECT_NEAR(parameters.colorGradient.GetColorTime(i) / 65535.0f, 0.25f * static_cast<float>(i), 1e-4f) << i;
        EXPECT_NEAR(parameters.colorGradient.GetAlphaTime(i) / 65535.0f, 0.25f * static_cast<float>(i), 1e-4f) << i;
        EXPECT_NEAR(parameters.colorGradient.GetKey(i).r, i * 50 / 255.0f, 1e-6f) << i;
    }
}
} // namespace TrailRendererTests
