#pragma once
// Procedural mode: a system whose every particle path is a closed form of
// its birth is not stepped when simulated over a long time; each step only
// records what it emitted, and the particles are made from those records at
// the end of the update.
#include <cstdint>

class MinMaxCurve;
struct ParticleStepContext;
struct ParticleSystemModules;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

// Constant modes always; curve modes when their optimized form was built.
bool IsCurveOptimizable(const MinMaxCurve& curve);
bool SupportsProcedural(const ParticleSystemReadOnlyState& settings, const ParticleSystemModules& modules);

// One step's emission of n particles, c of them continuous, as at most two
// records: the pulse particles, aged by the whole step, then the continuous
// ones spread over it. Without a ring buffer the records never hold more
// than the particle limit leaves; empty records are not kept.
void RecordEmissionBatch(ParticleStepContext& context, uint64_t c, uint64_t n, float emitTime, float dt);
// Every record grows older by a step.
void AgeEmissionBatches(ParticleSystemState& state, float step);
// The particles of every record in closed form: start values and shape,
// then the flight of their age under constant gravity; the dead are killed
// and records with no living particle are dropped.
void RebuildProcedural(ParticleStepContext& context);
