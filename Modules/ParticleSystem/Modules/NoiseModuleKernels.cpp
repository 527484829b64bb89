// The noise module's kernels: the curl-noise field sampled for four
// particles at a time, the twelve kernels over (dimensions, octaves, separate
// axes) and the splitter that runs large ranges as jobs of up to 500.
#include "Modules/ParticleSystem/Modules/NoiseModuleKernels.h"
#include <algorithm>
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "Modules/ParticleSystem/Modules/NoiseModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/ScopedHeapBlock.h"

using namespace math4;

namespace
{
// Each amount passes its own offset with the particle's seeds. The three strength axes share one
// and are told apart by an axis number instead.
constexpr uint32_t kNoiseStrengthRandomOffset = 0x3edcba94u;
constexpr uint32_t kNoisePositionRandomOffset = 0xb77ce39au;
constexpr uint32_t kNoiseRotationRandomOffset = 0xa92bedcbu;
constexpr float kPotentialOffset = 100.0f;
constexpr float kSampleOffsetScale = 100.0f;
// Keeps the reciprocal of the frequency finite, at most about a million, when the field was set to
// 0 or below in code.
constexpr float kLowestFrequency = 0.000001f;
constexpr float kHalfDegreeInRadians = 0.0087266462f; // pi / 360
// A multiple of four, which the rounding of chunk sizes in UpdateNoiseJobs relies on.
constexpr size_t kParticlesPerJob = 500;
// Up to this many chunks keep their records on the caller's stack.
constexpr size_t kStackChunks = 31;

// Waits for the whole list before returning. The jobs point at records owned by the calling
// function, so returning sooner would leave them reading released memory.
void RunNoiseJobsOnWorkers(const JobListEntry* jobs, uint32_t count)
{
    JobFence fence;
    ScheduleJobList(fence, jobs, count, kJobScheduleReleaseNow);
    if (fence.NamesGroup())
        SyncFence(fence);
}

// Any replacement has to keep the same promise: every job finished on return.
NoiseJobListRunner gNoiseJobListRunner = RunNoiseJobsOnWorkers;

// Maps n from [-2f, 2f] to a curve time in [0, 1], clamping beyond, and scales the result back by
// 2f. With f = 0.5 and n = 0.4 the time is 0.7; the default line gives 0.4 there, and times 1 that
// is n again. The random factor is fixed at 1, so the remap does not vary by particle.
inline float4 RemapComponent(const OwnCurveLanes& curve, float4 n, float4 frequency, float4 invFrequency)
{
    const float4 t = Min(Max(n * (Splat(0.5f) * invFrequency) * Splat(0.5f) + Splat(0.5f), Zero()), Splat(1.0f));
    return curve.EvaluateWithRandom(t, Splat(1.0f)) * (Splat(2.0f) * frequency);
}
} // namespace

// The specialisations let the kernels choose the dimension at compile time. Coordinates past the
// dimension are ignored, and in 1D the second derivative is 0.
template <>
void NoiseDerivatives<1>(const float4* c, float4 frequency, float4& d1, float4& d2)
{
    NoiseDerivative1D(c[0], frequency, d1, d2);
}

template <>
void NoiseDerivatives<2>(const float4* c, float4 frequency, float4& d1, float4& d2)
{
    NoiseDerivative2D(c[0], c[1], frequency, d1, d2);
}

template <>
void NoiseDerivatives<3>(const float4* c, float4 frequency, float4& d1, float4& d2)
{
    NoiseDerivative3D(c[0], c[1], c[2], frequency, d1, d2);
}

// A weighted average of the octaves' derivatives. Three octaves from frequency 0.5 with scale 2
// and multiplier 0.5 sample at 0.5, 1 and 2 with weights 1, 0.5 and 0.25, then divide by 1.75. The
// sum starts at 1, so multipliers in [0, 1] cannot make it 0. The derivatives grow with q
// themselves, so higher octaves weigh more than the weights suggest.
template <int D>
void SampleNoiseOctaves(const float4* c, float4 frequency, int32_t octaves, float4 octaveScale, float4 octaveMultiplier, float4& d1,
                        float4& d2)
{
    NoiseDerivatives<D>(c, frequency, d1, d2);
    float4 weightSum = Splat(1.0f), weight = Splat(1.0f), q = frequency;
    for (int32_t octave = 1; octave < octaves; ++octave)
    {
        q = q * octaveScale;
        weight = weight * octaveMultiplier;
        weightSum = weightSum + weight;
        float4 e1, e2;
        NoiseDerivatives<D>(c, q, e1, e2);
        d1 = d1 + weight * e1;
        d2 = d2 + weight * e2;
    }
    d1 = d1 / weightSum;
    d2 = d2 / weightSum;
}

