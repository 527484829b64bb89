/*
 * Converts between joint rotations and muscle values through a node's axes record, and builds a
 * skeleton pose from a human pose on top of that. A muscle is an angle about one joint-frame axis
 * divided by its limit; m_PreQ and m_PostQ carry a local rotation into and out of that frame.
 * HumanPoseToSkeletonPose is the main path: it copies the pose into scratch, folds the muscles of
 * absent bones, writes bone rotations, adds translation channels, and re-centres the hips on the
 * mass centre before placing node 0. SkeletonSetupAxes fills the axes records that the conversions
 * read. The translation and twist steps overwrite entries of globalPose as working memory.
 */
#include "Modules/Animation/kinora/MuscleSpace.h"
#include <cmath>
#include <initializer_list>
#include "Modules/Animation/kinora/AnimatorAttributes.h"
#include "Modules/Animation/kinora/Human.h"
#include "Modules/Animation/kinora/HumanConstants.h"
#include "Modules/Animation/kinora/HumanPoseOps.h"
#include "Modules/Animation/kinora/KinoraSimd.h"
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Simd/Float4Approx.h"
#include "Runtime/Math/Simd/QuaternionToEulerSimd.h"

namespace kinora
{
namespace
{
using namespace simd;

// Just under a quarter turn (pi/2 is about 1.5707963). A half angle held within it has a cosine
// above zero, so the tangent taken in AxesMusclesToQuaternion stays finite and keeps its sign.
constexpr float kHalfAngleLimit = 1.5707954f;

// The muscle on axis x, y and z of each body bone.
const int8_t kBoneMuscles[kAvatarBodyPartCount][3] = {
    {-1, -1, -1}, {23, 22, 21}, {31, 30, 29}, {25, -1, 24}, {33, -1, 32}, {-1, 27, 26}, {-1, 35, 34}, {2, 1, 0},    {5, 4, 3},
    {8, 7, 6},    {11, 10, 9},  {14, 13, 12}, {-1, 38, 37}, {-1, 47, 46}, {41, 40, 39}, {50, 49, 48}, {43, -1, 42}, {52, -1, 51},
    {-1, 45, 44}, {-1, 54, 53}, {-1, -1, 28}, {-1, -1, 36}, {-1, 16, 15}, {-1, 18, 17}, {-1, 20, 19}};

// Keeps the struct's defaults. The minimum is positive and the maximum negative there, which sends
// both limit functions down their pass-through branches.
const AxesDescription kBodyAxesDescription;

inline bool Has(const Human& human, int32_t bone) { return human.m_HumanBoneIndex[bone] >= 0; }

// signbit tests the sign bit itself, so -0.0 negates and +0.0 does not. Applying the same sign
// twice gives the value back, which lets both conversion directions share this.
inline float SignOf(float sign, float value) { return std::signbit(sign) ? -value : value; }

// The limit step: an angle to its muscle value, and back.
inline float LimitToMuscle(float angle, float min, float max)
{
    // The sign of each limit picks the mode for its own direction: an ordinary limit divides, a
    // zero limit locks the direction at 0, and a limit of the opposite sign passes the angle
    // through in radians. With min -0.5 and max 1.0, an angle of -0.25 gives -0.5 and 0.25 gives
    // 0.25. Nothing is clamped, so an angle of 2.0 gives muscle 2.0.
    if (angle < 0.0f)
        return min < 0.0f ? angle / -min : (min > 0.0f ? angle : 0.0f);
    return max > 0.0f ? angle / max : (max < 0.0f ? angle : 0.0f);
}
inline float MuscleToAngle(float muscle, float min, float max)
{
    // Follows the branches of LimitToMuscle, so a round trip restores the angle except where the
    // limit is zero and the turn is lost. Muscle -0.5 with min -0.5 gives -0.25.
    if (muscle < 0.0f)
        return min < 0.0f ? muscle * -min : (min > 0.0f ? muscle : 0.0f);
    return max > 0.0f ? muscle * max : (max < 0.0f ? muscle : 0.0f);
}

inline V Position(const SkeletonPose& pose, int32_t node) { return XYZ(Load(pose.m_X[node].t)); }

// The nearest present ancestor of a human bone, stopping at the hips.
int32_t PresentAncestor(const Human& human, int32_t bone)
{
    // The walk ends at bone 0 without testing it and can also end on a negative parent, so the
    // caller has to check the result before using it.
    int32_t walk = GetHumanBoneParent(bone);
    while (walk > 0 && !Has(human, walk))
        walk = GetHumanBoneParent(walk);
    return walk;
}

// Moves `share` of each muscle in from into to, clearing from; nothing when
// bone is present.
void FoldMuscles(const Human& human, HumanPose& pose, int32_t bone, std::initializer_list<int32_t> from, std::initializer_list<int32_t> to,
                 std::initializer_list<float> shares)
{
    if (Has(human, bone))
        return;
    // The three lists advance together and only the end of from is tested, so to and shares need
    // at least as many entries.
    const int32_t* f = from.begin();
    const int32_t* t = to.begin();
    const float* s = shares.begin();
    for (; f != from.end(); ++f, ++t, ++s)
        pose.m_DoFArray[*t] += *s * pose.m_DoFArray[*f];
    // Clears what the muscle table lists for the bone. Folding the same pose again then adds zeros
    // instead of counting the bone twice.
    for (int32_t muscle : kBoneMuscles[bone])
        if (muscle >= 0)
            pose.m_DoFArray[muscle] = 0.0f;
}

// The twist step of one limb segment: part of the parent's twist moves into
// the child, which keeps its orientation.
void FixTwist(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t parentBone, int32_t childBone, float factor)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t p = human.m_HumanBoneIndex[parentBone];
    const int32_t c = human.m_HumanBoneIndex[childBone];
    if (p < 0 || c < 0 || !SkeletonNodeAxes(skeleton, p))
        return;
    // Rotations are taken relative to p's parent, if it has one; that frame cancels out when the
    // child is turned back to local. c has to lie below p.
    SkeletonPoseComputeGlobalRotationBelow(skeleton, local, global, c, p);
    // Saved by value before p changes, because the recomputation further down overwrites this
    // entry.
    const float4 childRotation = global.m_X[c].q;

