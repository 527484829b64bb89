/*
 * Computes gradient-noise derivatives for four lanes at a time and drives the noise kernels over a
 * range of particles once a step. Update advances the scroll offset, picks a kernel by quality and
 * octave count, records the choice and runs it; the kernels come back here for their samples. The
 * derivative functions share one path: a scaled coordinate splits into cell and fraction, the
 * permutation hashes the cell's corners to gradients, and the fade polynomials blend them.
 * UpdateSize reads the noise the kernels stored, so it has to follow Update. The scroll offset
 * lasts from step to step until it is reset.
 */
#include "Modules/ParticleSystem/Modules/NoiseModule.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/Modules/NoiseModuleKernels.h"
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Math/PerlinPermutation.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace math4;

namespace
{
// Differs from the offsets the kernels use for strength, position and rotation.
constexpr uint32_t kNoiseSizeRandomSeed = 946354863u;

// The permutation stored twice, so that a hash plus an index up to 255 needs no wrap.
template <class T>
struct DoubledPermutation
{
    // The largest index the hash chains form is 255 + 255 + 1 = 511: a table value, a cell, and
    // the step to the next corner.
    T values[512];
};

template <class T>
constexpr DoubledPermutation<T> MakeDoubledPermutation()
{
    // The braces are required before C++20, where a constexpr function may not declare an
    // uninitialised array.
    DoubledPermutation<T> table{};
    for (int i = 0; i < 512; ++i)
        table.values[i] = kPerlinPermutation[i & 255];
    return table;
}

// The byte form is the one exposed through kParticleNoisePermutation; the hashing in this file
// reads the word form.
alignas(64) constexpr DoubledPermutation<uint8_t> kDoubled = MakeDoubledPermutation<uint8_t>();
// The same as words, which the hash chains index without widening.
alignas(64) constexpr DoubledPermutation<uint32_t> kDoubledWords = MakeDoubledPermutation<uint32_t>();


// Coordinates are held within 2^24, where every float is a whole number
// already, so that the cell's conversion to an integer is always defined
// (a coordinate that is not a number takes the lower end).
constexpr float kLatticeLimit = 16777216.0f;

// The lattice cells of p (their floors, modulo 256) and p's fractions within them.
inline float4 LatticeCells(float4 p, uint32_t (&cells)[4])
{
    // Clamping comes before the conversion, so infinities are caught as well; at either limit the
    // cell and the fraction are both 0.
    const float4 held = Min(Max(p, Splat(-kLatticeLimit)), Splat(kLatticeLimit));
    const float4 truncated = ConvertToFloat(TruncateToInt32(held));
    // Truncation goes toward zero, so negative fractions need one less: -2.3 truncates to -2,
    // becomes -3 and leaves a fraction of 0.7. A whole -2.0 is not below its truncation and stays.
    const float4 floored = truncated - Select(Less(held, truncated), Splat(1.0f), Zero());
    // The mask works on two's complement, so the lattice repeats every 256 cells through zero
    // without a seam: cell -3 becomes 253, and 254 follows it.
    StoreU32(cells, TruncateToInt32(floored) & SplatU32(255u));
    // Runs from 0 to 1. A tiny negative such as -1e-9 gives cell 255 and a fraction that rounds to
    // exactly 1, the far edge of that cell.
    return held - floored;
}

// There is no mask here: callers keep the index at 511 or below, which holds as long as only one
// cell number and one corner step are added to a previous result.
inline uint32_t P(uint32_t index)
{
    return kDoubledWords.values[index];
}

// The quintic 6u^5 - 15u^4 + 10u^3: 0 at 0, 0.5 at 0.5, 1 at 1. Its first and second derivatives
// vanish at both ends, so the noise derivatives stay continuous from cell to cell.
inline float4 Fade(float4 u)
{
    return u * u * u * (u * (u * Splat(6.0f) - Splat(15.0f)) + Splat(10.0f));
}

// Equals 30u²(u - 1)², the exact derivative of Fade; the two must change together. It is 0 at both
// cell edges and peaks at 1.875 in the middle.
inline float4 FadeDerivative(float4 u)
{
    return Splat(30.0f) * u * u * (u * u - Splat(2.0f) * u + Splat(1.0f));
}

inline float4 Lerp(float4 a, float4 b, float4 t)
{
    return a + t * (b - a);
}

// 1 / sqrt(2), which gives the diagonal gradients the same length of 1 as the axis ones.
constexpr float kDiagonal = 0.70710677f;
// One gradient a row (x, y, z, 0), so that four lanes' rows load and
// transpose into their components.
alignas(16) constexpr float kGradient2D[8][4] = {{1, 0, 0, 0},  {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0},
                                                  {kDiagonal, kDiagonal, 0, 0}, {-kDiagonal, kDiagonal, 0, 0},
                                                  {kDiagonal, -kDiagonal, 0, 0}, {-kDiagonal, -kDiagonal, 0, 0}};
// The twelve directions to a cube's edges, each of length sqrt(2). Rows 12 to 15 repeat rows 0, 1,
// 9 and 11, filling the table to sixteen so that a mask can pick the row.
alignas(16) constexpr float kGradient3D[16][4] = {{1, 1, 0, 0}, {-1, 1, 0, 0}, {1, -1, 0, 0}, {-1, -1, 0, 0}, {1, 0, 1, 0},  {-1, 0, 1, 0},
                                                  {1, 0, -1, 0}, {-1, 0, -1, 0}, {0, 1, 1, 0}, {0, -1, 1, 0}, {0, 1, -1, 0}, {0, -1, -1, 0},
                                                  {1, 1, 0, 0}, {-1, 1, 0, 0}, {0, -1, 1, 0}, {0, -1, -1, 0}};

// The four lanes' gradient rows of one corner as components: x, y, z.
inline void GradientComponents(const float* const (&rows)[4], float4& gx, float4& gy, float4& gz)
{
    gx = Load(rows[0]);
    gy = Load(rows[1]);
    gz = Load(rows[2]);
    // This is the fourth lane's gradient and must be loaded for the transpose; only afterwards
    // does it hold the zero column that is dropped.
    float4 unused = Load(rows[3]);
    Transpose(gx, gy, gz, unused);
}

// Multiplies each size axis by a factor made from the same axis of the stored noise and the amount
// curve at the particle's age.
void ScaleSizesByNoise(const MinMaxCurve& amount, ParticleSystemParticles& p, bool sizesWritten, int32_t axes, size_t begin, size_t end)
{
    RunModuleCurve(
        amount, p.randomSeed.data(), kNoiseSizeRandomSeed, begin, end, [&](size_t i, size_t n) { return ParticleAgeLanes(p, i, n); },
        [&](size_t i, size_t n, float4 a) {
            for (int32_t axis = 0; axis < axes; ++axis)
            {
                // Start sizes without their own y and z feed x to each axis. When sizes were
                // already written, the scaling happens in place.
                const float* source = sizesWritten ? p.size[axis].data() : p.startSize[p.hasStartSizeYZ ? axis : 0].data();
                // An amount of 1 with noise -0.6 gives a factor of 0.7; an amount of 4 with noise
                // -1 would give -1 and is held at 0, so noise cannot flip a size's sign.
                const float4 factor = Max(Splat(1.0f) + Splat(0.5f) * a * LoadParticleLanes(p.currentNoise[axis].data(), i, n), Zero());
                StoreParticleLanes(p.size[axis].data(), i, n, LoadParticleLanes(source, i, n) * factor);
            }
        });
}
} // namespace