// The template's body lives in this file, so callers elsewhere can link only against the
// dimensions instantiated here.
template void SampleNoiseOctaves<1>(const float4*, float4, int32_t, float4, float4, float4&, float4&);
template void SampleNoiseOctaves<2>(const float4*, float4, int32_t, float4, float4, float4&, float4&);
template void SampleNoiseOctaves<3>(const float4*, float4, int32_t, float4, float4, float4&, float4&);

template <int D, bool MultipleOctaves, bool SeparateAxes>
void SampleNoiseVector(const NoiseModule& module, const float4 position[3], float4 frequency, float4 invFrequency,
                       const OwnCurveLanes remaps[3], float4 out[3])
{
    const float4 X = position[0], Y = position[1], Z = position[2];
    const float4 shiftedX = X + Splat(kPotentialOffset);
    // Three potentials read from one noise function by reordering the coordinates. The order also
    // decides what d1 and d2 mean in each row: row 0 is differentiated by z and y, row 1 by x and
    // z, row 2 by y and x. The curl below depends on exactly this order.
    float4 samples[3][3] = {{Z, Y, X}, {shiftedX, Z, Y}, {Y, shiftedX, Z}};
    const float4 scroll = Splat(module.m_ScrollOffset);
    float4 d[3][2];
    for (int s = 0; s < 3; ++s)
    {
        // The scroll goes on the last coordinate the dimension uses. In 3D that is the one not
        // differentiated; in 1D it is the only one.
        samples[s][D - 1] = samples[s][D - 1] + scroll;
        if constexpr (MultipleOctaves)
            SampleNoiseOctaves<D>(samples[s], frequency, module.m_Octaves, Splat(module.m_OctaveScale), Splat(module.m_OctaveMultiplier),
                                  d[s][0], d[s][1]);
        else
            NoiseDerivatives<D>(samples[s], frequency, d[s][0], d[s][1]);
    }
    // The curl of the three potentials: x is dF2/dy - dF1/dz, counting rows from 0, and y and z
    // follow in turn. A curl has no divergence, so the raw field swirls without gathering
    // particles; remaps and varying strengths can break that. In 1D the subtracted terms are 0.
    out[0] = d[2][0] - d[1][1];
    out[1] = d[0][0] - d[2][1];
    out[2] = d[1][0] - d[0][1];
    if (!module.m_RemapEnabled)
        return;
    // Without separate axes the x remap serves all three components.
    for (int k = 0; k < 3; ++k)
        out[k] = RemapComponent(remaps[SeparateAxes ? k : 0], out[k], frequency, invFrequency);
}

