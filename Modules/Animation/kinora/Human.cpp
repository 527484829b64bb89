/*
 * Measures a humanoid skeleton from the global joint positions of a pose: where each body part's
 * mass lies, the center of mass and the rotation of the body. Bones are looked up through
 * Human::m_HumanBoneIndex, where a negative entry means the bone is absent. Setup has an order:
 * bone indices first, then masses, then HumanFoldMissingBoneMasses, then InitHuman, which weighs
 * the reference pose with those masses. InitHuman stores the root transform and the scale and sets
 * up the bones' axes. Later calls of HumanBodyRotation are relative to that stored root.
 */
#include "Modules/Animation/kinora/Human.h"
#include <cmath>
#include <initializer_list>
#include "Modules/Animation/kinora/KinoraSimd.h"
#include "Modules/Animation/kinora/MuscleSpace.h"
#include "Modules/Animation/kinora/SkeletonPose.h"

namespace kinora
{
namespace
{
// Indexed by bone, so the order must match the bone constants. The entries add up to 82.5 and are
// relative weights until SetDefaultHumanBoneMasses divides them by that total.
const float kDefaultMass[kAvatarBodyPartCount] = {12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f, 12.0f, 12.0f, 1.0f, 4.0f, 0.5f,
                                                  0.5f,  2.0f,  2.0f,  1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0.0f,  0.0f,  0.0f};

// bone itself is not range-checked and must be a valid index.
inline bool Has(const Human& human, int32_t bone) { return human.m_HumanBoneIndex[bone] >= 0; }

struct P
{
    float x, y, z;
};
inline P operator+(P a, P b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline P operator-(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P operator*(P a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// The order of the arguments sets the sign: x cross y gives +z, y cross x gives -z.
inline P Cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline P Normalize(P a)
{
    const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    // A zero vector comes back unchanged rather than being divided by 0.
    return length > 0.0f ? a * (1.0f / length) : a;
}

// A bone's global position; the origin for an absent bone or one outside
// the pose.
P Position(const Human& human, const SkeletonPose& pose, int32_t bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    if (node < 0 || uint32_t(node) >= pose.m_Count)
        return {0.0f, 0.0f, 0.0f};
    const float3& t = pose.m_X[node].t;
    return {t.x, t.y, t.z};
}

float4 QuaternionFromColumns(P x, P y, P z)
{
    auto lanes = [](P p) { return math4::Set(p.x, p.y, p.z, 0.0f); };
    return simd::Store4(simd::QuaternionFromColumns(lanes(x), lanes(y), lanes(z)));
}

float4 NormalizeQ(float4 q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Written as a negated comparison so that a NaN length also ends in the identity.
    if (!(length > 0.0f))
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    const float r = 1.0f / length;
    return float4{q.x * r, q.y * r, q.z * r, q.w * r};
}

// The first present bone of the list, else the last one listed.
int32_t FirstPresent(const Human& human, std::initializer_list<int32_t> bones)
{
    int32_t last = -1;
    for (int32_t bone : bones)
    {
        last = bone;
        if (Has(human, bone))
            return bone;
    }
    // The result may therefore be an absent bone, whose node index is negative. Only an empty list
    // gives -1.
    return last;
}
} // namespace

// Returns the raw table weight, not the normalized share stored in a Human; an index out of range
// gives 0.
float GetHumanDefaultBoneMass(int32_t bone)
{
    return bone >= 0 && bone < kAvatarBodyPartCount ? kDefaultMass[bone] : 0.0f;
}

void SetDefaultHumanBoneMasses(Human& human)
{
    float total = 0.0f;
    for (float mass : kDefaultMass)
        total += mass;
    // The shares sum to 1: an entry of 12 becomes 12 / 82.5, about 0.145.
    for (int32_t i = 0; i < kAvatarBodyPartCount; ++i)
        human.m_HumanBoneMass[i] = kDefaultMass[i] / total;
}

void HumanFoldMissingBoneMasses(Human& human)
{
    // The order matters, as mass can travel several steps: neck and shoulders fold into the upper
    // chest before the upper chest folds into the chest, and the chest into the spine. With neck
    // 0.1 and upper chest 0.2 both absent, the chest gains 0.3.
    const int32_t folds[][2] = {{kNeck, kUpperChest}, {kLeftShoulder, kUpperChest}, {kRightShoulder, kUpperChest}, {kUpperChest, kChest},
                                {kChest, kSpine},     {kLeftToes, kLeftFoot},        {kRightToes, kRightFoot}};
    for (const auto& fold : folds)
    {
        if (Has(human, fold[0]))
            continue;
        human.m_HumanBoneMass[fold[1]] += human.m_HumanBoneMass[fold[0]];
        // Clearing the source keeps the total unchanged and makes a second call harmless, since it
        // adds 0.
        human.m_HumanBoneMass[fold[0]] = 0.0f;
    }
}

// Most limbs use the midpoint between two joints. An absent bone reads as the origin and would
// drag the average there, so the torso cases test for optional bones before using them.
float3 HumanBoneCenter(const Human& human, const SkeletonPose& pose, int32_t bone)
{
    auto at = [&](int32_t b) { return Position(human, pose, b); };
    auto mid = [&](int32_t a, int32_t b) { return (at(a) + at(b)) * 0.5f; };
    P c;
    switch (bone)
    {
        case kHips: c = (at(kLeftUpperLeg) + at(kRightUpperLeg) + at(kSpine)) * (1.0f / 3.0f); break;
        case kLeftUpperLeg: c = mid(kLeftUpperLeg, kLeftLowerLeg); break;
        case kRightUpperLeg: c = mid(kRightUpperLeg, kRightLowerLeg); break;
        case kLeftLowerLeg: c = mid(kLeftLowerLeg, kLeftFoot); break;
        case kRightLowerLeg: c = mid(kRightLowerLeg, kRightFoot); break;
        case kSpine:
            // The weights 0.1 + 0.45 + 0.45 sum to 1, so the result stays a weighted mean. With
            // the spine at height 1.0 and both upper arms at 1.4 the center lies at 0.1 + 1.26 =
            // 1.36, close to the arms.
            c = Has(human, kChest) ? mid(kSpine, kChest) : at(kSpine) * 0.1f + (at(kLeftUpperArm) + at(kRightUpperArm)) * 0.45f;
            break;
        case kChest:
            // Falls back in steps: midpoint to the upper chest, then the mean with neck and
            // shoulders if all three exist, then the mean with the upper arms.
            if (Has(human, kUpperChest))
                c = mid(kChest, kUpperChest);
            else if (Has(human, kNeck) && Has(human, kLeftShoulder) && Has(human, kRightShoulder))
                c = (at(kChest) + at(kNeck) + at(kLeftShoulder) + at(kRightShoulder)) * 0.25f;
            else
                c = (at(kChest) + at(kLeftUpperArm) + at(kRightUpperArm)) * (1.0f / 3.0f);
            break;
        case kUpperChest:
            if (Has(human, kNeck) && Has(human, kLeftShoulder) && Has(human, kRightShoulder))
                c = (at(kUpperChest) + at(kNeck) + at(kLeftShoulder) + at(kRightShoulder)) * 0.25f;
            else
                c = (at(kUpperChest) + at(kLeftUpperArm) + at(kRightUpperArm)) * (1.0f / 3.0f);
            break;
        case kNeck: c = mid(kNeck, kHead); break;
        case kLeftShoulder: c = mid(kLeftShoulder, kLeftUpperArm); break;
        case kRightShoulder: c = mid(kRightShoulder, kRightUpperArm); break;
        case kLeftUpperArm: c = mid(kLeftUpperArm, kLeftLowerArm); break;
        case kRightUpperArm: c = mid(kRightUpperArm, kRightLowerArm); break;
        case kLeftLowerArm: c = mid(kLeftUpperArm, kLeftHand); break;
        case kRightLowerArm: c = mid(kRightLowerArm, kRightHand); break;
        // Head, hands, feet and toes have no further joint to average with here, so the joint's
        // own position is used.
        default: c = at(bone); break;
    }
    return float3{c.x, c.y, c.z, 0.0f};
}

float3 HumanCenterOfMass(const Human& human, const SkeletonPose& pose)
{
    P sum{0.0f, 0.0f, 0.0f};
    float mass = 0.0f;
    for (int32_t bone = 0; bone < kAvatarBodyPartCount; ++bone)
    {
        if (!Has(human, bone))
            continue;
        const float3 c = HumanBoneCenter(human, pose, bone);
        const float m = human.m_HumanBoneMass[bone];
        sum = sum + P{c.x, c.y, c.z} * m;
        mass += m;
    }
    // No present bone, or only massless ones, gives the origin instead of a division by 0.
    if (!(mass > 0.0f))
        return float3{};
    // Dividing by the mass actually summed means the masses need not add up to 1. Masses 0.3 at
    // height 1 and 0.1 at height 2 give 0.5 / 0.4 = 1.25.
    const P c = sum * (1.0f / mass);
    return float3{c.x, c.y, c.z, 0.0f};
}

float4 HumanBodyRotation(const Human& human, const SkeletonPose& pose)
{
    auto at = [&](int32_t b) { return Position(human, pose, b); };
    // Up runs from the middle of the upper legs to the middle of the upper arms.
    const P up = Normalize((at(kLeftUpperArm) + at(kRightUpperArm)) * 0.5f - (at(kLeftUpperLeg) + at(kRightUpperLeg)) * 0.5f);
    // The leg and arm spans are added before normalizing, so the wider pair has more say in the
    // direction.
    const P right = Normalize((at(kRightUpperLeg) - at(kLeftUpperLeg)) + (at(kRightUpperArm) - at(kLeftUpperArm)));
    // right need not be perpendicular to up, so side is rebuilt from up and forward to give three
    // perpendicular columns. With up = (0, 1, 0) and right = (1, 0, 0), forward is (0, 0, 1) and
    // side is (1, 0, 0) again.
    const P forward = Cross(right, up);
    const P side = Cross(up, forward);
    const float4 body = NormalizeQ(QuaternionFromColumns(side, up, forward));
    const float4& root = human.m_RootX.q;
    // Multiplying by the conjugate of the stored root rotation takes it out, so the pose InitHuman
    // was given yields the identity.
    return NormalizeQ(QuaternionMultiply(body, float4{-root.x, -root.y, -root.z, root.w}));
}

// Returns a skeleton node, not a bone, for the joint that the bone's axes are set up against, or a
// negative value if there is none. factor goes with it to SkeletonSetupAxes.
int32_t HumanAxesChild(const Human& human, const SkeletonPose& pose, int32_t bone, float& factor)
{
    factor = 1.0f;
    int32_t child = -1;
    switch (bone)
    {
        case kHips: child = kSpine; break;
        case kLeftUpperLeg: child = kLeftLowerLeg; break;
        case kRightUpperLeg: child = kRightLowerLeg; break;
        case kLeftLowerLeg: child = kLeftFoot; break;
        case kRightLowerLeg: child = kRightFoot; break;
        case kLeftFoot:
        // Feet use no child; the factor carries the ankle's height instead, so a foot at 0.08
        // gives -0.08.
        case kRightFoot: factor = -Position(human, pose, bone).y; return -1;
        case kSpine: child = FirstPresent(human, {kChest, kUpperChest, kNeck, kHead}); break;
        case kChest: child = FirstPresent(human, {kUpperChest, kNeck, kHead}); break;
        case kUpperChest: child = FirstPresent(human, {kNeck, kHead}); break;
        case kNeck: child = kHead; break;
        case kHead:
            child = FirstPresent(human, {kNeck, kChest, kSpine});
            // The head has no joint beyond it, so it refers back down the body with a negative
            // factor, smaller the farther away the joint found is. The last value also applies
            // when even the spine is absent.
            factor = child == kNeck ? -1.0f : child == kChest ? -0.5f : -0.25f;
            break;
        case kLeftShoulder: child = kLeftUpperArm; break;
        case kRightShoulder: child = kRightUpperArm; break;
        case kLeftUpperArm: child = kLeftLowerArm; break;
        case kRightUpperArm: child = kRightLowerArm; break;
        case kLeftLowerArm: child = kLeftHand; break;
        case kRightLowerArm: child = kRightHand; break;
        case kLeftHand: child = kLeftLowerArm; factor = -0.5f; break;
        case kRightHand: child = kRightLowerArm; factor = -0.5f; break;
        case kLeftToes: child = kLeftFoot; factor = 0.5f; break;
        case kRightToes: child = kRightFoot; factor = 0.5f; break;
        default: factor = 0.1f; return -1;
    }
    return human.m_HumanBoneIndex[child];
}

void InitHuman(Human& human, const SkeletonPose& referenceGlobalPose)
{
    // HumanBodyRotation reads m_RootX.q, so a rotation left from an earlier call has to be cleared
    // before measuring.
    human.m_RootX = xform();
    const float3 c = HumanCenterOfMass(human, referenceGlobalPose);
    const float4 r = HumanBodyRotation(human, referenceGlobalPose);
    human.m_RootX.t = c;
    human.m_RootX.q = r;
    // The scale is the height of the center of mass in the reference pose, so it depends on that
    // pose's origin as well as on the body's size.
    human.m_Scale = c.y;
    // Root and scale are already stored at this point; only the local pose and the axes need a
    // skeleton.
    if (!human.m_Skeleton)
        return;
    if (human.m_SkeletonPose)
        SkeletonPoseComputeLocal(*human.m_Skeleton, referenceGlobalPose, *human.m_SkeletonPose);
    for (int32_t bone = 0; bone < kAvatarBodyPartCount; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        // Skips absent bones and nodes outside the pose, which would otherwise be used as indices
        // in the axes setup.
        if (node < 0 || uint32_t(node) >= referenceGlobalPose.m_Count)
            continue;
        float factor = 1.0f;
        const int32_t child = HumanAxesChild(human, referenceGlobalPose, bone, factor);
        SkeletonSetupAxes(*human.m_Skeleton, referenceGlobalPose, GetHumanBodyAxesDescription(), node, child, 1, factor);
    }
}
} // namespace kinora
