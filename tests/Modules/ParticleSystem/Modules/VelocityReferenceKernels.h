/*
 * Recomputes, one particle at a time, the velocity the module adds in a step. Update first settles
 * which parts can contribute, then for each particle writes the speed modifier, adds the linear
 * velocity and adds the orbital velocity to animatedVelocity. The curves of x, y, z, of the
 * orbital rates and of the offsets go through EvaluateGroup, which picks a shared evaluator and
 * draws from a Stream seeded by the particle's own seed, so results do not depend on the range or
 * order processed. OrbitalStep reads the speed modifier back from the particle arrays, so that
 * must be written before it.
 */
#pragma once
// A plain reference of the velocity module's per-step pass, written from the
// rules rather than from the kernels: the evaluator choice, each particle's
// random values and curve values one lane at a time, and the orbital step on
// math4's plain lanes (exact reciprocals, no SSE). The tests hold the kernels
// against it; the benchmarks time the kernels against it.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include "Modules/ParticleSystem/Modules/VelocityModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/Math/Simd/Float4.h"

namespace VelocityReference
{
enum Evaluator
{
    kConstant,
    kTwoConstants,
    kOptimized,
    kTwoCurves,
    kGeneral,
};

inline bool IsCurveState(const MinMaxCurve& c)
{
    return c.GetState() == kMinMaxCurveCurve || c.GetState() == kMinMaxCurveTwoCurves;
}

inline Evaluator Own(const MinMaxCurve& c)
{
    switch (c.GetState())
    {
    case kMinMaxCurveScalar: return kConstant;
    case kMinMaxCurveTwoScalars: return kTwoConstants;
    default: return !c.IsOptimized() ? kGeneral : (c.GetState() == kMinMaxCurveTwoCurves ? kTwoCurves : kOptimized);
    }
}

// Only a's state picks the evaluator; b and c matter just through the optimized flag. With a
// scalar and b a curve the group is still kConstant, and b then yields its plain scalar.
inline Evaluator Group(const MinMaxCurve& a, const MinMaxCurve& b, const MinMaxCurve& c)
{
    const bool optimized = a.IsOptimized() && b.IsOptimized() && c.IsOptimized();
    if (a.GetState() == kMinMaxCurveScalar)
        return kConstant;
    if (a.GetState() == kMinMaxCurveTwoScalars)
        return kTwoConstants;
    if (optimized)
        return a.GetState() == kMinMaxCurveTwoCurves ? kTwoCurves : kOptimized;
    return kGeneral;
}

// A member takes the group's evaluator where it holds what that one reads.
inline Evaluator Member(Evaluator group, const MinMaxCurve& c)
{
    // The two constant evaluators read nothing but scalars, so any member can take them. The
    // others need a curve in the right state, and a member without one falls back to its own
    // choice.
    const bool holds = group == kConstant || group == kTwoConstants || (group == kGeneral && IsCurveState(c)) ||
                       (group == kOptimized && c.IsOptimized() && IsCurveState(c)) ||
                       (group == kTwoCurves && c.IsOptimized() && c.GetState() == kMinMaxCurveTwoCurves);
    return holds ? group : Own(c);
}

// xorshift128 seeded with seed + offset, one u32 at a time.
struct Stream
{
    Stream(uint32_t seed, uint32_t offset)
    {
        // Unsigned arithmetic wraps, so any seed is valid. The added 1 keeps the state from being
        // all zero, which xorshift could not leave: a sum of 0 gives x = 0, y = 1, z = 1812433254.
        x = seed + offset;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    float Next()
    {
        const uint32_t k = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ k ^ (k >> 8);
        // The low 23 bits are scaled by a factor one bit above 2^-23, so the range includes both
        // ends: 0 gives 0, and 0x7FFFFF rounds to exactly 1.
        return float(w & 0x7FFFFFu) * std::bit_cast<float>(0x34000001u);
    }
    uint32_t x, y, z, w;
};

inline float Form(const OptimizedPolynomialCurve& f, float t)
{
    const PolynomialSegment& s0 = f.segments[0];
    const PolynomialSegment& s1 = f.segments[1];
    // The cap just below 1 serves the comparison alone. With timeValue 1, t = 1 still picks the
    // first segment, and the polynomial itself gets the uncapped t.
    if (std::min(t, std::bit_cast<float>(0x3F7FFF58u)) >= f.timeValue)
    {
        const float u = t - f.timeValue;
        return ((s1.a * u + s1.b) * u + s1.c) * u + s1.d;
    }
    return ((s0.a * t + s0.b) * t + s0.c) * t + s0.d;
}

inline float CurveObject(const ParticleCurve* c, float t, float scalar)
{
    // A missing curve object counts as a constant 1, leaving the scalar.
    return c ? c->curve.Evaluate(t) * scalar : scalar;
}

inline float Evaluate(const MinMaxCurve& c, Evaluator e, float t, float r)
{
    switch (e)
    {
    case kConstant: return c.GetScalar();
    // r runs from the minimum to the maximum: with 2, 6 and r = 0.25 the result is 3.
    case kTwoConstants: return c.GetMinScalar() + (c.GetScalar() - c.GetMinScalar()) * r;
    // The polynomial's value is taken as it stands, with no multiplication by the scalar as in the
    // general case. The curve pointer is not checked, so this evaluator requires a curve object.
    case kOptimized: return Form(c.FindMaxCurve()->polynomial, t);
    case kTwoCurves:
    {
        const float lo = Form(c.FindMinCurve()->polynomial, t);
        const float hi = Form(c.FindMaxCurve()->polynomial, t);
        return lo + (hi - lo) * r;
    }
    default:
    {
        const float hi = CurveObject(c.FindMaxCurve(), t, c.GetScalar());
        if (c.GetState() != kMinMaxCurveTwoCurves)
            return hi;
        // Both ends are multiplied by the same scalar; the minimum scalar plays no part for
        // curves.
        const float lo = CurveObject(c.FindMinCurve(), t, c.GetScalar());
        return lo + (hi - lo) * r;
    }
    }
}

inline float Age(const ParticleSystemParticles& p, size_t i)
{
    // The factor is the float 0.01, turning 50 percent into a curve time of 0.5.
    return p.agePercent[i] * std::bit_cast<float>(0x3C23D70Au);
}

// Three curves of one group for particle i, member k with value k of the stream.
inline void EvaluateGroup(const MinMaxCurve* const curves[3], const ParticleSystemParticles& p, size_t i, uint32_t offset, float out[3])
{
    const Evaluator group = Group(*curves[0], *curves[1], *curves[2]);
    Stream stream(p.randomSeed[i], offset);
    // A value is drawn for each member even if its evaluator ignores it, so the value z gets does
    // not depend on the modes of x and y.
    for (int k = 0; k < 3; ++k)
        out[k] = Evaluate(*curves[k], Member(group, *curves[k]), Age(p, i), stream.Next());
}

struct Terms
{
    float omega[3];
    float offset[3];
    float radial;
};

inline Terms OrbitalTerms(const VelocityModule& m, const ParticleSystemParticles& p, size_t i)
{
    Terms terms;
    const MinMaxCurve* orbital[3] = {&m.orbitalX, &m.orbitalY, &m.orbitalZ};
    const MinMaxCurve* offset[3] = {&m.orbitalOffsetX, &m.orbitalOffsetY, &m.orbitalOffsetZ};
    EvaluateGroup(orbital, p, i, kVelocityOrbitalRandomOffset, terms.omega);
    EvaluateGroup(offset, p, i, kVelocityOrbitalOffsetRandomOffset, terms.offset);
    terms.radial = Evaluate(m.radial, Own(m.radial), Age(p, i), Stream(p.randomSeed[i], kVelocityRadialRandomOffset).Next());
    return terms;
}

// The quarter-wave polynomial of the orbital step, from its constants' bits.
inline math4::plain::float4 Wave(math4::plain::float4 turns)
{
    using namespace math4::plain;
    // Adding and subtracting 2^23 with the sign of turns rounds to the nearest integer, so the
    // sums must not be reordered. For turns = 1.3 the remainder is 0.3 and x = -0.05, and sin(2 pi
    // x) equals cos(2 pi 1.3).
    const float4 rounding = Xor(Splat(8388608.0f), SignBits(turns));
    const float4 x = Splat(0.25f) - Abs(turns - ((turns + rounding) - rounding));
    const float4 x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
    auto c = [](uint32_t bits) { return Splat(std::bit_cast<float>(bits)); };
    return x * ((c(0x40C90FDAu) + c(0xC2255DDCu) * x2) + x4 * (c(0x42A33422u) + c(0xC2992322u) * x2) + c(0x421EA0CDu) * x8);
}

// One particle's orbital step: the velocity it adds.
inline Vector3f OrbitalStep(const ParticleSystemParticles& p, size_t i, const Matrix4x4f& toSimulation, const Matrix4x4f& toLocal, float dt,
                            const Terms& terms)
{
    using namespace math4::plain;
    const float modifier = p.usesSpeedModifier ? p.speedModifier[i] : 1.0f;
    const float h = p.usesSpeedModifier ? dt * modifier : dt;
    float s[3], c[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const float turns = h * terms.omega[axis] * std::bit_cast<float>(0x3E22F983u);
        c[axis] = GetLane<0>(Wave(Splat(turns)));
        // Wave is a cosine in turns, so a quarter turn less gives the sine of the same angle.
        s[axis] = GetLane<0>(Wave(Splat(turns - 0.25f)));
    }
    const float sx = s[0], cx = c[0], sy = s[1], cy = c[1], sz = s[2], cz = c[2];
    // The product turns about z first, then x, then y.
    const float R[3][3] = {{cy * cz + sx * sy * sz, sx * sy * cz - cy * sz, cx * sy},
                           {cx * sz, cx * cz, -sx},
                           {sx * cy * sz - sy * cz, sx * cy * cz + sy * sz, cx * cy}};
    const float position[3] = {p.position[0][i], p.position[1][i], p.position[2][i]};
    float q0[3], q[3];
    // The position is taken into local space and measured from the orbit's centre, so the rotation
    // and the radial push both act about that centre.
    for (int row = 0; row < 3; ++row)
        q0[row] = toLocal.Get(row, 0) * position[0] + toLocal.Get(row, 1) * position[1] + toLocal.Get(row, 2) * position[2] +
                  toLocal.Get(row, 3) - terms.offset[row];
    for (int row = 0; row < 3; ++row)
        q[row] = R[row][0] * q0[0] + R[row][1] * q0[1] + R[row][2] * q0[2];
    const float lengthSquared = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    if (lengthSquared > 1e-30f)
    {
        // Scaling q by 1 + push lengthens it by h times radial: for length 4 and h times radial 1,
        // push is 0.25 and the new length 5. The length test above keeps a particle at the centre
        // from dividing by zero.
        const float push = h * terms.radial * GetLane<0>(Rsqrt(Splat(lengthSquared)));
        for (int row = 0; row < 3; ++row)
            q[row] = q[row] + push * q[row];
    }
    const float d[3] = {q[0] - q0[0], q[1] - q0[1], q[2] - q0[2]};
    float v[3];
    // A displacement has no origin, so the translation column is left out.
    for (int row = 0; row < 3; ++row)
        v[row] = toSimulation.Get(row, 0) * d[0] + toSimulation.Get(row, 1) * d[1] + toSimulation.Get(row, 2) * d[2];
    // The step h already holds the modifier, so the displacement is divided by both modifier and
    // dt. With dt 0.1, modifier 2 and a displacement of 0.4 the velocity is 2. A modifier or dt
    // near zero gives zero velocity instead of a huge one.
    const float inverse = !p.usesSpeedModifier ? 1.0f : (std::fabs(modifier) > 1e-9f ? GetLane<0>(Rcp(Splat(modifier))) : 0.0f);
    const float invDt = dt > 1e-6f ? GetLane<0>(Rcp(Splat(dt))) : 0.0f;
    return Vector3f(v[0] * inverse * invDt, v[1] * inverse * invDt, v[2] * inverse * invDt);
}

// The whole per-step pass over [first, end), one particle at a time; false
// (nothing done) when x, y and z are in different modes.
inline bool Update(const VelocityModule& m, const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                   ParticleSystemParticles& p, size_t first, size_t end, float dt)
{
    if (m.x.GetState() != m.y.GetState() || m.x.GetState() != m.z.GetState())
        return false;
    const bool world = settings.moveWithTransform == kParticleSimulationWorld;
    // In the two-value modes a zero maximum scalar does not prove the result zero, since the
    // minimum may differ. Testing x is enough for the linear part, as the three modes are equal by
    // now.
    auto mayBeNonZero = [](const MinMaxCurve& c) { return c.GetState() == kMinMaxCurveTwoCurves || c.GetState() == kMinMaxCurveTwoScalars; };
    const bool linear = m.x.GetScalar() != 0.0f || m.y.GetScalar() != 0.0f || m.z.GetScalar() != 0.0f || mayBeNonZero(m.x);
    const bool orbital = m.orbitalX.GetScalar() != 0.0f || m.orbitalY.GetScalar() != 0.0f || m.orbitalZ.GetScalar() != 0.0f ||
                         m.radial.GetScalar() != 0.0f || mayBeNonZero(m.orbitalX);
    const Matrix3x3f M = GetSpaceConversionMatrix3(world, m.inWorldSpace, state.localToWorld, state.worldToLocal, state.emitterScale);
    Matrix4x4f toSimulation, toLocal;
    // The orbit is taken in the emitter's local space whatever inWorldSpace says; that setting
    // affects the linear matrix M alone.
    GetSpaceConversionTransforms(world, false, state.localToWorld, state.worldToLocal, toSimulation, toLocal);
    const MinMaxCurve* xyz[3] = {&m.x, &m.y, &m.z};
    for (size_t i = first; i < end; ++i)
    {
        if (p.usesSpeedModifier)
            p.speedModifier[i] = Evaluate(m.speedModifier, Own(m.speedModifier), Age(p, i),
                                          Stream(p.randomSeed[i], kVelocitySpeedModifierRandomOffset).Next());
        if (linear)
        {
            float v[3];
            EvaluateGroup(xyz, p, i, kVelocityLinearRandomOffset, v);
            for (int row = 0; row < 3; ++row)
                p.animatedVelocity[row][i] += M.Get(row, 0) * v[0] + M.Get(row, 1) * v[1] + M.Get(row, 2) * v[2];
        }
        if (orbital)
        {
            const Vector3f v = OrbitalStep(p, i, toSimulation, toLocal, dt, OrbitalTerms(m, p, i));
            p.animatedVelocity[0][i] += v.x;
            p.animatedVelocity[1][i] += v.y;
            p.animatedVelocity[2][i] += v.z;
        }
    }
    return true;
}
} // namespace VelocityReference