// One chunk's work. Several instances run at once, sharing the module read-only and each writing
// its own stretch of the particle arrays.
template <int D, bool MultipleOctaves, bool SeparateAxes>
void NoiseJob(void* userData)
{
    const NoiseJobData& job = *static_cast<const NoiseJobData*>(userData);
    const NoiseModule& module = *job.module;
    ParticleSystemParticles& p = *job.particles;

    const float4 frequency = Splat(std::max(module.m_Frequency, kLowestFrequency));
    const float4 invFrequency = Splat(1.0f) / frequency;
    // The derivatives grow in proportion to the frequency, so dividing by it keeps the speed about
    // the same when only the frequency changes.
    const float4 damping = module.m_Damping ? invFrequency : Splat(1.0f);
    const float4 offsets[3] = {Splat(job.offsets[0] * kSampleOffsetScale), Splat(job.offsets[1] * kSampleOffsetScale),
                               Splat(job.offsets[2] * kSampleOffsetScale)};
    const float4 deltaTimes = Load(job.deltaTimes);
    // With a rotation amount of 90 and a step of 0.02 this adds about 0.0157 per unit of noise.
    const float4 rotationStep = deltaTimes * Splat(kHalfDegreeInRadians);
    const bool rotates = module.m_RotationAmount.GetScalar() != 0.0f;

    // The curves are read by several jobs at once: each job searches their
    // keys with caches of its own.
    MinMaxCurveCache strengthCaches[3], remapCaches[3], positionCache, rotationCache;
    // All three are built in any case, but y and z are evaluated only in the separate-axes
    // kernels.
    const OwnCurveLanes strengths[3] = {OwnCurveLanes(module.m_Strength, &strengthCaches[0]), OwnCurveLanes(module.m_StrengthY, &strengthCaches[1]),
                                        OwnCurveLanes(module.m_StrengthZ, &strengthCaches[2])};
    const OwnCurveLanes positionAmount(module.m_PositionAmount, &positionCache), rotationAmount(module.m_RotationAmount, &rotationCache);
    const OwnCurveLanes remaps[3] = {OwnCurveLanes(module.m_Remap, &remapCaches[0]), OwnCurveLanes(module.m_RemapY, &remapCaches[1]),
                                     OwnCurveLanes(module.m_RemapZ, &remapCaches[2])};

    // Works in whole groups of four, so the last group may go past the end: with begin 0 and end
    // 10 it covers 8 to 11. Only the last chunk can do so, because the others hold multiples of
    // four.
    for (size_t i = size_t(job.begin); i < job.end; i += 4)
    {
        const float4 age = NormalizedAge4(p, i);
        const uint4 seeds = ParticleSeeds4(p, i);
        float4 strength[3];
        strength[0] = strengths[0].Evaluate(age, seeds, kNoiseStrengthRandomOffset, 0);
        if constexpr (SeparateAxes)
        {
            strength[1] = strengths[1].Evaluate(age, seeds, kNoiseStrengthRandomOffset, 1);
            strength[2] = strengths[2].Evaluate(age, seeds, kNoiseStrengthRandomOffset, 2);
        }
        else
            strength[1] = strength[2] = strength[0];

        float4 position[3];
        // The offsets move the sampling point only; the stored positions are not changed.
        for (int k = 0; k < 3; ++k)
            position[k] = Load(p.position[k].data() + i) + offsets[k];
        float4 v[3];
        SampleNoiseVector<D, MultipleOctaves, SeparateAxes>(module, position, frequency, invFrequency, remaps, v);
        // From here v is the noise value that everything below uses. The position amount is
        // applied separately, so it affects neither rotation nor the stored noise.
        for (int k = 0; k < 3; ++k)
            v[k] = damping * strength[k] * v[k];

        const float4 amount = positionAmount.Evaluate(age, seeds, kNoisePositionRandomOffset, 0);
        for (int k = 0; k < 3; ++k)
        {
            float* animated = p.animatedVelocity[k].data() + i;
            // Adds to what is already there and is not multiplied by the time step, as this is a
            // velocity.
            Store(animated, Load(animated) + amount * v[k]);
        }
        if (rotates)
        {
            const float4 turn =
                rotationAmount.Evaluate(age, seeds, kNoiseRotationRandomOffset, 0) * rotationStep;
            // Without 3D rotation only the z angle turns.
            for (int k = p.uses3DRotation ? 0 : 2; k < 3; ++k)
            {
                float* rotation = p.rotation[k].data() + i;
                Store(rotation, Load(rotation) + turn * v[k]);
            }
        }
        // The running integral sums v times dt over the steps, while currentNoise below is
        // overwritten each step for UpdateSize to read.
        if (p.usesAccumulatedNoise)
            for (int k = 0; k < 3; ++k)
            {
                float* integral = p.accumulatedNoise[k].data() + i;
                Store(integral, Load(integral) + v[k] * deltaTimes);
            }
        if (p.usesCurrentNoise)
            for (int k = 0; k < 3; ++k)
                Store(p.currentNoise[k].data() + i, v[k]);
    }
}

