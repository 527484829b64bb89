#pragma once
// A particle system's particle buffers: one array of 4-byte values per scalar
// channel, the optional channels present only when a setting asks for them,
// side lists and the trail rings. They are shared by reference count with the
// renderer's geometry jobs; the last holder frees them and the module block.
#include <atomic>
#include <bit>
#include <cstdint>
#include "Modules/ParticleSystem/ParticleTrails.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Random/Rand.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ParticleSystemModules;

// One collision of the current step; the collision module fills it.
struct ParticleCollisionEvent
{
    float intersection[3];
    float normal[3];
    float velocity[3];
    int32_t colliderInstanceID;
    int32_t key; // orders the events of a step
};

struct ParticleSystemParticles
{
    using Channel = dynamic_array<float, 16>;
    using BitArray = dynamic_array<uint32_t, 16>;

    explicit ParticleSystemParticles(MemLabelId label);

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // True when this was the last reference.
    bool Release() { return refCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }

    // Storage: capacity, count and the copy of one particle over another
    // reach every channel present, the bit arrays, the trail rings, the
    // custom data streams and the emit accumulators.
    void Reserve(size_t capacity);
    // New trail entries are empty; new custom data is 0; other new values
    // are undefined until written.
    void Resize(size_t newCount);
    void CopyParticle(size_t destination, size_t source);
    size_t GetCapacity() const { return position[0].capacity(); }

    // The channel switches: each creates its channel for every slot with
    // its first value; only 3D size and 3D rotation are ever switched off.
    void SetUsesAxisOfRotation();            // (0, 1, 0)
    void SetUsesRotationalSpeed();           // 0; x and y too with 3D rotation
    void SetUses3DRotation();                // rotation x and y at 0
    void SetUses3DSize();                    // y and z copy x
    void SetUsesSize();                      // 0
    void SetUsesEmitterVelocity();           // 0
    void SetUsesAccumulatedNoise();          // 0
    void SetUsesCurrentNoise();              // 0
    void SetUsesSpeedModifier();             // 1
    void SetUsesRibbonSplitId();             // 0
    void SetUsesCustomData(int32_t stream);  // 0
    void SetUsesMeshIndex();                 // -1
    void SetUsesLights();                    // bits sized to the capacity
    void SetUsesInsideBits(bool uses);       // on: zeroed bits; off: freed
    void SetUsesTrails(bool uses);           // storage stays when off
    void SetNumEmitAccumulators(int32_t n);  // new ones at 0

    // Turning the events off empties their list.
    void SetUsesCollisionEvents(bool uses);
    // Ascending by key; equal keys keep no particular order.
    void SortCollisionEvents();

    MemLabelId label;
    int32_t count = 0; // live particles

    Channel position[3];
    Channel velocity[3];
    Channel animatedVelocity[3];
    Channel emitterVelocity[3];
    Channel axisOfRotation[3];
    Channel rotation[3];
    Channel rotationalSpeed[3];
    Channel startSize[3];
    Channel size[3];
    dynamic_array<uint32_t, 16> color; // r, g, b, a bytes
    dynamic_array<uint32_t, 16> randomSeed;
    dynamic_array<uint32_t, 16> ribbonSplitId;
    Channel agePercent; // above 100: dead
    Channel invStartLifetime;
    Channel accumulatedNoise[3];
    Channel currentNoise[3];
    Channel speedModifier;
    Channel emitAccumulator[2];
    BitArray hasLight;
    dynamic_array<ParticleCollisionEvent> collisionEvents;
    dynamic_array<int32_t> triggerLists[4];
    BitArray insideBits;
    ParticleTrails trails;
    Channel customData[2][4];
    dynamic_array<int32_t, 16> meshIndex;

    bool usesAxisOfRotation = false;
    bool usesRotationalSpeed = false;
    bool usesSize = false;
    bool uses3DRotation = false;
    bool uses3DSize = false;
    bool usesEmitterVelocity = false;
    bool usesAccumulatedNoise = false;
    bool usesCurrentNoise = false;
    bool usesSpeedModifier = false;
    bool usesLights = false;
    bool usesTrails = false;
    bool usesCustomData[2] = {false, false};
    bool usesCollisionEvents = false;
    bool usesInsideBits = false;
    bool usesRibbonSplitId = false;
    bool usesMeshIndex = false;
    // Storage that outlives its switch (3D flags cleared again) or that two
    // switches share.
    bool hasRotationXY = false;
    bool hasRotationalSpeedXY = false;
    bool hasStartSizeYZ = false;
    bool hasSizeYZ = false;
    int32_t numEmitAccumulators = 0;
    std::atomic<int32_t> refCount{1};

    // Freed with the buffers by whoever drops the last reference.
    ParticleSystemModules* moduleBlock = nullptr;
};

// Bit i of a per-particle bit array (bit i % 32 of word i / 32).
bool GetParticleBit(const ParticleSystemParticles::BitArray& bits, size_t i);
void SetParticleBit(ParticleSystemParticles::BitArray& bits, size_t i, bool on);

// Drops one reference; the last one destroys the buffers and the module block
// they carry, both allocated under the buffers' label. Null does nothing.
void ReleaseParticleBuffers(ParticleSystemParticles* particles);

// The particle modules' random numbers in [0, 1]: the low 23 bits of a
// generator word times the float of bits 0x34000001 (the float nearest to
// 1/8388607), so all 23 bits set give exactly 1.
inline float ParticleRandomToFloat(uint32_t word)
{
    return static_cast<float>(word & 0x7FFFFFu) * std::bit_cast<float>(0x34000001u);
}
// One draw of a module's own generator (the emission counts draw so).
inline float ParticleRandomFloat(Rand& random)
{
    return ParticleRandomToFloat(random.Get());
}

// A particle's random value for the use k: the first output of the
// xorshift128 generator seeded with seed + k (modulo 2^32). It needs no
// state, so every module draws the same value for a particle in any update.
// The seeding's y, z and w fold into w = x * 1812433253^3 + (1812433253^2 +
// 1812433253 + 1).
inline float RandomFromSeed(uint32_t seed, uint32_t k = 0)
{
    const uint32_t x = seed + k;
    const uint32_t w = 1790253981u * x + 1900727103u;
    const uint32_t t = x ^ (x << 11);
    return ParticleRandomToFloat(w ^ (w >> 19) ^ t ^ (t >> 8));
}

// The first three outputs of the same generator, one per axis: x is
// RandomFromSeed(seed, k).
Vector3f RandomVectorFromSeed(uint32_t seed, uint32_t k);
