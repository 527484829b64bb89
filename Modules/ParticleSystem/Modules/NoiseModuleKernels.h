#pragma once
// The noise module's kernel entries and the gradient-noise primitives they
// sample, four lanes at a time. Include only from .cpp files (it brings in
// the SIMD header).
#include <cstddef>
#include <cstdint>
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Simd/Float4.h"

class NoiseModule;
class OwnCurveLanes;
struct ParticleSystemParticles;
struct ParticleSystemReadOnlyState;

// The reference permutation of improved gradient noise stored twice, so that
// a hash plus an index up to 255 needs no wrap.
extern const uint8_t (&kParticleNoisePermutation)[512];

// Partial derivatives of gradient noise at coordinate * frequency, scaled by
// the frequency (the chain rule) and by the dimension's normalization: 2 in
// one dimension, the square root of 2 in two, 1 in three. Three dimensions
// give no derivative along z; one gives none along y (dy is 0).
void NoiseDerivative1D(math4::float4 x, math4::float4 frequency, math4::float4& dx, math4::float4& dy);
void NoiseDerivative2D(math4::float4 x, math4::float4 y, math4::float4 frequency, math4::float4& dx, math4::float4& dy);
void NoiseDerivative3D(math4::float4 x, math4::float4 y, math4::float4 z, math4::float4 frequency, math4::float4& dx, math4::float4& dy);

// Sampling of D noise dimensions (1 to 3): the
// derivative pair of one primitive call at coordinates c[0..D-1] and
// frequency f, and the fractal sum of `octaves` such calls, octave i at
// frequency f s^i with weight m^i, normalised by the weight sum.
template <int D>
void NoiseDerivatives(const math4::float4* c, math4::float4 frequency, math4::float4& d1, math4::float4& d2);
template <int D>
void SampleNoiseOctaves(const math4::float4* c, math4::float4 frequency, int32_t octaves, math4::float4 octaveScale,
                        math4::float4 octaveMultiplier, math4::float4& d1, math4::float4& d2);

// What one noise job needs: the chunk [begin, end) of the particles, the
// system's three offset randoms (not yet times 100) and the step per lane.
struct alignas(16) NoiseJobData
{
    const NoiseModule* module;
    ParticleSystemParticles* particles;
    uint64_t begin;
    uint64_t end;
    alignas(16) float offsets[4];
    float deltaTimes[4];
};

// The curl-noise vector of four particles at positions x, y, z (offsets
// already added), with the scroll on the last coordinate the noise reads,
// remapped when the module asks. invFrequency is 1 / f, f the bounded
// frequency. remaps: the module's remap curves x, y, z, prepared once; with
// one curve for all axes only the first is read.
template <int D, bool MultipleOctaves, bool SeparateAxes>
void SampleNoiseVector(const NoiseModule& module, const math4::float4 position[3], math4::float4 frequency, math4::float4 invFrequency,
                       const OwnCurveLanes remaps[3], math4::float4 out[3]);

// The kernel of one chunk; the function a job runs.
template <int D, bool MultipleOctaves, bool SeparateAxes>
void NoiseJob(void* data);
// Cuts [begin, end) into chunks of up to 500 particles, runs them (inline for
// one chunk, as a group of jobs for several) and returns when all are done.
template <int D, bool MultipleOctaves, bool SeparateAxes>
void UpdateNoiseJobs(const NoiseModule& module, ParticleSystemParticles& particles, const ParticleSystemReadOnlyState& settings, size_t begin,
                     size_t end, const float* deltaTimes);
// The entry NoiseModule::Update picks by quality and octaves: the splitter of
// the module's separateAxes.
template <int D, bool MultipleOctaves>
void UpdateNoiseAxes(const NoiseModule& module, ParticleSystemParticles& particles, const ParticleSystemReadOnlyState& settings, size_t begin,
                     size_t end, const float* deltaTimes);

// The splitter hands a group of several chunks to this runner, which returns
// once every job has run. The default schedules them on the workers and
// waits; tests put their own in (null restores the default).
using NoiseJobListRunner = void (*)(const JobListEntry* jobs, uint32_t count);
void SetNoiseJobListRunner(NoiseJobListRunner runner);