const uint8_t (&kParticleNoisePermutation)[512] = kDoubled.values;

// The initialisers give the plain fields their defaults; the curves get theirs from the Reset call
// in the body. A changed default has to be changed in both places.
NoiseModule::NoiseModule(MemLabelId label)
    : ParticleSystemModule(false), m_Strength(label), m_StrengthY(label), m_StrengthZ(label), m_Frequency(0.5f), m_SeparateAxes(false),
      m_Damping(true), m_Octaves(1), m_OctaveMultiplier(0.5f), m_OctaveScale(2.0f), m_Quality(2), m_ScrollSpeed(label), m_Remap(label),
      m_RemapY(label), m_RemapZ(label), m_RemapEnabled(false), m_PositionAmount(label), m_RotationAmount(label), m_SizeAmount(label),
      m_ScrollOffset(0.0f)
{
    Reset();
}

// Leaves m_LastKernel alone, so the record of the last step survives a reset.
void NoiseModule::Reset()
{
    SetEnabled(false);
    m_Strength.Reset(kMinMaxCurveScalar, 1.0f);
    m_StrengthY.Reset(kMinMaxCurveScalar, 1.0f);
    m_StrengthZ.Reset(kMinMaxCurveScalar, 1.0f);
    m_Frequency = 0.5f;
    m_SeparateAxes = false;
    m_Damping = true;
    m_Octaves = 1;
    m_OctaveMultiplier = 0.5f;
    m_OctaveScale = 2.0f;
    m_Quality = 2;
    m_ScrollSpeed.Reset(kMinMaxCurveScalar, 0.0f);
    // The remap curves are the straight line from -1 at time 0 to 1 at time 1.
    for (MinMaxCurve* remap : {&m_Remap, &m_RemapY, &m_RemapZ})
    {
        remap->Reset(kMinMaxCurveCurve, 1.0f);
        Keyframe keys[2] = {Keyframe(0.0f, -1.0f), Keyframe(1.0f, 1.0f)};
        // The line rises by 2 over a time of 1, so slopes of 2 at both keys make the cubic segment
        // exactly straight: time 0.25 gives -0.5.
        keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = 2.0f;
        remap->GetMaxCurve().curve.Assign(keys, keys + 2);
        remap->Rebuild();
    }
    m_RemapEnabled = false;
    // With these amounts the noise only moves particles: the kernels skip rotation and UpdateSize
    // returns early while their scalars are 0.
    m_PositionAmount.Reset(kMinMaxCurveScalar, 1.0f);
    m_RotationAmount.Reset(kMinMaxCurveScalar, 0.0f);
    m_SizeAmount.Reset(kMinMaxCurveScalar, 0.0f);
    m_ScrollOffset = 0.0f;
}

