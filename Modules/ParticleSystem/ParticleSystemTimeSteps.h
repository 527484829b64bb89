#pragma once
// How one update of a system cuts its owed time into simulation steps: the
// step length, the backlog caps that keep a long absence cheap, and the cycle
// time and start delay each step moves on.
#include <cstdint>

class ParticleSystemTimeSource;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

// What the steps drive: the modules over the particles and the emission.
class ParticleStepTarget
{
public:
    virtual ~ParticleStepTarget() = default;
    virtual void SimulateStep(float s) = 0;
    // Emission of the cycle interval [from, to] over e seconds of the step;
    // `owedSteps` is how many further steps of this length are still owed.
    virtual void EmitStep(float from, float to, float e, float owedSteps) = 0;
    // A non-looping system that reached its end.
    virtual void ReachedEnd() = 0;
};

// Fixed: the fixed step while the world plays, else 0.02. Otherwise equal
// steps no longer than the time source's maximum particle step.
float ComputeParticleStepDelta(const ParticleSystemTimeSource& time, bool fixedStep, float dt);

// Consumes state.accumulatedDt step by step (flags: ParticleSystemUpdateFlags).
void UpdateParticleTimeSteps(ParticleSystemState& state, const ParticleSystemReadOnlyState& settings, uint32_t flags, bool emitting,
                             float step, ParticleStepTarget& target);