    const float4 old = local.m_X[p].q;
    float4 muscles = AxesRotationToMuscles(skeleton, local, p);
    // Lane x is the twist about the bone. A factor of 1 leaves the twist with the parent, while 0
    // hands it over to the child.
    muscles.x *= factor;
    AxesMusclesToRotation(skeleton, local, muscles, p);
    // Type 1 axes twist before they swing, so scaling x does not move the bone. With type 2 the
    // twist comes after the swing and carries the bone along; this turn brings the bone axis back.
    local.m_X[p].q = AxesKeepBoneAxis(skeleton, old, local.m_X[p].q, p);

    // Carries p's new rotation down to c's parent, which must be current when c's saved global
    // rotation is turned into a local one.
    SkeletonPoseComputeGlobalRotationNode(skeleton, local, global, c, p);
    global.m_X[c].q = childRotation;
    SkeletonPoseComputeLocalRotationNode(skeleton, global, local, c, c);
}
} // namespace

const AxesDescription& GetHumanBodyAxesDescription()
{
    return kBodyAxesDescription;
}

int32_t GetHumanBoneMuscle(int32_t bone, int32_t axis)
{
    if (bone < 0 || bone >= kAvatarBodyPartCount || axis < 0 || axis > 2)
        return -1;
    // Row 0 is -1 throughout, so bone 0 has no muscle.
    return kBoneMuscles[bone][axis];
}