void NoiseModule::Update(const ParticleSystemReadOnlyState& settings, ParticleSystemParticles& particles, size_t begin, size_t end, float dt,
                         bool advance, float playbackTime)
{
    // Done ahead of the empty-range test, so the field goes on scrolling while there is nothing to
    // update.
    if (advance)
    {
        // The upper end of a random speed: the factor is 1.
        const float t = playbackTime / settings.lengthInSec;
        // At 2.5 s of a 5 s cycle the speed is read at 0.5; a speed of 2 and a dt of 0.02 move the
        // field by 0.04. The length must not be 0.
        m_ScrollOffset += dt * EvaluateModuleCurve(m_ScrollSpeed, t, 1.0f);
    }
    if (begin >= end)
        return;
    const bool octaves = m_Octaves >= 2;
    // The kernels take one time step per lane; here the four are equal.
    const float steps[4] = {dt, dt, dt, dt};
    using Entry = void (*)(const NoiseModule&, ParticleSystemParticles&, const ParticleSystemReadOnlyState&, size_t, size_t, const float*);
    Entry entry = nullptr;
    NoiseKernelEntry chosen = NoiseKernelEntry::None;
    // Quality q selects q + 1 dimensions. Each case sets the function and its record value
    // together, and the two must stay paired.
    switch (m_Quality)
    {
    case 0:
        entry = octaves ? UpdateNoiseAxes<1, true> : UpdateNoiseAxes<1, false>;
        chosen = octaves ? NoiseKernelEntry::Noise1DOctaves : NoiseKernelEntry::Noise1D;
        break;
    case 1:
        entry = octaves ? UpdateNoiseAxes<2, true> : UpdateNoiseAxes<2, false>;
        chosen = octaves ? NoiseKernelEntry::Noise2DOctaves : NoiseKernelEntry::Noise2D;
        break;
    case 2:
        entry = octaves ? UpdateNoiseAxes<3, true> : UpdateNoiseAxes<3, false>;
        chosen = octaves ? NoiseKernelEntry::Noise3DOctaves : NoiseKernelEntry::Noise3D;
        break;
    // Loading clamps the quality to 0 to 2, so this catches a value written straight to the field.
    // No particle is touched and the previous kernel record stays, though the scroll has already
    // moved.
    default:
        SubmitLogEntry(MakeLogEntry("Unexpected number of dimensions passed to particle noise", kLogModeError,
                                    "Modules/ParticleSystem/Modules/NoiseModule.cpp", __LINE__));
        return;
    }
    m_LastKernel = NoiseKernelRecord{chosen, m_Quality, m_Octaves, m_SeparateAxes, begin, end, dt};
    entry(*this, particles, settings, begin, end, steps);
}

