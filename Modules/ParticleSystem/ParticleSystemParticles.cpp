/*
 * Constructs the particle buffers under one memory label, manages their collision list, tears them
 * down with the last reference and draws per-particle random vectors. Teardown also takes the
 * module block, which is why the full module definitions are included here.
 */
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include <algorithm>
#include <new>
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/Allocator/MemoryManager.h"

// Array members spell out each element because an element left out of the braces would not receive
// the label.
ParticleSystemParticles::ParticleSystemParticles(MemLabelId l)
    : label(l), position{Channel(l), Channel(l), Channel(l)}, velocity{Channel(l), Channel(l), Channel(l)}, animatedVelocity{Channel(l), Channel(l), Channel(l)}, emitterVelocity{Channel(l), Channel(l), Channel(l)}, axisOfRotation{Channel(l), Channel(l), Channel(l)}, rotation{Channel(l), Channel(l), Channel(l)}, rotationalSpeed{Channel(l), Channel(l), Channel(l)}, startSize{Channel(l), Channel(l), Channel(l)}, size{Channel(l), Channel(l), Channel(l)}, color(l), randomSeed(l), ribbonSplitId(l), agePercent(l), invStartLifetime(l), accumulatedNoise{Channel(l), Channel(l), Channel(l)}, currentNoise{Channel(l), Channel(l), Channel(l)}, speedModifier(l), emitAccumulator{Channel(l), Channel(l)}, hasLight(l), collisionEvents(l), triggerLists{dynamic_array<int32_t>(l), dynamic_array<int32_t>(l), dynamic_array<int32_t>(l), dynamic_array<int32_t>(l)}, insideBits(l), trails(l), customData{{Channel(l), Channel(l), Channel(l), Channel(l)}, {Channel(l), Channel(l), Channel(l), Channel(l)}}, meshIndex(l)
{
}

void ParticleSystemParticles::SetUsesCollisionEvents(bool uses)
{
    // Setting the current value again keeps the events already gathered.
    if (uses == usesCollisionEvents)
        return;
    usesCollisionEvents = uses;
    if (!uses)
        collisionEvents.clear();
}

void ParticleSystemParticles::SortCollisionEvents()
{
    std::sort(collisionEvents.begin(), collisionEvents.end(),
              [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) { return a.key < b.key; });
}

void ReleaseParticleBuffers(ParticleSystemParticles* particles)
{
    // Of several holders releasing at once, only the one that took the count from 1 to 0 goes on.
    if (!particles || !particles->Release())
        return;
    // Copied out first, because the label lives inside the object destroyed below and is still
    // needed to free its memory.
    const MemLabelId label = particles->label;
    if (ParticleSystemModules* modules = particles->moduleBlock)
    {
        modules->~ParticleSystemModules();
        FreeMemory(modules, label);
    }
    particles->~ParticleSystemParticles();
    FreeMemory(particles, label);
}

Vector3f RandomVectorFromSeed(uint32_t seed, uint32_t k)
{
    Rand random;
    SeedParticleRandom(random, seed + k);
    // Separate statements fix the draw order x, y, z. As constructor arguments the calls could run
    // in any order and swap the axes.
    const float x = ParticleRandomFloat(random);
    const float y = ParticleRandomFloat(random);
    const float z = ParticleRandomFloat(random);
    return Vector3f(x, y, z);
}
