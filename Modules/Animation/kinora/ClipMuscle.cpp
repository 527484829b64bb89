/*
 * Turns the flat array of sampled curve values into transforms and human poses by looking up each
 * attribute slot in the constant's index table. Sampled values and the stored start and stop
 * deltas pass through one reader that checks curve indices, so a missing curve, clip or array ends
 * as a default value. The two Init functions fill derived fields of the constant and have an
 * order: InitClipMuscleValues writes the start transform that InitClipAverageSpeed may read, and
 * the delta pose that EvaluateClipHumanPose blends in. Evaluation expects values already sampled
 * at the time it is given.
 */
#include "Modules/Animation/kinora/ClipMuscle.h"
#include <algorithm>
#include <cmath>
#include "Modules/Animation/kinora/ClipEvaluation.h"
#include "Modules/Animation/kinora/HumanPoseOps.h"
#include "Modules/Animation/kinora/KinoraSimd.h"
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"

namespace kinora
{
using namespace simd;

namespace
{
// The values a slot reads, with bounds: an index outside [0, count) is an
// absent curve.
struct SlotReader
{
    const ClipMuscleConstant& constant;
    const float* values;
    const ValueDelta* deltas;
    // Must be 0 when the chosen source pointer is null: the bounds test is the only thing that
    // keeps a null array from being indexed.
    uint32_t count;
    bool stop;

