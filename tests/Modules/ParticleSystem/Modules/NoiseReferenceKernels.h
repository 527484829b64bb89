/*
 * Turns the noise settings and a particle's position into a velocity, and adds it to the particle
 * arrays. Kernel draws the system's offsets once, then for each particle reads the strengths
 * through Curve and the noise through Vector. Vector samples Octaves at three rearranged points
 * and combines their slopes into a curl; Octaves sums Primitive over rising frequencies. The
 * functions keep no changing state of their own: the scroll offset is read from the module and not
 * advanced, so it must be up to date before Kernel runs.
 */
#pragma once
// A plain reference of the noise module's kernel, written from the rules: one
// particle at a time, the octave sum, the curl, the offsets, the scroll, the
// remap and the channels in scalar floats, down to the gradient-noise
// derivatives. The tests hold the twelve kernels
// against it; the benchmarks time them against it.
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/Modules/NoiseModule.h"
#include "Modules/ParticleSystem/Modules/NoiseModuleKernels.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Math/PerlinPermutation.h"
#include "tests/Modules/ParticleSystem/Modules/VelocityReferenceKernels.h"

namespace NoiseReference
{
using VelocityReference::Evaluate;
using VelocityReference::Own;
using VelocityReference::Stream;

inline int Hash(int i)
{
    // Callers add a cell, a hash and a corner without wrapping, so the index can pass 255; the
    // mask brings it back.
    return kPerlinPermutation[i & 255];
}

inline float Fade(float u)
{
    return u * u * u * (u * (u * 6.0f - 15.0f) + 10.0f);
}

inline float FadeSlope(float u)
{
    // The derivative of Fade, 30 * u^2 * (u - 1)^2: 0 at both ends and 1.875 at u = 0.5.
    return 30.0f * u * u * (u * u - 2.0f * u + 1.0f);
}

inline float Mix(float a, float b, float t)
{
    return a + t * (b - a);
}

// The lattice cell of p (its floor within 2^24, modulo 256) and p's fraction in it.
inline int Cell(float p, float& fraction)
{
    // A clamp lets NaN through, and converting NaN to an integer is undefined, so NaN is replaced
    // first. Infinities end at the bounds, where the fraction is 0.
    const float held = std::isnan(p) ? -16777216.0f : std::clamp(p, -16777216.0f, 16777216.0f);
    const float floored = std::floor(held);
    fraction = held - floored;
    // For p = -1.25 the floor is -2, the fraction 0.75 and the cell 254.
    return int(int64_t(floored) & 255);
}

// The primitives, one point at a time: the derivatives of gradient noise
// along the first two coordinates at c * f, times f and the dimension's
// normalization.
inline void Primitive(int D, const float c[3], float f, float& d1, float& d2)
{
    static const float s = 0.70710677f;
    static const float g2[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {s, s}, {-s, s}, {s, -s}, {-s, -s}};
    static const float g3[16][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},  {1, 0, -1}, {-1, 0, -1},
                                    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1}};
    float u = 0.0f, v = 0.0f, w = 0.0f;
    const int X = Cell(c[0] * f, u);
    if (D == 1)
    {
        const float g0 = (Hash(X) & 1) ? -1.0f : 1.0f, g1 = (Hash(X + 1) & 1) ? -1.0f : 1.0f;
        // The product rule applied to the blend of g0 * u and g1 * (u - 1): the blended gradients,
        // plus the fade's slope times the difference between the two corner values.
        d1 = 2.0f * f * (g0 + Fade(u) * (g1 - g0) + FadeSlope(u) * (g1 * (u - 1.0f) - g0 * u));
        d2 = 0.0f;
        return;
    }
    const int Y = Cell(c[1] * f, v);
    // In two dimensions only layer 0 of the corner arrays is filled, and only layer 0 is read
    // below.
    const int Z = D == 3 ? Cell(c[2] * f, w) : 0;
    const int depth = D == 3 ? 2 : 1;
    float gx[2][2][2], gy[2][2][2], k[2][2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int l = 0; l < depth; ++l)
            {
                const int inner = Hash(Hash(X + i) + Y + j);
                if (D == 2)
                {
                    const float* g = g2[inner & 7];
                    // The z part of the gradient enters the corner value but is not kept, since no
                    // slope along the third coordinate is returned.
                    gx[i][j][l] = g[0], gy[i][j][l] = g[1];
                    k[i][j][l] = g[0] * (u - float(i)) + g[1] * (v - float(j));
                }
                else
                {
                    const float* g = g3[Hash(inner + Z + l) & 15];
                    gx[i][j][l] = g[0], gy[i][j][l] = g[1];
                    k[i][j][l] = g[0] * (u - float(i)) + g[1] * (v - float(j)) + g[2] * (w - float(l));
                }
            }
    float alongX[2][2], alongY[2][2];
    for (int l = 0; l < depth; ++l)
        for (int o = 0; o < 2; ++o)
        {
            // Here o is the corner on the axis that is not differentiated: y for alongX, x for
            // alongY. The blend over that axis follows afterwards.
            alongX[o][l] = Mix(gx[0][o][l], gx[1][o][l], Fade(u)) + FadeSlope(u) * (k[1][o][l] - k[0][o][l]);
            alongY[o][l] = Mix(gy[o][0][l], gy[o][1][l], Fade(v)) + FadeSlope(v) * (k[o][1][l] - k[o][0][l]);
        }
    if (D == 2)
    {
        d1 = 1.4142135f * f * Mix(alongX[0][0], alongX[1][0], Fade(v));
        d2 = 1.4142135f * f * Mix(alongY[0][0], alongY[1][0], Fade(u));
        return;
    }
    d1 = f * Mix(Mix(alongX[0][0], alongX[1][0], Fade(v)), Mix(alongX[0][1], alongX[1][1], Fade(v)), Fade(w));
    d2 = f * Mix(Mix(alongY[0][0], alongY[1][0], Fade(u)), Mix(alongY[0][1], alongY[1][1], Fade(u)), Fade(w));
}

