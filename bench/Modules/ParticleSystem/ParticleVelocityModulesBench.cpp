// The per-step kernels of the force and limit-velocity modules over 10,000
// particles against their baselines in the same run:
// - the force module with a constant force in world axes, against a plain
//   loop over arrays adding the force times the step: the goal is at least
//   0.8 times the loop's speed;
// - the limit-velocity module with a constant speed limit and a constant
//   drag by size and speed, against plain loops doing the same arithmetic
//   with sqrtf: at least 0.8 times their speed;
// - the force module with three curves in their polynomial form, against a
//   loop evaluating the three curves with AnimationCurve::Evaluate for every
//   particle: at least 4 times the loop's speed.
// And the three-dimensional noise primitive on four lanes against four calls
// of a scalar reference of the same noise: at least twice its speed.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>
#include "Modules/ParticleSystem/Modules/NoiseModuleKernels.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Math/PerlinPermutation.h"

namespace
{
constexpr size_t kVelocityBenchParticles = 10000;
constexpr float kVelocityBenchStep = 1.0f / 60.0f;
constexpr float kVelocityBenchLimit = 3.0f;
constexpr float kVelocityBenchDampen = 0.5f;
constexpr float kVelocityBenchDrag = 0.05f;

// Speeds around the limit, sizes around 1, ages over the lifetime.
struct VelocityBenchRecords
{
    // Resize comes first because the loop writes the arrays by index. Both distributions draw from
    // one engine with a fixed seed, so every instance holds identical values, which is what lets a
    // module and its baseline be compared. Adding or reordering a draw changes all the values
    // after it.
    VelocityBenchRecords() : settings(kMemParticles), state(kMemParticles), modules(kMemParticles), particles(kMemParticles)
    {
        settings.moveWithTransform = kParticleSimulationWorld;
        particles.Resize(kVelocityBenchParticles);
        std::mt19937 random(7u);
        std::uniform_real_distribution<float> speed(-4.0f, 4.0f), unit(0.0f, 1.0f);
        for (size_t i = 0; i < kVelocityBenchParticles; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                particles.velocity[axis][i] = speed(random);
                // Animated velocity stays within 0.4 on each axis, a tenth of the range of the
                // particle's own velocity.
                particles.animatedVelocity[axis][i] = 0.1f * speed(random);
            }
            particles.startSize[0][i] = 0.5f + unit(random);
            // Age is a percentage from 0 to 100, not a fraction; the curve baseline scales it by
            // 0.01 before evaluating.
            particles.agePercent[i] = 100.0f * unit(random);
            particles.randomSeed[i] = uint32_t(random());
        }
    }
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    ParticleSystemModules modules;
    ParticleSystemParticles particles;
};

// The same start values as plain arrays.
struct VelocityBenchArrays
{
    // Copies a fixed number of elements instead of running to end(), so the plain arrays have the
    // benchmark's length whatever size the source containers have.
    explicit VelocityBenchArrays(const VelocityBenchRecords& records)
    {
        const ParticleSystemParticles& p = records.particles;
        for (int axis = 0; axis < 3; ++axis)
        {
            v[axis].assign(p.velocity[axis].begin(), p.velocity[axis].begin() + kVelocityBenchParticles);
            a[axis].assign(p.animatedVelocity[axis].begin(), p.animatedVelocity[axis].begin() + kVelocityBenchParticles);
        }
        size.assign(p.startSize[0].begin(), p.startSize[0].begin() + kVelocityBenchParticles);
        age.assign(p.agePercent.begin(), p.agePercent.begin() + kVelocityBenchParticles);
    }
    std::vector<float> v[3], a[3], size, age;
};

// Steps of the records' force module over all particles, as the benchmark's rows.
void RunForceSteps(benchmark::State& state, VelocityBenchRecords& records)
{
    for (auto _ : state)
    {
        records.modules.force.Update(records.settings, records.state, records.particles, 0, kVelocityBenchParticles, kVelocityBenchStep);
        benchmark::DoNotOptimize(records.particles.velocity[0].data());
    }
    // Widened to 64 bits before multiplying, since iterations times 10,000 can pass the 32-bit
    // range.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVelocityBenchParticles));
}