    float operator()(int32_t slot, float absent) const
    {
        const int32_t index = constant.m_IndexArray[slot];
        // The sign is tested first, because -1 cast to unsigned would be a huge number and the
        // cast is only meaningful for indices from 0 up.
        if (index < 0 || uint32_t(index) >= count)
            return absent;
        if (values)
            return values[index];
        return stop ? deltas[index].m_Stop : deltas[index].m_Start;
    }
};

SlotReader ValuesReader(const ClipMuscleConstant& constant, const float* values)
{
    // Null values give a count of 0, so each slot reads as absent and a transform comes out as the
    // identity. Callers can therefore pass on the null that ClipSampler::Sample returns for a clip
    // without curves.
    return SlotReader{constant, values, nullptr, values ? GetClipCurveCount(constant) : 0, false};
}

SlotReader DeltaReader(const ClipMuscleConstant& constant, bool stop)
{
    return SlotReader{constant, nullptr, constant.m_ValueArrayDelta.Get(), constant.m_ValueArrayDelta.Get() ? constant.m_ValueArrayDeltaCount : 0,
                      stop};
}

xform ReadX(const SlotReader& v, int32_t b)
{
    xform x;
    x.t = float3{v(b, 0.0f), v(b + 1, 0.0f), v(b + 2, 0.0f), 0.0f};
    // With no rotation curve bound, the defaults give (0, 0, 0, 1), the identity. Normalizing
    // matters because the four components are separate curves, and values interpolated
    // independently need not form a unit quaternion.
    x.q = Store4(Normalize(math4::Set(v(b + 3, 0.0f), v(b + 4, 0.0f), v(b + 5, 0.0f), v(b + 6, 1.0f))));
    return x;
}

void ReadHumanPose(const SlotReader& v, HumanPose& pose)
{
    const xform root = ReadX(v, kRootSlot);
    pose.m_RootX.t = root.t;
    pose.m_RootX.q = root.q;
    for (uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        // Seven slots per goal: goal 3 starts at 14 + 7 * 3 = 35 and ends at 41, just before the
        // first muscle slot.
        const xform goal = ReadX(v, kGoalSlot + 7 * int32_t(g));
        pose.m_GoalArray[g].m_X.t = goal.t;
        pose.m_GoalArray[g].m_X.q = goal.q;
    }
    for (uint32_t i = 0; i < HumanPose::kDoFCount; ++i)
        pose.m_DoFArray[i] = v(kMuscleSlot + int32_t(i), 0.0f);
    for (uint32_t i = 0; i < HandPose::kDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = v(kLeftFingerSlot + int32_t(i), 0.0f);
        pose.m_RightHandPose.m_DoFArray[i] = v(kRightFingerSlot + int32_t(i), 0.0f);
    }
    for (uint32_t i = 0; i < HumanPose::kTDoFCount; ++i)
    {
        // Three slots per channel and no rotation: channel 2 reads slots 137 + 6 = 143 to 145.
        const int32_t b = kTDoFSlot + 3 * int32_t(i);
        pose.m_TDoFArray[i] = float3{v(b, 0.0f), v(b + 1, 0.0f), v(b + 2, 0.0f), 0.0f};
    }
}

// Both ends are inclusive. Only the sign of the stored index is looked at; it is not compared with
// the clip's curve count as SlotReader does.
bool AnyBound(const ClipMuscleConstant& constant, int32_t first, int32_t last)
{
    for (int32_t slot = first; slot <= last; ++slot)
        if (constant.m_IndexArray[slot] >= 0)
            return true;
    return false;
}
} // namespace

float ComputeClipTime(bool loop, float& normalizedInCycle, float& cycles, bool timeIsNegative, float normalizedTime, float startTime,
                      float stopTime, float cycleOffset, float speed, float frameRate)
{
    const float duration = stopTime - startTime;
    const float clamped = std::clamp(normalizedTime, 0.0f, 1.0f);
    float whole = 0.0f;
    // modf truncates toward zero and gives both parts the sign of the input: 2.25 with offset 0.5
    // gives 0.75 and 2 cycles, while -0.25 with no offset gives -0.25. The offset takes part only
    // when looping.
    const float fraction = std::modf(normalizedTime + cycleOffset, &whole);
    float u = loop ? fraction : clamped;
    cycles = loop ? whole : 0.0f;
    // Lifts the negative fraction back into the cycle: -0.25 becomes 0.75, so time before zero
    // still runs forward through the clip.
    if (loop && timeIsNegative)
        u += 1.0f;
    // Reverse playback mirrors the position in the cycle: 0.75 becomes 0.25, and in a clip from 1
    // to 3 the time is 1.5 instead of 2.5. signbit also counts -0.0 as reverse.
    if (std::signbit(speed))
        u = 1.0f - u;
    float time = startTime + duration * u;
    if (frameRate > 0.0f && duration > 0.0f)
    {
        // Rounding moves the time, so the normalized time is derived again from the result. At 30
        // frames per second, 1.52 is frame 45.6, becomes 46 / 30 = 1.533, and in a clip from 1 to
        // 3 gives 0.267. The clamp is needed when start or stop lies between frames and rounding
        // steps outside the clip.
        time = std::round(time * frameRate) / frameRate;
        normalizedInCycle = std::clamp((time - startTime) / duration, 0.0f, 1.0f);
    }
    else
        normalizedInCycle = u;
    return time;
}

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    if (!clip)
        return 0;
    // Widening the first operand makes the whole sum 64 bits. A total too large for 32 bits then
    // reports 0 curves instead of wrapping to a small, wrong count.
    const uint64_t count = uint64_t(clip->m_StreamedClip.curveCount) + clip->m_DenseClip.m_CurveCount + clip->m_ConstantClip.dataCount;
    return count > UINT32_MAX ? 0 : uint32_t(count);
}

bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    return AnyBound(constant, kMotionSlot, kMotionSlot + 6);
}

bool HasRootCurves(const ClipMuscleConstant& constant)
{
    return AnyBound(constant, kRootSlot, kRootSlot + 6);
}

bool HasHumanCurves(const ClipMuscleConstant& constant)
{
    // Covers the goals through the translation channels, up to the last slot; the root transform
    // is left out because HasRootCurves answers for it.
    return AnyBound(constant, kGoalSlot, int32_t(ClipMuscleConstant::kIndexCount) - 1);
}

xform GetValuesX(const ClipMuscleConstant& constant, const float* values, int32_t baseSlot)
{
    return ReadX(ValuesReader(constant, values), baseSlot);
}

xform GetStartX(const ClipMuscleConstant& constant, int32_t baseSlot)
{
    return ReadX(DeltaReader(constant, false), baseSlot);
}

xform GetStopX(const ClipMuscleConstant& constant, int32_t baseSlot)
{
    return ReadX(DeltaReader(constant, true), baseSlot);
}

void GetHumanPose(const ClipMuscleConstant& constant, const float* values, HumanPose& pose)
{
    ReadHumanPose(ValuesReader(constant, values), pose);
}

