#pragma once
// A particle system's particle buffers, shared by reference count with the
// renderer's geometry jobs. Until the particle storage is in the build they
// hold the number of live particles only.
#include <atomic>
#include <bit>
#include <cstdint>

struct ParticleSystemParticles
{
    std::atomic<int32_t> refCount{1};
    int32_t count = 0;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // True when this was the last reference.
    bool Release() { return refCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }
};

// The per-particle random value in [0, 1] of a seed: one xorshift128 step of
// the generator seeded from it; the largest 23-bit result gives exactly 1.
inline float RandomFromSeed(uint32_t seed)
{
    const uint32_t x = seed;
    const uint32_t w = 1790253981u * seed + 1900727103u;
    const uint32_t t = x ^ (x << 11);
    const uint32_t r = (w ^ (w >> 19) ^ t ^ (t >> 8)) & 0x7FFFFFu;
    return static_cast<float>(r) * std::bit_cast<float>(0x34000001u);
}