float4 AxesQuaternionToMuscles(const Axes& axes, const float4& rotation)
{
    // Undoes the pre- and post-rotation, leaving the turn inside the joint frame. The conjugate is
    // the inverse up to length, and Normalize removes the length.
    const V q = Normalize(QMul(QMul(QConj(Load(axes.m_PreQ)), Load(rotation)), Load(axes.m_PostQ)));
    float angle[3];
    if (axes.m_Type == 3)
    {
        const V euler = QuaternionToEulerSIMD(q, kOrderXYZ);
        angle[0] = math4::GetLane<0>(euler);
        angle[1] = math4::GetLane<1>(euler);
        angle[2] = math4::GetLane<2>(euler);
    }
    else
    {
        // Dividing by w turns the components into half-angle tangents and makes q and -q give the
        // same muscles. A half turn has w near 0, where the 1e-6 floor keeps the quotients finite.
        float w = math4::GetLane<3>(q);
        if (std::fabs(w) < 1e-6f)
            w = 1e-6f;
        const float x = math4::GetLane<0>(q) / w, y = math4::GetLane<1>(q) / w, z = math4::GetLane<2>(q) / w;
        float h[3] = {x, y, z};
        if (axes.m_Type == 1 || axes.m_Type == 2)
        {
            // Type 1 is swing times twist, which stores y + x*z and z - x*y; type 2 is twist times
            // swing, with the products' signs swapped. This solves the pair back for y and z, and
            // 1 + x*x cannot be zero. Type 1 with x = 1, y = 0.5, z = 0 is stored as (1, 0.5,
            // -0.5) and comes back as (0.5 + 0.5) / 2 = 0.5 and (-0.5 + 0.5) / 2 = 0.
            const float k = axes.m_Type == 1 ? 1.0f : -1.0f;
            const float r = 1.0f / (1.0f + x * x);
            h[1] = (y - k * z * x) * r;
            h[2] = (z + k * y * x) * r;
        }
        const float sign[3] = {axes.m_Sgn.x, axes.m_Sgn.y, axes.m_Sgn.z};
        // The doubled arc tangent lies between -pi and pi, so a turn beyond that range comes back
        // as its shorter equivalent.
        for (int i = 0; i < 3; ++i)
            angle[i] = 2.0f * std::atan(SignOf(sign[i], h[i]));
    }
    const float min[3] = {axes.m_Min.x, axes.m_Min.y, axes.m_Min.z};
    const float max[3] = {axes.m_Max.x, axes.m_Max.y, axes.m_Max.z};
    return float4{LimitToMuscle(angle[0], min[0], max[0]), LimitToMuscle(angle[1], min[1], max[1]), LimitToMuscle(angle[2], min[2], max[2]),
                  0.0f};
}

float4 AxesMusclesToQuaternion(const Axes& axes, const float4& muscles)
{
    V t;
    if (axes.m_Type == 3)
    {
        V s, c;
        // The lanes serve directly as Euler angles in radians, and the terms below multiply out a
        // turn about x, then y, then z.
        math4::SinCosApprox(Load(muscles) * math4::Splat(0.5f), s, c);
        const float sx = math4::GetLane<0>(s), sy = math4::GetLane<1>(s), sz = math4::GetLane<2>(s);
        const float cx = math4::GetLane<0>(c), cy = math4::GetLane<1>(c), cz = math4::GetLane<2>(c);
        t = math4::Set(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz, cx * cy * cz + sx * sy * sz);
    }
    else
    {
        const float m[3] = {muscles.x, muscles.y, muscles.z};
        const float min[3] = {axes.m_Min.x, axes.m_Min.y, axes.m_Min.z};
        const float max[3] = {axes.m_Max.x, axes.m_Max.y, axes.m_Max.z};
        float half[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 3; ++i)
        {
            // A half angle past a quarter turn would flip the sign of the tangent, hence the
            // clamp. Muscle 0.5 with max 1.0 gives angle 0.5 and half angle 0.25, whose tangent is
            // about 0.255.
            const float h = 0.5f * WrapAngle(MuscleToAngle(m[i], min[i], max[i]));
            half[i] = h < -kHalfAngleLimit ? -kHalfAngleLimit : (h > kHalfAngleLimit ? kHalfAngleLimit : h);
        }
        V s, c;
        math4::SinCosApprox(math4::Load(half), s, c);
        float tangent[4];
        math4::Store(tangent, s / c);
        const float x = SignOf(axes.m_Sgn.x, tangent[0]), y = SignOf(axes.m_Sgn.y, tangent[1]), z = SignOf(axes.m_Sgn.z, tangent[2]);
        // The swing and twist product is written out for quaternions with w = 1, and the Normalize
        // after the branches restores unit length. Changing a sign here needs the matching change
        // in AxesQuaternionToMuscles.
        if (axes.m_Type == 1)
            t = math4::Set(x, y + x * z, z - x * y, 1.0f);
        else if (axes.m_Type == 2)
            t = math4::Set(x, y - x * z, z + x * y, 1.0f);
        else
            t = math4::Set(x, y, z, 1.0f);
        t = Normalize(t);
    }
    return Store4(Normalize(QMul(QMul(Load(axes.m_PreQ), t), QConj(Load(axes.m_PostQ)))));
}