void NoiseModule::UpdateSize(ParticleSystemParticles& particles, bool sizesWritten, size_t begin, size_t end)
{
    // The kernels fill currentNoise only under usesCurrentNoise. On an early return the sizes stay
    // as they were; start sizes are not copied over either.
    if (m_SizeAmount.GetScalar() == 0.0f || !particles.usesCurrentNoise || !particles.usesSize || begin >= end)
        return;
    // Otherwise x alone is scaled, by the x component of the noise.
    const int32_t axes = particles.uses3DSize && particles.hasSizeYZ ? 3 : 1;
    ScaleSizesByNoise(m_SizeAmount, particles, sizesWritten, axes, begin, end);
}

void NoiseDerivative1D(float4 x, float4 frequency, float4& dx, float4& dy)
{
    uint32_t cells[4];
    const float4 U = LatticeCells(x * frequency, cells);
    alignas(16) float g0[4], g1[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        // The hash's low bit picks the gradient: even gives 1, odd gives -1.
        g0[lane] = 1.0f - 2.0f * float(P(cells[lane]) & 1);
        g1[lane] = 1.0f - 2.0f * float(P(cells[lane] + 1) & 1);
    }
    const float4 G0 = Load(g0), G1 = Load(g1);
    const float4 far = G1 * (U - Splat(1.0f)) - G0 * U;
    // The product rule on the blend of the two corner ramps. With both gradients 1 and U = 0.5 it
    // is 1 + 0 + 1.875 * -1 = -0.875.
    const float4 slope = G0 + Fade(U) * (G1 - G0) + FadeDerivative(U) * far;
    // The frequency is the chain rule's factor for x * frequency. The 2 sets the amplitude: ramps
    // of 0.5 at the middle of a cell become 1.
    dx = Splat(2.0f) * frequency * slope;
    dy = Zero();
}

void NoiseDerivative2D(float4 x, float4 y, float4 frequency, float4& dx, float4& dy)
{
    uint32_t cellX[4], cellY[4];
    const float4 U = LatticeCells(x * frequency, cellX), V = LatticeCells(y * frequency, cellY);
    const float* rows[4][4]; // corner i + 2j, lane
    for (int lane = 0; lane < 4; ++lane)
    {
        const uint32_t X = cellX[lane], Y = cellY[lane];
        // Hashes x first, then adds y. Adding 1 to a or b later steps to the next corner in y,
        // matching the numbering i + 2j.
        const uint32_t a = P(X) + Y, b = P(X + 1) + Y;
        rows[0][lane] = kGradient2D[P(a) & 7];
        rows[1][lane] = kGradient2D[P(b) & 7];
        rows[2][lane] = kGradient2D[P(a + 1) & 7];
        rows[3][lane] = kGradient2D[P(b + 1) & 7];
    }
    const float4 offsetX[2] = {U, U - Splat(1.0f)}, offsetY[2] = {V, V - Splat(1.0f)};
    float4 Gx[4], Gy[4], c[4];
    for (int corner = 0; corner < 4; ++corner)
    {
        float4 unused;
        GradientComponents(rows[corner], Gx[corner], Gy[corner], unused);
        // The corner's ramp: its gradient dotted with the offset from that corner to the sample.
        // Bit 0 of the corner selects the x side, bit 1 the y side.
        c[corner] = Gx[corner] * offsetX[corner & 1] + Gy[corner] * offsetY[corner >> 1];
    }
    const float4 fu = Fade(U), fv = Fade(V), du = FadeDerivative(U), dv = FadeDerivative(V);
    // Along an axis: the blend of the corners' gradients on it, plus the
    // fade's slope times the blend of the differences across it.
    float4 alongX[2], alongY[2];
    for (int j = 0; j < 2; ++j)
        alongX[j] = Lerp(Gx[2 * j], Gx[2 * j + 1], fu) + du * (c[2 * j + 1] - c[2 * j]);
    for (int i = 0; i < 2; ++i)
        alongY[i] = Lerp(Gy[i], Gy[i + 2], fv) + dv * (c[i + 2] - c[i]);
    // Four unit gradients aligned with their offsets give 0.7071 at the cell's centre; the factor
    // sqrt(2) brings that to 1, the level the 1D and 3D forms also reach there.
    const float4 scale = Splat(1.4142135f) * frequency;
    dx = scale * Lerp(alongX[0], alongX[1], fv);
    dy = scale * Lerp(alongY[0], alongY[1], fu);
}

