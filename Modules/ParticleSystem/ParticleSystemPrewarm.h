#pragma once
// How much of a requested simulation time a system must really simulate:
// only the last window that can still hold living particles (the longest
// chain of start lifetimes through sub-emitters); the emission accumulators
// are fast-forwarded over the rest in fixed steps.
#include <cstdint>

class ParticleSystem;

// 0 without sub-emitters; else the longest x + L(s) chain over the
// sub-emitters s other than the system itself, L the max start lifetime.
float MaxSubEmitterChainLifetime(const ParticleSystem& system, float x);

// The seconds to simulate of time T, with the cycle time set to where they
// start and the emission accumulators fast-forwarded over the skipped part;
// false when nothing is left to simulate or one fixed step no longer moves
// time on (logged), step the fixed time step.
bool ParticlePrewarmWindow(ParticleSystem& system, float time, float step, float& window);
