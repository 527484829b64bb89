/*
 * Computes the local position, rotation or scale that a constraint gives its transform. The job
 * walks one block of records, and EvaluateConstraintRecord sums the source weights, falls back to
 * the rest pose if they come to zero, and otherwise picks the evaluator by kind. The evaluators
 * share one path: combine the sources in world space, convert into the constrained transform's
 * parent space, apply the offset, blend from the rest value by the record's weight, and finally
 * restore the axes the mask leaves out. That order matters, since offsets, rest values and masks
 * are all local.
 */
#include "Modules/Animation/ConstraintJob.h"
#include <cmath>
#include <cstring>
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Transform/TransformMath.h"

namespace
{
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kMinRotationWeight = 1e-6f;
// Both directions of the Euler conversion must use this one order, or angles read from a rotation
// would not rebuild it.
constexpr RotationOrder kConstraintOrder = kOrderZXY;
// Sources whose normalised weights fit without a temporary allocation.
constexpr uint64_t kInlineSources = 16;

Quaternionf EulerDegreesToQuaternion(const Vector3f& degrees)
{
    return EulerToQuaternion(degrees * kDegreesToRadians, kConstraintOrder);
}

Quaternionf PlainNormalize(const Quaternionf& q)
{
    // The length must not be zero, as there is no fallback here; NormalizeDirection has one for
    // vectors.
    return q * (1.0f / std::sqrt(Dot(q, q)));
}

Vector3f PlainNormalize(const Vector3f& v)
{
    return v * (1.0f / std::sqrt(Dot(v, v)));
}

Vector3f NormalizeDirection(const Vector3f& v)
{
    const float sq = Dot(v, v);
    // Vectors shorter than about 1e-15 come back as zero, which callers test for as "no
    // direction".
    return sq > 1e-30f ? v / std::sqrt(sq) : Vector3f::zero;
}

Quaternionf ShortestNlerp(const Quaternionf& a, Quaternionf b, float t)
{
    // q and -q are the same rotation, so b is flipped to the nearer sign and the blend takes the
    // short way round. With t = 1 the result is b itself, normalised.
    if (std::signbit(Dot(a, b)))
        b = -b;
    return PlainNormalize(a + (b - a) * t);
}

Quaternionf FromToRotationOf(const Vector3f& from, const Vector3f& to)
{
    const Vector3f a = PlainNormalize(from);
    const Vector3f b = PlainNormalize(to);
    const float d = Dot(a, b);
    if (d >= 1.0f)
        return Quaternionf::identity;
    // For opposite vectors the cross product vanishes, so a half turn about some axis
    // perpendicular to a is used. The y axis steps in when a lies along x.
    if (d <= -0.999999f)
    {
        Vector3f axis = Cross(Vector3f::xAxis, a);
        if (Dot(axis, axis) <= 1e-6f)
            axis = Cross(Vector3f::yAxis, a);
        const Vector3f unit = NormalizeDirection(axis);
        if (unit == Vector3f::zero)
            return Quaternionf::identity;
        return Quaternionf(unit.x, unit.y, unit.z, 0.0f);
    }
    const Vector3f c = Cross(a, b);
    // The cross product with 1 + cos as w is the half-angle quaternion before normalising. From x
    // to y it is (0, 0, 1, 1), which becomes (0, 0, 0.707, 0.707), a quarter turn about z.
    return PlainNormalize(Quaternionf(c.x, c.y, c.z, std::sqrt(Dot(a, a) * Dot(b, b)) + d));
}

const TransformTRS& LocalOf(const TransformAccess& access)
{
    return access.hierarchy->localTransforms[access.index];
}

int32_t ParentSlotOf(const TransformAccess& access)
{
    // Slot 0 is the hierarchy's root; -1 stands for "no parent" and also ends the walk up the
    // parents in ScaleIntoParentSpace.
    return access.index == 0 ? -1 : access.hierarchy->parentIndices[access.index];
}

Vector3f PointIntoParentSpace(const TransformAccess& constrained, const Vector3f& point)
{
    return WorldToLocalPosition(*constrained.hierarchy, ParentSlotOf(constrained), point);
}

Quaternionf RotationIntoParentSpace(const TransformAccess& constrained, const Quaternionf& rotation)
{
    return WorldToLocalRotation(*constrained.hierarchy, ParentSlotOf(constrained), rotation);
}

Vector3f ScaleIntoParentSpace(const TransformAccess& constrained, Vector3f scale)
{
    const TransformHierarchy& block = *constrained.hierarchy;
    // Divides by each ancestor's local scale, axis by axis and without regard to rotations. A
    // world scale of 6 under a parent of 2 and a grandparent of 3 becomes 1.
    for (int32_t s = ParentSlotOf(constrained); s != -1; s = block.parentIndices[s])
        scale = Scale(scale, InverseScaleSafe(block.localTransforms[s].s));
    return scale;
}

// Undriven Euler axes keep the current local rotation's angles; the round
// trip through Euler angles is made whatever the mask.
Quaternionf SelectRotationAxes(const Quaternionf& q, const TransformAccess& constrained, ConstraintAxisMask axes)
{
    Vector3f e = QuaternionToEuler(q, kConstraintOrder);
    const Vector3f c = QuaternionToEuler(LocalOf(constrained).q, kConstraintOrder) * kRadiansToDegrees * kDegreesToRadians;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Bits 0, 1 and 2 stand for x, y and z: a mask of 5 drives x and z and leaves y at its
        // current angle.
        if (!(axes & (1u << axis)))
            e[axis] = c[axis];
    }
    return EulerToQuaternion(e, kConstraintOrder);
}

