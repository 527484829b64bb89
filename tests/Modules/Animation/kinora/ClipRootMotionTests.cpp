// A clip's root motion: the sources and their order, the root options, the
// ground projection, cycle carrying, reverse playback, the delta time and
// the start-relative root.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <vector>
#include "Modules/Animation/kinora/ClipRootMotion.h"
#include "tests/Modules/Animation/kinora/DenseClipFixture.h"

using namespace kinora;

namespace
{
using Curves = std::function<float(uint32_t, float)>;

// A 2 s clip of seven root curves (t x, y, z, q x, y, z, w) from the
// function, bound to the root slots or to the motion slots, with its start
// and stop values set up.
struct RootClip
{
    // Kept next to the rig so that At can compute the samples directly from the function, without
    // the clip's own sampler.
    Curves curves;
    kinora_test::DenseClipRig rig;

    RootClip(const Curves& f, int32_t slot = kRootSlot) : curves(f), rig(7, f)
    {
        rig.Bind(slot, 0, 7);
        // The start and stop values are read through the bound slots, so the binding above has to
        // be done first.
        InitClipMuscleValues(*rig.constant, false);
    }
    // The curves at the clip time the clip playable samples for the
    // normalized time.
    std::vector<float> At(float normalized, const ClipSampleParams& params, bool loop) const
    {
        float u = 0.0f, cycles = 0.0f;
        // The range is 0 to 2 s with no offset and no frame rounding. Normalized 0.6 gives 1.2 s
        // at speed 1; looped at speed -1 it gives 0.4 of the clip, 0.8 s. The sign flag comes from
        // the current time for both samples of a step.
        const float time = ComputeClipTime(loop, u, cycles, params.m_Time < 0.0f, normalized, 0.0f, 2.0f, 0.0f, params.m_Speed, -1.0f);
        std::vector<float> v(7);
        for (uint32_t i = 0; i < 7; ++i)
            v[i] = curves(i, time);
        return v;
    }
    // Samples the curves at the previous and the current time and hands both sets to
    // EvaluateClipRootMotion as a generic clip. The root state is copied out only when the caller
    // asks for it.
    MotionSample Evaluate(const ClipSampleParams& params, bool loop, ClipRootState* state = nullptr) const
    {
        const std::vector<float> previous = At(params.m_PreviousTime, params, loop), current = At(params.m_Time, params, loop);
        MotionSample motion;
        ClipRootState root;
        // The loop choice goes in as a flag bit here and as an argument to At above. Both have to
        // agree, or the samples would wrap while the root motion is not carried over the cycle.
        EvaluateClipRootMotion(*rig.constant, params, previous.data(), current.data(), nullptr, motion, root, false,
                               loop ? 1u << kRootMotionLoopShift : 0u);
        if (state)
            *state = root;
        return motion;
    }
};

// Walks 1 m/s along z, 0.5 along x and 0.25 up, turning 0.5 rad/s about y.
float Walking(uint32_t curve, float t)
{
    // Sine and cosine take half the angle: 0.5 rad/s of turning is 0.25 * t.
    const float values[] = {0.5f * t, 0.25f * t, t, 0.0f, std::sin(0.25f * t), 0.0f, std::cos(0.25f * t)};
    return values[curve];
}

ClipSampleParams Params(float previous, float time, float speed = 1.0f)
{
    ClipSampleParams params;
    params.m_PreviousTime = previous;
    params.m_Time = time;
    params.m_Speed = speed;
    return params;
}
} // namespace

TEST(ClipRootMotionTest, AClipWithoutMotionOrRootCurvesLeavesTheSampleAtItsReset)
{
    // The only curve is bound to no slot, so the clip offers neither motion nor root curves.
    kinora_test::DenseClipRig rig(1, [](uint32_t, float t) { return t; });
    const float values[1] = {0.5f};
    MotionSample motion;
    // The stale delta time and the position flag set below show that the call resets both outputs
    // even when it finds nothing to evaluate.
    motion.m_DeltaTime = 9.0f;
    ClipRootState root;
    root.m_HasPosition = 1;
    EvaluateClipRootMotion(*rig.constant, Params(0.1f, 0.5f), values, values, nullptr, motion, root, true, 0);
    EXPECT_EQ(motion.m_DeltaTime, 0.0f);
    EXPECT_EQ(motion.m_DeltaX.q.w, 1.0f);
    EXPECT_EQ(motion.m_DeltaX.t.z, 0.0f);
    EXPECT_EQ(root.m_HasPosition, 0);
    EXPECT_EQ(root.m_RootX.t.z, 0.0f);
}