float4 AxesRotationToMuscles(const Skeleton& skeleton, const SkeletonPose& localPose, int32_t node)
{
    const float4& q = localPose.m_X[node].q;
    if (const Axes* axes = SkeletonNodeAxes(skeleton, node))
        return AxesQuaternionToMuscles(*axes, q);
    // Without axes the fourth lane is 1 and the others are the components over w, a form that
    // AxesMusclesToRotation normalises back into the same rotation.
    const float w = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
    return float4{q.x / w, q.y / w, q.z / w, 1.0f};
}

void AxesMusclesToRotation(const Skeleton& skeleton, SkeletonPose& localPose, const float4& muscles, int32_t node)
{
    // Both branches write only q, so the node's translation and scale stay. The branch without
    // axes still writes to the pose, so node has to be a valid index.
    if (const Axes* axes = SkeletonNodeAxes(skeleton, node))
        localPose.m_X[node].q = AxesMusclesToQuaternion(*axes, muscles);
    else
        localPose.m_X[node].q = Store4(Normalize(math4::Set(muscles.x, muscles.y, muscles.z, 1.0f)));
}

float4 SkeletonSetupAxes(Skeleton& skeleton, const SkeletonPose& globalPose, const AxesDescription& description, int32_t node, int32_t child,
                         int32_t flag, float scale)
{
    if (!SkeletonNodeAxes(skeleton, node))
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    Axes& axes = skeleton.m_AxesArray[skeleton.m_Node[node].m_AxesId];
    const float4& lo = description.m_LimitMin;
    const float4& hi = description.m_LimitMax;
    // The limit functions work in radians. The conversion keeps the signs, so the default limits
    // still select pass-through.
    axes.m_Min = float3{lo.x * kDegreesToRadians, lo.y * kDegreesToRadians, lo.z * kDegreesToRadians, 0.0f};
    axes.m_Max = float3{hi.x * kDegreesToRadians, hi.y * kDegreesToRadians, hi.z * kDegreesToRadians, 0.0f};
    const float mirror = flag == 0 ? -1.0f : 1.0f;
    axes.m_Sgn = float4{description.m_Sgn.x * mirror, description.m_Sgn.y, description.m_Sgn.z * mirror, 0.0f};
    axes.m_Length = 1.0f;
    axes.m_Type = description.m_Type;

    // This identity frame remains when neither the child nor the selector gives a usable
    // direction.
    V x = math4::Set(1.0f, 0.0f, 0.0f, 0.0f), y = math4::Set(0.0f, 1.0f, 0.0f, 0.0f), z = math4::Set(0.0f, 0.0f, 1.0f, 0.0f);
    const V main = XYZ(Load(description.m_MainAxis));
    // Builds a right-handed frame with x along u and y along main cross u. A u that is zero or
    // parallel to main is refused and the previous frame kept; the negated comparison refuses NaN
    // too. With main = +Z and u = +X, y is +Y and z is +Z.
    auto aim = [&](V u) {
        const V across = Cross(main, u);
        if (!(Length3(across) > 1e-15f))
            return false;
        x = Normalize3(u);
        y = Normalize3(across);
        z = Cross(x, y);
        return true;
    };
    if (child >= 0 && uint32_t(child) < globalPose.m_Count)
    {
        // A negative scale points the bone axis away from the child.
        const V v = (Position(globalPose, child) - Position(globalPose, node)) * math4::Splat(scale);
        const float length = Length3(v);
        if (length > 1e-15f && aim(v))
            axes.m_Length = length;
    }
    // Runs after the child step, so a selector replaces the direction but not the length taken
    // from the child. If the selected axis is parallel to main, the earlier frame stays as well.
    if (description.m_BoneAxis != 0)
    {
        const int32_t selector = description.m_BoneAxis;
        const float sign = selector >= 1 && selector <= 3 ? 1.0f : -1.0f;
        const int32_t axis = selector == 1 || selector == -1 ? 0 : (selector == 2 || selector == -2 ? 1 : 2);
        aim(math4::Set(axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f, 0.0f));
    }
    axes.m_Length *= std::fabs(scale);

    const V frame = Normalize(QuaternionFromColumns(x, y, z));
    V p = Load(description.m_PreQ);
    // Negating w gives the conjugate up to overall sign, which is the inverse rotation, so the
    // mirrored side turns the opposite way.
    if (flag == 0)
        p = p * math4::Set(1.0f, 1.0f, 1.0f, -1.0f);
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    const V parentRotation = parent >= 0 && uint32_t(parent) < globalPose.m_Count ? Load(globalPose.m_X[parent].q) : QIdentity();
    // m_PostQ is the joint frame seen from the node, m_PreQ the frame seen from the parent with p
    // applied. With p the identity, pre times inverse post reduces to inverse parent times node,
    // the reference local rotation. That is why muscles at 0 reproduce the reference pose.
    axes.m_PostQ = Store4(Normalize(QMul(QConj(Load(globalPose.m_X[node].q)), frame)));
    axes.m_PreQ = Store4(Normalize(QMul(QMul(QConj(parentRotation), p), frame)));
    return axes.m_PreQ;
}