Vector3f SelectAxes(const Vector3f& value, const Vector3f& current, ConstraintAxisMask axes)
{
    Vector3f out = value;
    for (int axis = 0; axis < 3; ++axis)
    {
        // An axis outside the mask keeps the transform's current local value, not the rest value.
        if (!(axes & (1u << axis)))
            out[axis] = current[axis];
    }
    return out;
}

float SignOf(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

float FastPow(float magnitude, float exponent)
{
    // Uses x^e = 2^(e * log2 x), so 4 to the power 0.5 goes through 2 * 0.5 = 1 to 2. The lower
    // bound makes vanishing results exactly 0, and as fmax prefers a number, a NaN exponent
    // product also ends there. The magnitude carries no sign; callers multiply it back in.
    return ConstraintFastExp2(std::fmax(exponent * ConstraintFastLog2(magnitude), -127.0f));
}

// Normalised source weights: a single weight as stored, else divided by
// their sum (all 0 when the sum is not a number).
struct NormalizedWeights
{
    NormalizedWeights(const dynamic_array<float>& weights, float total) : m_Heap(kMemTempJobAlloc)
    {
        const uint64_t count = weights.size();
        // m_Data points into this very object or at its heap array, so a member-wise copy would
        // keep pointing at the source object.
        m_Data = m_Inline;
        if (count > kInlineSources)
        {
            m_Heap.resize_uninitialized(count);
            m_Data = m_Heap.data();
        }
        // Weights 1 and 3 become 0.25 and 0.75, but a single weight of 0.5 stays 0.5 and so scales
        // a summed position by half.
        for (uint64_t i = 0; i < count; ++i)
            m_Data[i] = count == 1 ? weights[0] : (std::isnan(total) ? 0.0f : weights[i] / total);
    }
    float operator[](uint64_t i) const { return m_Data[i]; }

    float m_Inline[kInlineSources];
    dynamic_array<float> m_Heap;
    float* m_Data;
};

int32_t EvaluateRest(const ConstraintJobData& record, ConstraintResult& result)
{
    // Gives the rest pose outright: offsets, the record's weight and the axis masks play no part,
    // so every axis of the channel is written.
    switch (record.m_Kind)
    {
        case 1:
            result.position = record.m_RestTranslation;
            return kConstraintWrotePosition;
        case 2:
        case 6:
            result.rotation = EulerDegreesToQuaternion(record.m_RestEuler);
            return kConstraintWroteRotation;
        case 3:
            result.scale = record.m_RestScale;
            return kConstraintWroteScale;
        case 4:
            result.position = record.m_RestTranslation;
            result.rotation = EulerDegreesToQuaternion(record.m_RestEuler);
            return kConstraintWrotePosition | kConstraintWroteRotation;
        default:
            return 0;
    }
}

int32_t EvaluatePosition(const ConstraintJobData& record, const NormalizedWeights& weights, ConstraintResult& result)
{
    Vector3f p = Vector3f::zero;
    // With sources at x = 0 and 10 weighted 1 and 3, the sum is 7.5. Under a parent at the origin,
    // an offset of 1 makes it 8.5, and a rest of 0.5 with weight 0.5 gives 4.5.
    for (uint64_t i = 0; i < record.m_Sources.size(); ++i)
        p += CalculateWorldPosition(record.m_Sources[i]) * weights[i];
    p = PointIntoParentSpace(record.m_Constrained, p) + record.m_OffsetTranslation;
    p = record.m_RestTranslation + (p - record.m_RestTranslation) * record.m_Weight;
    result.position = SelectAxes(p, LocalOf(record.m_Constrained).t, record.m_TranslationMask);
    return kConstraintWrotePosition;
}

int32_t EvaluateRotation(const ConstraintJobData& record, const NormalizedWeights& weights, ConstraintResult& result)
{
    Quaternionf acc = Quaternionf::identity;
    bool first = true;
    for (uint64_t i = 0; i < record.m_Sources.size(); ++i)
    {
        // Written as a negated comparison so that a NaN weight is skipped as well.
        if (!(weights[i] >= kMinRotationWeight))
            continue;
        // The first source used replaces the identity completely; each later one pulls the result
        // towards itself by its own weight. With three or more sources the outcome can therefore
        // depend on their order.
        acc = ShortestNlerp(acc, CalculateWorldRotation(record.m_Sources[i]), first ? 1.0f : weights[i]);
        first = false;
    }
    // The offset is multiplied on the right, so it turns about the constrained transform's own
    // axes.
    acc = RotationIntoParentSpace(record.m_Constrained, NormalizeSafe(acc)) * EulerDegreesToQuaternion(record.m_OffsetEuler);
    const Quaternionf q = ShortestNlerp(EulerDegreesToQuaternion(record.m_RestEuler), acc, record.m_Weight);
    result.rotation = SelectRotationAxes(q, record.m_Constrained, record.m_RotationMask);
    return kConstraintWroteRotation;
}

int32_t EvaluateScale(const ConstraintJobData& record, float total, ConstraintResult& result)
{
    Vector3f acc = Vector3f::one;
    for (uint64_t j = 0; j < record.m_Sources.size(); ++j)
    {
        // Takes the raw weights, so a lone source always gets the exponent 1 here, unlike in
        // NormalizedWeights. The caller has already ruled out a total of 0.
        const float w = record.m_SourceWeights[j] / total;
        const Vector3f s = CalculateWorldScaleLossy(record.m_Sources[j]);
        for (int axis = 0; axis < 3; ++axis)
            acc[axis] *= SignOf(s[axis]) * FastPow(std::fabs(s[axis]), w);
    }
    acc = ScaleIntoParentSpace(record.m_Constrained, acc);
    const float n = float(record.m_Sources.size());
    const bool odd = (record.m_Sources.size() & 1) != 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float o = record.m_OffsetScale[axis];
        // The offset acts once per source with the exponent 1 / total: two sources with a total of
        // 2 apply it once, with a total of 1 they square it. Its sign follows the same count, so a
        // negative offset survives only with an odd number of sources.
        acc[axis] *= (odd ? SignOf(o) : 1.0f) * FastPow(std::fabs(o), n / total);
        // An infinite or NaN axis falls back to a local scale of 1 before it can reach the blend.
        if (!std::isfinite(acc[axis]))
            acc[axis] = 1.0f;
    }
    const Vector3f s = record.m_RestScale + Scale(acc - record.m_RestScale, Vector3f(record.m_Weight, record.m_Weight, record.m_Weight));
    result.scale = SelectAxes(s, LocalOf(record.m_Constrained).s, record.m_ScaleMask);
    return kConstraintWroteScale;
}

