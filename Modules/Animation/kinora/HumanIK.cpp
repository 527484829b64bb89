/*
 * Bends an animated pose towards its look-at target and limb goals by editing joint rotations and,
 * for stretch, bone offsets. The look-at runs first because turning the spine moves the arms; then
 * each limb gets its position and hint, and a second pass sets the end rotations. The stages share
 * one local and one global pose. Turning a node updates only that node's global entry, so the
 * chain below it must be recomputed before its positions are read again.
 */
#include "Modules/Animation/kinora/HumanIK.h"
#include "Modules/Animation/kinora/Human.h"
#include "Modules/Animation/kinora/KinoraSimd.h"
#include "Modules/Animation/kinora/MuscleSpace.h"
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Simd/Float4Approx.h"

namespace kinora
{
namespace
{
using namespace simd;

// Goal → end, top and middle bone.
const int32_t kLimbs[HumanPose::kGoalCount][3] = {
    {kLeftFoot, kLeftUpperLeg, kLeftLowerLeg},
    {kRightFoot, kRightUpperLeg, kRightLowerLeg},
    {kLeftHand, kLeftUpperArm, kLeftLowerArm},
    {kRightHand, kRightUpperArm, kRightLowerArm},
};

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline V Position(const SkeletonPose& pose, int32_t node) { return XYZ(Load(pose.m_X[node].t)); }

// Zero and negative inputs return 0.
float Sqrt(float v) { return v > 0.0f ? math4::GetLane<0>(math4::CorrectlyRoundedSqrt(math4::Splat(v))) : 0.0f; }

// acos(x) = atan(sqrt(1 - x²) / x), π minus that for negative x.
float Acos(float x)
{
    // For x = -0.5 the ratio is -1.732 and its arctangent -1.047, so adding π gives 2.094, or 120
    // degrees. At x = 0 the ratio is replaced by a huge finite number, which gives about π/2.
    const float r = Sqrt(1.0f - x * x) / x;
    const float a = math4::GetLane<0>(math4::AtanApprox(math4::Splat(x == 0.0f ? 3.4e38f : r)));
    return x < 0.0f ? kPi + a : a;
}

// The rotation by angle about a unit axis.
V AxisAngle(V axis, float angle)
{
    V s, c;
    math4::SinCosApprox(math4::Splat(0.5f * angle), s, c);
    return XYZ(axis) * s + math4::Set(0.0f, 0.0f, 0.0f, math4::GetLane<0>(c));
}

// (1 - t)⁴ through the log2 and exp2 approximations.
float Fourth(float oneMinusT)
{
    // This is the share of the original rotation that HumanLimbSolve leaves in the top bone. At
    // weight 0.5 it is 0.0625, so the top bone follows the solve far more closely than the middle
    // one, which is blended by the plain weight.
    return math4::GetLane<0>(math4::Exp2Approx(math4::Log2Approx(math4::Splat(oneMinusT)) * math4::Splat(4.0f)));
}

// Turns a node's global rotation by r (on the left) and recomputes its local
// rotation.
void TurnGlobal(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t node, V r)
{
    // Only this node's global entry changes. Its descendants keep their old global values until
    // the chain is recomputed.
    global.m_X[node].q = Store4(Normalize(QMul(r, Load(global.m_X[node].q))));
    SkeletonPoseComputeLocalRotationNode(skeleton, global, local, node, node);
}

// Holds references to the caller's poses and edits them in place, so it must not outlive them.
struct Solver
{
    const Human& human;
    const Skeleton& skeleton;
    SkeletonPose& local;
    SkeletonPose& global;

