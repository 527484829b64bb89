/*
 * Turns two samples of a clip's curves into the root motion between them, the feet in the root's
 * moving space and the body relative to that root. EvaluateClipRootMotion picks one source for the
 * motion transform, adjusts it by the clip's options, expresses the body relative to it, spreads
 * the loop mismatch over the cycle, takes the delta and then mirrors. The order matters, because
 * later stages read transforms that earlier ones changed. CarryCycles and XformRepeat let the
 * delta and the root run on across loop ends. Results go to the caller's motion and root state,
 * and nothing is kept between calls.
 */
#include "Modules/Animation/kinora/ClipRootMotion.h"
#include <algorithm>
#include <cmath>
#include "Modules/Animation/kinora/KinoraSimd.h"
#include "Modules/Animation/kinora/SkeletonPose.h"

namespace kinora
{
using namespace simd;

namespace
{
// parent ∘ child with unit scales (what rigid cycle and offset transforms
// compose as).
xform Rigid(const xform& parent, const xform& child)
{
    xform out;
    out.t = Store3(Load(parent.t) + QRotate(Load(parent.q), Load(child.t)));
    out.q = Store4(QMul(Load(parent.q), Load(child.q)));
    return out;
}

xform Inverse(const xform& x)
{
    return XFormInvMul(x, xform());
}

// The share u of a rigid transform: u × its translation, its rotation's
// vector part scaled by u.
xform Partial(const xform& m, float u)
{
    // The angle does not grow linearly with u: a quarter turn about y, (0, 0.707, 0, 0.707), at u
    // = 0.5 becomes (0, 0.354, 0, 0.707) before normalizing, which is about 53 degrees, not 45.
    // The ends are exact for a unit rotation: identity at u = 0, m at u = 1.
    xform out;
    out.t = Store3(Load(m.t) * math4::Splat(u));
    out.q = Store4(Normalize(math4::Set(u * m.q.x, u * m.q.y, u * m.q.z, m.q.w)));
    return out;
}

// x ∘ m with m rigid: the scale of x is kept.
xform AppendRigid(const xform& x, const xform& m)
{
    xform out = x;
    // The offset is in x's own space, so x's scale and rotation act on it before it is added.
    out.t = Store3(Load(x.t) + QRotate(Load(x.q), Load(x.s) * Load(m.t)));
    out.q = Store4(QMul(Load(x.q), Load(m.q)));
    return out;
}

// The body relative to the motion transform.
xform BodyRelative(const xform& motion, const xform& raw)
{
    // Neither scale is carried over: the result keeps that of a new xform.
    const V inverse = QConj(Load(motion.q));
    xform out;
    out.t = Store3(QRotate(inverse, Load(raw.t) - Load(motion.t)));
    out.q = Store4(QMul(inverse, Load(raw.q)));
    return out;
}

// Reflection in the plane x = 0: a translation flips its x, while a rotation keeps x and w and
// flips y and z.
const V kMirrorT = math4::Set(-1.0f, 1.0f, 1.0f, 0.0f);
const V kMirrorQ = math4::Set(1.0f, -1.0f, -1.0f, 1.0f);

void MirrorX(xform& x)
{
    x.t = Store3(Load(x.t) * kMirrorT);
    x.q = Store4(Load(x.q) * kMirrorQ);
}

void MirrorFoot(xform& x)
{
    x.t = Store3(Load(x.t) * kMirrorT);
    // (0, 1, 0, 0) is a half turn about y; multiplied on the right, it turns the foot about its
    // own y axis.
    x.q = Store4(Normalize(QMul(Load(x.q) * kMirrorQ, math4::Set(0.0f, 1.0f, 0.0f, 0.0f))));
}

float LowestFoot(float y, const xform& left, const xform& right)
{
    return std::min(y, std::min(left.t.y, right.t.y));
}
} // namespace

// The translation offset is added as it stands, not turned by offsetQ. When the reference is x
// itself, the keep flags for height and horizontal position change nothing, because x already
// holds the offset values by then.
void ApplyRootOffset(xform& x, const float3& offsetT, const float4& offsetQ, const xform& reference, bool keepRotation, bool keepHeight,
                     bool keepHorizontal)
{
    x.t = Store3(Load(x.t) + Load(offsetT));
    x.q = keepRotation ? reference.q : Store4(Normalize(QMul(Load(offsetQ), Load(x.q))));
    if (keepHeight)
        x.t.y = reference.t.y;
    if (keepHorizontal)
    {
        x.t.x = reference.t.x;
        x.t.z = reference.t.z;
    }
}

xform XformRepeat(const xform& d, int32_t n)
{
    // By squaring: powers of one transform commute, so this equals n
    // compositions in log n steps.
    xform result;
    xform base = d;
    base.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
    // For n = 5, binary 101, the first bit takes d, the second only squares and the third takes
    // d⁴, which gives d⁵.
    for (uint32_t k = n > 0 ? uint32_t(n) : 0u; k != 0; k >>= 1)
    {
        if (k & 1u)
            result = Rigid(result, base);
        // No bit is left to use another square after the last one.
        if (k > 1)
            base = Rigid(base, base);
    }
    return result;
}

xform CarryCycles(const xform& x, const xform& start, const xform& stop, float cycles, float speed)
{
    // 2147483520 is the largest float below 2³¹, so the conversion to int and the later
    // std::abs(n) cannot overflow.
    const float clamped = std::isnan(cycles) ? 0.0f : std::clamp(cycles, -2147483520.0f, 2147483520.0f);
    const int32_t n = int32_t(clamped);
    if (n == 0)
        return x;
    // Cycle count and speed of opposite sign go backward, and equal signs go forward: n = -1 at
    // speed -1 still applies stop ∘ start⁻¹.
    const bool backward = (n < 0) != (speed < 0.0f);
    const xform& a = backward ? stop : start;
    const xform& b = backward ? start : stop;
    xform d;
    // d is the transform that takes a to b. With a at z = 0, b at z = 2 and no rotation, three
    // cycles move x from z = 0.5 to z = 6.5.
    d.q = Store4(QMul(Load(b.q), QConj(Load(a.q))));
    d.t = Store3(Load(b.t) - QRotate(Load(d.q), Load(a.t)));
    xform out = Rigid(XformRepeat(d, std::abs(n)), x);
    out.s = x.s;
    return out;
}

void EvaluateClipRootMotion(const ClipMuscleConstant& constant, const ClipSampleParams& params, const float* previousValues,
                            const float* currentValues, const ClipTransformSamples* genericRoot, MotionSample& motion, ClipRootState& rootState,
                            bool human, uint32_t flags)
{
    const bool ignore = (flags & kRootMotionIgnoreCurves) != 0;
    const bool hasMotion = !ignore && HasMotionCurves(constant);
    const bool hasRoot = !ignore && HasRootCurves(constant);
    InitMotionSample(motion);
    rootState = ClipRootState();
    // Without any source the motion stays as initialized and the root state at its defaults. Past
    // this point genericRoot is non-null whenever neither curve set is used.
    if (!hasMotion && !genericRoot && !hasRoot)
        return;
    // Equal flags cancel out: a clip mirrored by its own setting and again by the sample is not
    // mirrored at all.
    const bool notMirrored = constant.m_Mirror == params.m_Mirror;
    const bool loop = ((flags >> kRootMotionLoopShift) & 0xFFu) != 0;
    const bool rootDriven = !hasMotion && hasRoot;

    const float offset = constant.m_CycleOffset + params.m_CycleOffset;
    const bool negative = params.m_Time < 0.0f;
    float uCur = 0.0f, nCur = 0.0f, uPrev = 0.0f, nPrev = 0.0f;
    // The u values serve below as the share of the cycle and the n values as the cycle count, for
    // the current and the previous time.
    ComputeClipTime(loop, uCur, nCur, negative, params.m_Time, constant.m_StartTime, constant.m_StopTime, offset, params.m_Speed, params.m_FrameRate);
    ComputeClipTime(loop, uPrev, nPrev, negative, params.m_PreviousTime, constant.m_StartTime, constant.m_StopTime, offset, params.m_Speed,
                    params.m_FrameRate);

    const xform rootRawPrev = GetValuesX(constant, previousValues, kRootSlot);
    const xform rootRawCur = GetValuesX(constant, currentValues, kRootSlot);
    xform footPrev[2], footCur[2];
    if (human)
        for (int32_t side = 0; side < 2; ++side)
        {
            footPrev[side] = GetValuesX(constant, previousValues, kGoalSlot + 7 * side);
            footCur[side] = GetValuesX(constant, currentValues, kGoalSlot + 7 * side);
        }

    xform start, stop, prev, cur, bodyPrev, bodyCur;
    if (hasMotion || hasRoot)
    {
        const int32_t slot = hasMotion ? kMotionSlot : kRootSlot;
        start = GetStartX(constant, slot);
        stop = GetStopX(constant, slot);
        cur = GetValuesX(constant, currentValues, slot);
        prev = GetValuesX(constant, previousValues, slot);
        rootState.m_HasPosition = rootState.m_HasRotation = 1;
    }
    else
    {
        start = genericRoot->m_StartX;
        stop = genericRoot->m_StopX;
        prev = genericRoot->m_PreviousX;
        cur = genericRoot->m_CurrentX;
        rootState.m_HasPosition = genericRoot->m_HasPosition;
        rootState.m_HasRotation = genericRoot->m_HasRotation;
        // The generic source leaves the body as sampled, not relative to the motion transform.
        bodyCur = rootRawCur;
        bodyPrev = rootRawPrev;
    }

    if (rootDriven)
    {
        motion.m_HorizontalWeight = constant.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
        // Only the turn about the vertical axis drives the root; tilt stays with the body, which
        // is taken relative to these transforms later.
        for (xform* x : {&start, &stop, &cur, &prev})
            x->q = YawOf(x->q);
        if (human && constant.m_HeightFromFeet)
        {
            const xform& d0 = constant.m_DeltaPose.m_GoalArray[0].m_X;
            const xform& d1 = constant.m_DeltaPose.m_GoalArray[1].m_X;
            start.t.y = LowestFoot(start.t.y, XFormMul(constant.m_StartX, constant.m_LeftFootStartX),
                                   XFormMul(constant.m_StartX, constant.m_RightFootStartX));
            // The goal delta takes the stop foot to the start foot, so the stop foot is recovered
            // as the start foot times the inverse delta.
            stop.t.y = LowestFoot(stop.t.y, XFormMul(constant.m_StopX, XFormMul(constant.m_LeftFootStartX, Inverse(d0))),
                                  XFormMul(constant.m_StopX, XFormMul(constant.m_RightFootStartX, Inverse(d1))));
            cur.t.y = LowestFoot(cur.t.y, XFormMul(rootRawCur, footCur[0]), XFormMul(rootRawCur, footCur[1]));
            prev.t.y = LowestFoot(prev.t.y, XFormMul(rootRawPrev, footPrev[0]), XFormMul(rootRawPrev, footPrev[1]));
        }
        // The offsets are measured from the start before it is moved, so they must be complete
        // before the first ApplyRootOffset.
        float3 offsetT{0.0f, constant.m_Level, 0.0f, 0.0f};
        float4 offsetQ = OrientationOffsetQ(constant.m_OrientationOffsetY);
        if (constant.m_KeepOriginalPositionY)
            offsetT.y = constant.m_Level - start.t.y;
        if (constant.m_KeepOriginalPositionXZ)
        {
            offsetT.x = -start.t.x;
            offsetT.z = -start.t.z;
        }
        if (constant.m_KeepOriginalOrientation)
            offsetQ = Store4(Normalize(QMul(Load(offsetQ), QConj(Load(start.q)))));
        // The start goes first because the other three copy its adjusted values wherever a
        // component is pinned.
        ApplyRootOffset(start, offsetT, offsetQ, start, false, false, constant.m_LoopBlendPositionXZ);
        for (xform* x : {&stop, &cur, &prev})
            ApplyRootOffset(*x, offsetT, offsetQ, start, constant.m_LoopBlendOrientation, constant.m_LoopBlendPositionY,
                            constant.m_LoopBlendPositionXZ);
    }
    if (hasMotion || hasRoot)
    {
        // Uses the adjusted motion transform, so movement pinned out of the root, such as height,
        // shows up in the body instead.
        bodyCur = BodyRelative(cur, rootRawCur);
        bodyPrev = BodyRelative(prev, rootRawPrev);
    }

    if (loop && constant.m_LoopBlend)
    {
        // a and b are the body relative to the motion at the start and the stop, and b ∘ mismatch
        // = a. If the body ends 0.1 too low without rotation, it is raised 0.05 at u = 0.5 and the
        // full 0.1 at u = 1, where it meets the start again.
        const xform a = XFormInvMul(start, constant.m_StartX);
        const xform b = XFormInvMul(stop, constant.m_StopX);
        xform mismatch = XFormInvMul(b, a);
        mismatch.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
        bodyCur = AppendRigid(bodyCur, Partial(mismatch, uCur));
        bodyPrev = AppendRigid(bodyPrev, Partial(mismatch, uPrev));
        if (human)
            for (int32_t side = 0; side < 2; ++side)
            {
                const xform& d = constant.m_DeltaPose.m_GoalArray[side].m_X;
                footCur[side] = AppendRigid(footCur[side], Partial(d, uCur));
                footPrev[side] = AppendRigid(footPrev[side], Partial(d, uPrev));
            }
    }
    if (human)
        for (int32_t side = 0; side < 2; ++side)
        {
            // Follows the loop blend, so the feet also inherit the body's correction.
            footCur[side] = XFormMul(bodyCur, footCur[side]);
            footPrev[side] = XFormMul(bodyPrev, footPrev[side]);
        }

    V dT = math4::Zero(), dQ = QIdentity(), S = math4::Splat(1.0f);
    if (loop)
    {
        // When the time wraps from 0.9 to 0.1, one carried cycle puts the current transform beyond
        // the stop. The delta is then a short step forward, not a jump back to the start.
        const xform carried = CarryCycles(cur, start, stop, std::trunc(nCur - nPrev), params.m_Speed);
        const xform d = XFormInvMul(prev, carried);
        dT = Load(d.t);
        dQ = Load(d.q);
        S = Load(d.s);
    }
    else if (params.m_PreviousTime != params.m_Time)
    {
        const V inverse = QConj(Load(prev.q));
        dT = QRotate(inverse, Load(cur.t) - Load(prev.t));
        dQ = QMul(inverse, Load(cur.q));
    }
    // Dividing by w leaves the axis times the tangent of the half angle. Dropping x and z there
    // keeps only the yaw, and rebuilding with w = 1 gives a unit quaternion with positive w.
    float4 q = Store4(dQ);
    const float w = SafeW(q.w);
    float3 g{q.x / w, q.y / w, q.z / w, 0.0f};
    if (rootDriven)
    {
        float3 t = Store3(dT);
        if (constant.m_LoopBlendPositionY)
            t.y = 0.0f;
        if (constant.m_LoopBlendPositionXZ)
            t.x = t.z = 0.0f;
        dT = Load(t);
        g = constant.m_LoopBlendOrientation ? float3{} : float3{0.0f, g.y, 0.0f, 0.0f};
    }
    dQ = Normalize(math4::Set(g.x, g.y, g.z, 1.0f));

    rootState.m_BodyX = bodyCur;
    // These three are stored before the cycles are carried and before mirroring.
    rootState.m_SampledRootX = cur;
    rootState.m_StopX = stop;
    rootState.m_StartX = start;
    // Comes after the delta, which has already accounted for the cycles between the samples. Speed
    // 0 lets the sign of nCur alone choose the direction.
    if (loop && params.m_CarryCycles)
        cur = CarryCycles(cur, start, stop, std::trunc(nCur), 0.0f);
    if (human && !notMirrored)
    {
        for (xform* x : {&cur, &start, &stop, &bodyCur})
            MirrorX(*x);
        dT = dT * kMirrorT;
        dQ = dQ * kMirrorQ;
        for (int32_t side = 0; side < 2; ++side)
        {
            MirrorFoot(footCur[side]);
            MirrorFoot(footPrev[side]);
        }
        // A mirrored left foot is the right foot. The previous pair is swapped too, because the
        // foot deltas below compare the same side.
        std::swap(footCur[0], footCur[1]);
        std::swap(footPrev[0], footPrev[1]);
    }

    // The times are fractions of the clip: from 0.25 to 0.5 of a 2-second clip at speed 2 gives
    // 0.25 × 2 / 2 = 0.25 seconds. Time running backward gives a negative value.
    motion.m_DeltaTime =
        params.m_Speed == 0.0f ? 0.0f : (params.m_Time - params.m_PreviousTime) * (constant.m_StopTime - constant.m_StartTime) / std::fabs(params.m_Speed);
    motion.m_DeltaX.t = Store3(dT);
    motion.m_DeltaX.q = Store4(dQ);
    motion.m_LeftFootX = footCur[0];
    motion.m_RightFootX = footCur[1];
    rootState.m_BodyX = bodyCur;
    rootState.m_RootX = params.m_StartRelative ? XFormInvMul(start, cur) : cur;

    // Also keeps the foot speeds from being divided by a zero time.
    if (!human || motion.m_DeltaTime == 0.0f)
        return;
    xform* deltas[2] = {&motion.m_LeftFootDeltaX, &motion.m_RightFootDeltaX};
    float* speeds[2] = {&motion.m_LeftFootSpeed, &motion.m_RightFootSpeed};
    float* angularSpeeds[2] = {&motion.m_LeftFootAngularSpeed, &motion.m_RightFootAngularSpeed};
    for (int32_t side = 0; side < 2; ++side)
    {
        const xform& p = footPrev[side];
        const xform& c = footCur[side];
        const V inverse = QConj(Load(p.q));
        const V r = SafeRcp(Load(p.s));
        xform& delta = *deltas[side];
        // The motion delta brings the current foot into the previous root's space before the two
        // are compared. For a planted foot the terms cancel: the root moves 0.1, the foot goes
        // from 0.3 to 0.2 relative to it, and 0.1 + 0.2 - 0.3 = 0.
        delta.t = Store3(QRotate(inverse, dT + QRotate(dQ, S * Load(c.t)) - Load(p.t)) * r);
        delta.q = Store4(QMul(inverse, QMul(dQ, Load(c.q))));
        delta.s = Store3(S * Load(c.s) * r);
        *speeds[side] = Length3(Load(delta.t)) / motion.m_DeltaTime;
        *angularSpeeds[side] = Length3(Load(RotationAngles(delta.q))) / motion.m_DeltaTime;
    }
}
} // namespace kinora
