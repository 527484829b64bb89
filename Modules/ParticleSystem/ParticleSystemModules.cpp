/*
 * Builds the block by handing one memory label to each module, and restores it by resetting the
 * modules one after another.
 */
#include "Modules/ParticleSystem/ParticleSystemModules.h"

ParticleSystemModules::ParticleSystemModules(MemLabelId label)
    : initial(label), shape(label), emission(label), size(label), rotation(label), color(label), uv(label), velocity(label),
      inheritVelocity(label), force(label), externalForces(label), clampVelocity(label), noise(label), sizeBySpeed(label),
      rotationBySpeed(label), colorBySpeed(label), collision(label), trails(label), trigger(label), sub(label), lights(label),
      customData(label)
{
}

// A module missing from this list still compiles and silently keeps its old settings, so a new
// member needs a line here as well as in the constructor.
void ParticleSystemModules::Reset()
{
    initial.Reset();
    shape.Reset();
    emission.Reset();
    size.Reset();
    rotation.Reset();
    color.Reset();
    uv.Reset();
    velocity.Reset();
    inheritVelocity.Reset();
    force.Reset();
    externalForces.Reset();
    clampVelocity.Reset();
    noise.Reset();
    sizeBySpeed.Reset();
    rotationBySpeed.Reset();
    colorBySpeed.Reset();
    collision.Reset();
    trails.Reset();
    trigger.Reset();
    sub.Reset();
    lights.Reset();
    customData.Reset();
}