TEST(ClipRootMotionTest, RootOptionsAndTheirOrder)
{
    struct Case
    {
        const char* name;
        // Applied after RootClip has set up the start and stop values, so each option changes only
        // the evaluation.
        std::function<void(ClipMuscleConstant&)> set;
        float3 delta;       // expected translation of the delta
        bool turnsAboutY;   // the delta rotation is not the identity
        float horizontal;
    };
    // Between normalized 0.5 and 0.6 (clip times 1 and 1.2) the root walks
    // (0.1, 0.05, 0.2) in the world while turning from 0.5 to 0.6 rad.
    const Case cases[] = {
        {"plain", [](ClipMuscleConstant&) {}, {0, 0.05f, 0, 0}, true, 1.0f},
        {"loop blend orientation", [](ClipMuscleConstant& c) { c.m_LoopBlendOrientation = true; }, {0, 0.05f, 0, 0}, false, 1.0f},
        {"loop blend y", [](ClipMuscleConstant& c) { c.m_LoopBlendPositionY = true; }, {0, 0, 0, 0}, true, 1.0f},
        {"loop blend xz", [](ClipMuscleConstant& c) { c.m_LoopBlendPositionXZ = true; }, {0, 0.05f, 0, 0}, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        RootClip clip(Walking);
        // Turned off for every row, so that the y options start from the same setting.
        clip.rig.constant->m_KeepOriginalPositionY = false;
        c.set(*clip.rig.constant);
        const MotionSample motion = clip.Evaluate(Params(0.5f, 0.6f), false);
        EXPECT_NEAR(motion.m_DeltaX.t.y, c.delta.y, 1e-5f) << c.name;
        if (c.horizontal == 0.0f)
        {
            EXPECT_EQ(motion.m_DeltaX.t.x, 0.0f) << c.name;
            EXPECT_EQ(motion.m_DeltaX.t.z, 0.0f) << c.name;
        }
        else
            EXPECT_NEAR(std::hypot(motion.m_DeltaX.t.x, motion.m_DeltaX.t.z), std::hypot(0.1f, 0.2f), 1e-5f) << c.name;
        // The root's rotation is reduced to its turn about y, so x and z are exactly zero.
        EXPECT_EQ(motion.m_DeltaX.q.x, 0.0f) << c.name;
        EXPECT_EQ(motion.m_DeltaX.q.z, 0.0f) << c.name;
        // A turn of 0.1 rad gives a y of about sin(0.05) = 0.05, far above the 1e-3 limit. With
        // orientation blended out, y stays below it.
        EXPECT_EQ(std::fabs(motion.m_DeltaX.q.y) > 1e-3f, c.turnsAboutY) << c.name;
        EXPECT_EQ(motion.m_HorizontalWeight, c.horizontal) << c.name;
    }

    // Motion curves win: the root options change nothing and the horizontal
    // weight stays 0.
    RootClip motionClip(Walking, kMotionSlot);
    // The root slots get the same curves, so both sources are present and the choice between them
    // is really tested.
    motionClip.rig.Bind(kRootSlot, 0, 7);
    ClipMuscleConstant& constant = *motionClip.rig.constant;
    // These settings would show if they were applied: loop blend y alone would turn the expected
    // 0.05 into 0.
    constant.m_Level = 3.0f;
    constant.m_OrientationOffsetY = 90.0f;
    constant.m_LoopBlendOrientation = constant.m_LoopBlendPositionY = constant.m_LoopBlendPositionXZ = true;
    const MotionSample motion = motionClip.Evaluate(Params(0.5f, 0.6f), false);
    EXPECT_NEAR(motion.m_DeltaX.t.y, 0.05f, 1e-5f);
    EXPECT_GT(std::fabs(motion.m_DeltaX.q.y), 1e-3f);
    EXPECT_EQ(motion.m_HorizontalWeight, 0.0f);
}

TEST(ClipRootMotionTest, ATiltAboutXAddsNoRotationAndOrientationOffsetsWrap)
{
    RootClip clip([](uint32_t curve, float t) {
        // Half the angle again: at 2 s the tilt is 30°, so the quaternion holds 15°.
        const float half = 0.5f * (0.5235988f * t / 2.0f); // 0 to 30° about x
        const float values[] = {0, 0, 0, std::sin(half), 0, 0, std::cos(half)};
        return values[curve];
    });
    // The step spans the whole tilt. Without the projection to a turn about y, the delta's x would
    // be about sin(15°) = 0.26.
    const MotionSample motion = clip.Evaluate(Params(0.0f, 1.0f), false);
    EXPECT_NEAR(motion.m_DeltaX.q.w, 1.0f, 1e-6f);
    EXPECT_NEAR(motion.m_DeltaX.q.x, 0.0f, 1e-6f);
    // 450° is a full turn plus 90°. Its half angle of 225° would give -0.707 for both y and w, so
    // the positive values show that the angle was wrapped before it was halved.
    for (float degrees : {90.0f, 450.0f})
    {
        const float4 q = OrientationOffsetQ(degrees);
        EXPECT_NEAR(q.y, 0.7071068f, 1e-5f) << degrees;
        EXPECT_NEAR(q.w, 0.7071068f, 1e-5f) << degrees;
        EXPECT_EQ(q.x, 0.0f);
    }
}

TEST(ClipRootMotionTest, CyclesCarryTheRootAndSpeedSetsDirectionAndDeltaTime)
{
    // 1 m/s along z: 2 m per cycle.
    const auto straight = [](uint32_t curve, float t) { return curve == 2 ? t : curve == 6 ? 1.0f : 0.0f; };
    RootClip clip(straight);
    // 0.95 samples z at 1.9 m and 1.05 wraps to 0.1 m. One cycle adds 2 m, which gives 2.1 - 1.9 =
    // 0.2.
    const MotionSample wrapped = clip.Evaluate(Params(0.95f, 1.05f), true);
    EXPECT_NEAR(wrapped.m_DeltaX.t.z, 0.2f, 1e-4f) << "carried by one cycle, not -1.8";
    // A tenth of a 2 s clip.
    EXPECT_NEAR(wrapped.m_DeltaTime, 0.2f, 1e-6f);

    // In reverse the two times map to 1 s and 0.8 s, so the root steps back by 0.2 m.
    const MotionSample reversed = clip.Evaluate(Params(0.5f, 0.6f, -1.0f), true);
    EXPECT_NEAR(reversed.m_DeltaX.t.z, -0.2f, 1e-4f);

    // A tenth of the 2 s clip passes in half the time at speed 2, so the delta time is 0.1 s.
    const MotionSample fast = clip.Evaluate(Params(0.5f, 0.6f, 2.0f), false);
    EXPECT_NEAR(fast.m_DeltaTime, 0.1f, 1e-6f);
    // Dividing by a speed of 0 has no finite result; the delta time is expected to be 0.
    const MotionSample stopped = clip.Evaluate(Params(0.5f, 0.6f, 0.0f), false);
    EXPECT_EQ(stopped.m_DeltaTime, 0.0f);

    ClipSampleParams params = Params(0.0f, 0.0f);
    // Relative to its start, the root at normalized time 0 has to be the identity.
    params.m_StartRelative = true;
    ClipRootState state;
    clip.Evaluate(params, false, &state);
    EXPECT_NEAR(state.m_RootX.t.z, 0.0f, 1e-6f);
    EXPECT_NEAR(state.m_RootX.q.w, 1.0f, 1e-6f);
}

TEST(ClipRootMotionTest, RepeatingAMillionTimesIsExactAndHugeCycleCountsAreClamped)
{
    xform step;
    step.t = float3{1, 0, 0, 0};
    // A float holds whole numbers exactly up to 2^24, so one million steps of 1 can be compared
    // without a tolerance.
    EXPECT_EQ(XformRepeat(step, 1000000).t.x, 1000000.0f);
    // A count of zero or less repeats nothing and gives the identity.
    EXPECT_EQ(XformRepeat(step, 0).t.x, 0.0f);
    EXPECT_EQ(XformRepeat(step, -3).t.x, 0.0f);
    xform start, stop;
    stop.t = float3{0, 0, 2, 0};
    const xform x;
    // One cycle moves the root from start to stop, 2 m along z, so three cycles give 6. A negative
    // count or a negative speed turns the direction around.
    EXPECT_EQ(CarryCycles(x, start, stop, 3.0f, 1.0f).t.z, 6.0f);
    EXPECT_EQ(CarryCycles(x, start, stop, -1.0f, 1.0f).t.z, -2.0f);
    EXPECT_EQ(CarryCycles(x, start, stop, 1.0f, -1.0f).t.z, -2.0f) << "backward";
    // A NaN count can't be turned into an int, so it carries nothing.
    EXPECT_EQ(CarryCycles(x, start, stop, std::nanf(""), 1.0f).t.z, 0.0f);
    // The largest int is about 2.1e9; with 2 m per cycle the result is about 4.3e9, above the
    // bound checked here.
    EXPECT_GT(CarryCycles(x, start, stop, 1e30f, 1.0f).t.z, 1e9f) << "clamped to the int range, computed in 31 steps";
}

TEST(ClipRootMotionTest, AMirroredHumanClipFlipsTheDeltaAndSwapsTheFeetUnlessTheStateMirrorsToo)
{
    // Root curves walking and turning, a left foot goal at x -0.1.
    const auto curves = [](uint32_t curve, float t) {
        const float values[] = {0.5f * t, 0, t, 0, std::sin(0.25f * t), 0, std::cos(0.25f * t), -0.1f};
        return values[curve];
    };
    kinora_test::DenseClipRig rig(8, curves);
    rig.Bind(kRootSlot, 0, 7);
    rig.Bind(kGoalSlot, 7);
    // Set up as a human clip, so that the left foot's start pose is filled too.
    InitClipMuscleValues(*rig.constant, true);
    std::vector<float> previous(8), current(8);
    for (uint32_t i = 0; i < 8; ++i)
    {
        // 1 s and 1.2 s are normalized 0.5 and 0.6 of the 2 s clip. They must match the times
        // given to Params below, since the samples are passed in ready made.
        previous[i] = curves(i, 1.0f);
        current[i] = curves(i, 1.2f);
    }
    // The three evaluations share the same samples and differ only in the two flags. Both flags
    // are set on every call, so no call depends on the one before.
    const auto evaluate = [&](bool clipMirror, bool stateMirror) {
        rig.constant->m_Mirror = clipMirror;
        ClipSampleParams params = Params(0.5f, 0.6f);
        params.m_Mirror = stateMirror;
        MotionSample motion;
        ClipRootState root;
        EvaluateClipRootMotion(*rig.constant, params, previous.data(), current.data(), nullptr, motion, root, true, 0);
        return motion;
    };
    const MotionSample plain = evaluate(false, false);
    const MotionSample mirrored = evaluate(true, false);
    const MotionSample both = evaluate(true, true);
    // Mirroring flips the sideways step and the turn about y; the forward step stays the same.
    EXPECT_NEAR(mirrored.m_DeltaX.t.x, -plain.m_DeltaX.t.x, 1e-6f);
    EXPECT_NEAR(mirrored.m_DeltaX.t.z, plain.m_DeltaX.t.z, 1e-6f);
    EXPECT_NEAR(mirrored.m_DeltaX.q.y, -plain.m_DeltaX.q.y, 1e-6f);
    // Rules out that the mirrored turn matched merely because both were zero.
    EXPECT_GT(std::fabs(plain.m_DeltaX.q.y), 1e-3f);
    EXPECT_NEAR(plain.m_LeftFootX.t.x, -0.1f, 0.05f) << "the left foot in root-motion space";
    EXPECT_NEAR(mirrored.m_RightFootX.t.x, -plain.m_LeftFootX.t.x, 1e-5f) << "the feet swap sides";
    EXPECT_EQ(both.m_DeltaX.t.x, plain.m_DeltaX.t.x) << "both mirrored: no mirroring";
    EXPECT_EQ(both.m_LeftFootX.t.x, plain.m_LeftFootX.t.x);
}
