// The clip time of a normalized time, the readers of the attribute slots,
// the clip's start and stop values and average speeds, and the clip's human
// pose with loop blend, mirroring and placement.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Animation/kinora/ClipMuscle.h"
#include "tests/Modules/Animation/kinora/DenseClipFixture.h"

using namespace kinora;
using kinora_test::DenseClipRig;

// Each row drives ComputeClipTime with a normalized time and checks three results at once: the
// returned clip time, the normalized position u and the whole cycles passed.
TEST(ClipMuscleTest, ComputeClipTimeLoopsReversesAndRoundsToFrames)
{
    struct Case
    {
        const char* name;
        bool loop;
        bool negative;
        // start and stop bound the clip in clip time, while time counts in clip lengths. A rate of
        // -1 leaves the result unrounded; a positive rate snaps it to whole frames.
        float time, start, stop, offset, speed, rate;
        float clipTime, u, cycles;
    };
    // With an offset of 0.5, 0.75 becomes 1.25, which is one cycle and u 0.25, so the offset
    // counts toward the cycles. At 30 fps, 0.51 is frame 15.3 and goes to 15/30, while 0.525 is
    // frame 15.75 and goes to 16/30. Without length the clip time is the start and u keeps the
    // given time.
    const Case cases[] = {
        {"no loop past the end", false, false, 1.7f, 0, 1, 0, 1, -1, 1.0f, 1.0f, 0.0f},
        {"no loop before the start", false, true, -0.2f, 0, 1, 0, 1, -1, 0.0f, 0.0f, 0.0f},
        {"loop, two cycles on", true, false, 2.25f, 0, 1, 0, 1, -1, 0.25f, 0.25f, 2.0f},
        {"loop, negative time", true, true, -0.25f, 0, 1, 0, 1, -1, 0.75f, 0.75f, -0.0f},
        {"cycle offset", true, false, 0.75f, 0, 1, 0.5f, 1, -1, 0.25f, 0.25f, 1.0f},
        {"reverse playback", true, false, 0.25f, 0, 1, 0, -1, -1, 0.75f, 0.75f, 0.0f},
        {"30 fps rounds down", false, false, 0.51f, 0, 1, 0, 1, 30, 0.5f, 0.5f, 0.0f},
        {"30 fps rounds up", false, false, 0.525f, 0, 1, 0, 1, 30, 16.0f / 30.0f, 16.0f / 30.0f, 0.0f},
        {"zero length is not rounded", false, false, 0.51f, 0.3f, 0.3f, 0, 1, 30, 0.3f, 0.51f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // No row expects -1, so an output that the call leaves unwritten fails its check.
        float u = -1.0f, cycles = -1.0f;
        const float time = ComputeClipTime(c.loop, u, cycles, c.negative, c.time, c.start, c.stop, c.offset, c.speed, c.rate);
        EXPECT_NEAR(time, c.clipTime, 1e-6f) << c.name;
        EXPECT_NEAR(u, c.u, 1e-6f) << c.name;
        EXPECT_EQ(cycles, c.cycles) << c.name;
        // -0.0f == 0.0f holds, so the sign needs its own check: the looped negative time expects a
        // cycle count of -0.0.
        EXPECT_EQ(std::signbit(cycles), std::signbit(c.cycles)) << c.name;
    }
}

TEST(ClipMuscleTest, AbsentRotationCurvesReadAsIdentityAndIndicesOutsideTheClipAsAbsent)
{
    DenseClipRig clip(3, [](uint32_t curve, float) { return float(curve + 1); });
    // Curves 0 to 2 become the root's x, y and z and read 1, 2 and 3; the rotation and scale slots
    // stay without curves.
    clip.Bind(kRootSlot, 0, 3);
    // Slot 6 of the root is the rotation's w. Index 1000 lies far past the three values, so w must
    // come from the identity and not from memory behind the array.
    clip.constant->m_IndexArray[kRootSlot + 6] = 1000;
    float values[3] = {1, 2, 3};
    const xform x = GetValuesX(*clip.constant, values, kRootSlot);
    EXPECT_EQ(x.t.x, 1.0f);
    EXPECT_EQ(x.t.z, 3.0f);
    EXPECT_EQ(x.q.w, 1.0f);
    EXPECT_EQ(x.q.x, 0.0f);
    EXPECT_EQ(x.s.x, 1.0f);
    EXPECT_TRUE(HasRootCurves(*clip.constant));
    EXPECT_FALSE(HasMotionCurves(*clip.constant));
    EXPECT_FALSE(HasHumanCurves(*clip.constant));
    // The count follows the clip's own curves; the stray index 1000 does not raise it.
    EXPECT_EQ(GetClipCurveCount(*clip.constant), 3u);
}

TEST(ClipMuscleTest, InitClipMuscleValuesFillsStartAndStopAndOnlyAHumanClipGetsItsDeltaPose)
{
    // Root z = t, left foot goal x = 0.5 t, first muscle = t.
    DenseClipRig clip(3, [](uint32_t curve, float t) { return curve == 0 ? t : curve == 1 ? 0.5f * t : t; });
    clip.Bind(kRootSlot + 2, 0);
    clip.Bind(kGoalSlot, 1);
    clip.Bind(kMuscleSlot, 2);
    clip.constant->m_StartTime = 0.5f;
    clip.constant->m_StopTime = 1.5f;
    // The generic call has to come first. After the human call the delta pose and the left foot
    // start are filled, and the "untouched" checks below would fail.
    InitClipMuscleValues(*clip.constant, false);
    EXPECT_NEAR(clip.constant->m_ValueArrayDelta[0].m_Start, 0.5f, 1e-6f);
    EXPECT_NEAR(clip.constant->m_ValueArrayDelta[0].m_Stop, 1.5f, 1e-6f);
    EXPECT_NEAR(clip.constant->m_StartX.t.z, 0.5f, 1e-6f);
    EXPECT_NEAR(clip.constant->m_StopX.t.z, 1.5f, 1e-6f);
    // The left foot goal at the stop time is 0.5 * 1.5 = 0.75.
    EXPECT_NEAR(GetStopX(*clip.constant, kGoalSlot).t.x, 0.75f, 1e-6f);
    EXPECT_EQ(clip.constant->m_DeltaPose.m_DoFArray[0], 0.0f) << "generic: untouched";
    EXPECT_EQ(clip.constant->m_LeftFootStartX.t.x, 0.0f);

    InitClipMuscleValues(*clip.constant, true);
    // The first muscle equals the time, so the delta is 0.5 - 1.5 = -1.
    EXPECT_NEAR(clip.constant->m_DeltaPose.m_DoFArray[0], -1.0f, 1e-6f) << "start minus stop";
    // Half of the start time 0.5, read from the curve bound to the left foot goal.
    EXPECT_NEAR(clip.constant->m_LeftFootStartX.t.x, 0.25f, 1e-6f);
    // No curve is bound to the right foot, so its start stays at the origin even for a human clip.
    EXPECT_EQ(clip.constant->m_RightFootStartX.t.x, 0.0f);
}

TEST(ClipMuscleTest, AverageSpeedFollowsTheRootAndItsLoopBlendFlags)
{
    // Root moving 1.5 units/s forward, 0.2 sideways and 0.3 up, or turning
    // about y.
    struct Case
    {
        const char* name;
        bool y, xz, mirror;
        // Turning rate in rad/s. Zero selects the moving root; any other value holds the
        // translation at zero.
        float turn;
        float3 speed;
        float angular;
    };
    // Loop blend y takes out the vertical speed alone and loop blend xz both horizontal ones.
    // Mirroring negates the sideways speed and the turning rate and leaves up and forward as they
    // are.
    const Case cases[] = {
        {"plain", false, false, false, 0.0f, {0.2f, 0.3f, 1.5f, 0}, 0.0f},
        {"loop blend y", true, false, false, 0.0f, {0.2f, 0.0f, 1.5f, 0}, 0.0f},
        {"loop blend xz", false, true, false, 0.0f, {0.0f, 0.3f, 0.0f, 0}, 0.0f},
        {"mirrored", false, false, true, 0.0f, {-0.2f, 0.3f, 1.5f, 0}, 0.0f},
        {"turning left", false, false, false, 0.5f, {0.0f, 0.0f, 0.0f, 0}, 0.5f},
        {"turning left, mirrored", false, false, true, 0.5f, {0.0f, 0.0f, 0.0f, 0}, -0.5f},
    };
    for (const Case& c : cases)
    {
        const bool turning = c.turn != 0.0f;
        DenseClipRig clip(5, [&](uint32_t curve, float t) {
            const float moving[] = {0.2f * t, 0.3f * t, 1.5f * t};
            if (curve < 3)
                return turning ? 0.0f : moving[curve];
            // A quaternion holds half the angle, hence the 0.5. For the moving rows the turn is 0
            // and this gives y = 0 and w = 1, the identity.
            return curve == 3 ? std::sin(0.5f * c.turn * t) : std::cos(0.5f * c.turn * t);
        });
        clip.Bind(kRootSlot, 0, 3);
        // Only y and w of the rotation get curves; x and z stay absent and read as zero, which is
        // right for a turn about y.
        clip.constant->m_IndexArray[kRootSlot + 4] = 3;
        clip.constant->m_IndexArray[kRootSlot + 6] = 4;
        clip.constant->m_LoopBlendPositionY = c.y;
        clip.constant->m_LoopBlendPositionXZ = c.xz;
        clip.constant->m_Mirror = c.mirror;
        InitClipMuscleValues(*clip.constant, false);
        InitClipAverageSpeed(*clip.constant, 20);
        const float3& v = clip.constant->m_AverageSpeed;
        EXPECT_NEAR(v.x, c.speed.x, 1e-4f) << c.name;
        EXPECT_NEAR(v.y, c.speed.y, 1e-4f) << c.name;
        EXPECT_NEAR(v.z, c.speed.z, 1e-4f) << c.name;
        EXPECT_NEAR(clip.constant->m_AverageAngularSpeed, c.angular, 1e-4f) << c.name;
    }
}

TEST(ClipMuscleTest, AverageSpeedIsZeroWithoutStepsOrWithoutLength)
{
    // Each row breaks a single condition: no steps, negative steps, or a stop time of 0. Dividing
    // by such a step count or length would give infinity or NaN instead of the expected zero.
    for (const auto& [steps, length] : {std::pair{0, 2.0f}, std::pair{-3, 2.0f}, std::pair{20, 0.0f}})
    {
        // The root moves at 1 unit/s on every axis, so a zero speed can't come from the curves.
        DenseClipRig clip(3, [](uint32_t, float t) { return t; }, 2.0f);
        clip.Bind(kRootSlot, 0, 3);
        clip.constant->m_StopTime = length;
        InitClipAverageSpeed(*clip.constant, steps);
        EXPECT_EQ(clip.constant->m_AverageSpeed.z, 0.0f) << steps << " " << length;
        EXPECT_EQ(clip.constant->m_AverageAngularSpeed, 0.0f) << steps << " " << length;
    }
}

TEST(ClipMuscleTest, TheHumanPoseIsPlacedAtTheBodyAndMirroredByEitherFlagAlone)
{
    DenseClipRig clip(1, [](uint32_t, float) { return 1.0f; });
    clip.Bind(kGoalSlot, 0); // left foot x = 1
    float values[1] = {1.0f};
    ClipRootState root;
    // The body is raised by 1 in y while the foot curve moves x, so placement and mirroring can be
    // checked apart from each other.
    root.m_BodyX.t = float3{0, 1, 0, 0};
    struct Case
    {
        bool clipMirror, stateMirror, mirrored;
    };
    // The rows cover all four combinations. The result is mirrored when exactly one flag is set,
    // since two mirrorings cancel out.
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}, Case{true, true, false}})
    {
        clip.constant->m_Mirror = c.clipMirror;
        ClipSampleParams params;
        params.m_Mirror = c.stateMirror;
        HumanPose pose;
        EvaluateClipHumanPose(*clip.constant, params, values, root, pose, false);
        // Mirroring moves the left foot's goal from index 0 to index 1 and turns its x from 1 to
        // -1.
        const HumanGoal& moved = pose.m_GoalArray[c.mirrored ? 1 : 0];
        EXPECT_NEAR(moved.m_X.t.x, c.mirrored ? -1.0f : 1.0f, 1e-6f) << c.clipMirror << c.stateMirror;
        EXPECT_EQ(moved.m_X.t.y, 1.0f) << "placed at the body";
        const HumanGoal& still = pose.m_GoalArray[c.mirrored ? 0 : 1];
        EXPECT_EQ(still.m_X.t.x, 0.0f);
        EXPECT_EQ(still.m_X.t.y, 1.0f) << "a goal without curves sits at the body";
        EXPECT_EQ(pose.m_RootX.t.y, 1.0f);
    }
}
