#pragma once
// The particle record scripts exchange with the buffers, the overrides of a
// script emission, and the request a sub-emitter trigger makes of its system.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Vector3.h"

struct ParticleSystemParticles;
struct ParticleEmissionState;
struct InheritedParticleValues;

enum ParticleScriptRecordFlags : uint32_t
{
    kParticleRecord3DSize = 1u << 0,
    kParticleRecord3DRotation = 1u << 1,
    kParticleRecordMeshIndex = 1u << 2, // on writing: the record sets one
};

struct ParticleScriptRecord
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f emitterVelocity;  // zero without the channel
    Vector3f axisOfRotation;   // (0, 0, 1) without the channel
    Vector3f rotation;         // x and y only with 3D rotation
    Vector3f rotationalSpeed;  // x and y only with 3D rotation
    Vector3f startSize;        // y and z repeat x without 3D size
    uint32_t color;            // r, g, b, a bytes
    uint32_t randomSeed;
    float remainingLifetime;   // seconds
    float startLifetime;       // seconds
    int32_t meshIndex;         // -1 without the channel
    float emitAccumulator[2];
    uint32_t flags;            // ParticleScriptRecordFlags
};
static_assert(sizeof(ParticleScriptRecord) == 128, "scripts lay the record out as 32 four-byte fields");

// A script emission's record and which of its fields override the start values.
struct ParticleEmitParams
{
    ParticleScriptRecord particle;
    uint8_t positionSet;
    uint8_t velocitySet;
    uint8_t axisOfRotationSet;
    uint8_t rotationSet;
    uint8_t rotationalSpeedSet;
    uint8_t startSizeSet;
    uint8_t startColorSet;
    uint8_t randomSeedSet;
    uint8_t startLifetimeSet;
    uint8_t meshIndexSet;
    uint8_t applyShapeToPosition;
};

// What a sub-emitter trigger hands the system it emits into; positions and
// velocities in world space.
struct ParticleSubEmissionRequest
{
    ParticleEmissionState* emissionState;
    Vector3f position;
    Vector3f velocity;
    const InheritedParticleValues* inherited; // null: the neutral values
    uint64_t n;
    uint64_t c;
    float dtEmit;
    float normStart;
    float normEnd;
    float parentAccumulatedDt;
};

void ReadParticleRecords(const ParticleSystemParticles& particles, ParticleScriptRecord* records, size_t count, size_t first);
void WriteParticleRecords(ParticleSystemParticles& particles, const ParticleScriptRecord* records, size_t count, size_t first);
// The channels a record needs: spin, 3D rotation and size, mesh index, axis.
// Returns which 3D flags it asked for, for the state to keep them.
uint32_t EnableParticleRecordChannels(ParticleSystemParticles& particles, const ParticleScriptRecord& record);