void HumanApplyBoneMuscles(const Human& human, const HumanPose& humanPose, SkeletonPose& localPose, int32_t humanBone)
{
    const int32_t node = human.m_HumanBoneIndex[humanBone];
    if (node < 0)
        return;
    const int8_t* muscles = kBoneMuscles[humanBone];
    // An axis without a muscle gets 0, its reference angle. humanBone indexes the tables
    // unchecked, so it has to be a body bone.
    auto value = [&](int i) { return muscles[i] >= 0 ? humanPose.m_DoFArray[muscles[i]] : 0.0f; };
    AxesMusclesToRotation(*human.m_Skeleton, localPose, float4{value(0), value(1), value(2), 0.0f}, node);
}

void HumanApplyMuscles(const Human& human, const HumanPose& humanPose, SkeletonPose& localPose)
{
    // Bone 0, the hips, is left out, so its placement survives a second run;
    // HumanPoseToSkeletonPose relies on this when it applies an override.
    for (int32_t bone = 1; bone < kAvatarBodyPartCount; ++bone)
        HumanApplyBoneMuscles(human, humanPose, localPose, bone);
    if (human.m_HasLeftHand && human.m_LeftHand)
        HandPoseToSkeleton(*human.m_LeftHand, *human.m_Skeleton, humanPose.m_LeftHandPose, localPose);
    if (human.m_HasRightHand && human.m_RightHand)
        HandPoseToSkeleton(*human.m_RightHand, *human.m_Skeleton, humanPose.m_RightHandPose, localPose);
}

void HandPoseToSkeleton(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose, SkeletonPose& localPose)
{
    for (int32_t finger = 0; finger < kHumanFingerCount; ++finger)
    {
        // Per finger: 1 Stretched, Spread, 2 Stretched, 3 Stretched.
        const float* dof = handPose.m_DoFArray + finger * kHumanFingerMuscleCount;
        // The first phalanx spreads about y and stretches about z, the others only stretch. The
        // spread is dof[1], which is why it stands before dof[0] here.
        const float4 triples[kHumanPhalanxCount] = {{0.0f, dof[1], dof[0], 0.0f}, {0.0f, 0.0f, dof[2], 0.0f}, {0.0f, 0.0f, dof[3], 0.0f}};
        for (int32_t phalanx = 0; phalanx < kHumanPhalanxCount; ++phalanx)
        {
            const int32_t node = hand.m_HandBoneIndex[finger * kHumanPhalanxCount + phalanx];
            if (node >= 0 && uint32_t(node) < localPose.m_Count)
                AxesMusclesToRotation(skeleton, localPose, triples[phalanx], node);
        }
    }
}

