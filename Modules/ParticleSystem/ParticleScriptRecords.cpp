/*
 * Copies particles between the per-axis arrays of the buffers and the flat records scripts
 * exchange. Reading fills in defaults for several channels that are off, while writing stores an
 * optional channel only if it is already on. EnableParticleRecordChannels therefore has to run
 * before WriteParticleRecords when a record brings a channel the buffers lack. Lifetimes change
 * form on the way: records hold seconds, the buffers hold an age percentage and an inverse.
 */
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleRecordLifetime.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

// The range is not checked: first + count must stay within the particles the buffers hold, and
// records needs room for count entries.
void ReadParticleRecords(const ParticleSystemParticles& p, ParticleScriptRecord* records, size_t count, size_t first)
{
    for (size_t k = 0; k < count; ++k)
    {
        const size_t i = first + k;
        ParticleScriptRecord& r = records[k];
        r.position = Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
        r.velocity = Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
        r.animatedVelocity = Vector3f(p.animatedVelocity[0][i], p.animatedVelocity[1][i], p.animatedVelocity[2][i]);
        r.emitterVelocity = p.usesEmitterVelocity ? Vector3f(p.emitterVelocity[0][i], p.emitterVelocity[1][i], p.emitterVelocity[2][i])
                                                  : Vector3f(0.0f, 0.0f, 0.0f);
        r.axisOfRotation = ReadParticleAxisOfRotation(p, static_cast<int32_t>(i));
        r.rotation = p.uses3DRotation ? Vector3f(p.rotation[0][i], p.rotation[1][i], p.rotation[2][i]) : Vector3f(0.0f, 0.0f, p.rotation[2][i]);
        if (p.usesRotationalSpeed)
        {
            r.rotationalSpeed.z = p.rotationalSpeed[2][i];
            if (p.uses3DRotation)
            {
                r.rotationalSpeed.x = p.rotationalSpeed[0][i];
                r.rotationalSpeed.y = p.rotationalSpeed[1][i];
            }
        }
        const float x = p.startSize[0][i];
        r.startSize = p.uses3DSize ? Vector3f(x, p.startSize[1][i], p.startSize[2][i]) : Vector3f(x, x, x);
        r.color = p.color[i];
        r.randomSeed = p.randomSeed[i];
        // Undoes ParticleLifetimeFromRecord: inverse 0.2 and age 60 give 5 s at start and 5 * (1 -
        // 0.6) = 2 s left. An inverse of 0 reads back as an infinite lifetime.
        r.startLifetime = 1.0f / p.invStartLifetime[i];
        r.remainingLifetime = r.startLifetime * (1.0f - p.agePercent[i] * 0.01f);
        r.meshIndex = p.usesMeshIndex ? p.meshIndex[i] : -1;
        for (int32_t a = 0; a < 2; ++a)
            r.emitAccumulator[a] = a < p.numEmitAccumulators ? p.emitAccumulator[a][i] : 0.0f;
        // Describes the layout of the buffers, not of the single particle; the mesh index flag is
        // not reported here.
        r.flags = (p.uses3DSize ? kParticleRecord3DSize : 0u) | (p.uses3DRotation ? kParticleRecord3DRotation : 0u);
    }
}

void WriteParticleRecords(ParticleSystemParticles& p, const ParticleScriptRecord* records, size_t count, size_t first)
{
    for (size_t k = 0; k < count; ++k)
    {
        const size_t i = first + k;
        const ParticleScriptRecord& r = records[k];
        // The vectors are indexed from their x, which relies on x, y and z lying next to each
        // other as floats.
        const float* vectors[3] = {&r.position.x, &r.velocity.x, &r.animatedVelocity.x};
        for (int32_t a = 0; a < 3; ++a)
        {
            p.position[a][i] = vectors[0][a];
            p.velocity[a][i] = vectors[1][a];
            p.animatedVelocity[a][i] = vectors[2][a];
            if (p.usesEmitterVelocity)
                p.emitterVelocity[a][i] = (&r.emitterVelocity.x)[a];
            if (p.usesAxisOfRotation)
                p.axisOfRotation[a][i] = (&r.axisOfRotation.x)[a];
        }
        // Without 3D rotation only the z angle, index 2, is written.
        for (int32_t a = p.uses3DRotation ? 0 : 2; a < 3; ++a)
        {
            p.rotation[a][i] = (&r.rotation.x)[a];
            if (p.usesRotationalSpeed)
                p.rotationalSpeed[a][i] = (&r.rotationalSpeed.x)[a];
        }
        p.startSize[0][i] = r.startSize.x;
        if (p.uses3DSize)
        {
            p.startSize[1][i] = r.startSize.y;
            p.startSize[2][i] = r.startSize.z;
        }
        // The current size starts over from the start size. If the buffers keep y and z sizes but
        // only one start size, x is repeated for the three axes.
        if (p.usesSize)
            for (int32_t a = 0; a < (p.hasSizeYZ ? 3 : 1); ++a)
                p.size[a][i] = p.startSize[p.hasStartSizeYZ ? a : 0][i];
        p.color[i] = r.color;
        p.randomSeed[i] = r.randomSeed;
        const ParticleLifetimeFields lifetime = ParticleLifetimeFromRecord(r.startLifetime, r.remainingLifetime);
        p.agePercent[i] = lifetime.agePercent;
        p.invStartLifetime[i] = lifetime.invStartLifetime;
        for (int32_t a = 0; a < p.numEmitAccumulators; ++a)
            p.emitAccumulator[a][i] = r.emitAccumulator[a];
        // The particle starts out as not inside: particle 37 is bit 5 of word 1.
        if (p.usesInsideBits)
            p.insideBits[i / 32] &= ~(1u << (i % 32));
        if (p.usesMeshIndex)
            p.meshIndex[i] = r.meshIndex;
    }
}

// Channels are only switched on here, never off, so a plain record leaves what earlier ones asked
// for.
uint32_t EnableParticleRecordChannels(ParticleSystemParticles& p, const ParticleScriptRecord& r)
{
    if (r.rotationalSpeed.x != 0.0f || r.rotationalSpeed.y != 0.0f || r.rotationalSpeed.z != 0.0f)
        p.SetUsesRotationalSpeed();
    if (r.flags & kParticleRecord3DRotation)
        p.SetUses3DRotation();
    if (r.flags & kParticleRecord3DSize)
        p.SetUses3DSize();
    if (r.flags & kParticleRecordMeshIndex)
        p.SetUsesMeshIndex();
    // An axis of (0, 0, 0) counts as none. The (0, 0, 1) that a read supplies does not, so passing
    // such a record back turns the channel on.
    if (r.axisOfRotation.x != 0.0f || r.axisOfRotation.y != 0.0f || r.axisOfRotation.z != 0.0f)
        p.SetUsesAxisOfRotation();
    // The mesh index bit is masked out.
    return r.flags & (kParticleRecord3DSize | kParticleRecord3DRotation);
}
