#pragma once
// Emission that does not come from the system's own steps: a sub-emitter
// trigger's request, emitted inside its parent's update job.
struct ParticleSubEmissionRequest;
struct ParticleSystemUpdateData;
class ParticleSystem;
class ParticleSystemTimeSource;

// prepared: the sub-emitter's update record gathered by the parent, or null.
// The particles take the parent particle's place and direction and are
// stepped over the time the parent still owes.
void EmitFromParentParticle(ParticleSystem& system, const ParticleSystemUpdateData* prepared, const ParticleSubEmissionRequest& request,
                            const ParticleSystemTimeSource& time);