int32_t EvaluateParent(const ConstraintJobData& record, const NormalizedWeights& weights, ConstraintResult& result)
{
    Vector3f p = Vector3f::zero;
    Quaternionf acc = Quaternionf::identity;
    bool first = true;
    for (uint64_t j = 0; j < record.m_Sources.size(); ++j)
    {
        Vector3f position;
        Quaternionf rotation;
        CalculateWorldPositionAndRotation(record.m_Sources[j], position, rotation);
        const Quaternionf r = PlainNormalize(rotation);
        // The translation offset lies in the source's rotated axes, without its scale. A source at
        // (1, 0, 0) turned 90 degrees about z with offset (2, 0, 0) puts the target at (1, 2, 0).
        // This runs before the weight test below, so small weights still count for the position.
        p += (position + RotateVector(r, record.m_TranslationOffsets[j])) * weights[j];
        if (!(weights[j] >= kMinRotationWeight))
            continue;
        const Quaternionf c = r * NormalizeSafe(EulerDegreesToQuaternion(record.m_RotationOffsets[j]));
        acc = ShortestNlerp(acc, c, first ? 1.0f : weights[j]);
        first = false;
    }
    // If no source passed the weight test, this is still the identity, meaning no world rotation.
    acc = NormalizeSafe(acc);
    p = PointIntoParentSpace(record.m_Constrained, p);
    p = record.m_RestTranslation + (p - record.m_RestTranslation) * record.m_Weight;
    result.position = SelectAxes(p, LocalOf(record.m_Constrained).t, record.m_TranslationMask);
    const Quaternionf q =
        ShortestNlerp(EulerDegreesToQuaternion(record.m_RestEuler), RotationIntoParentSpace(record.m_Constrained, acc), record.m_Weight);
    result.rotation = SelectRotationAxes(q, record.m_Constrained, record.m_RotationMask);
    return kConstraintWrotePosition | kConstraintWroteRotation;
}

