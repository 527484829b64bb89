#pragma once
// The orbital and radial pass of the velocity module. For each particle the
// angular velocities (orbitalX, orbitalY, orbitalZ), the centre's offset from
// the emitter and the radial speed are evaluated at its normalized age; the
// particle is turned about the centre by the angles of this step and pushed
// away from it, and the velocity that makes exactly that displacement over
// the step is added to its animated velocity. The rotation works in the
// emitter's local space.
//
// One kernel per choice of the orbital group's, the offset group's and the
// radial curve's evaluators (125 in all), all ending in OrbitalVelocityStep.
// Include only from .cpp files (it brings in the SIMD header).
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "Modules/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/Math/Matrix4x4.h"

// toSimulation (three columns) and toLocal (three columns and the
// translation), each element in all four lanes.
struct OrbitalSpaceLanes
{
    OrbitalSpaceLanes(const Matrix4x4f& toSimulation, const Matrix4x4f& toLocal);
    math4::float4 toSimulation[3][3]; // [column][row]
    math4::float4 toLocal[4][3];
};

// Sine and cosine of four angles without a library call: the angle in turns,
// reduced to a quarter turn about the nearest whole one by (c + s) - s
// rounding, then an odd polynomial of degree nine.
inline math4::float4 OrbitalQuarterWave(math4::float4 turns)
{
    using namespace math4;
    const float4 half = Xor(Splat(8388608.0f), SignBits(turns)); // 2^23 with the sign of the turns
    const float4 f = turns - ((turns + half) - half);
    const float4 x = Splat(0.25f) - Abs(f);
    const float4 x2 = x * x;
    const float4 x4 = x2 * x2;
    const float4 x8 = x4 * x4;
    const float4 c0 = Splat(std::bit_cast<float>(0x40C90FDAu));
    const float4 c1 = Splat(std::bit_cast<float>(0xC2255DDCu));
    const float4 c2 = Splat(std::bit_cast<float>(0x42A33422u));
    const float4 c3 = Splat(std::bit_cast<float>(0xC2992322u));
    const float4 c4 = Splat(std::bit_cast<float>(0x421EA0CDu));
    return x * ((c0 + c1 * x2) + x4 * (c2 + c3 * x2) + c4 * x8);
}

inline void OrbitalSinCos(math4::float4 angle, math4::float4& sine, math4::float4& cosine)
{
    using namespace math4;
    const float4 turns = angle * Splat(std::bit_cast<float>(0x3E22F983u)); // 1 / (2 pi)
    cosine = OrbitalQuarterWave(turns);
    sine = OrbitalQuarterWave(turns - Splat(0.25f));
}

// What the kernels evaluate for one group of four: angular velocities about
// x, y, z (radians per second), the centre in local space, the radial speed.
struct OrbitalTerms
{
    math4::float4 omega[3];
    math4::float4 offset[3];
    math4::float4 radial;
};

