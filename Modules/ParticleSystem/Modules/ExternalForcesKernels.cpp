// The wind-zone and force-field kernels of the external forces module.
#include "Modules/ParticleSystem/Modules/ExternalForcesKernels.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/Math/MathConstants.h"

using namespace math4;

namespace
{
// Adds the pushes of wind zones and force fields to particle velocities, four particles at a time.
// The wind functions add one push to each lane, while the four force-field functions share a
// template that takes positions into field space, measures a distance that suits the shape, masks
// the lanes inside and runs the enabled forces. Each force reads the velocity the one before it
// left, so their sequence affects the result. Groups are whole fours, so the last one can reach
// past end, and ReserveParticleGroups has to run before the first load.
constexpr uint32_t kMultiplierRandomOffset = 0xE37A82FBu;
// The offsets differ so that one particle seed does not give, say, drag and gravity the same
// random number. Changing a value changes what existing seeds produce.
constexpr uint32_t kRotationXRandomOffset = 0xEEF627ABu;
constexpr uint32_t kRotationZRandomOffset = 0x89375938u;
constexpr uint32_t kDirectionRandomOffset = 0x49CA3FC1u;
constexpr uint32_t kGravityRandomOffset = 0xF04DBBABu;
constexpr uint32_t kRotationSpeedRandomOffset = 0xBFB09356u;
constexpr uint32_t kRotationAttractionRandomOffset = 0xA12A3ABAu;
constexpr uint32_t kVectorFieldSpeedRandomOffset = 0x06539BFFu;
constexpr uint32_t kVectorFieldAttractionRandomOffset = 0x011BBAF4u;
constexpr uint32_t kDragRandomOffset = 0x653AECF2u;
constexpr float kTwoPi = 6.2831855f;

// Lanes of b where the mask a is set, zero elsewhere; with two masks this is their intersection.
inline float4 And(float4 a, float4 b)
{
    return Select(a, b, Zero());
}

inline float4 Dot3(const float4 a[3], const float4 b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// v / |v|, or zero where |v|^2 is not above 1e-30.
inline void Normalize3(float4 v[3])
{
    const float4 squared = Dot3(v, v);
    const float4 valid = Less(Splat(1e-30f), squared);
    // The inner Select puts 1 in the lanes that are too short, so neither the root nor the
    // division sees their value; the outer one then zeroes their scale.
    const float4 scale = Select(valid, Splat(1.0f) / CorrectlyRoundedSqrt(Select(valid, squared, Splat(1.0f))), Zero());
    for (int k = 0; k < 3; ++k)
        v[k] = v[k] * scale;
}

// The random turn of a particle's local frame: about z by a, then about x by b.
struct FrameTurn
{
    float4 r[3][3]; // rows

    // Each row reads all of in after earlier rows of out are written, so in and out must be
    // different arrays.
    void Apply(const float4 in[3], float4 out[3]) const
    {
        for (int row = 0; row < 3; ++row)
            out[row] = r[row][0] * in[0] + r[row][1] * in[1] + r[row][2] * in[2];
    }
    // The matrix is a pure rotation, so its transpose is its inverse and this undoes Apply.
    void ApplyTransposed(const float4 in[3], float4 out[3]) const
    {
        for (int column = 0; column < 3; ++column)
            out[column] = r[0][column] * in[0] + r[1][column] * in[1] + r[2][column] * in[2];
    }
    // A direction of the turned frame taken back (when the frame turns), into
    // simulation space and normalized.
    void ToSimulationUnit(bool turns, const float4 in[3], const Matrix3Lanes& toSimulation, float4 out[3]) const
    {
        float4 back[3] = {in[0], in[1], in[2]};
        if (turns)
            ApplyTransposed(in, back);
        // Normalizing comes after the multiply, so the field's scale can bend the direction but
        // not change its length. A zero input stays zero.
        toSimulation.Multiply(back, out);
        Normalize3(out);
    }
};

// Takes the angles in radians, one pair per lane, and goes through scalar sin and cos.
FrameTurn MakeFrameTurn(float4 a, float4 b)
{
    alignas(16) float as[4], bs[4];
    Store(as, a);
    Store(bs, b);
    alignas(16) float sa[4], ca[4], sb[4], cb[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        sa[lane] = std::sin(as[lane]);
        ca[lane] = std::cos(as[lane]);
        sb[lane] = std::sin(bs[lane]);
        cb[lane] = std::cos(bs[lane]);
    }
    const float4 Sa = Load(sa), Ca = Load(ca), Sb = Load(sb), Cb = Load(cb);
    FrameTurn turn;
    // The product of the x turn by b and the z turn by a, with z applied first. With a of 90
    // degrees and b of 0, the vector (1, 0, 0) becomes (0, 1, 0).
    turn.r[0][0] = Ca, turn.r[0][1] = -Sa, turn.r[0][2] = Zero();
    turn.r[1][0] = Cb * Sa, turn.r[1][1] = Cb * Ca, turn.r[1][2] = -Sb;
    turn.r[2][0] = Sb * Sa, turn.r[2][1] = Sb * Ca, turn.r[2][2] = Cb;
    return turn;
}

// The upper three rows of a matrix, each element repeated over the lanes. The fourth row is
// dropped, so the matrix must be affine.
struct Affine4Lanes
{
    explicit Affine4Lanes(const Matrix4x4f& m)
    {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                c[row][column] = Splat(m.Get(row, column));
    }
    void Point(const float4 p[3], float4 out[3]) const
    {
        for (int row = 0; row < 3; ++row)
            out[row] = c[row][0] * p[0] + c[row][1] * p[1] + c[row][2] * p[2] + c[row][3];
    }
    // Row, then column; column 3 is the translation, which Point adds unscaled.
    float4 c[3][4];
};

inline void LoadVector(const ParticleSystemParticles::Channel (&channel)[3], size_t i, float4 out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = Load(channel[k].data() + i);
}

// The particle size drag reads: the current sizes when the system keeps them,
// else the start sizes; the largest axis with sizes per axis.
inline float4 DragSize(const ParticleSystemParticles& p, size_t i)
{
    const bool current = p.usesSize;
    const ParticleSystemParticles::Channel* sizes = current ? p.size : p.startSize;
    // Without stored y and z sizes the x size alone is used, even for a system with sizes per
    // axis.
    const bool perAxis = p.uses3DSize && (current ? p.hasSizeYZ : p.hasStartSizeYZ);
    float4 s = Load(sizes[0].data() + i);
    if (perAxis)
        s = Max(s, Max(Load(sizes[1].data() + i), Load(sizes[2].data() + i)));
    return s;
}

// The shape is a template argument, so the shape tests inside the loop are settled at compile
// time.
template <ForceFieldShape Shape>
void ApplyForceField(ParticleSystemParticles& p, size_t first, size_t end, const Matrix4x4f& simulationToField,
                     const Matrix3x3f& fieldToSimulationMatrix, const ForceFieldParameters& field, const float dtLanes[4],
                     const MinMaxCurve& multiplier)
{
    const float endRange = field.endRange;
    // Leaves before the divisions by endRange below.
    if (endRange == 0.0f || first >= end)
        return;
    const float startRange = field.startRange;
    const float invEnd = 1.0f / endRange;
    // These two values map a distance to t, 0 at the start and 1 at the end. With a start of 4 and
    // an end of 10, startRatio is 0.4 and the scale 10 / 6, so a distance of 7 gives (0.7 - 0.4) *
    // 1.667 = 0.5.
    const float startRatio = startRange / endRange;
    // With the start at the end the range is one distance, where t is 0.
    const float rangeScaleValue = endRange / (endRange - startRange);
    // Equal start and end divide by zero above; the resulting infinity is replaced by 0, which
    // makes t 0 for every lane.
    const float rangeScale = std::isfinite(rangeScaleValue) ? rangeScaleValue : 0.0f;
    // The distance at which gravity changes direction: a focus of 0 puts it at the start, 1 at the
    // end, and 0.5 between 4 and 10 puts it at 7.
    const float focusDistance = startRange + (endRange - startRange) * field.gravityFocus;
    const float halfLength = field.length * 0.5f;
    const float angleScaleX = field.rotationRandomness.x * kTwoPi, angleScaleZ = field.rotationRandomness.y * kTwoPi;
    // Without randomness the sines and cosines are skipped, and ToSimulationUnit must be told so,
    // because turn then stays zero and would wipe out any direction.
    const bool turns = angleScaleX > 0.000001f || angleScaleZ > 0.000001f;

    using C = ForceFieldParameters;
    const MinMaxCurve* curves = field.curves;
    // A force whose scalar is 0 is left out for the whole call. Rotation needs both its speed and
    // its attraction, and the vector field needs texels, which are empty when the texture could
    // not be read.
    const bool directs =
        curves[C::kDirectionX].GetScalar() != 0.0f || curves[C::kDirectionY].GetScalar() != 0.0f || curves[C::kDirectionZ].GetScalar() != 0.0f;
    const bool gravity = curves[C::kGravity].GetScalar() != 0.0f;
    const bool rotation = curves[C::kRotationSpeed].GetScalar() != 0.0f && curves[C::kRotationAttraction].GetScalar() != 0.0f;
    const bool vectorField = !field.texels.empty() && curves[C::kVectorFieldAttraction].GetScalar() > 0.0f;
    const bool drag = curves[C::kDrag].GetScalar() != 0.0f;

    // The field's curves may be read by several systems' jobs at once: the
    // call searches their keys with caches of its own.
    MinMaxCurveCache caches[C::kCurveCount];
    const OwnCurveLanes direction[3] = {OwnCurveLanes(curves[C::kDirectionX], &caches[C::kDirectionX]),
                                        OwnCurveLanes(curves[C::kDirectionY], &caches[C::kDirectionY]),
                                        OwnCurveLanes(curves[C::kDirectionZ], &caches[C::kDirectionZ])};
    const OwnCurveLanes gravityCurve(curves[C::kGravity], &caches[C::kGravity]);
    const OwnCurveLanes rotationSpeed(curves[C::kRotationSpeed], &caches[C::kRotationSpeed]);
    const OwnCurveLanes rotationAttraction(curves[C::kRotationAttraction], &caches[C::kRotationAttraction]);
    const OwnCurveLanes fieldSpeed(curves[C::kVectorFieldSpeed], &caches[C::kVectorFieldSpeed]);
    const OwnCurveLanes fieldAttraction(curves[C::kVectorFieldAttraction], &caches[C::kVectorFieldAttraction]);
    const OwnCurveLanes dragCurve(curves[C::kDrag], &caches[C::kDrag]);
    const OwnCurveLanes multiplierCurve(multiplier, nullptr);
    const float4 voxelCounts[3] = {Splat(float(field.cacheWidth)), Splat(float(field.cacheHeight)), Splat(float(field.cacheDepth))};
    // The last valid index per axis. With an empty cache this is -1, but the vector-field step is
    // off then.
    const float4 voxelLimits[3] = {Splat(float(field.cacheWidth - 1)), Splat(float(field.cacheHeight - 1)), Splat(float(field.cacheDepth - 1))};
    const uint4 rowStride = SplatU32(uint32_t(field.cacheWidth)), sliceStride = SplatU32(uint32_t(field.cacheWidth * field.cacheHeight));
    const Affine4Lanes toField(simulationToField);
    const Matrix3Lanes toSimulation(fieldToSimulationMatrix);
    const float4 dt = Load(dtLanes);
    const float4 endV = Splat(endRange), startV = Splat(startRange), invEndV = Splat(invEnd);

    ReserveParticleGroups(p, first, end);
    FrameTurn turn{}; // each group's own when the frame turns
    for (size_t i = first; i < end; i += 4)
    {
        // The seeds drive every random draw below, so a particle with an unchanged seed gets the
        // same turn on each call.
        const uint4 seeds = ParticleSeeds4(p, i);
        float4 position[3], local[3];
        LoadVector(p.position, i, position);
        toField.Point(position, local);
        if (turns)
        {
            // Taking off 0.5 centres the turn on zero: with a randomness of 1, a draw of 0.75
            // turns by 0.25 * 2 pi, a quarter turn.
            const float4 b = Splat(angleScaleX) * (ParticleRandomStream::First(seeds, kRotationXRandomOffset) - Splat(0.5f));
            const float4 a = Splat(angleScaleZ) * (ParticleRandomStream::First(seeds, kRotationZRandomOffset) - Splat(0.5f));
            turn = MakeFrameTurn(a, b);
            float4 turned[3];
            turn.Apply(local, turned);
            for (int k = 0; k < 3; ++k)
                local[k] = turned[k];
        }

        // Distance as the shape sees it: the largest axis for a box, so (3, -5, 2) is at 5; the
        // distance from the y axis for a cylinder; the distance from the centre for the sphere and
        // hemisphere.
        float4 d;
        if constexpr (Shape == kForceFieldBox)
            d = Max(Abs(local[0]), Max(Abs(local[1]), Abs(local[2])));
        else if constexpr (Shape == kForceFieldCylinder)
            d = CorrectlyRoundedSqrt(local[0] * local[0] + local[2] * local[2]);
        else
            d = CorrectlyRoundedSqrt(Dot3(local, local));
        // Both ends of the range count as inside. The mask is carried to the forces rather than
        // branched on, since lanes of a group can differ.
        float4 inside = And(GreaterEqual(endV, d), GreaterEqual(d, startV));
        // Tested on the turned position, so with rotation randomness the half that counts differs
        // from particle to particle.
        if constexpr (Shape == kForceFieldHemisphere)
            inside = And(inside, GreaterEqual(local[1], Zero()));
        // The length is centred on the field's origin, and unlike the range its ends are excluded.
        if constexpr (Shape == kForceFieldCylinder)
            inside = And(inside, Less(Abs(local[1]), Splat(halfLength)));
        // With no lane inside, the group is left before any curve is evaluated and its velocities
        // are not written.
        if (LaneMask(inside) == 0)
            continue;

        const float4 m = multiplierCurve.Evaluate(NormalizedAge4(p, i), seeds, kMultiplierRandomOffset, 0);
        // Lanes outside the range are evaluated as well, so the distance is capped at the end and
        // t is held at 0 or above.
        const float4 t = Max(Zero(), Splat(rangeScale) * (Min(d, endV) * invEndV - Splat(startRatio)));
        float4 velocity[3];
        LoadVector(p.velocity, i, velocity);

        if (directs)
        {
            float4 f[3], force[3];
            // The three axes share one random offset and are told apart by the last argument.
            for (int k = 0; k < 3; ++k)
                f[k] = direction[k].Evaluate(t, seeds, kDirectionRandomOffset, k);
            // Not normalized, so the field's scale also scales this force.
            toSimulation.Multiply(f, force);
            // This force and drag take dt; gravity, rotation and the vector field are applied per
            // call without it.
            const float4 scale = m * dt;
            for (int k = 0; k < 3; ++k)
                velocity[k] = Select(inside, velocity[k] + scale * force[k], velocity[k]);
        }
        if (gravity)
        {
            const float4 g = gravityCurve.Evaluate(t, seeds, kGravityRandomOffset, 0);
            // Dropping y for a cylinder makes the pull point at its axis rather than at its
            // centre.
            const float4 u[3] = {local[0], Shape == kForceFieldCylinder ? Zero() : local[1], local[2]};
            float4 w[3];
            turn.ToSimulationUnit(turns, u, toSimulation, w);
            // w points outward and pull * w is subtracted, so a positive gravity draws particles
            // beyond the focus distance inward and pushes nearer ones outward: from both sides
            // they head for the focus distance.
            const float4 sign = Select(Less(d, Splat(focusDistance)), Splat(-1.0f), Splat(1.0f));
            const float4 pull = m * g * sign;
            for (int k = 0; k < 3; ++k)
                velocity[k] = Select(inside, velocity[k] - pull * w[k], velocity[k]);
        }
        if (rotation)
        {
            const float4 s = rotationSpeed.Evaluate(t, seeds, kRotationSpeedRandomOffset, 0);
            const float4 k = rotationAttraction.Evaluate(t, seeds, kRotationAttractionRandomOffset, 0);
            // At right angles to both the y axis and the position, since x * z - z * x is 0; a
            // particle at (1, 0, 0) is driven towards (0, 0, -1). On the y axis the tangent is
            // zero, so the particle is only slowed.
            const float4 tangent[3] = {local[2], Zero(), -local[0]};
            float4 w[3];
            turn.ToSimulationUnit(turns, tangent, toSimulation, w);
            const float4 target = m * s, rate = m * k;
            // Closes a share of the gap to the target speed along the tangent: a component of 2
            // with a target of 10 and a rate of 0.25 becomes 4.
            for (int a = 0; a < 3; ++a)
                velocity[a] = Select(inside, velocity[a] + (target * w[a] - velocity[a]) * rate, velocity[a]);
        }
        if (vectorField)
        {
            // Clamped in float first (not a number to 0), so that the
            // conversion is defined for every position.
            uint4 cell[3];
            for (int a = 0; a < 3; ++a)
            {
                // Maps -endRange to endRange onto 0 to the voxel count. With a range of 10 and 32
                // voxels, 0 lands in voxel 16, and 10 gives 32, which the clamp below brings back
                // to 31.
                const float4 scaled = (local[a] * Splat(0.5f) * invEndV + Splat(0.5f)) * voxelCounts[a];
                cell[a] = TruncateToInt32(Min(Max(scaled, Zero()), voxelLimits[a]));
            }
            alignas(16) uint32_t index[4];
            // x runs fastest, then y, then z: in a 4 by 4 by 4 texture the cell (1, 2, 3) is 1 + 2
            // * 4 + 3 * 16 = 57. All four lanes are fetched, inside or not, so each index has to
            // be valid.
            StoreU32(index, cell[0] + cell[1] * rowStride + cell[2] * sliceStride);
            float4 v[3], unused;
            // Each load takes one whole texel of four floats. The transpose turns four texels into
            // lanes of x, y and z; the fourth component is not used.
            v[0] = Load(&field.texels[index[0]].x);
            v[1] = Load(&field.texels[index[1]].x);
            v[2] = Load(&field.texels[index[2]].x);
            unused = Load(&field.texels[index[3]].x);
            Transpose(v[0], v[1], v[2], unused);
            float4 target[3];
            toSimulation.Multiply(v, target);
            const float4 speed = fieldSpeed.Evaluate(t, seeds, kVectorFieldSpeedRandomOffset, 0);
            const float4 rate = m * fieldAttraction.Evaluate(t, seeds, kVectorFieldAttractionRandomOffset, 0);
            for (int a = 0; a < 3; ++a)
                velocity[a] = Select(inside, velocity[a] + (speed * target[a] - velocity[a]) * rate, velocity[a]);
        }
        if (drag)
        {
            const float4 r = dragCurve.Evaluate(t, seeds, kDragRandomOffset, 0);
            float4 animated[3], total[3];
            LoadVector(p.animatedVelocity, i, animated);
            // Drag slows the motion as a whole, animated part included. The animated part is taken
            // off again at the end, because only the base velocity is stored.
            for (int a = 0; a < 3; ++a)
                total[a] = velocity[a] + animated[a];
            const float4 speed = CorrectlyRoundedSqrt(Dot3(total, total));
            // A factor of 0 leaves the speed of outside lanes as it was, which is why the write
            // below needs no mask.
            float4 factor = Select(inside, r, Zero());
            if (field.multiplyDragByParticleSize)
            {
                const float4 half = DragSize(p, i) * Splat(0.5f);
                // The area of a disc whose diameter is the particle size: a size of 2 multiplies
                // the drag by pi.
                factor = factor * Splat(kPi) * half * half;
            }
            if (field.multiplyDragByParticleVelocity)
                factor = factor * speed * speed;
            // Held at 0, so strong drag stops a particle instead of turning it round. A speed of 5
            // with dt 0.02, multiplier 1 and factor 50 falls to 4, a scale of 0.8.
            const float4 newSpeed = Max(Zero(), speed - dt * m * factor);
            const float4 moving = Less(Splat(1e-15f), speed);
            // A particle that hardly moves has no usable direction; its scale is 0, and the inner
            // Select keeps the division away from zero.
            const float4 scale = Select(moving, newSpeed / Select(moving, speed, Splat(1.0f)), Zero());
            for (int a = 0; a < 3; ++a)
                velocity[a] = total[a] * scale - animated[a];
        }
        for (int k = 0; k < 3; ++k)
            Store(p.velocity[k].data() + i, velocity[k]);
    }
}
} // namespace

// Does for one coordinate what the vector-field step does for four, so the two formulas have to
// stay alike. With a range of 2 and 4 voxels, c = 1 gives (0.25 + 0.5) * 4 = 3, and c = 2 gives 4,
// held at 3. n must be at least 1, or the clamp's bounds cross.
int32_t ForceFieldVoxelIndex(float c, float invEndRange, int32_t n)
{
    const float scaled = (c * 0.5f * invEndRange + 0.5f) * float(n);
    // Clamped in float first, so that the conversion is defined for every input.
    const float held = std::isnan(scaled) ? 0.0f : std::clamp(scaled, 0.0f, float(n - 1));
    return int32_t(held);
}

// The four entry points have the same signature, so that callers can keep them in one table of
// function pointers.
void ApplyForceFieldSphere(ParticleSystemParticles& particles, size_t first, size_t end, const Matrix4x4f& simulationToField,
                           const Matrix3x3f& fieldToSimulation, const ForceFieldParameters& field, const float dt[4], const MinMaxCurve& multiplier)
{
    ApplyForceField<kForceFieldSphere>(particles, first, end, simulationToField, fieldToSimulation, field, dt, multiplier);
}

void ApplyForceFieldHemisphere(ParticleSystemParticles& particles, size_t first, size_t end, const Matrix4x4f& simulationToField,
                               const Matrix3x3f& fieldToSimulation, const ForceFieldParameters& field, const float dt[4],
                               const MinMaxCurve& multiplier)
{
    ApplyForceField<kForceFieldHemisphere>(particles, first, end, simulationToField, fieldToSimulation, field, dt, multiplier);
}

void ApplyForceFieldCylinder(ParticleSystemParticles& particles, size_t first, size_t end, const Matrix4x4f& simulationToField,
                             const Matrix3x3f& fieldToSimulation, const ForceFieldParameters& field, const float dt[4],
                             const MinMaxCurve& multiplier)
{
    ApplyForceField<kForceFieldCylinder>(particles, first, end, simulationToField, fieldToSimulation, field, dt, multiplier);
}

void ApplyForceFieldBox(ParticleSystemParticles& particles, size_t first, size_t end, const Matrix4x4f& simulationToField,
                        const Matrix3x3f& fieldToSimulation, const ForceFieldParameters& field, const float dt[4], const MinMaxCurve& multiplier)
{
    ApplyForceField<kForceFieldBox>(particles, first, end, simulationToField, fieldToSimulation, field, dt, multiplier);
}

// strengthLanes must already include dt, as nothing here multiplies by it. There is no range test:
// each particle of the groups is pushed.
void ApplyWindZoneDirectional(ParticleSystemParticles& p, size_t first, size_t end, const Vector3f& direction, const float strengthLanes[4],
                              const MinMaxCurve& multiplier)
{
    if (first >= end)
        return;
    ReserveParticleGroups(p, first, end);
    const float4 strength = Load(strengthLanes);
    const OwnCurveLanes multiplierCurve(multiplier, nullptr);
    const float4 dir[3] = {Splat(direction.x), Splat(direction.y), Splat(direction.z)};
    for (size_t i = first; i < end; i += 4)
    {
        const float4 m = multiplierCurve.Evaluate(NormalizedAge4(p, i), ParticleSeeds4(p, i), kMultiplierRandomOffset, 0);
        const float4 push = strength * m;
        for (int k = 0; k < 3; ++k)
        {
            float* v = p.velocity[k].data() + i;
            Store(v, Load(v) + dir[k] * push);
        }
    }
}

// centre is in the space of the particle positions, and radius is compared with distances in that
// space. It is divided by, so the falloff needs a radius above 0.
void ApplyWindZoneSpherical(ParticleSystemParticles& p, size_t first, size_t end, const Vector3f& centre, const float strengthLanes[4],
                            const MinMaxCurve& multiplier, float radius)
{
    if (first >= end)
        return;
    ReserveParticleGroups(p, first, end);
    const float4 strength = Load(strengthLanes);
    const OwnCurveLanes multiplierCurve(multiplier, nullptr);
    const float4 invRadius = Splat(1.0f / radius);
    const float4 c[3] = {Splat(centre.x), Splat(centre.y), Splat(centre.z)};
    for (size_t i = first; i < end; i += 4)
    {
        const float4 m = multiplierCurve.Evaluate(NormalizedAge4(p, i), ParticleSeeds4(p, i), kMultiplierRandomOffset, 0);
        float4 d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = Load(p.position[k].data() + i) - c[k];
        const float4 squared = Dot3(d, d);
        const float4 valid = Less(Splat(1e-30f), squared);
        const float4 length = Select(Less(Zero(), squared), CorrectlyRoundedSqrt(squared), Zero());
        // One over the distance, so that d * scale has length 1. At the centre itself there is no
        // direction and the scale is 0, so the particle gets no push.
        const float4 scale = Select(valid, Splat(1.0f) / Select(valid, length, Splat(1.0f)), Zero());
        // The distance as a share of the radius, capped at 1, so that beyond the radius the
        // falloff stays at 0 and does not turn negative.
        const float4 k = Min(Splat(1.0f), Max(Zero(), invRadius * length));
        // The falloff is quadratic: with a radius of 10, a particle at distance 5 gets 1 - 0.25 =
        // 0.75 of the strength.
        const float4 push = strength * ((Splat(1.0f) - k * k) * m) * scale;
        for (int a = 0; a < 3; ++a)
        {
            float* v = p.velocity[a].data() + i;
            Store(v, Load(v) + d[a] * push);
        }
    }
}