    int32_t Node(int32_t bone) const { return human.m_HumanBoneIndex[bone]; }
    bool Has(int32_t bone) const { return Node(bone) >= 0; }
    // The global transforms from `from` down to `node`; an absent `from`
    // starts at the hips.
    void Recompute(int32_t node, int32_t fromBone)
    {
        // The first argument is a skeleton node but the second is a human bone. If the hips are
        // absent too, only the node itself is recomputed.
        const int32_t from = Has(fromBone) ? Node(fromBone) : Node(kHips);
        SkeletonPoseComputeGlobalNode(skeleton, local, global, node, from >= 0 ? from : node);
    }
    V FrameRotation(int32_t node) const { return Load(HumanJointFrameRotation(human, node, global.m_X[node].q)); }

    // Turns one bone about its own position so that a reference carried by it, such as the eye
    // centre, looks at the target. The reference must be current on entry, and everything below
    // the bone is out of date afterwards.
    void Aim(int32_t bone, V referencePosition, V referenceRotation, V axis, V target, float weight)
    {
        const int32_t node = Node(bone);
        const float4 r = HumanAimRotation(Store3(Position(global, node)), Store3(referencePosition), Store4(referenceRotation), Store3(axis),
                                          Store3(target), weight);
        TurnGlobal(skeleton, local, global, node, Load(r));
    }

    // Takes the midpoint of the eyes' default-pose positions as an offset in the head's space and
    // carries it by the head's current scale and rotation. With either eye absent the head's own
    // position stands in. The head must be present, which LookAt checks first.
    V EyeCentre() const
    {
        const int32_t head = Node(kHead);
        const xform& g = global.m_X[head];
        if (!Has(kLeftEye) || !Has(kRightEye))
            return Position(global, head);
        const SkeletonPose& reference = *human.m_SkeletonPose;
        const V mid = (Position(reference, Node(kLeftEye)) + Position(reference, Node(kRightEye))) * math4::Splat(0.5f);
        return Position(global, head) + QRotate(Load(g.q), Load(g.s) * mid);
    }