Vector3f WorldUpOf(const ConstraintJobData& record, const Vector3f& origin)
{
    const bool hasTarget = record.m_WorldUpTarget.hierarchy != nullptr;
    // The result need not have unit length; EvaluateAim normalises it. A missing target is read as
    // the world origin for the object-up kind, and leaves the direction in world axes for the
    // rotation-up kind. A zero vector leads to no roll correction.
    switch (record.m_WorldUpKind)
    {
        case kWorldUpObjectUp:
            return (hasTarget ? CalculateWorldPosition(record.m_WorldUpTarget) : Vector3f::zero) - origin;
        case kWorldUpObjectRotationUp:
            return hasTarget ? RotateVector(CalculateWorldRotation(record.m_WorldUpTarget), record.m_WorldUpDirection) : record.m_WorldUpDirection;
        case kWorldUpVector:
            return record.m_WorldUpDirection;
        case kWorldUpNone:
            return Vector3f::zero;
        default:
            return Vector3f::yAxis;
    }
}

// The unit part of v perpendicular to the unit direction d; zero when degenerate.
Vector3f PerpendicularTo(const Vector3f& v, const Vector3f& d)
{
    // With d along x and v = (1, 1, 0), the first product gives z and the second y, which is v
    // without its part along d.
    return NormalizeDirection(Cross(NormalizeDirection(Cross(d, v)), d));
}

int32_t EvaluateAim(const ConstraintJobData& record, const NormalizedWeights& weights, ConstraintResult& result)
{
    Vector3f target = Vector3f::zero;
    for (uint64_t i = 0; i < record.m_Sources.size(); ++i)
        target += CalculateWorldPosition(record.m_Sources[i]) * weights[i];
    const Vector3f origin = CalculateWorldPosition(record.m_Constrained);
    const Vector3f d = NormalizeDirection(target - origin);
    const Vector3f a = NormalizeDirection(record.m_AimAxis);
    // The aim is solved in two turns: q1 swings the aim axis onto the target direction, and q2
    // then rolls about that direction to bring the up axis as near to the world up as it can get.
    const Quaternionf q1 = FromToRotationOf(a, d);

    const Vector3f u = NormalizeDirection(record.m_UpAxis);
    const Vector3f w = NormalizeDirection(WorldUpOf(record, origin));
    const Vector3f turnedUp = PlainNormalize(RotateVector(q1, u));
    const Vector3f wPerp = PerpendicularTo(w, d);
    const Vector3f uPerp = PerpendicularTo(turnedUp, d);
    Quaternionf q2 = Quaternionf::identity;
    // The roll stays the identity when there is no world up or when it runs along the aim
    // direction, since neither defines a roll.
    if (Dot(wPerp, wPerp) > 1e-12f)
    {
        // Both vectors are perpendicular to d, so turning one onto the other keeps the aim. For
        // opposite vectors FromToRotationOf picks its own axis, which could turn the aim away,
        // hence d is put in its place below.
        q2 = FromToRotationOf(uPerp, wPerp);
        // A half turn about the aim direction.
        if (std::fabs(q2.w) <= 1e-6f)
            q2 = Quaternionf(d.x, d.y, d.z, q2.w);
    }
    Quaternionf q = RotationIntoParentSpace(record.m_Constrained, NormalizeSafe(q2 * q1));
    // The offset follows the conversion to parent space and multiplies on the right, as in
    // EvaluateRotation.
    q = NormalizeSafe(q * EulerDegreesToQuaternion(record.m_OffsetEuler));
    q = ShortestNlerp(EulerDegreesToQuaternion(record.m_RestEuler), q, record.m_Weight);
    result.rotation = SelectRotationAxes(q, record.m_Constrained, record.m_RotationMask);
    return kConstraintWroteRotation;
}
} // namespace

