// Reflection-probe culling: boxes tested in the probe's own frame, one record
// per candidate with its visibility, candidates by scene mask, many probes in blocks.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Camera/ReflectionProbeCulling.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace ReflectionProbeCullingTests
{
// A probe at the position, turned about y by the angle, its box of half size 1 about the position.
void AddProbe(ReflectionProbeData& probes, const Vector3f& position, float yawDegrees, uint64_t sceneMask = 0x8000000000000000ull)
{
    Matrix4x4f rotation;
    QuaternionToMatrix(EulerToQuaternion(Vector3f(0, yawDegrees * 3.14159265f / 180.0f, 0), kOrderZXY), rotation);
    ReflectionProbeRecord record;
    // World to probe: the transpose of the probe's rotation.
    for (int row = 0; row < 3; ++row)
        record.rotation[row] = Vector3f(rotation.Get(0, row), rotation.Get(1, row), rotation.Get(2, row));
    record.position = position;
    record.sceneCullingMask = sceneMask;
    probes.records.push_back(record);
    probes.bounds.push_back(AABB(position, Vector3f(1, 1, 1)));
}

TEST(ReflectionProbeCullingTest, AProbeTurned45DegreesIsTestedAsTheBoxItIs)
{
    // Visible beyond 1.2 along the diagonal (1, 0, 1).
    const Vector3f n = Normalize(Vector3f(1, 0, 1));
    const Plane plane(n, -1.2f);
    ReflectionProbeData probes;
    AddProbe(probes, Vector3f(0, 0, 0), 45.0f);
    // The axis-aligned world box around the turned one.
    AddProbe(probes, Vector3f(0, 0, 0), 0.0f);
    probes.bounds[1].m_Extent = Vector3f(std::sqrt(2.0f), 1.0f, std::sqrt(2.0f));
    // The turned box reaches 1 along the diagonal; its world box would reach 2.
    EXPECT_FALSE(IsReflectionProbeVisible(probes.records[0], probes.bounds[0], &plane, 1));
    EXPECT_TRUE(IsReflectionProbeVisible(probes.records[1], probes.bounds[1], &plane, 1));
    AddProbe(probes, Vector3f(0, 0, 0), 0.0f);
    EXPECT_TRUE(IsReflectionProbeVisible(probes.records[2], probes.bounds[2], &plane, 1)) << "unturned, its corner reaches 1.41";
    const Plane near(n, -0.9f);
    EXPECT_TRUE(IsReflectionProbeVisible(probes.records[0], probes.bounds[0], &near, 1));
}

TEST(ReflectionProbeCullingTest, EveryCandidateGetsARecordAndOnlySceneMatesAreCandidates)
{
    ReflectionProbeData probes;
    const Plane inFront(Vector3f(0, 0, 1), 0.0f);
    for (int i = 0; i < 40; ++i)
        AddProbe(probes, Vector3f(static_cast<float>(i), 0, i % 2 ? 5.0f : -5.0f), 0.0f, i % 5 == 4 ? 1ull : 0x8000000000000000ull);
    dynamic_array<VisibleReflectionProbe> visible(kMemTempJobAlloc);
    dynamic_array<int32_t> remap;
    JobFence culling, completion;
    StartReflectionProbeCulling(&inFront, 1, 0x8000000000000000ull, probes, visible, remap, culling, completion);
    SyncFence(completion);
    SyncFence(culling);
    ASSERT_EQ(visible.size(), 32u) << "probes of other scenes are no candidates";
    ASSERT_EQ(remap.size(), 32u);
    uint32_t k = 0;
    for (int i = 0; i < 40; ++i)
    {
        if (i % 5 == 4)
            continue;
        EXPECT_EQ(remap[k], static_cast<int32_t>(k));
        EXPECT_EQ(visible[k].index, static_cast<uint64_t>(i)) << "candidate order";
        EXPECT_EQ(visible[k].isVisible, i % 2 ? 1 : 0) << i;
        EXPECT_EQ(visible[k].record.position.x, static_cast<float>(i));
        EXPECT_EQ(visible[k].bounds, probes.bounds[i]);
        ++k;
    }
}

TEST(ReflectionProbeCullingTest, NoProbeSchedulesNothing)
{
    ReflectionProbeData probes;
    dynamic_array<VisibleReflectionProbe> visible(kMemTempJobAlloc);
    dynamic_array<int32_t> remap;
    JobFence culling, completion;
    StartReflectionProbeCulling(nullptr, 0, ~0ull, probes, visible, remap, culling, completion);
    EXPECT_FALSE(culling.NamesGroup());
    EXPECT_FALSE(completion.NamesGroup());
    int32_t candidates[1] = {0};
    int32_t out[1];
    uint32_t count = 99;
    ScheduleReflectionProbeCulling(culling, nullptr, 0, probes, candidates, 0, out, &count);
    EXPECT_FALSE(culling.NamesGroup());
    EXPECT_EQ(count, 99u);
}
} // namespace ReflectionProbeCullingTests