void BM_ForceModuleConstantOfTenThousand(benchmark::State& state)
{
    VelocityBenchRecords records;
    ForceModule& force = records.modules.force;
    force.SetEnabled(true);
    force.m_InWorldSpace = true;
    force.m_X.Reset(kMinMaxCurveScalar, 1.0f);
    force.m_Y.Reset(kMinMaxCurveScalar, -2.0f);
    force.m_Z.Reset(kMinMaxCurveScalar, 0.5f);
    RunForceSteps(state, records);
}
BENCHMARK(BM_ForceModuleConstantOfTenThousand);

void BM_PlainLoopBaselineOfAConstantForce(benchmark::State& state)
{
    VelocityBenchRecords records;
    VelocityBenchArrays arrays(records);
    // The force times the step is worked out once, giving about 0.0167, -0.0333 and 0.0083 per
    // step. Passing the array to DoNotOptimize hides these constants from the compiler, so the
    // loop has to treat them as run-time values.
    float f[3] = {1.0f * kVelocityBenchStep, -2.0f * kVelocityBenchStep, 0.5f * kVelocityBenchStep};
    benchmark::DoNotOptimize(f);
    // The three pointers come from separate vectors, so the __restrict promise holds and the
    // compiler can vectorise the loop without overlap checks.
    float* __restrict vx = arrays.v[0].data();
    float* __restrict vy = arrays.v[1].data();
    float* __restrict vz = arrays.v[2].data();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kVelocityBenchParticles; ++i)
        {
            vx[i] += f[0];
            vy[i] += f[1];
            vz[i] += f[2];
        }
        benchmark::DoNotOptimize(vx);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVelocityBenchParticles));
}
BENCHMARK(BM_PlainLoopBaselineOfAConstantForce);

void BM_ClampVelocityModuleConstantOfTenThousand(benchmark::State& state)
{
    VelocityBenchRecords records;
    ClampVelocityModule& clamp = records.modules.clampVelocity;
    clamp.SetEnabled(true);
    clamp.m_Magnitude.Reset(kMinMaxCurveScalar, kVelocityBenchLimit);
    clamp.m_Dampen = kVelocityBenchDampen;
    clamp.m_Drag.Reset(kMinMaxCurveScalar, kVelocityBenchDrag);
    // Each round starts from the same velocities, as the baseline's does.
    VelocityBenchArrays start(records);
    for (auto _ : state)
    {
        // Limiting and drag change the velocities they read. Without the reset, speeds would fall
        // from round to round and fewer particles would exceed the limit, so the work would drift
        // with the iteration count. The copy is kept out of the timing.
        state.PauseTiming();
        for (int axis = 0; axis < 3; ++axis)
            std::copy(start.v[axis].begin(), start.v[axis].end(), records.particles.velocity[axis].begin());
        state.ResumeTiming();
        clamp.Update(records.settings, records.state, records.particles, 0, kVelocityBenchParticles, kVelocityBenchStep);
        benchmark::DoNotOptimize(records.particles.velocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVelocityBenchParticles));
}
BENCHMARK(BM_ClampVelocityModuleConstantOfTenThousand);

