/*
 * Builds the pose operations on two walkers, ForEachX for transforms and ForEachValue for floats,
 * which hand a lambda each element with its mask bit. A field the walkers do not visit, such as
 * the look-at, stays as it is unless a function names it. Weighted mixing has a fixed order:
 * HumanPoseClearForAccumulation, one HumanPoseAccumulate per input, then
 * HumanPoseFinishAccumulation with the sum of the weights. Until that last step the rotations are
 * unnormalised sums, not usable as rotations.
 */
#include "Modules/Animation/kinora/HumanPoseOps.h"
#include <cstring>
#include <utility>
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Modules/Animation/kinora/ValueArray.h"

namespace kinora
{
namespace
{
constexpr uint32_t kRootBit = 0;
constexpr uint32_t kMuscleBit = 1;
constexpr uint32_t kGoalBit = 56;
constexpr uint32_t kLeftFingersBit = 60;
constexpr uint32_t kRightFingersBit = 61;
constexpr uint32_t kTDoFBit = 62;

const xform kIdentity;

inline float Dot(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float3 Add3(const float3& a, const float3& b) { return float3{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline float3 Sub3(const float3& a, const float3& b) { return float3{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline float3 Scale3(const float3& a, float w) { return float3{a.x * w, a.y * w, a.z * w, a.w * w}; }
inline float3 Lerp3(const float3& a, const float3& b, float w) { return Add3(a, Scale3(Sub3(b, a), w)); }

// Every xform of the pose that the operations treat alike: the root, then
// the four goals; bit is its mask bit.
template <class Pose, class Op>
void ForEachX(Pose& pose, Op op)
{
    op(pose.m_RootX, kRootBit, -1);
    for (uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
        op(pose.m_GoalArray[g].m_X, kGoalBit + g, int32_t(g));
}

// Every float value with its mask bit: muscles, fingers, translation
// channels (x, y, z).
template <class Op>
void ForEachValue(HumanPose& dst, const HumanPose* a, const HumanPose* b, Op op)
{
    // a and b may be null; the op then receives null for that source and must not read it.
    for (uint32_t i = 0; i < HumanPose::kDoFCount; ++i)
        op(dst.m_DoFArray[i], a ? &a->m_DoFArray[i] : nullptr, b ? &b->m_DoFArray[i] : nullptr, kMuscleBit + i);
    for (uint32_t i = 0; i < HandPose::kDoFCount; ++i)
    {
        op(dst.m_LeftHandPose.m_DoFArray[i], a ? &a->m_LeftHandPose.m_DoFArray[i] : nullptr, b ? &b->m_LeftHandPose.m_DoFArray[i] : nullptr,
           kLeftFingersBit);
        op(dst.m_RightHandPose.m_DoFArray[i], a ? &a->m_RightHandPose.m_DoFArray[i] : nullptr, b ? &b->m_RightHandPose.m_DoFArray[i] : nullptr,
           kRightFingersBit);
    }
    for (uint32_t i = 0; i < HumanPose::kTDoFCount; ++i)
    {
        // Walks x, y and z as consecutive floats; the w lane is not visited and keeps its value.
        float* d = &dst.m_TDoFArray[i].x;
        const float* pa = a ? &a->m_TDoFArray[i].x : nullptr;
        const float* pb = b ? &b->m_TDoFArray[i].x : nullptr;
        for (int c = 0; c < 3; ++c)
            op(d[c], pa ? pa + c : nullptr, pb ? pb + c : nullptr, kTDoFBit + i);
    }
}

template <class Pose>
const xform& MatchingX(const Pose& pose, int32_t goal)
{
    return goal < 0 ? pose.m_RootX : pose.m_GoalArray[goal].m_X;
}

void CopyHandPose(HandPose& dst, const HandPose& src)
{
    dst.m_GrabX = src.m_GrabX;
    std::memcpy(dst.m_DoFArray, src.m_DoFArray, sizeof(dst.m_DoFArray));
    dst.m_Override = src.m_Override;
    dst.m_CloseOpen = src.m_CloseOpen;
    dst.m_InOut = src.m_InOut;
    dst.m_Grab = src.m_Grab;
}
} // namespace

bool HumanPoseMaskBit(const HumanPoseMask& mask, uint32_t bit)
{
    // Bit 60, for example, is bit 60 % 32 = 28 of word1. A bit of 96 or more would wrap round
    // inside word2.
    const uint32_t word = bit < 32 ? mask.word0 : bit < 64 ? mask.word1 : mask.word2;
    return ((word >> (bit % 32)) & 1u) != 0;
}

bool IsFullHumanPoseMask(const HumanPoseMask& mask)
{
    return mask.word0 == kFullHumanPoseMask.word0 && mask.word1 == kFullHumanPoseMask.word1 && mask.word2 == kFullHumanPoseMask.word2;
}

void HumanPoseReset(HumanPose& pose)
{
    ForEachX(pose, [](xform& x, uint32_t, int32_t) { x = kIdentity; });
    pose.m_LookAtPosition = float3{};
    pose.m_LookAtWeight = float4{};
    ForEachValue(pose, nullptr, nullptr, [](float& v, const float*, const float*, uint32_t) { v = 0.0f; });
}

// Rotations start at zero, not at the identity, because HumanPoseAccumulate adds to them: an
// identity start would count as one more input of weight 1. Scales are set to 1 and accumulation
// leaves them there.
void HumanPoseClearForAccumulation(HumanPose& pose)
{
    ForEachX(pose, [](xform& x, uint32_t, int32_t) {
        x = kIdentity;
        x.q = float4{};
    });
    ForEachValue(pose, nullptr, nullptr, [](float& v, const float*, const float*, uint32_t) { v = 0.0f; });
}

void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool musclesOnly)
{
    if (!musclesOnly)
    {
        dst.m_RootX = src.m_RootX;
        dst.m_LookAtPosition = src.m_LookAtPosition;
        dst.m_LookAtWeight = src.m_LookAtWeight;
        for (uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
            dst.m_GoalArray[g] = src.m_GoalArray[g];
    }
    std::memcpy(dst.m_DoFArray, src.m_DoFArray, sizeof(dst.m_DoFArray));
    CopyHandPose(dst.m_LeftHandPose, src.m_LeftHandPose);
    CopyHandPose(dst.m_RightHandPose, src.m_RightHandPose);
    for (uint32_t i = 0; i < HumanPose::kTDoFCount; ++i)
        dst.m_TDoFArray[i] = src.m_TDoFArray[i];
}

void HumanPoseCopyMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask)
{
    // The plain copy also brings over the look-at, the whole goal records and the hands' other
    // fields; the masked path below writes just the transforms and floats that have a bit.
    if (IsFullHumanPoseMask(mask))
    {
        HumanPoseCopy(dst, src, false);
        return;
    }
    // Unselected elements are reset to the identity or 0, not kept, so dst's earlier values do not
    // show through.
    ForEachX(dst, [&](xform& x, uint32_t bit, int32_t goal) { x = HumanPoseMaskBit(mask, bit) ? MatchingX(src, goal) : kIdentity; });
    ForEachValue(dst, &src, nullptr, [&](float& v, const float* s, const float*, uint32_t bit) { v = HumanPoseMaskBit(mask, bit) ? *s : 0.0f; });
}

void HumanPoseClearMasked(HumanPose& pose, const HumanPoseMask& mask)
{
    ForEachX(pose, [&](xform& x, uint32_t bit, int32_t) {
        if (!HumanPoseMaskBit(mask, bit))
            x = kIdentity;
    });
    ForEachValue(pose, nullptr, nullptr, [&](float& v, const float*, const float*, uint32_t bit) {
        if (!HumanPoseMaskBit(mask, bit))
            v = 0.0f;
    });
}

void HumanPoseAdd(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    ForEachX(dst, [&](xform& x, uint32_t, int32_t goal) { x = XFormMul(MatchingX(a, goal), MatchingX(b, goal)); });
    ForEachValue(dst, &a, &b, [](float& v, const float* x, const float* y, uint32_t) { v = *x + *y; });
}

// Expresses a relative to b: the difference of the translations is turned back by b's rotation,
// and the rotation is conj(b) · a. With a at x = 3 and b at x = 1 turned 90° about z, (2, 0, 0)
// becomes (0, -2, 0). b's rotations must be of unit length for the conjugate to be their inverse.
// The result has scale 1.
void HumanPoseSub(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    ForEachX(dst, [&](xform& x, uint32_t, int32_t goal) {
        const xform& xa = MatchingX(a, goal);
        const xform& xb = MatchingX(b, goal);
        const float4 conj = QuaternionConjugate(xb.q);
        xform out;
        out.t = QuaternionRotate(conj, Sub3(xa.t, xb.t));
        out.q = QuaternionMultiply(conj, xa.q);
        x = out;
    });
    ForEachValue(dst, &a, &b, [](float& v, const float* x, const float* y, uint32_t) { v = *x - *y; });
}

void HumanPoseWeight(HumanPose& dst, const HumanPose& src, float w)
{
    ForEachX(dst, [&](xform& x, uint32_t, int32_t goal) {
        const xform& s = MatchingX(src, goal);
        xform out;
        out.t = Scale3(s.t, w);
        // Scaling x, y and z against an unscaled w lane multiplies the tangent of the half angle,
        // not the angle: a 90° turn at w = 0.5 becomes 2 · atan(0.5), about 53°, not 45°.
        out.q = QuaternionNormalize(float4{w * s.q.x, w * s.q.y, w * s.q.z, s.q.w});
        x = out;
    });
    ForEachValue(dst, &src, nullptr, [w](float& v, const float* s, const float*, uint32_t) { v = *s * w; });
}

void HumanPoseAccumulate(HumanPose& acc, const HumanPose& src, float w)
{
    ForEachX(acc, [&](xform& x, uint32_t, int32_t goal) {
        const xform& s = MatchingX(src, goal);
        x.t = Add3(x.t, Scale3(s.t, w));
        // q and -q are the same rotation but would cancel in a sum, so an input on the opposite
        // side from the running sum is subtracted. Against the cleared start the dot is 0, so the
        // first input goes in unflipped and sets the side.
        const float sign = Dot(x.q, s.q) < 0.0f ? -w : w;
        x.q = float4{x.q.x + sign * s.q.x, x.q.y + sign * s.q.y, x.q.z + sign * s.q.z, x.q.w + sign * s.q.w};
    });
    ForEachValue(acc, &src, nullptr, [w](float& v, const float* s, const float*, uint32_t) { v += w * *s; });
}

void HumanPoseFinishAccumulation(HumanPose& acc, float totalWeight)
{
    const float rest = 1.0f - totalWeight;
    // A total of 0.75 adds 0.25 to the w lane; with no inputs, r = 1 turns the zero quaternion
    // into the identity. Translations and floats are not rescaled, so a total below 1 leaves them
    // drawn toward zero.
    const float r = rest > 0.0f ? (rest < 1.0f ? rest : 1.0f) : 0.0f;
    ForEachX(acc, [r](xform& x, uint32_t, int32_t) { x.q = QuaternionNormalize(float4{x.q.x, x.q.y, x.q.z, x.q.w + r}); });
}

void HumanPoseBlendMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w)
{
    // Phrased as a negation so that a NaN weight returns too.
    if (!(w > 0.0f))
        return;
    const bool copy = w >= 1.0f;
    ForEachX(dst, [&](xform& x, uint32_t bit, int32_t goal) {
        if (!HumanPoseMaskBit(mask, bit))
            return;
        const xform& s = MatchingX(src, goal);
        if (copy)
        {
            x = s;
            return;
        }
        x.t = Lerp3(x.t, s.t, w);
        x.s = Lerp3(x.s, s.s, w);
        // Negating s when the dot is negative blends along the shorter arc. The mix is shorter
        // than unit length, hence the normalise.
        const float sign = Dot(x.q, s.q) < 0.0f ? -1.0f : 1.0f;
        x.q = QuaternionNormalize(float4{x.q.x + w * (sign * s.q.x - x.q.x), x.q.y + w * (sign * s.q.y - x.q.y), x.q.z + w * (sign * s.q.z - x.q.z),
                                         x.q.w + w * (sign * s.q.w - x.q.w)});
    });
    ForEachValue(dst, &src, nullptr, [&](float& v, const float* s, const float*, uint32_t bit) {
        if (HumanPoseMaskBit(mask, bit))
            v = copy ? *s : (1.0f - w) * v + w * *s;
    });
}

void HumanPoseAddMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w)
{
    if (!(w > 0.0f))
        return;
    ForEachX(dst, [&](xform& x, uint32_t bit, int32_t goal) {
        if (!HumanPoseMaskBit(mask, bit))
            return;
        const xform& s = MatchingX(src, goal);
        // The offset is in x's own space: scaled by x.s, then turned by x.q. It has to be applied
        // before x.q changes below, or the additive rotation would turn it as well.
        const float3 scaled{w * s.t.x * x.s.x, w * s.t.y * x.s.y, w * s.t.z * x.s.z, 0.0f};
        x.t = Add3(x.t, QuaternionRotate(x.q, scaled));
        x.q = QuaternionMultiply(x.q, QuaternionNormalize(float4{w * s.q.x, w * s.q.y, w * s.q.z, s.q.w}));
    });
    ForEachValue(dst, &src, nullptr, [&](float& v, const float* s, const float*, uint32_t bit) {
        if (HumanPoseMaskBit(mask, bit))
            v += w * *s;
    });
}

void HumanPoseMirror(HumanPose& pose)
{
    // The first 21 muscles have no partner to swap with and are mirrored by sign alone. The other
    // 34 trade places in pairs, 8 with 8 and 9 with 9.
    static const float kSigns[21] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    float* dof = pose.m_DoFArray;
    for (int i = 0; i < 21; ++i)
        dof[i] *= kSigns[i];
    for (int i = 0; i < 9; ++i)
        std::swap(dof[37 + i], dof[46 + i]);
    for (int i = 0; i < 8; ++i)
        std::swap(dof[21 + i], dof[29 + i]);
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    // Reflects across the plane x = 0: a translation flips its x, a rotation axis flips its y and
    // z instead.
    auto mirror = [](xform& x) {
        x.t = float3{-x.t.x, x.t.y, x.t.z, 0.0f};
        x.q = float4{x.q.x, -x.q.y, -x.q.z, x.q.w};
    };
    for (uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        mirror(x);
        // A half turn in the goal's own axes follows the reflection. Reflecting that half turn
        // yields its inverse, so mirroring twice brings the goal's rotation back.
        x.q = QuaternionNormalize(QuaternionMultiply(x.q, g < 2 ? float4{0.0f, 1.0f, 0.0f, 0.0f} : float4{0.0f, 0.0f, 1.0f, 0.0f}));
    }
    mirror(pose.m_RootX);
    for (uint32_t i = 0; i < HandPose::kDoFCount; ++i)
        std::swap(pose.m_LeftHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i]);
    for (float3& t : pose.m_TDoFArray)
        t = float3{-t.x, t.y, t.z, 0.0f};
    // Channels 0-4 have no partner; the negated x above is all they need.
    for (int i = 0; i < 4; ++i)
    {
        std::swap(pose.m_TDoFArray[5 + i], pose.m_TDoFArray[9 + i]);
        std::swap(pose.m_TDoFArray[13 + i], pose.m_TDoFArray[17 + i]);
    }
}

float4 HumanGoalAxesOffset(int32_t goal)
{
    // Copying the bits sets h exactly, without the aliasing problem of a pointer cast.
    uint32_t bits = 0x3F3504F7u;
    float h;
    std::memcpy(&h, &bits, sizeof(h));
    switch (goal)
    {
        case 0:
        case 1: return float4{0.5f, -0.5f, 0.5f, 0.5f};
        case 2: return float4{h, 0.0f, h, 0.0f};
        default: return float4{0.0f, h, 0.0f, h};
    }
}
} // namespace kinora