    // The weights are x for the clamp, y for the body, z for neck and head and w for the eyes.
    // Each stage starts from what the previous one reached, so later bones only cover the
    // remaining angle.
    void LookAt(V target, const float4& weights)
    {
        if (!Has(kHead))
            return;
        const int32_t head = Node(kHead);
        const float clampWeight = Clamp01(weights.x), body = Clamp01(weights.y), headWeight = Clamp01(weights.z), eyes = Clamp01(weights.w);
        const V up = math4::Set(0.0f, 1.0f, 0.0f, 0.0f);
        if (clampWeight > 0.0f)
        {
            const V origin = EyeCentre();
            const V h = target - origin;
            // The head looks along -Y of its joint frame. The vector gets the target's distance as
            // its length, so the rotated result can replace the target directly.
            const V u = QRotate(FrameRotation(head), math4::Set(0.0f, -Length3(h), 0.0f, 0.0f));
            V b = Normalize(ShortestRotation(u, h));
            // A quaternion and its negation are the same rotation; a non-negative w is the cosine
            // of half the turn and can be compared with the cone's cosine.
            if (math4::GetLane<3>(b) < 0.0f)
                b = -b;
            V s, cosine;
            // The clamp weight sets the largest turn: 0.5 allows 90 degrees, whose half-angle
            // cosine is 0.707, and 1 allows none.
            math4::SinCosApprox(math4::Splat((1.0f - clampWeight) * 180.0f * 0.017453292f * 0.5f), s, cosine);
            const float c = math4::GetLane<0>(cosine);
            const float w = math4::GetLane<3>(b);
            // Outside the cone: pulled back onto it (and not renormalised).
            if (c > w)
            {
                // At the cone's edge k is 0 and b is unchanged. Further out k grows, and for a
                // target straight behind, w = 0 gives k = 1 and an identity rotation, so the head
                // aims straight ahead.
                const float k = (c - w) / c;
                b = XYZ(b) * math4::Splat(1.0f - k) + math4::Set(0.0f, 0.0f, 0.0f, c + (1.0f - c) * k);
            }
            target = origin + QRotate(b, u);
        }
        if (body > 0.0f && Has(kSpine))
        {
            // The lambda reads the head's global transform at each call, which is why the head is
            // recomputed between the spine, chest and upper chest.
            auto aimBody = [&](int32_t bone, float weight) { Aim(bone, Position(global, head), FrameRotation(head), up, target, weight); };
            // Every bone but the last one present takes half the weight. With body = 1 and all
            // three present the weights are 0.5, 0.5 and 1, each applied to the angle still left.
            aimBody(kSpine, Has(kChest) ? body * 0.5f : body);
            if (Has(kChest))
            {
                Recompute(head, kSpine);
                aimBody(kChest, Has(kUpperChest) ? body * 0.5f : body);
                if (Has(kUpperChest))
                {
                    Recompute(head, kChest);
                    aimBody(kUpperChest, body);
                }
            }
        }
        if (headWeight > 0.0f)
        {
            Recompute(head, kSpine);
            if (Has(kNeck))
            {
                Aim(kNeck, EyeCentre(), FrameRotation(head), up, target, headWeight * 0.5f);
                Recompute(head, kNeck);
            }
            // The eye centre sits away from the head's pivot and moves as the head turns, so one
            // turn does not line it up exactly. Each pass measures again; a head weight of 0.5
            // applies 0.25 per pass.
            for (int i = 0; i < 3; ++i)
            {
                Aim(kHead, EyeCentre(), FrameRotation(head), up, target, headWeight * headWeight);
                Recompute(head, kHead);
            }
        }
        if (eyes > 0.0f)
            for (int32_t eye : {kLeftEye, kRightEye})
            {
                if (!Has(eye))
                    continue;
                Recompute(Node(eye), kSpine);
                // The look point lies along the negative axis, so -X here makes the eyes look
                // along +X of their joint frame, unlike the head.
                Aim(eye, Position(global, Node(eye)), FrameRotation(Node(eye)), math4::Set(-1.0f, 0.0f, 0.0f, 0.0f), target, eyes);
            }
    }
};
} // namespace

// Places a look point as far from the reference as the target is, then finds the turn about the
// bone that brings the two directions together. Scaling the vector part scales the tangent of the
// half angle, not the angle: a 90 degree turn at weight 0.5 becomes about 53 degrees. Weight 0
// leaves no turn.
float4 HumanAimRotation(const float3& bonePosition, const float3& referencePosition, const float4& referenceRotation, const float3& axis,
                        const float3& target, float weight)
{
    const V reference = XYZ(Load(referencePosition));
    const V goal = XYZ(Load(target));
    const float distance = Length3(goal - reference);
    const V lookPoint = reference - QRotate(Load(referenceRotation), XYZ(Load(axis)) * math4::Splat(distance));
    const V bone = XYZ(Load(bonePosition));
    const V r = Normalize(ShortestRotation(lookPoint - bone, goal - bone));
    return Store4(Normalize(r * math4::Set(weight, weight, weight, 1.0f)));
}

void HumanLimbStretch(const Skeleton&, int32_t top, int32_t middle, int32_t end, const float3& target, float stretch, SkeletonPose& localPose,
                      SkeletonPose& globalPose)
{
    // This also keeps the division by 2 * stretch below away from zero.
    if (!(stretch > 0.0f))
        return;
    const V t = Position(globalPose, top), m = Position(globalPose, middle), e = Position(globalPose, end);
    const float length = Length3(m - t) + Length3(e - m);
    if (!(length > 0.0f))
        return;
    const float r = Length3(XYZ(Load(target)) - t) / length;
    if (!(r > 1.0f - stretch))
        return;
    // Lengthening starts before full reach and eases in quadratically. With stretch 0.1 it begins
    // at a ratio of 0.9, gives a factor of 1.025 at 1.0 and reaches its limit of 1.1 at 1.1.
    const float k = Clamp((r - (1.0f - stretch)) / (2.0f * stretch), 0.0f, 1.0f);
    const V f = math4::Splat(1.0f + stretch * k * k);
    // Only local offsets change, so the caller must recompute the global pose from the top bone
    // before solving.
    localPose.m_X[middle].t = Store3(Load(localPose.m_X[middle].t) * f);
    localPose.m_X[end].t = Store3(Load(localPose.m_X[end].t) * f);
}

void HumanLimbSolve(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const xform& goalX, SkeletonPose& localPose,
                    SkeletonPose& globalPose, float weight)
{
    // Both originals are saved before the bend is altered, because the weighted blends below must
    // start from the incoming pose.
    const V topRotation0 = Load(localPose.m_X[top].q);
    const V middleRotation0 = Load(localPose.m_X[middle].q);

    // The middle bone keeps its twist, drops any swing off its bending axis
    // and a tenth of its bend before the solve.
    float4 muscles = AxesRotationToMuscles(skeleton, localPose, middle);
    muscles.y = 0.0f;
    muscles.z *= 0.9f;
    AxesMusclesToRotation(skeleton, localPose, muscles, middle);
    SkeletonPoseComputeGlobalNode(skeleton, localPose, globalPose, end, middle);

    const V t = Position(globalPose, top), m = Position(globalPose, middle), e = Position(globalPose, end);
    const V goal = XYZ(Load(goalX.t));
    const float a = Length3(m - t), b = Length3(e - m), c = Length3(e - t), d = Length3(goal - t);
    if (a > 0.0f && b > 0.0f)
    {
        // The law of cosines gives the angle at the middle joint now and the one that puts the end
        // at the goal's distance. With a = b = 1, d = 1 gives 60 degrees; d = 3 gives -3.5,
        // clamped to -1, so an unreachable goal straightens the limb.
        const float current = Acos(Clamp((a * a + b * b - c * c) / (2.0f * a * b), -1.0f, 1.0f));
        const float wanted = Acos(Clamp((a * a + b * b - d * d) / (2.0f * a * b), -1.0f, 1.0f));
        const V axis = Normalize3(Cross(m - t, e - m));
        // A positive turn about this axis closes the joint: going from 90 to 60 degrees turns it
        // by +30.
        TurnGlobal(skeleton, localPose, globalPose, middle, Normalize(AxisAngle(axis, current - wanted)));
        localPose.m_X[middle].q = Store4(NLerp(middleRotation0, Load(localPose.m_X[middle].q), weight));
        SkeletonPoseComputeGlobalNode(skeleton, localPose, globalPose, end, middle);
    }

    // The end is measured after the middle bone's blend, so the top bone swings the limb as it
    // really is.
    const V toEnd = Position(globalPose, end) - t;
    TurnGlobal(skeleton, localPose, globalPose, top, Normalize(ShortestRotation(toEnd, goal - t)));
    // Only the local rotation is blended. The global entries from the top bone down need a
    // recompute before they are read, as HumanSolveIK does ahead of a hint or an end rotation.
    localPose.m_X[top].q = Store4(NLerp(Load(localPose.m_X[top].q), topRotation0, Fourth(1.0f - weight)));
}

void HumanLimbHint(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float3& hintPosition, SkeletonPose& localPose,
                   SkeletonPose& globalPose, float weight, float threshold)
{
    const V t = Position(globalPose, top), m = Position(globalPose, middle), e = Position(globalPose, end);
    if (!(Length3(e - t) > 0.0f))
        return;
    const V n = Normalize3(e - t);
    // Removes the part along the top-to-end line. The bend and hint offsets are then both
    // perpendicular to it, so the turn between them runs about that line and the end stays in
    // place.
    auto across = [&](V v) { return v - n * math4::Splat(Dot3(v, n)); };
    const V pm = across(m - t);
    const V ph = across(XYZ(Load(hintPosition)) - t);
    const float lm = Length3(pm);
    if (!(lm > 0.0f) || !(Length3(ph) > 0.0f))
        return;
    const float d = (Length3(m - t) + Length3(e - m)) * threshold;
    if (!(lm > d))
        return;
    // Fades the swing in so that a nearly straight limb does not jump. For a length of 1 and a
    // threshold of 0.05, an offset of 0.075 gives 0.5 and anything above 0.1 the full swing.
    const float f = lm > 2.0f * d ? 1.0f : 1.0f - (2.0f * d - lm) / d;
    const V r = Normalize(ShortestRotation(pm, ph));
    const float s = f * weight;
    TurnGlobal(skeleton, localPose, globalPose, top, Normalize(r * math4::Set(s, s, s, 1.0f)));
}

void HumanSetEndRotation(const Human& human, const float4& rotation, int32_t goal, SkeletonPose& localPose, SkeletonPose& globalPose,
                         SkeletonPose& scratchPose)
{
    if (goal < 0 || goal >= int32_t(HumanPose::kGoalCount))
        return;
    const int32_t end = human.m_HumanBoneIndex[kLimbs[goal][0]];
    const int32_t middle = human.m_HumanBoneIndex[kLimbs[goal][2]];
    if (end < 0)
        return;
    // The parent's global rotation must be current, since the local rotation is derived from it.
    // The end's own global entry is not written here.
    const int32_t parent = human.m_Skeleton->m_Node[end].m_ParentId;
    const V parentRotation = parent >= 0 ? Load(globalPose.m_X[parent].q) : QIdentity();
    localPose.m_X[end].q = Store4(Normalize(QMul(QConj(parentRotation), Load(rotation))));
    if (middle >= 0)
        HumanLimbTwistHandover(human, localPose, scratchPose, middle, end, 1, 0.05f);
}

void HumanLimbTwistHandover(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose, int32_t middle, int32_t end, int32_t iterations,
                            float thresholdDegrees)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const Axes* middleAxes = SkeletonNodeAxes(skeleton, middle);
    const Axes* endAxes = SkeletonNodeAxes(skeleton, end);
    if (iterations < 1 || !middleAxes || !endAxes)
        return;
    SkeletonPoseComputeGlobalRotationBelow(skeleton, localPose, scratchPose, end, middle);
    const float4 middleRotation0 = localPose.m_X[middle].q;
    // The orientation the end must still have after each pass; the twist may only move between the
    // two bones.
    const float4 endComposed = scratchPose.m_X[end].q;
    const V endPre = Load(endAxes->m_PreQ), endPost = Load(endAxes->m_PostQ);
    // The local rotation at which a joint's own frame is the identity.
    auto rest = [](const Axes& axes) { return Store4(Normalize(QMul(Load(axes.m_PreQ), QConj(Load(axes.m_PostQ))))); };