void BM_PlainLoopBaselineOfTheSpeedLimitAndDrag(benchmark::State& state)
{
    VelocityBenchRecords records;
    VelocityBenchArrays arrays(records);
    VelocityBenchArrays start(records);
    // Plain variables instead of the constants, so that DoNotOptimize can make their values opaque
    // and stop them being folded into the loops.
    float limit = kVelocityBenchLimit, drag = kVelocityBenchDrag, dt = kVelocityBenchStep;
    benchmark::DoNotOptimize(limit);
    benchmark::DoNotOptimize(drag);
    benchmark::DoNotOptimize(dt);
    // Turns the dampening into a fraction for this step. The exponent is 1 for a step of 1/30
    // second, where the fraction equals the dampening, 0.5. At 1/60 it is 0.5, giving 1 -
    // sqrt(0.5), about 0.293.
    const float d = 1.0f - std::pow(1.0f - kVelocityBenchDampen, 30.0f * dt);
    // These pointers are taken once, before the loop. They rely on the assignment of equally long
    // vectors below reusing the existing storage; a start vector of another length could leave
    // them dangling.
    float* __restrict vx = arrays.v[0].data();
    float* __restrict vy = arrays.v[1].data();
    float* __restrict vz = arrays.v[2].data();
    const float* __restrict ax = arrays.a[0].data();
    const float* __restrict ay = arrays.a[1].data();
    const float* __restrict az = arrays.a[2].data();
    const float* __restrict size = arrays.size.data();
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int axis = 0; axis < 3; ++axis)
            arrays.v[axis] = start.v[axis];
        state.ResumeTiming();
        for (size_t i = 0; i < kVelocityBenchParticles; ++i)
        {
            // The limit applies to the sum of own and animated velocity. The animated part is
            // subtracted again on storing, so only the particle's own velocity changes.
            const float x = vx[i] + ax[i], y = vy[i] + ay[i], z = vz[i] + az[i];
            const float len = sqrtf(x * x + y * y + z * z);
            if (len > limit)
            {
                // Moves the speed part of the way to the limit rather than cutting it off. A speed
                // of 6 with limit 3 becomes 6 - 0.293 * 3, about 5.12, so the scale is about
                // 0.854. The division is sound because len is above a positive limit here.
                const float scale = (len + d * (limit - len)) / len;
                vx[i] = x * scale - ax[i];
                vy[i] = y * scale - ay[i];
                vz[i] = z * scale - az[i];
            }
        }
        // A second pass, because drag works on the velocities the limit has already reduced.
        // Merging the loops must keep that order for each particle.
        for (size_t i = 0; i < kVelocityBenchParticles; ++i)
        {
            const float x = vx[i] + ax[i], y = vy[i] + ay[i], z = vz[i] + az[i];
            const float s = x * x + y * y + z * z;
            const float len = sqrtf(s);
            const float radius = 0.5f * size[i];
            // The loss grows with the disc area of the particle and the square of its speed. For
            // size 1 and speed 4 it is 1/60 * 0.05 * 0.785 * 16, about 0.0105. The max stops
            // strong drag from reversing the motion.
            const float slowed = std::max(0.0f, len - dt * drag * 3.1415927f * radius * radius * s);
            // Avoids dividing zero by zero for a particle at rest. A scale of 0 stores the negated
            // animated velocity, so the total stays zero.
            const float scale = len > 1e-15f ? slowed / len : 0.0f;
            vx[i] = x * scale - ax[i];
            vy[i] = y * scale - ay[i];
            vz[i] = z * scale - az[i];
        }
        benchmark::DoNotOptimize(vx);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVelocityBenchParticles));
}
BENCHMARK(BM_PlainLoopBaselineOfTheSpeedLimitAndDrag);

// Three keys each: the polynomial form holds them.
void SetBenchCurve(MinMaxCurve& curve, float scalar, float middle)
{
    curve.Reset(kMinMaxCurveCurve, scalar);
    const Keyframe keys[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.4f, middle), Keyframe(1.0f, 1.0f)};
    curve.GetMaxCurve().curve.Assign(keys, keys + 3);
    curve.Rebuild();
}

void BM_ForceModuleOptimizedCurvesOfTenThousand(benchmark::State& state)
{
    VelocityBenchRecords records;
    ForceModule& force = records.modules.force;
    force.SetEnabled(true);
    SetBenchCurve(force.m_X, 1.0f, 0.5f);
    SetBenchCurve(force.m_Y, -2.0f, 0.8f);
    SetBenchCurve(force.m_Z, 0.5f, -0.3f);
    // Without the polynomial form the run would time something other than what its name says.
    // SkipWithError does not leave the function, hence the return.
    if (!force.m_X.IsOptimized() || !force.m_Y.IsOptimized() || !force.m_Z.IsOptimized())
    {
        state.SkipWithError("the curves have no polynomial form");
        return;
    }
    RunForceSteps(state, records);
}
BENCHMARK(BM_ForceModuleOptimizedCurvesOfTenThousand);

