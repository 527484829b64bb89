#pragma once
// Whether a system's settings let its particles be generated from the
// emission record alone instead of being simulated step by step.
class MinMaxCurve;
struct ParticleSystemModules;
struct ParticleSystemReadOnlyState;

// Constant modes always; curve modes when their optimized form was built.
bool IsCurveOptimizable(const MinMaxCurve& curve);
bool SupportsProcedural(const ParticleSystemReadOnlyState& settings, const ParticleSystemModules& modules);