void HumanFoldMissingBoneMuscles(const Human& human, HumanPose& pose)
{
    FoldMuscles(human, pose, kNeck, {9, 10, 11}, {12, 13, 14}, {1.0f, 1.0f, 1.0f});
    // Upper chest has to go before chest so that, with both absent, its share travels on to
    // muscles 0 to 2. With muscle 6 at 0.4 and muscle 3 at 0.1, muscle 3 becomes 0.1 + 0.5 * 0.4 =
    // 0.3, and muscle 0 then gains 0.3. In the other order 0.2 would be left in the absent chest's
    // muscle 3.
    FoldMuscles(human, pose, kUpperChest, {6, 7, 8}, {3, 4, 5}, {0.5f, 0.5f, 0.5f});
    FoldMuscles(human, pose, kChest, {3, 4, 5}, {0, 1, 2}, {1.0f, 1.0f, 1.0f});
    // A shoulder has only y and z muscles, so the upper arm's x muscle receives nothing. Muscle 37
    // at 0.4 adds 0.06 to muscle 39.
    FoldMuscles(human, pose, kLeftShoulder, {37, 38}, {39, 40}, {0.15f, 0.28125f});
    FoldMuscles(human, pose, kRightShoulder, {46, 47}, {48, 49}, {0.15f, 0.28125f});
}

void HumanApplyTranslationChannels(const Human& human, const HumanPose& humanPose, const SkeletonPose& defaultPose, SkeletonPose& localPose,
                                   SkeletonPose& globalPose)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    for (int32_t k = 0; k < int32_t(HumanPose::kTDoFCount); ++k)
    {
        const int32_t bone = GetTDoFBone(k);
        const int32_t ancestor = PresentAncestor(human, bone);
        if (!Has(human, bone) || ancestor < 0 || !Has(human, ancestor))
            continue;
        const int32_t b = human.m_HumanBoneIndex[bone];
        const int32_t c = human.m_HumanBoneIndex[ancestor];
        // The result goes back into b's local transform, so placements relative to this node are
        // enough. Resetting it saves computing the chain up to the root and drops what an earlier
        // channel left there.
        const int32_t above = skeleton.m_Node[c].m_ParentId;
        if (above >= 0)
            globalPose.m_X[above] = xform();
        // Starts from the default translation so that offsets do not pile up when the channels are
        // applied to the same pose a second time.
        localPose.m_X[b].t = defaultPose.m_X[b].t;
        SkeletonPoseComputeGlobalNode(skeleton, localPose, globalPose, b, c);
        const xform& g = globalPose.m_X[c];
        // The channel is an offset along the joint axes of the ancestor, not of b. At unit node
        // scale, with m_Scale 0.9, a channel value of 0.1 moves b by 0.09.
        const V frame = Load(HumanJointFrameRotation(human, c, g.q));
        const V offset = QRotate(frame, Load(g.s) * XYZ(Load(humanPose.m_TDoFArray[k])) * math4::Splat(human.m_Scale));
        globalPose.m_X[b].t = Store3(Load(globalPose.m_X[b].t) + offset);
        // With b as the stop node too, only b is written. Nodes below follow, since their locals
        // are relative to it.
        SkeletonPoseComputeLocalNode(skeleton, globalPose, localPose, b, b);
    }
}