void BM_CurveEvaluateLoopBaselineOfTheForce(benchmark::State& state)
{
    VelocityBenchRecords records;
    VelocityBenchArrays arrays(records);
    // The module serves only as a holder for the curves here; it is neither enabled nor updated.
    // The records must outlive the loop, since axes points into them.
    ForceModule& curves = records.modules.force;
    SetBenchCurve(curves.m_X, 1.0f, 0.5f);
    SetBenchCurve(curves.m_Y, -2.0f, 0.8f);
    SetBenchCurve(curves.m_Z, 0.5f, -0.3f);
    const AnimationCurve* axes[3] = {&curves.m_X.GetMaxCurve().curve, &curves.m_Y.GetMaxCurve().curve, &curves.m_Z.GetMaxCurve().curve};
    // Must repeat the scalars given to SetBenchCurve above, because Evaluate is called on the
    // inner curves and the scaling is done by hand.
    const float scalars[3] = {1.0f, -2.0f, 0.5f};
    for (auto _ : state)
    {
        for (size_t i = 0; i < kVelocityBenchParticles; ++i)
        {
            // Brings the age into the keys' range of 0 to 1. An age of 40 gives 0.4, the middle
            // key, so X gains 0.5 * 1 / 60, about 0.0083.
            const float t = arrays.age[i] * 0.01f;
            for (int axis = 0; axis < 3; ++axis)
                arrays.v[axis][i] += axes[axis]->Evaluate(t) * scalars[axis] * kVelocityBenchStep;
        }
        benchmark::DoNotOptimize(arrays.v[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVelocityBenchParticles));
}
BENCHMARK(BM_CurveEvaluateLoopBaselineOfTheForce);

// Must stay a multiple of four: the four-lane loop loads i to i + 3 and has no remainder loop.
constexpr int kNoiseBenchPoints = 4096;

struct NoiseBenchPoints
{
    NoiseBenchPoints()
    {
        std::mt19937 random(11u);
        std::uniform_real_distribution<float> position(-50.0f, 50.0f);
        for (int i = 0; i < kNoiseBenchPoints; ++i)
        {
            x[i] = position(random);
            y[i] = position(random);
            z[i] = position(random);
        }
    }
    // Each array starts on a 16-byte boundary, so stepping by four floats keeps every Load address
    // aligned.
    alignas(16) float x[kNoiseBenchPoints], y[kNoiseBenchPoints], z[kNoiseBenchPoints];
};

void BM_NoiseDerivative3DOnFourLanes(benchmark::State& state)
{
    // Static keeps the 48 KB of points off the stack and builds them once. The scalar benchmark
    // has its own copy, equal because the seed is fixed.
    static const NoiseBenchPoints points;
    const math4::float4 frequency = math4::Splat(0.7f);
    for (auto _ : state)
    {
        // Summing gives every derivative a use, so no call can be dropped as dead code.
        math4::float4 sumX = math4::Zero(), sumY = math4::Zero();
        for (int i = 0; i < kNoiseBenchPoints; i += 4)
        {
            math4::float4 dx, dy;
            NoiseDerivative3D(math4::Load(points.x + i), math4::Load(points.y + i), math4::Load(points.z + i), frequency, dx, dy);
            sumX = sumX + dx;
            sumY = sumY + dy;
        }
        benchmark::DoNotOptimize(sumX);
        benchmark::DoNotOptimize(sumY);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNoiseBenchPoints);
}
BENCHMARK(BM_NoiseDerivative3DOnFourLanes);

// The same noise one point at a time, as plainly as it is defined.
float ScalarFade(float u)
{
    return u * u * u * (u * (u * 6.0f - 15.0f) + 10.0f);
}

float ScalarFadeDerivative(float u)
{
    // Equals 30 * u^2 * (u - 1)^2, the derivative of ScalarFade. It is 0 at both ends and 1.875 at
    // u = 0.5, so the slope term vanishes at cell borders.
    return 30.0f * u * u * (u * u - 2.0f * u + 1.0f);
}

int ScalarHash(int i)
{
    // The mask wraps sums past the table's end: cell 255 plus 1 reads entry 0, so the noise
    // repeats every 256 cells.
    return kPerlinPermutation[i & 255];
}

// Finds the exact x and y derivatives by the product rule instead of by differences between
// samples. The z derivative is not computed.
void ScalarNoiseDerivative3D(float x, float y, float z, float f, float& dx, float& dy)
{
    // Twelve directions with four of them repeated, which fills 16 entries so that a hash masked
    // with 15 is always a valid index.
    static const float g[16][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},  {1, 0, -1}, {-1, 0, -1},
                                   {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1}};
    const float p[3] = {x * f, y * f, z * f};
    int cell[3];
    float u[3];
    for (int a = 0; a < 3; ++a)
    {
        // Floor, not truncation, keeps the fraction in range for negative positions: -0.3 gives
        // floor -1, fraction 0.7 and cell 255.
        const float floored = std::floor(p[a]);
        cell[a] = int(floored) & 255;
        u[a] = p[a] - floored;
    }
    float c[2][2][2];
    const float* grad[2][2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
            {
                grad[i][j][k] = g[ScalarHash(ScalarHash(ScalarHash(cell[0] + i) + cell[1] + j) + cell[2] + k) & 15];
                // The corner's gradient dotted with the offset from that corner to the point.
                c[i][j][k] = grad[i][j][k][0] * (u[0] - i) + grad[i][j][k][1] * (u[1] - j) + grad[i][j][k][2] * (u[2] - k);
            }
    const float fu = ScalarFade(u[0]), fv = ScalarFade(u[1]), fw = ScalarFade(u[2]);
    const float du = ScalarFadeDerivative(u[0]), dv = ScalarFadeDerivative(u[1]);
    auto lerp = [](float a, float b, float t) { return a + t * (b - a); };
    float alongX[2][2], alongY[2][2];
    for (int k = 0; k < 2; ++k)
    {
        // Two terms: the corner gradients' x parts blended by the fade, plus the fade's slope
        // times the difference between the two corner values. Only the x fade depends on x, so y
        // and z are left for the final blend.
        for (int j = 0; j < 2; ++j)
            alongX[j][k] = lerp(grad[0][j][k][0], grad[1][j][k][0], fu) + du * (c[1][j][k] - c[0][j][k]);
        // The first index is the x corner here, not the y corner as in alongX, so the final blend
        // uses fu where the other uses fv.
        for (int i = 0; i < 2; ++i)
            alongY[i][k] = lerp(grad[i][0][k][1], grad[i][1][k][1], fv) + dv * (c[i][1][k] - c[i][0][k]);
    }
    // Blends over the two remaining axes. The factor f comes from the chain rule, as the noise is
    // sampled at position times frequency.
    dx = f * lerp(lerp(alongX[0][0], alongX[1][0], fv), lerp(alongX[0][1], alongX[1][1], fv), fw);
    dy = f * lerp(lerp(alongY[0][0], alongY[1][0], fu), lerp(alongY[0][1], alongY[1][1], fu), fw);
}

void BM_ScalarReferenceBaselineOfNoiseDerivative3D(benchmark::State& state)
{
    static const NoiseBenchPoints points;
    float frequency = 0.7f;
    benchmark::DoNotOptimize(frequency);
    for (auto _ : state)
    {
        float sumX = 0.0f, sumY = 0.0f;
        for (int i = 0; i < kNoiseBenchPoints; ++i)
        {
            float dx, dy;
            ScalarNoiseDerivative3D(points.x[i], points.y[i], points.z[i], frequency, dx, dy);
            sumX += dx;
            sumY += dy;
        }
        benchmark::DoNotOptimize(sumX);
        benchmark::DoNotOptimize(sumY);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNoiseBenchPoints);
}
BENCHMARK(BM_ScalarReferenceBaselineOfNoiseDerivative3D);
} // namespace