    float previous = 0.0f;
    for (int32_t i = 0; i < iterations; ++i)
    {
        const V frame = Normalize(QMul(QMul(QConj(endPre), Load(localPose.m_X[end].q)), endPost));
        float w = math4::GetLane<3>(frame);
        if (w > -1e-6f && w < 1e-6f)
            w = 1e-6f;
        const float x = math4::GetLane<0>(frame) / w, y = math4::GetLane<1>(frame) / w, z = math4::GetLane<2>(frame) / w;
        // x / w is the tangent of half the twist about X, so a ratio of 1 means 90 degrees.
        const float twist = math4::GetLane<0>(math4::Abs(math4::AtanApprox(math4::Splat(x)))) * 2.0f * 57.29578f;
        if (twist < thresholdDegrees || (i > 1 && twist > previous))
            break;
        previous = twist;
        if (i == 0)
        {
            localPose.m_X[middle].q = rest(*middleAxes);
            localPose.m_X[end].q = rest(*endAxes);
            SkeletonPoseComputeGlobalRotationNode(skeleton, localPose, scratchPose, end, middle);
        }
        else
        {
            // Strips the twist from the end's frame and keeps its swing, by solving frame = swing
            // * twist for the swing's y and z.
            const float r = 1.0f / (1.0f + x * x);
            const V swing = Normalize(math4::Set(0.0f, (y - x * z) * r, (z + x * y) * r, 1.0f));
            localPose.m_X[end].q = Store4(QMul(QMul(endPre, swing), QConj(endPost)));
            SkeletonPoseComputeGlobalRotationNode(skeleton, localPose, scratchPose, end, end);
        }
        // What the middle bone must add to bring the end back to its saved orientation. The next
        // step uses the middle's starting rotation to keep its bone axis, so only twist is taken
        // over.
        const V difference = QMul(Load(endComposed), QConj(Load(scratchPose.m_X[end].q)));
        localPose.m_X[middle].q = Store4(Normalize(QMul(difference, Load(localPose.m_X[middle].q))));
        localPose.m_X[middle].q = AxesKeepBoneAxis(skeleton, middleRotation0, localPose.m_X[middle].q, middle);
        SkeletonPoseComputeGlobalRotationNode(skeleton, localPose, scratchPose, end, middle);
        // Restoring the saved orientation and deriving the local rotation from it leaves the end
        // with whatever the middle bone could not take.
        scratchPose.m_X[end].q = endComposed;
        SkeletonPoseComputeLocalRotationNode(skeleton, scratchPose, localPose, end, end);
    }
}

