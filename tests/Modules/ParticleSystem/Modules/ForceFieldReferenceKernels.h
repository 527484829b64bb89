/*
 * Works out new velocities for the particles a force field reaches and writes them back into the
 * particle arrays; positions are only read. Kernel takes each particle into field space, drops it
 * if it lies outside the shape, and then passes one running velocity from force to force, so their
 * order changes the result. Draw and Curve give every force its random factor straight from the
 * particle's seed, so no random state is carried between particles or steps. Times and Unit serve
 * the space changes, and Voxel finds the cell of the vector field.
 */
#pragma once
// A plain reference of the force-field kernels, one particle at a time in
// scalar floats, written from the rules: the shape test, the normalized
// distance and the five forces in order. The tests hold the four kernels
// against it; the benchmarks time them against it.
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "tests/Modules/ParticleSystem/Modules/VelocityReferenceKernels.h"

namespace ForceFieldReference
{
using VelocityReference::Evaluate;
using VelocityReference::Own;
using VelocityReference::Stream;

// Starts a new stream on each call, so a draw depends only on the seed, the offset and `value`,
// not on what was drawn before. `value` counts from 0: 2 runs Next three times and returns the
// third output.
inline float Draw(uint32_t seed, uint32_t offset, int value)
{
    Stream stream(seed, offset);
    float r = stream.Next();
    for (int k = 0; k < value; ++k)
        r = stream.Next();
    return r;
}

// `value` lets curves that share one offset take different outputs of the same stream, as the
// three direction axes do.
inline float Curve(const MinMaxCurve& c, float t, uint32_t seed, uint32_t offset, int value = 0)
{
    return Evaluate(c, Own(c), t, Draw(seed, offset, value));
}

inline Vector3f Times(const Matrix3x3f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z, m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

// Vectors of length up to about 1e-15 become zero instead of being divided by almost nothing. The
// negated test also sends NaN there. For (3, 0, 4) the squared length is 25 and s is 0.2, giving
// (0.6, 0, 0.8).
inline Vector3f Unit(const Vector3f& v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(squared > 1e-30f))
        return Vector3f(0, 0, 0);
    const float s = 1.0f / std::sqrt(squared);
    return Vector3f(v.x * s, v.y * s, v.z * s);
}

// Maps a coordinate from [-endRange, endRange] to a cell in 0 to n - 1, and n must be at least 1
// for the clamp. With n = 4 the centre gives 0.5 * 4 = 2, and the far edge gives 4, clamped to 3.
// NaN is caught first because its conversion to an integer is undefined.
inline int32_t Voxel(float c, float invEnd, int32_t n)
{
    const float scaled = (c * 0.5f * invEnd + 0.5f) * float(n);
    return std::isnan(scaled) ? 0 : int32_t(std::clamp(scaled, 0.0f, float(n - 1)));
}

// The kernel of `shape` over [first, end), step dt[(i - first) % 4].
inline void Kernel(int shape, ParticleSystemParticles& p, size_t first, size_t end, const Matrix4x4f& toField, const Matrix3x3f& toSimulation,
                   const ForceFieldParameters& f, const float dt[4], const MinMaxCurve& multiplier)
{
    using C = ForceFieldParameters;
    // Both ratios below divide by endRange.
    if (f.endRange == 0.0f)
        return;
    const float invEnd = 1.0f / f.endRange, startRatio = f.startRange / f.endRange;
    // Stretches [startRange, endRange] to 0..1 for `t`. With a range of 2 to 10 it is 1.25, so a
    // particle at 6 gets 1.25 * (0.6 - 0.2) = 0.5. When both ranges are equal the division is not
    // finite; the scale becomes 0 and the curves are read at 0.
    float rangeScale = f.endRange / (f.endRange - f.startRange);
    if (!std::isfinite(rangeScale))
        rangeScale = 0.0f;
    // The distance at which gravity changes sign: a focus of 0 puts it at startRange and 1 at
    // endRange.
    const float focus = f.startRange + (f.endRange - f.startRange) * f.gravityFocus;
    // Randomness is a share of a full turn. As 0.5 is taken from each draw, a value of 0.5 spreads
    // the angles over a quarter turn to either side.
    const float ax = f.rotationRandomness.x * 6.2831855f, az = f.rotationRandomness.y * 6.2831855f;
    const bool turns = ax > 0.000001f || az > 0.000001f;
    for (size_t i = first; i < end; ++i)
    {
        const uint32_t seed = p.randomSeed[i];
        // Lanes count from `first`, not from index 0: with first = 6, particle 9 uses dt[3] and
        // particle 10 uses dt[0] again.
        const float step = dt[(i - first) % 4];
        Vector3f l = toField.MultiplyPoint3(Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]));
        Matrix3x3f R;
        R.SetIdentity();
        if (turns)
        {
            const float b = ax * (Draw(seed, 0xEEF627ABu, 0) - 0.5f), a = az * (Draw(seed, 0x89375938u, 0) - 0.5f);
            const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
            // The product of a turn by b about x and a turn by a about z, with the z turn applied
            // first.
            const float rows[3][3] = {{ca, -sa, 0.0f}, {cb * sa, cb * ca, -sb}, {sb * sa, sb * ca, cb}};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    R.Get(r, c) = rows[r][c];
            l = Times(R, l);
        }
        // The transpose undoes the turn. Directions built from the turned position pass through it
        // before they go to simulation space; without a turn it is the identity.
        Matrix3x3f Rt = R;
        Rt.Transpose();
        float d;
        if (shape == kForceFieldBox)
            d = std::max(std::fabs(l.x), std::max(std::fabs(l.y), std::fabs(l.z)));
        else if (shape == kForceFieldCylinder)
            d = std::sqrt(l.x * l.x + l.z * l.z);
        else
            d = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
        // Both edges count as inside. A NaN distance fails both tests, so such a particle keeps
        // its velocity.
        bool inside = d <= f.endRange && d >= f.startRange;
        if (shape == kForceFieldHemisphere)
            inside = inside && l.y >= 0.0f;
        if (shape == kForceFieldCylinder)
            inside = inside && std::fabs(l.y) < f.length * 0.5f;
        if (!inside)
            continue;
        // The multiplier is read at the particle's age, while the force curves below are read at
        // the distance `t`.
        const float m = Curve(multiplier, VelocityReference::Age(p, i), seed, 0xE37A82FBu);
        const float t = std::max(0.0f, rangeScale * (std::min(d, f.endRange) * invEnd - startRatio));
        Vector3f v(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
        const MinMaxCurve* c = f.curves;
        // One nonzero scalar is enough to evaluate all three axes. This force alone of the first
        // four is scaled by the step.
        if (c[C::kDirectionX].GetScalar() != 0.0f || c[C::kDirectionY].GetScalar() != 0.0f || c[C::kDirectionZ].GetScalar() != 0.0f)
        {
            const Vector3f force = Times(toSimulation, Vector3f(Curve(c[C::kDirectionX], t, seed, 0x49CA3FC1u, 0),
                                                                Curve(c[C::kDirectionY], t, seed, 0x49CA3FC1u, 1),
                                                                Curve(c[C::kDirectionZ], t, seed, 0x49CA3FC1u, 2)));
            v = v + force * (m * step);
        }
        if (c[C::kGravity].GetScalar() != 0.0f)
        {
            const float g = Curve(c[C::kGravity], t, seed, 0xF04DBBABu);
            // A cylinder pulls towards its axis, so the height is left out of the direction.
            Vector3f u(l.x, shape == kForceFieldCylinder ? 0.0f : l.y, l.z);
            u = Unit(Times(toSimulation, Times(Rt, u)));
            // Subtracting the outward direction pulls inwards. Nearer than the focus the sign
            // flips and pushes outwards, so a positive strength drives particles to the focus
            // distance from both sides.
            if (d < focus)
                u = u * -1.0f;
            v = v - u * (m * g);
        }
        if (c[C::kRotationSpeed].GetScalar() != 0.0f && c[C::kRotationAttraction].GetScalar() != 0.0f)
        {
            const float s = Curve(c[C::kRotationSpeed], t, seed, 0xBFB09356u), k = Curve(c[C::kRotationAttraction], t, seed, 0xA12A3ABAu);
            // (l.z, 0, -l.x) is at right angles to the position in the xz plane, so it points
            // around the y axis. On the axis Unit returns zero, and the blend below then only
            // scales the velocity.
            const Vector3f w = Unit(Times(toSimulation, Times(Rt, Vector3f(l.z, 0.0f, -l.x))));
            // Moves the velocity towards the target by the share m * k; a share of 1 replaces it.
            v = v + (w * (m * s) - v) * (m * k);
        }
        if (!f.texels.empty() && c[C::kVectorFieldAttraction].GetScalar() > 0.0f)
        {
            // Cells are laid out with x running fastest, then y, then z.
            const size_t index = size_t(Voxel(l.x, invEnd, f.cacheWidth)) + size_t(Voxel(l.y, invEnd, f.cacheHeight)) * size_t(f.cacheWidth) +
                                 size_t(Voxel(l.z, invEnd, f.cacheDepth)) * size_t(f.cacheWidth) * size_t(f.cacheHeight);
            const Vector4f& voxel = f.texels[index];
            const float speed = Curve(c[C::kVectorFieldSpeed], t, seed, 0x06539BFFu);
            const float rate = m * Curve(c[C::kVectorFieldAttraction], t, seed, 0x011BBAF4u);
            v = v + (Times(toSimulation, Vector3f(voxel.x, voxel.y, voxel.z)) * speed - v) * rate;
        }
        if (c[C::kDrag].GetScalar() != 0.0f)
        {
            const float r = Curve(c[C::kDrag], t, seed, 0x653AECF2u);
            const Vector3f anim(p.animatedVelocity[0][i], p.animatedVelocity[1][i], p.animatedVelocity[2][i]);
            // Drag slows the sum of both velocities, and the animated part is then taken off
            // again. With 3 and 1 along x the sum is 4; a loss of 1 leaves 3, so 2 is stored.
            const Vector3f total = v + anim;
            const float speed = std::sqrt(total.x * total.x + total.y * total.y + total.z * total.z);
            float factor = r;
            if (f.multiplyDragByParticleSize)
            {
                const auto& sizes = p.usesSize ? p.size : p.startSize;
                float s = sizes[0][i];
                // The y and z sizes are read only when their channels exist; the largest of the
                // three then serves as the diameter of the disc.
                if (p.uses3DSize && (p.usesSize ? p.hasSizeYZ : p.hasStartSizeYZ))
                    s = std::max(s, std::max(sizes[1][i], sizes[2][i]));
                factor *= 3.1415927f * (s * 0.5f) * (s * 0.5f);
            }
            if (f.multiplyDragByParticleVelocity)
                factor *= speed * speed;
            // Stops at 0, so strong drag cannot turn a particle around.
            const float newSpeed = std::max(0.0f, speed - step * m * factor);
            v = speed > 1e-15f ? total * (newSpeed / speed) - anim : anim * -1.0f;
        }
        p.velocity[0][i] = v.x, p.velocity[1][i] = v.y, p.velocity[2][i] = v.z;
    }
}
} // namespace ForceFieldReference
