#pragma once
// One simulation step over a range of particles: the module passes before and
// after the particles move, in their fixed order, and the ageing, movement,
// killing and rotation between them.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Vector3.h"

class ParticleSystemTimeSource;
struct EmissionTiming;
struct Matrix4x4f;
struct ParticleSystemModules;
struct ParticleSystemParticles;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
struct ParticleSystemUpdateData;

// What the shape stage of one emission needs beyond the particles: the
// timing of the new particles, the emitter matrix (its rotation and scale
// apply; the origin is in the positions already) and how many it emits.
struct ParticleShapeEmission
{
    const EmissionTiming* timing;
    const Matrix4x4f* emitter;
    bool deriveAxisFromDirection;
    size_t count;
};

// The records one system's step works on.
struct ParticleStepContext
{
    ParticleSystemReadOnlyState& settings;
    ParticleSystemState& state;
    ParticleSystemModules& modules;
    ParticleSystemParticles& particles;
    uint32_t flags = 0; // ParticleSystemUpdateFlags
    const ParticleShapeEmission* shapeEmission = nullptr; // set around the shape stage
    // The system's update record and clock inside an update: dying particles
    // trigger its death sub-emitters. Null outside one.
    const ParticleSystemUpdateData* update = nullptr;
    const ParticleSystemTimeSource* time = nullptr;
    // Newly emitted particles' own part steps, one per lane of the group of
    // four the range starts at: the collision and sub-emitter stages take
    // them instead of the one step when set.
    const float (*laneSteps)[4] = nullptr;
};

// The death sub-emitters of the particle, when the context has an update.
void TriggerParticleDeath(ParticleStepContext& context, size_t index);

// What a pass hands to a module's kernel, in pass order.
enum class ParticleModuleStage : uint8_t
{
    ShapeLoopPositions,
    Initial,
    ExternalForces,
    Rotation,
    Velocity,
    Noise,
    InheritVelocity,
    Force,
    ClampVelocity,
    RotationBySpeed,
    CustomData,
    Collision,
    Trigger,
    Lights,
    Trails,
    ResetTrails,
    Size,
    SizeBySpeed,
    NoiseSize,
    SubEmitters,
    ShapeSample,
    LightsStart,
    ShapeFinishEmission,
};

// The module kernels a pass calls. The built-in set runs the modules built so
// far (the initial module's gravity and per-step clears, the rotation and
// size modules, the shape, collision and trigger modules); the other kernels
// arrive with their modules. Tests install their own.
class ParticleModuleKernels
{
public:
    virtual ~ParticleModuleKernels() = default;
    // flag: for the size stages, whether an earlier one already wrote the
    // current sizes (multiply) or not (start from the start sizes); for the
    // noise stage, whether the step is a full one (the field scrolls), not
    // the first part step of new particles.
    virtual void Run(ParticleModuleStage stage, ParticleStepContext& context, size_t from, size_t to, float step, bool flag);
};

// Null restores the built-in kernels.
void SetParticleModuleKernels(ParticleModuleKernels* kernels);
ParticleModuleKernels& GetParticleModuleKernels();

// The initial module's gravity (InitialModule::GetGravity) times scale, in
// the simulation space.
Vector3f ParticleGravityInSimulationSpace(const ParticleStepContext& context, float scale);

// Whether some module reads the current sizes inside each step.
bool NeedsParticleSizesPerStep(const ParticleSystemModules& modules);

void RunParticlePreSimulationPass(ParticleStepContext& context, size_t from, size_t to, float step, bool fullStep);
void RunParticlePostSimulationPass(ParticleStepContext& context, size_t from, size_t to, float step);
// Size over lifetime, size by speed, noise size, each when enabled.
void UpdateParticleSizes(ParticleStepContext& context, size_t from, size_t to);

// Ages, moves and kills the particles of [from, to), then turns them; `to`
// drops with the kills. killCount, when given and above 0, counts down.
void SimulateParticles(ParticleStepContext& context, size_t from, size_t& to, float step, int64_t* killCount);
// Its death sub-emitters fire, then the last particle takes the slot; the
// count drops by one.
void KillParticle(ParticleStepContext& context, size_t index);
// The pre-simulation pass, SimulateParticles and the post-simulation pass.
void UpdateParticleModules(ParticleStepContext& context, size_t from, size_t to, int64_t* killCount, float step);