void HumanPoseToSkeletonPose(const Human& human, const HumanPose& humanPose, const HumanPose* overridePose, const xform& bodyX,
                             HumanPose& scratch, SkeletonPose& localPose, SkeletonPose& globalPose)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const V scale = math4::Set(human.m_Scale, human.m_Scale, human.m_Scale, 1.0f);
    // Folding rewrites muscles, so the work happens on scratch and the caller's pose stays
    // unchanged.
    HumanPoseCopy(scratch, humanPose, false);
    scratch.m_RootX.t = Store3(Load(scratch.m_RootX.t) * scale);
    scratch.m_RootX = XFormMul(bodyX, scratch.m_RootX);
    const HumanPose& goals = overridePose ? *overridePose : humanPose;
    for (uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        xform x = goals.m_GoalArray[g].m_X;
        x.t = Store3(Load(x.t) * scale);
        x = XFormMul(bodyX, x);
        // Goals 0 and 1 are the feet, which shift by the foot's axes length along the goal's own
        // -X: 0.08 for a length of 0.08 at unit scale. An absent foot has a negative index, for
        // which SkeletonNodeAxes gives null, and the goal stays put.
        const int32_t foot = g == 0 ? kLeftFoot : (g == 1 ? kRightFoot : -1);
        if (foot >= 0)
            if (const Axes* axes = SkeletonNodeAxes(skeleton, human.m_HumanBoneIndex[foot]))
                x.t = Store3(Load(x.t) + QRotate(Load(x.q), Load(x.s) * math4::Set(-axes->m_Length, 0.0f, 0.0f, 0.0f)));
        scratch.m_GoalArray[g].m_X = x;
    }

    const SkeletonPose& defaultPose = *human.m_SkeletonPose;
    CopyPose(defaultPose, localPose);
    auto applyMuscles = [&]() {
        HumanFoldMissingBoneMuscles(human, scratch);
        HumanApplyMuscles(human, scratch, localPose);
        if (human.m_HasTDoF)
            HumanApplyTranslationChannels(human, scratch, defaultPose, localPose, globalPose);
    };
    applyMuscles();

    // The mass centre and body rotation are read from the globals, so muscles and translations
    // have to be applied first.
    SkeletonPoseComputeGlobal(skeleton, localPose, globalPose);
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    if (hips >= 0)
    {
        // Re-expresses the hips relative to the mass centre and body rotation. With the hips
        // directly under node 0, the root transform written there later places the body as a whole
        // rather than the hips.
        const V center = Load(HumanCenterOfMass(human, globalPose));
        const V inverseBody = QConj(Load(HumanBodyRotation(human, globalPose)));
        const xform& g = globalPose.m_X[hips];
        xform& l = localPose.m_X[hips];
        l.t = Store3(QRotate(inverseBody, XYZ(Load(g.t)) - center));
        l.q = Store4(QMul(inverseBody, Load(g.q)));
        l.s = g.s;
    }
    if (overridePose)
    {
        // The hips keep the placement worked out from the base pose; only the bones below them
        // take the override's muscles.
        HumanPoseCopy(scratch, *overridePose, true);
        applyMuscles();
    }
    if (localPose.m_Count != 0)
        localPose.m_X[0] = scratch.m_RootX;
}

float3 HumanComputeHintPosition(const Human& human, const SkeletonPose& globalPose, int32_t goal)
{
    const int32_t lower[4] = {kLeftLowerLeg, kRightLowerLeg, kLeftLowerArm, kRightLowerArm};
    // The zero vector returned here cannot be told from a joint that sits at the origin.
    if (goal < 0 || goal > 3 || !Has(human, lower[goal]))
        return float3{};
    const V position = Position(globalPose, human.m_HumanBoneIndex[lower[goal]]);
    if (goal >= 2)
        return Store3(position);
    const int32_t foot = human.m_HumanBoneIndex[goal == 0 ? kLeftFoot : kRightFoot];
    if (foot < 0)
        return Store3(position);
    const V frame = Load(HumanJointFrameRotation(human, foot, globalPose.m_X[foot].q));
    const V up = QRotate(frame, math4::Set(0.0f, 1.0f, 0.0f, 0.0f));
    // A quarter of m_Scale along the foot frame's -Y: with m_Scale 0.8 the hint lies 0.2 from the
    // knee.
    return Store3(position - up * math4::Splat(0.25f * human.m_Scale));
}

