#pragma once
// xorshift128 generators on 32-bit words: the process-wide state that the
// scripting API steps, and four-lane states that particle modules embed and
// seed from their own seeds so that their streams repeat from run to run.
#include <cstdint>

struct Rand
{
    uint32_t x, y, z, w;

    // One xorshift128 step; the output is the new w.
    uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    float GetFloat() { return RandomToFloat(Get()); }

    // The low 23 bits times 2^-23: [0, 1) in 2^23 steps, never 1.
    static constexpr float RandomToFloat(uint32_t output)
    {
        return static_cast<float>(output & 0x7FFFFFu) * 0x1p-23f;
    }
};

// An integer in the half-open range between min and max, from one draw:
// min + n mod (max - min) when min < max, min - n mod (min - max) when
// min > max (so max is never returned), and min with no draw when they are
// equal. The differences wrap in u32 arithmetic, so any two ends work; the
// plain remainder slightly favours small offsets.
int32_t RandomRangeInt(Rand& rand, int32_t min, int32_t max);

// Four independent generators; lane i is (x[i], y[i], z[i], w[i]).
struct alignas(16) RandomLanes
{
    uint32_t x[4];
    uint32_t y[4];
    uint32_t z[4];
    uint32_t w[4];
};

// Lane seeds s, s + 367, s + 734, s + 1101; each lane's y, z, w follow from
// its x by the step 1812433253 * v + 1 (all modulo 2^32).
void SeedRandomLanes(RandomLanes& state, uint32_t seed);
// One step of all four lanes; out receives the four new w words.
void StepRandomLanes(RandomLanes& state, uint32_t out[4]);
// One step of all four lanes converted to [0, 1) as Rand::RandomToFloat does.
void StepRandomLanesFloat(RandomLanes& state, float out[4]);

// 128 bits of seed material: the entropy device when it gives all 16 bytes,
// otherwise a hash of the clocks, a process-wide counter, the process id and
// stable platform strings.
void GenerateRandomSeed(void* out16);
// The hashed record alone (what GenerateRandomSeed falls back to).
void GenerateFallbackRandomSeed(void* out16);

// The process-wide state, null before start-up and after shutdown.
Rand* GetGlobalRandomState();

// The entropy source GenerateRandomSeed reads; tests install a failing one.
using RandomBytesReader = bool (*)(void* buffer, uint64_t size);
// Returns the previous reader; null restores the system's.
RandomBytesReader SetRandomBytesReaderForTests(RandomBytesReader reader);
