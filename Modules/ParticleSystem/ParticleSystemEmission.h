#pragma once
// Emission into the particle buffers: room at a 4-aligned slot, the start
// values, each particle's share of the step it was born in, start speed and
// inherited emitter velocity, and the move into place under the ring modes.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct EmissionTiming;
struct ParticleStepContext;
struct ParticleSystemModules;
struct ParticleSystemReadOnlyState;

// The capacity to reserve at play: the particles one lifetime of the rates
// and the densest pulses can hold, at most 50000 (and without a ring the
// particle limit), rounded up to 32.
size_t EstimateParticleCapacity(ParticleSystemModules& modules, const ParticleSystemReadOnlyState& settings);

// Grows the buffers for n new particles at the first 4-aligned slot at or
// past the count, which goes to placeAt. Without a ring n is cut to the
// room below the particle limit (0 when full), with one to the larger of the limit and 50000.
size_t AllocateParticleSlots(ParticleStepContext& context, size_t& n, size_t& placeAt);

// What the new particles start from.
struct ParticleEmitterFrame
{
    Matrix4x4f matrix;         // emitter to simulation space
    Vector3f velocity;         // the emitter's, in simulation space
    bool worldSpace = false;   // whether the emitter velocity is inherited
};

// The start values and partial first step of [first, first + n): continuous
// particles k < c have lived fractionStep * (fractionOffset + k) of dtEmit,
// pulse particles almost nothing. New particles already dead are killed; n
// drops with them.
void InitializeNewParticles(ParticleStepContext& context, const EmissionTiming& timing, const ParticleEmitterFrame& emitter, size_t first,
                            float normStart, float normEnd, size_t c, size_t& n, float dtEmit, float stepsAfter);

void ApplyStartSpeedAndInheritVelocity(ParticleStepContext& context, size_t from, size_t to, const Vector3f& emitterVelocity, float normTime,
                                       bool applySpeed, bool worldSpace);

// Moves the new particles down over the alignment gap and applies the ring.
void PlaceNewParticles(ParticleStepContext& context, size_t first, size_t placeAt, size_t n, size_t maxParticles);

// The common path of time, distance and pulse emission in the update.
void EmitParticles(ParticleStepContext& context, size_t c, size_t n, float tEnd, float dtEmit, float stepsAfter);