inline void Octaves(int D, const float c[3], float f, int octaves, float s, float m, float& d1, float& d2)
{
    Primitive(D, c, f, d1, d2);
    // Dividing by the weight sum makes this an average. With three octaves and m = 0.5 the weights
    // are 1, 0.5 and 0.25, and the sum is 1.75. With one octave or fewer the loop is skipped and
    // the divisor is 1.
    float weightSum = 1.0f, weight = 1.0f, q = f;
    for (int i = 1; i < octaves; ++i)
    {
        q *= s;
        weight *= m;
        weightSum += weight;
        float e1, e2;
        Primitive(D, c, q, e1, e2);
        d1 += weight * e1;
        d2 += weight * e2;
    }
    d1 /= weightSum;
    d2 /= weightSum;
}

inline float Frequency(const NoiseModule& n)
{
    // The lower bound keeps 1 / f finite in Vector and Kernel.
    return std::max(n.m_Frequency, 0.000001f);
}

// The curl-noise vector at a shifted position (offsets already added).
inline void Vector(const NoiseModule& n, int D, const float X, const float Y, const float Z, float out[3])
{
    const float f = Frequency(n);
    // Three different fields from one noise: the coordinates are reordered and X is shifted by
    // 100. The order also decides which axis each returned slope belongs to, so it must change
    // together with the differences below.
    float samples[3][3] = {{Z, Y, X}, {X + 100.0f, Z, Y}, {Y, X + 100.0f, Z}};
    float d[3][2];
    for (int s = 0; s < 3; ++s)
    {
        // The scroll moves the last coordinate that the dimension uses: the first one for D = 1,
        // the third for D = 3.
        samples[s][D - 1] += n.m_ScrollOffset;
        Octaves(D, samples[s], f, n.m_Octaves, n.m_OctaveScale, n.m_OctaveMultiplier, d[s][0], d[s][1]);
    }
    // The curl: each component is the difference of two slopes from the other two fields, such as
    // field 2 along Y minus field 1 along Z.
    out[0] = d[2][0] - d[1][1];
    out[1] = d[0][0] - d[2][1];
    out[2] = d[1][0] - d[0][1];
    if (!n.m_RemapEnabled)
        return;
    const MinMaxCurve* remaps[3] = {&n.m_Remap, n.m_SeparateAxes ? &n.m_RemapY : &n.m_Remap, n.m_SeparateAxes ? &n.m_RemapZ : &n.m_Remap};
    for (int k = 0; k < 3; ++k)
    {
        const float t = std::clamp(out[k] * (0.5f * (1.0f / f)) * 0.5f + 0.5f, 0.0f, 1.0f);
        out[k] = Evaluate(*remaps[k], Own(*remaps[k]), t, 1.0f) * (2.0f * f);
    }
}