void GetHumanPoseFromDelta(const ClipMuscleConstant& constant, HumanPose& pose)
{
    ReadHumanPose(DeltaReader(constant, false), pose);
}

void EvaluateClipHumanPose(const ClipMuscleConstant& constant, const ClipSampleParams& params, const float* values, const ClipRootState& rootState,
                           HumanPose& pose, bool loop)
{
    float u = 0.0f, cycles = 0.0f;
    // Only the position in the cycle is wanted here, as the weight of the loop blend; the returned
    // clip time is dropped because the values are already sampled.
    ComputeClipTime(loop, u, cycles, params.m_Time < 0.0f, params.m_Time, constant.m_StartTime, constant.m_StopTime,
                    constant.m_CycleOffset + params.m_CycleOffset, params.m_Speed, params.m_FrameRate);
    GetHumanPose(constant, values, pose);
    if (loop && constant.m_LoopBlend)
    {
        HumanPose weighted;
        // The delta is start minus stop, weighted by the position in the cycle. A muscle going
        // from 0.2 to 0.5 has delta -0.3: nothing is added at the start, -0.15 halfway, and at the
        // end 0.5 - 0.3 = 0.2 meets the start again. This comes before mirroring because the delta
        // was taken from the unmirrored clip.
        HumanPoseWeight(weighted, constant.m_DeltaPose, u);
        HumanPose sum;
        HumanPoseAdd(sum, pose, weighted);
        pose = sum;
    }
    // The clip's flag and the state's flag cancel each other: the pose is mirrored only when
    // exactly one is set.
    if (constant.m_Mirror != params.m_Mirror)
        HumanPoseMirror(pose);
    // The root read from the curves is replaced, after mirroring, by the body transform of the
    // root state. The goals are relative to the root, so they are multiplied by the new one last.
    pose.m_RootX = rootState.m_BodyX;
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = XFormMul(pose.m_RootX, goal.m_X);
}

float4 YawOf(const float4& q)
{
    const V rotation = Load(q);
    const V up = math4::Set(0.0f, 1.0f, 0.0f, 0.0f);
    // Tilt is removed by rotating the turned up axis back onto the vertical; what is left of the
    // rotation is a turn about y.
    const V u = QRotate(rotation, up);
    V r = ShortestRotation(u, up);
    // Upside down there is no shortest arc: keep the rotation as it is.
    r = Dot4(r, r) > 0.0f ? Normalize(r) : QIdentity();
    const float4 p = Store4(QMul(r, rotation));
    // A half turn about x, (1, 0, 0, 0), leaves neither y nor w, so there is no heading to
    // normalize and the identity is returned.
    if (p.y * p.y + p.w * p.w <= 1e-30f)
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    return Store4(Normalize(math4::Set(0.0f, p.y, 0.0f, p.w)));
}

float4 OrientationOffsetQ(float degrees)
{
    const float a = WrapAngle(degrees * 0.0174532924f);
    // The quaternion takes half the angle: 90 degrees gives half = 0.785 and (0, 0.707, 0, 0.707).
    // The bound lies just under a quarter turn, which keeps w from going negative through
    // rounding.
    const float half = std::clamp(a * 0.5f, -1.57079542f, 1.57079542f);
    return float4{0.0f, std::sin(half), 0.0f, std::cos(half)};
}

void InitClipMuscleValues(ClipMuscleConstant& constant, bool human)
{
    // Two samplers, because Sample returns a pointer into the sampler's own output: a second call
    // on the same one would overwrite the start values still in use.
    ClipSampler start(constant), stop(constant);
    const float* first = start.Sample(constant.m_StartTime);
    const float* second = stop.Sample(constant.m_StopTime);
    if (first && second && constant.m_ValueArrayDelta.Get())
    {
        const uint32_t count = std::min(GetClipCurveCount(constant), constant.m_ValueArrayDeltaCount);
        for (uint32_t i = 0; i < count; ++i)
            constant.m_ValueArrayDelta[i] = ValueDelta{first[i], second[i]};
    }
    // Also runs when sampling gave null, and then stores identity transforms.
    constant.m_StartX = GetValuesX(constant, first, kRootSlot);
    constant.m_StopX = GetValuesX(constant, second, kRootSlot);
    if (!human)
        return;
    HumanPose startPose, stopPose;
    GetHumanPose(constant, first, startPose);
    GetHumanPose(constant, second, stopPose);
    // Start minus stop in this order, so that adding the full delta to the last pose gives the
    // first.
    HumanPoseSub(constant.m_DeltaPose, startPose, stopPose);
    constant.m_LeftFootStartX = startPose.m_GoalArray[0].m_X;
    constant.m_RightFootStartX = startPose.m_GoalArray[1].m_X;
}