float ConstraintFastLog2(float x)
{
    // Zero, negative numbers and NaN all give -127, low enough for ConstraintFastExp2 to return 0.
    if (!(x > 0.0f))
        return -127.0f;
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    // Splits x into a power of two and a mantissa from 1 up to 2, and approximates the mantissa's
    // logarithm by a cubic. For 12 = 8 * 1.5, e is 3 and m is 0.5, giving about 3.585.
    const float e = float(int32_t((bits >> 23) & 0xFFu) - 127);
    uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float one;
    std::memcpy(&one, &mantissaBits, sizeof(one));
    const float m = one - 1.0f;
    return e + 1.4379071f * m + m * m * (0.19438113f * m - 0.63228822f);
}

float ConstraintFastExp2(float y)
{
    // floor keeps f within 0 to 1 for negative input too: -1.5 splits into -2 and 0.5, giving 0.25
    // * 1.4206, about 0.355.
    const float k = std::floor(y);
    const float f = y - k;
    const int32_t exponent = int32_t(k) + 127;
    // Outside the normal float range the exponent bits cannot hold the value, so small results
    // become 0, not denormals, and large ones infinity.
    if (exponent <= 0)
        return 0.0f;
    if (exponent >= 255)
        return INFINITY;
    const uint32_t bits = uint32_t(exponent) << 23;
    float power;
    std::memcpy(&power, &bits, sizeof(power));
    return power * (1.0f + 0.68227011f * f + 0.31772992f * f * f);
}

int32_t EvaluateConstraintRecord(const ConstraintJobData& record, ConstraintResult& result)
{
    const int32_t kind = record.m_Kind;
    // Other kinds write nothing and leave the result as it was.
    if (kind != 1 && kind != 2 && kind != 3 && kind != 4 && kind != 6)
        return 0;
    float total = 0.0f;
    for (float weight : record.m_SourceWeights)
        total += weight;
    // Also keeps the divisions by the total away from zero. Weights of 1 and -1 cancel and count
    // as no weight; a NaN total passes on and is handled by NormalizedWeights.
    if (total == 0.0f || record.m_Sources.empty())
        return EvaluateRest(record, result);
    if (kind == 3)
        return EvaluateScale(record, total, result);
    const NormalizedWeights weights(record.m_SourceWeights, total);
    switch (kind)
    {
        case 1:
            return EvaluatePosition(record, weights, result);
        case 2:
            return EvaluateRotation(record, weights, result);
        case 4:
            return EvaluateParent(record, weights, result);
        default:
            return EvaluateAim(record, weights, result);
    }
}

void ConstraintEvaluationJob(void* userData, uint32_t blockIndex)
{
    ConstraintJobBatch& batch = *static_cast<ConstraintJobBatch*>(userData);
    const BlockRange& range = batch.ranges[blockIndex];
    // results and writtenChannels must already be as long as records. A channel missing from
    // writtenChannels says that the matching part of the result was not computed here.
    for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
        batch.writtenChannels[i] = EvaluateConstraintRecord(batch.records[i], batch.results[i]);
}