// Yields the derivatives along the first two coordinates only. The third shapes the field but is
// not differentiated, which is enough for the curl built from three such samples.
void NoiseDerivative3D(float4 x, float4 y, float4 z, float4 frequency, float4& dx, float4& dy)
{
    uint32_t cellX[4], cellY[4], cellZ[4];
    const float4 U = LatticeCells(x * frequency, cellX), V = LatticeCells(y * frequency, cellY), W = LatticeCells(z * frequency, cellZ);
    const float* rows[8][4]; // corner i + 2j + 4k, lane
    for (int lane = 0; lane < 4; ++lane)
    {
        const uint32_t X = cellX[lane], Y = cellY[lane], Z = cellZ[lane];
        const uint32_t a = P(X) + Y, b = P(X + 1) + Y;
        // Letters stand for the x and y corner: ba is the upper x, lower y. Each sum is at most
        // 510, so the + 1 for the upper z corner still fits the table.
        const uint32_t aa = P(a) + Z, ba = P(b) + Z, ab = P(a + 1) + Z, bb = P(b + 1) + Z;
        rows[0][lane] = kGradient3D[P(aa) & 15];
        rows[1][lane] = kGradient3D[P(ba) & 15];
        rows[2][lane] = kGradient3D[P(ab) & 15];
        rows[3][lane] = kGradient3D[P(bb) & 15];
        rows[4][lane] = kGradient3D[P(aa + 1) & 15];
        rows[5][lane] = kGradient3D[P(ba + 1) & 15];
        rows[6][lane] = kGradient3D[P(ab + 1) & 15];
        rows[7][lane] = kGradient3D[P(bb + 1) & 15];
    }
    const float4 one = Splat(1.0f);
    const float4 offsetX[2] = {U, U - one}, offsetY[2] = {V, V - one}, offsetZ[2] = {W, W - one};
    float4 Gx[8], Gy[8], c[8];
    for (int corner = 0; corner < 8; ++corner)
    {
        // Needed for the corner's ramp only, as no z derivative is returned; for the same reason W
        // has no fade derivative below.
        float4 gz;
        GradientComponents(rows[corner], Gx[corner], Gy[corner], gz);
        c[corner] = Gx[corner] * offsetX[corner & 1] + Gy[corner] * offsetY[(corner >> 1) & 1] + gz * offsetZ[corner >> 2];
    }
    const float4 fu = Fade(U), fv = Fade(V), fw = Fade(W), du = FadeDerivative(U), dv = FadeDerivative(V);
    float4 alongX[4], alongY[4]; // indexed by the other two axes: j + 2k, i + 2k
    for (int k = 0; k < 2; ++k)
    {
        for (int j = 0; j < 2; ++j)
        {
            const int c0 = 2 * j + 4 * k;
            alongX[j + 2 * k] = Lerp(Gx[c0], Gx[c0 + 1], fu) + du * (c[c0 + 1] - c[c0]);
        }
        for (int i = 0; i < 2; ++i)
        {
            const int c0 = i + 4 * k;
            alongY[i + 2 * k] = Lerp(Gy[c0], Gy[c0 + 2], fv) + dv * (c[c0 + 2] - c[c0]);
        }
    }
    // Each derivative was taken along its own axis, so what remains is to blend over the other
    // two: y then z for dx, x then z for dy.
    dx = frequency * Lerp(Lerp(alongX[0], alongX[1], fv), Lerp(alongX[2], alongX[3], fv), fw);
    dy = frequency * Lerp(Lerp(alongY[0], alongY[1], fu), Lerp(alongY[2], alongY[3], fu), fw);
}