void InitClipAverageSpeed(ClipMuscleConstant& constant, int32_t steps)
{
    constant.m_AverageSpeed = float3{};
    constant.m_AverageAngularSpeed = 0.0f;
    // Both averages are already zero here, so the early return below leaves a defined result. For
    // a clip from 0 to 2 with 4 steps, dt is 0.5.
    const float dt = steps > 0 ? (constant.m_StopTime - constant.m_StartTime) / float(steps) : 0.0f;
    // No steps or no length: nothing moves over no time.
    if (!(dt != 0.0f) || !std::isfinite(dt))
        return;
    const bool motion = HasMotionCurves(constant);
    float4 offsetQ = OrientationOffsetQ(constant.m_OrientationOffsetY);
    // Takes the clip's start rotation out of the offset, so m_StartX must be set before this
    // function runs.
    if (constant.m_KeepOriginalOrientation)
        offsetQ = Store4(Normalize(QMul(Load(offsetQ), QConj(Load(constant.m_StartX.q)))));
    // Mirroring flips x of a translation and y and z of a rotation, so sideways movement and
    // turning change sign together. The zero in the last lane clears w of the step.
    const V mirror = constant.m_Mirror ? math4::Set(-1.0f, 1.0f, 1.0f, 0.0f) : math4::Set(1.0f, 1.0f, 1.0f, 0.0f);
    const V mirrorQ = constant.m_Mirror ? math4::Set(1.0f, -1.0f, -1.0f, 1.0f) : math4::Splat(1.0f);
    ClipSampler sampler(constant);
    V velocity = math4::Zero();
    float angular = 0.0f;
    xform previous;
    // Steps + 1 samples give steps differences; the first pass only fills previous. Times rise
    // from pass to pass when the clip runs forward, which suits the forward-reading cache.
    for (int32_t k = 0; k <= steps; ++k)
    {
        const float* values = sampler.Sample(constant.m_StartTime + float(k) * dt);
        xform x;
        if (motion)
            x = GetValuesX(constant, values, kMotionSlot);
        else
        {
            const xform root = GetValuesX(constant, values, kRootSlot);
            x.t = root.t;
            x.s = root.s;
            // With orientation loop blend the start heading is used for each sample, so the steps
            // show no turning and are all measured in one fixed frame.
            x.q = Store4(QMul(Load(offsetQ), Load(YawOf(constant.m_LoopBlendOrientation ? constant.m_StartX.q : root.q))));
        }
        if (k > 0)
        {
            const V inverse = QConj(Load(previous.q));
            // The step is expressed in the frame of the previous sample and divided by its scale,
            // so walking along a curve still counts as forward movement.
            const V dT = QRotate(inverse, Load(x.t) - Load(previous.t)) * SafeRcp(Load(previous.s)) * mirror;
            const float4 dQ = Store4(QMul(inverse, Load(x.q)) * mirrorQ);
            velocity = velocity + dT * math4::Splat(1.0f / dt);
            // Dividing y by w gives the tangent of half the turn, and is the same for a quaternion
            // and its negation. A 90 degree step has y = w = 0.707, so 2 * atan(1) = 1.571; over
            // dt = 0.5 that is 3.14 radians per second.
            angular += 2.0f * std::atan(dQ.y / SafeW(dQ.w)) / dt;
        }
        previous = x;
    }
    // The steps are equally long, so a plain mean of their velocities is the average over the
    // clip.
    float3 average = Store3(XYZ(velocity) * math4::Splat(1.0f / float(steps)));
    if (constant.m_LoopBlendPositionXZ)
        average.x = average.z = 0.0f;
    if (constant.m_LoopBlendPositionY)
        average.y = 0.0f;
    constant.m_AverageSpeed = average;
    constant.m_AverageAngularSpeed = angular / float(steps);
}
} // namespace kinora