float4 HumanJointFrameRotation(const Human& human, int32_t node, const float4& rotation)
{
    const Axes* axes = SkeletonNodeAxes(*human.m_Skeleton, node);
    if (!axes)
        return rotation;
    // The result stays in the space of the rotation passed in, so a global rotation gives global
    // joint axes, with x along the bone as SkeletonSetupAxes built it.
    return Store4(Normalize(QMul(Load(rotation), Load(axes->m_PostQ))));
}

float4 HumanJointFrameRotationInverse(const Human& human, int32_t node, const float4& rotation)
{
    const Axes* axes = SkeletonNodeAxes(*human.m_Skeleton, node);
    if (!axes)
        return rotation;
    return Store4(Normalize(QMul(Load(rotation), QConj(Load(axes->m_PostQ)))));
}

float4 AxesKeepBoneAxis(const Skeleton& skeleton, const float4& oldRotation, const float4& rotation, int32_t node)
{
    const Axes* axes = SkeletonNodeAxes(skeleton, node);
    if (!axes)
        return rotation;
    const V post = Load(axes->m_PostQ);
    const V unitX = math4::Set(1.0f, 0.0f, 0.0f, 0.0f);
    const V oldX = QRotate(Normalize(QMul(Load(oldRotation), post)), unitX);
    const V newX = QRotate(Normalize(QMul(Load(rotation), post)), unitX);
    // Both X axes are in the parent's space, so r is applied from the left. Being the shortest
    // turn, its axis is perpendicular to the bone.
    const V r = Normalize(ShortestRotation(XYZ(newX), XYZ(oldX)));
    return Store4(QMul(r, Load(rotation)));
}

void HumanFixTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& globalPose)
{
    const float* tuning = human.m_Tuning;
    // On each limb the lower segment goes before the upper. The twist that the upper segment then
    // hands down stays in the lower one; in the other order part of it would travel on to the hand
    // or foot.
    FixTwist(human, localPose, globalPose, kLeftLowerArm, kLeftHand, tuning[1]);
    FixTwist(human, localPose, globalPose, kLeftUpperArm, kLeftLowerArm, tuning[0]);
    FixTwist(human, localPose, globalPose, kRightLowerArm, kRightHand, tuning[1]);
    FixTwist(human, localPose, globalPose, kRightUpperArm, kRightLowerArm, tuning[0]);
    FixTwist(human, localPose, globalPose, kLeftLowerLeg, kLeftFoot, tuning[3]);
    FixTwist(human, localPose, globalPose, kLeftUpperLeg, kLeftLowerLeg, tuning[2]);
    FixTwist(human, localPose, globalPose, kRightLowerLeg, kRightFoot, tuning[3]);
    FixTwist(human, localPose, globalPose, kRightUpperLeg, kRightLowerLeg, tuning[2]);
}

float HumanSubtreeMass(int32_t humanBone, float* out)
{
    // Rows are bones 0 to 17; higher bones are leaves. Bones 1 to 24 each appear once, so a call
    // for bone 0 fills out completely and counts no mass twice.
    static const int8_t kChildren[18][3] = {{1, 2, 7},   {3, -1, -1},  {4, -1, -1},  {5, -1, -1},   {6, -1, -1},  {20, -1, -1},
                                            {21, -1, -1}, {8, -1, -1}, {9, -1, -1},  {10, 12, 13},  {11, -1, -1}, {22, 23, 24},
                                            {14, -1, -1}, {15, -1, -1}, {16, -1, -1}, {17, -1, -1}, {18, -1, -1}, {19, -1, -1}};
    if (humanBone < 0 || humanBone >= kAvatarBodyPartCount)
        return 0.0f;
    float mass = GetHumanDefaultBoneMass(humanBone);
    if (humanBone < 18)
        for (int8_t child : kChildren[humanBone])
            if (child >= 0)
                mass += HumanSubtreeMass(child, out);
    // Children are written before their parent: for bone 5, out[20] comes first and out[5] is bone
    // 5's own mass plus that. Entries outside the sub-tree are not touched.
    out[humanBone] = mass;
    return mass;
}
} // namespace kinora