void HumanSolveIK(const Human& human, const HumanPose& humanPose, SkeletonPose& localPose, SkeletonPose& globalPose, SkeletonPose& scratchPose)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    Solver solver{human, skeleton, localPose, globalPose};
    solver.LookAt(XYZ(Load(humanPose.m_LookAtPosition)), humanPose.m_LookAtWeight);

    for (uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        const HumanGoal& goal = humanPose.m_GoalArray[g];
        const int32_t end = solver.Node(kLimbs[g][0]), top = solver.Node(kLimbs[g][1]), middle = solver.Node(kLimbs[g][2]);
        if (end < 0 || top < 0 || middle < 0)
            continue;
        if (goal.m_WeightT > 0.0f)
        {
            // The look-at may have turned the spine, so the whole chain from the hips is refreshed
            // first.
            solver.Recompute(end, kHips);
            const float t = Clamp01(goal.m_WeightT);
            const V position = Position(globalPose, end);
            // Stretch is judged against the weighted target, while the solve below receives the
            // full goal and applies the weight itself.
            const V target = position + (XYZ(Load(goal.m_X.t)) - position) * math4::Splat(t);
            // Feet and hands have separate stretch limits, and goals 0 and 1 are the feet.
            const float stretch = t * (g < 2 ? human.m_Tuning[5] : human.m_Tuning[4]);
            HumanLimbStretch(skeleton, top, middle, end, Store3(target), stretch, localPose, globalPose);
            SkeletonPoseComputeGlobalNode(skeleton, localPose, globalPose, end, top);
            HumanLimbSolve(skeleton, top, middle, end, goal.m_X, localPose, globalPose, t);
        }
        if (goal.m_HintWeightT > 0.0f)
        {
            SkeletonPoseComputeGlobalNode(skeleton, localPose, globalPose, end, top);
            HumanLimbHint(skeleton, top, middle, end, goal.m_HintT, localPose, globalPose, Clamp01(goal.m_HintWeightT), 0.05f);
        }
    }

    for (uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        const HumanGoal& goal = humanPose.m_GoalArray[g];
        const int32_t end = solver.Node(kLimbs[g][0]);
        if (!(goal.m_WeightR > 0.0f) || end < 0)
            continue;
        solver.Recompute(end, kHips);
        // The blend runs between joint-frame rotations, so the result is converted back to a node
        // rotation before it is applied.
        const V o = solver.FrameRotation(end);
        const V q = NLerp(o, Load(goal.m_X.q), Clamp01(goal.m_WeightR));
        HumanSetEndRotation(human, HumanJointFrameRotationInverse(human, end, Store4(q)), int32_t(g), localPose, globalPose, scratchPose);
    }
}
} // namespace kinora
