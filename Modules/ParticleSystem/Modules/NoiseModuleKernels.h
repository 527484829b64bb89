#pragma once
// The noise module's kernel entries and the gradient-noise primitives they
// sample, four lanes at a time. Include only from .cpp files (it brings in
// the SIMD header).
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Simd/Float4.h"

class NoiseModule;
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

// The kernels NoiseModule::Update chooses by quality and octave count. Until
// the field's sampling arrives they record what they were handed in the
// module's m_LastKernel and leave the particles as they are.
void ApplyNoise1D(NoiseModule& noise, ParticleSystemParticles& particles, const ParticleSystemReadOnlyState& settings, size_t begin, size_t end,
                  float dt);
void ApplyNoise1DOctaves(NoiseModule& noise, ParticleSystemParticles& particles, const ParticleSystemReadOnlyState& settings, size_t begin,
                         size_t end, float dt);
void ApplyNoise2D(NoiseModule& noise, ParticleSystemParticles& particles, const ParticleSystemReadOnlyState& settings, size_t begin, size_t end,
                  float dt);
void ApplyNoise2DOctaves(NoiseModule& noise, ParticleSystemParticles& particles, const ParticleSystemReadOnlyState& settings, size_t begin,
                         size_t end, float dt);
void ApplyNoise3D(NoiseModule& noise, ParticleSystemParticles& particles, const ParticleSystemReadOnlyState& settings, size_t begin, size_t end,
                  float dt);
void ApplyNoise3DOctaves(NoiseModule& noise, ParticleSystemParticles& particles, const ParticleSystemReadOnlyState& settings, size_t begin,
                         size_t end, float dt);