// One group of four from index i: the step's angles h * omega (h = dt times
// the speed modifier where there is one), the rotation Ry * Rx * Rz about the
// centre, the radial push of h * radial along the centre's direction (none
// for a particle on the centre), and the displacement in simulation space
// divided by the speed modifier (0 where it is 0) and by dt (0 where dt is
// at most 1e-6, through invDt) added to the animated velocity.
inline void OrbitalVelocityStep(ParticleSystemParticles& p, size_t i, const OrbitalSpaceLanes& space, math4::float4 dt, math4::float4 invDt,
                                const OrbitalTerms& terms)
{
    using namespace math4;
    float4 h = dt;
    float4 modifier = Splat(1.0f);
    if (p.usesSpeedModifier)
    {
        modifier = Load(p.speedModifier.data() + i);
        h = dt * modifier;
    }
    float4 sx, cx, sy, cy, sz, cz;
    OrbitalSinCos(h * terms.omega[0], sx, cx);
    OrbitalSinCos(h * terms.omega[1], sy, cy);
    OrbitalSinCos(h * terms.omega[2], sz, cz);
    const float4 r00 = cy * cz + sx * sy * sz, r01 = sx * sy * cz - cy * sz, r02 = cx * sy;
    const float4 r10 = cx * sz, r11 = cx * cz, r12 = -sx;
    const float4 r20 = sx * cy * sz - sy * cz, r21 = sx * cy * cz + sy * sz, r22 = cx * cy;

    const float4 px = Load(p.position[0].data() + i);
    const float4 py = Load(p.position[1].data() + i);
    const float4 pz = Load(p.position[2].data() + i);
    const auto& l = space.toLocal;
    const float4 q0x = l[0][0] * px + l[1][0] * py + l[2][0] * pz + l[3][0] - terms.offset[0];
    const float4 q0y = l[0][1] * px + l[1][1] * py + l[2][1] * pz + l[3][1] - terms.offset[1];
    const float4 q0z = l[0][2] * px + l[1][2] * py + l[2][2] * pz + l[3][2] - terms.offset[2];
    float4 qx = r00 * q0x + r01 * q0y + r02 * q0z;
    float4 qy = r10 * q0x + r11 * q0y + r12 * q0z;
    float4 qz = r20 * q0x + r21 * q0y + r22 * q0z;

    const float4 lengthSquared = qx * qx + qy * qy + qz * qz;
    const float4 away = Less(Splat(std::bit_cast<float>(0x0DA24260u)), lengthSquared); // above 1e-30
    const float4 push = Select(away, h * terms.radial * Rsqrt(lengthSquared), Zero());
    qx = qx + push * qx;
    qy = qy + push * qy;
    qz = qz + push * qz;

    const float4 dx = qx - q0x, dy = qy - q0y, dz = qz - q0z;
    const auto& s = space.toSimulation;
    float4 vx = s[0][0] * dx + s[1][0] * dy + s[2][0] * dz;
    float4 vy = s[0][1] * dx + s[1][1] * dy + s[2][1] * dz;
    float4 vz = s[0][2] * dx + s[1][2] * dy + s[2][2] * dz;
    if (p.usesSpeedModifier)
    {
        const float4 moving = Less(Splat(std::bit_cast<float>(0x3089705Fu)), Abs(modifier)); // above 1e-9
        const float4 inverse = Select(moving, Rcp(modifier), Zero());
        vx = vx * inverse;
        vy = vy * inverse;
        vz = vz * inverse;
    }
    float* ax = p.animatedVelocity[0].data() + i;
    float* ay = p.animatedVelocity[1].data() + i;
    float* az = p.animatedVelocity[2].data() + i;
    Store(ax, Load(ax) + vx * invDt);
    Store(ay, Load(ay) + vy * invDt);
    Store(az, Load(az) + vz * invDt);
}

// 1 / dt where dt > 1e-6, else 0.
inline math4::float4 OrbitalInverseStep(math4::float4 dt)
{
    using namespace math4;
    return Select(Less(Splat(1e-6f), dt), Rcp(dt), Zero());
}

struct OrbitalVelocityStepKernel
{
    void operator()(ParticleSystemParticles& p, size_t i, const OrbitalSpaceLanes& space, math4::float4 dt, math4::float4 invDt,
                    const OrbitalTerms& terms) const
    {
        OrbitalVelocityStep(p, i, space, dt, invDt, terms);
    }
};

// The kernel of one evaluator triple over [first, end). Step is the inner
// step (tests put a recorder there).
template <CurveEvaluator kOrbital, CurveEvaluator kOffset, CurveEvaluator kRadial, class Step = OrbitalVelocityStepKernel>
void ApplyOrbitalVelocity(const VelocityModule& m, ParticleSystemParticles& p, size_t first, size_t end, const OrbitalSpaceLanes& space,
                          const float dt[4], Step step = {})
{
    using namespace math4;
    const PreparedCurveGroup<kOrbital> orbital(m.orbitalX, m.orbitalY, m.orbitalZ, kVelocityOrbitalRandomOffset, nullptr);
    const PreparedCurveGroup<kOffset> offset(m.orbitalOffsetX, m.orbitalOffsetY, m.orbitalOffsetZ, kVelocityOrbitalOffsetRandomOffset,
                                              nullptr);
    const PreparedCurve<kRadial> radial(m.radial, nullptr);
    const float4 steps = Load(dt);
    const float4 invDt = OrbitalInverseStep(steps);
    ForEachParticleGroup(first, end, [&](size_t i) {
        const float4 t = NormalizedAge4(p, i);
        const uint4 seeds = ParticleSeeds4(p, i);
        OrbitalTerms terms;
        orbital.Evaluate(t, seeds, terms.omega);
        offset.Evaluate(t, seeds, terms.offset);
        float4 r = Zero();
        if constexpr (CurveEvaluatorDrawsRandom(kRadial))
            r = ParticleRandomStream::First(seeds, kVelocityRadialRandomOffset);
        terms.radial = radial.Evaluate(t, r);
        step(p, i, space, steps, invDt, terms);
    });
}

// The evaluators that name the kernel of the module's orbital pass.
struct OrbitalKernelChoice
{
    CurveEvaluator orbital;
    CurveEvaluator offset;
    CurveEvaluator radial;
};
OrbitalKernelChoice SelectOrbitalKernel(const VelocityModule& module);

// The chosen kernel over [first, end) (the arrays already hold its groups).
void ApplyOrbitalVelocityPass(const VelocityModule& module, ParticleSystemParticles& particles, size_t first, size_t end,
                              const OrbitalSpaceLanes& space, const float dt[4]);