template <int D, bool MultipleOctaves, bool SeparateAxes>
void UpdateNoiseJobs(const NoiseModule& module, ParticleSystemParticles& particles, const ParticleSystemReadOnlyState& settings, size_t begin,
                     size_t end, const float* deltaTimes)
{
    if (begin >= end)
        return;
    // Has to precede the jobs, whose last group of four can touch lanes past the end.
    ReserveParticleGroups(particles, begin, end);
    const size_t count = end - begin;
    const size_t chunks = (count + kParticlesPerJob - 1) / kParticlesPerJob;
    // 1201 particles make 3 chunks; 401 each is rounded up to 404, giving 404, 404 and 393. The
    // size never exceeds 500, and the count is above (chunks - 1) * 500, so the last chunk is
    // never empty.
    const size_t perChunk = (((count + chunks - 1) / chunks) + 3) & ~size_t(3);

    NoiseJobData localRecords[kStackChunks];
    JobListEntry localJobs[kStackChunks];
    NoiseJobData* records = localRecords;
    JobListEntry* jobs = localJobs;
    ScopedHeapBlock recordBlock, jobBlock;
    // 15500 particles still fit the 31 stack records; one more needs a 32nd and moves both arrays
    // to the heap, held by the scoped blocks until the function returns.
    if (chunks > kStackChunks)
    {
        records = static_cast<NoiseJobData*>(
            AllocateMemory(chunks * sizeof(NoiseJobData), alignof(NoiseJobData), kMemTempAlloc, 0, __FILE__, __LINE__));
        recordBlock.Reset(records, kMemTempAlloc);
        jobs = static_cast<JobListEntry*>(
            AllocateMemory(chunks * sizeof(JobListEntry), alignof(JobListEntry), kMemTempAlloc, 0, __FILE__, __LINE__));
        jobBlock.Reset(jobs, kMemTempAlloc);
    }

    // Started afresh from the system's seed on each call, so the same seed gives the same offsets
    // and the field does not jump between steps or chunks.
    ParticleRandomStream stream(SplatU32(settings.randomSeed), 0);
    const float r0 = GetLane<0>(stream.Next());
    const float r1 = GetLane<0>(stream.Next());
    const float r2 = GetLane<0>(stream.Next());

    size_t b = begin;
    for (size_t k = 0; k < chunks; ++k, b += perChunk)
    {
        NoiseJobData& record = records[k];
        record.module = &module;
        record.particles = &particles;
        record.begin = b;
        record.end = std::min(b + perChunk, end);
        record.offsets[0] = r0;
        record.offsets[1] = r1;
        record.offsets[2] = r2;
        record.offsets[3] = 0.0f;
        // Copied by value, so each job has its own steps.
        std::copy(deltaTimes, deltaTimes + 4, record.deltaTimes);
        // The entry keeps the record's address, so the array must stay in place until the list has
        // run.
        jobs[k] = JobListEntry{NoiseJob<D, MultipleOctaves, SeparateAxes>, &record};
    }
    // A single chunk runs directly on the calling thread; a replaced runner sees only lists of two
    // or more.
    if (chunks == 1)
        NoiseJob<D, MultipleOctaves, SeparateAxes>(&records[0]);
    else
        gNoiseJobListRunner(jobs, uint32_t(chunks));
}

// Turns the run-time flag into a template argument once per update, which spares the particle loop
// a test.
template <int D, bool MultipleOctaves>
void UpdateNoiseAxes(const NoiseModule& module, ParticleSystemParticles& particles, const ParticleSystemReadOnlyState& settings, size_t begin,
                     size_t end, const float* deltaTimes)
{
    if (module.m_SeparateAxes)
        UpdateNoiseJobs<D, MultipleOctaves, true>(module, particles, settings, begin, end, deltaTimes);
    else
        UpdateNoiseJobs<D, MultipleOctaves, false>(module, particles, settings, begin, end, deltaTimes);
}

// Each use instantiates both separate-axes variants for one dimension and octave setting. The six
// uses match the six entries NoiseModule::Update can choose, so a new case there needs a line
// here.
#define QUARN_NOISE_INSTANCES(D, MO)                                                                                                          \
    template void UpdateNoiseAxes<D, MO>(const NoiseModule&, ParticleSystemParticles&, const ParticleSystemReadOnlyState&, size_t, size_t, \
                                         const float*);                                                                                    \
    template void SampleNoiseVector<D, MO, true>(const NoiseModule&, const float4[3], float4, float4, const OwnCurveLanes[3], float4[3]);  \
    template void SampleNoiseVector<D, MO, false>(const NoiseModule&, const float4[3], float4, float4, const OwnCurveLanes[3], float4[3]); \
    template void NoiseJob<D, MO, true>(void*);                                                                                            \
    template void NoiseJob<D, MO, false>(void*);
QUARN_NOISE_INSTANCES(1, false)
QUARN_NOISE_INSTANCES(1, true)
QUARN_NOISE_INSTANCES(2, false)
QUARN_NOISE_INSTANCES(2, true)
QUARN_NOISE_INSTANCES(3, false)
QUARN_NOISE_INSTANCES(3, true)
#undef QUARN_NOISE_INSTANCES

void SetNoiseJobListRunner(NoiseJobListRunner runner)
{
    // Null restores the worker version, so the pointer is never null when called. The plain global
    // has no lock: change it only while no noise update is running.
    gNoiseJobListRunner = runner ? runner : RunNoiseJobsOnWorkers;
}