// The system's offsets: 100 times the first three values of its seed's stream.
inline void Offsets(uint32_t randomSeed, float out[3])
{
    Stream stream(randomSeed, 0);
    for (int k = 0; k < 3; ++k)
        out[k] = stream.Next() * 100.0f;
}

inline float Curve(const MinMaxCurve& c, float age, uint32_t seed, uint32_t offset, int value)
{
    // The value argument counts the draws to skip, so 0, 1 and 2 give x, y and z separate random
    // values from one stream.
    Stream stream(seed, offset);
    float r = stream.Next();
    for (int k = 0; k < value; ++k)
        r = stream.Next();
    return Evaluate(c, Own(c), age, r);
}

// The kernel over [begin, end), one particle at a time, with step dt[i % 4]
// for particle i of a group counted from begin.
inline void Kernel(const NoiseModule& n, ParticleSystemParticles& p, uint32_t systemSeed, size_t begin, size_t end, const float dt[4])
{
    const int D = n.m_Quality + 1;
    const float f = Frequency(n);
    // The slopes grow in proportion to the frequency; the factor 1 / f cancels that, so damped
    // strength does not depend on it.
    const float damping = n.m_Damping ? 1.0f / f : 1.0f;
    float offsets[3];
    Offsets(systemSeed, offsets);
    for (size_t i = begin; i < end; ++i)
    {
        const float age = VelocityReference::Age(p, i);
        const uint32_t seed = p.randomSeed[i];
        const float step = dt[(i - begin) % 4];
        float strength[3];
        strength[0] = Curve(n.m_Strength, age, seed, 0x3edcba94u, 0);
        strength[1] = n.m_SeparateAxes ? Curve(n.m_StrengthY, age, seed, 0x3edcba94u, 1) : strength[0];
        strength[2] = n.m_SeparateAxes ? Curve(n.m_StrengthZ, age, seed, 0x3edcba94u, 2) : strength[0];
        float v[3];
        Vector(n, D, p.position[0][i] + offsets[0], p.position[1][i] + offsets[1], p.position[2][i] + offsets[2], v);
        for (int k = 0; k < 3; ++k)
            v[k] = damping * strength[k] * v[k];
        const float amount = Curve(n.m_PositionAmount, age, seed, 0xb77ce39au, 0);
        // A velocity, so it is not multiplied by the step, unlike the rotation and the accumulated
        // noise.
        for (int k = 0; k < 3; ++k)
            p.animatedVelocity[k][i] += amount * v[k];
        if (n.m_RotationAmount.GetScalar() != 0.0f)
        {
            const float turn = Curve(n.m_RotationAmount, age, seed, 0xa92bedcbu, 0) * (step * 0.0087266462f);
            // Without 3D rotation only the z axis turns.
            for (int k = p.uses3DRotation ? 0 : 2; k < 3; ++k)
                p.rotation[k][i] += turn * v[k];
        }
        for (int k = 0; k < 3 && p.usesAccumulatedNoise; ++k)
            p.accumulatedNoise[k][i] += v[k] * step;
        // Overwritten and not summed: the size pass needs this step's noise alone.
        for (int k = 0; k < 3 && p.usesCurrentNoise; ++k)
            p.currentNoise[k][i] = v[k];
    }
}
} // namespace NoiseReference
