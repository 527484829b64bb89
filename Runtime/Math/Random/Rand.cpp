/*
 * Advances xorshift128 states, singly or four lanes at a time, and produces the seed for the
 * process-wide one. Seed bytes come from a replaceable reader, and when it reports failure a hash
 * of several varying values takes its place. The global state is allocated and seeded by a
 * start-up callback and released by its matching shutdown callback, so callers must fetch it
 * between the two. The lane functions work on state the caller owns and never touch the global
 * one.
 */
#include "Runtime/Math/Random/Rand.h"
#include <atomic>
#include <cstring>
#include <unistd.h>
#include "Platform/Device/DeviceUniqueIdentifier.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/DateTime.h"
#include "Runtime/Utilities/QuarnVersion.h"
#include "Runtime/Utilities/RandomBytes.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr const char* kSourceFile = "Runtime/Math/Random/rand";
constexpr int kGlobalStateLine = 26;
constexpr uint32_t kLaneSeedStep = 367;
constexpr uint32_t kSeedMultiplier = 1812433253u;

Rand* gGlobalRandomState = nullptr;
std::atomic<int64_t> gSeedCounter{0};

bool ReadSystemRandomBytes(void* buffer, uint64_t size)
{
    return ReadRandomBytes(buffer, static_cast<size_t>(size));
}

RandomBytesReader gRandomBytesReader = &ReadSystemRandomBytes;

uint64_t FoldedSpookyHash(const void* data, size_t length)
{
    uint64_t h1 = 0;
    uint64_t h2 = 0;
    SpookyHash::Hash128(data, length, &h1, &h2);
    return h1 ^ h2;
}

uint32_t ReadWordLE(const uint8_t* bytes)
{
    // Assembling the word byte by byte gives the same value on hosts of either byte order.
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

void CreateGlobalRandomState(void*)
{
    uint8_t seed[16];
    GenerateRandomSeed(seed);
    void* memory = AllocateMemory(sizeof(Rand), alignof(Rand), kMemUtility, 0, kSourceFile, kGlobalStateLine);
    Rand* state = static_cast<Rand*>(memory);
    state->x = ReadWordLE(seed);
    state->y = ReadWordLE(seed + 4);
    state->z = ReadWordLE(seed + 8);
    state->w = ReadWordLE(seed + 12);
    // Published last, once all four words are set, so the pointer never leads to a half-filled
    // state.
    gGlobalRandomState = state;
}

void DestroyGlobalRandomState(void*)
{
    Rand* state = gGlobalRandomState;
    // Cleared before the memory goes, so GetGlobalRandomState gives null from here on instead of a
    // dangling pointer.
    gGlobalRandomState = nullptr;
    if (state)
        FreeMemory(state, kMemUtility);
}
} // namespace

void SeedRandomLanes(RandomLanes& state, uint32_t seed)
{
    for (uint32_t lane = 0; lane < 4; ++lane)
    {
        // An all-zero lane would stay at zero forever under xorshift. That cannot arise here: x =
        // 0 gives y = 1.
        const uint32_t x = seed + lane * kLaneSeedStep;
        const uint32_t y = kSeedMultiplier * x + 1;
        const uint32_t z = kSeedMultiplier * y + 1;
        state.x[lane] = x;
        state.y[lane] = y;
        state.z[lane] = z;
        state.w[lane] = kSeedMultiplier * z + 1;
    }
}

void StepRandomLanes(RandomLanes& state, uint32_t out[4])
{
#if defined(__SSE2__)
    // The aligned loads and stores rely on the 16-byte alignment of RandomLanes; out carries no
    // such promise and gets an unaligned store.
    const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(state.x));
    const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(state.w));
    const __m128i t = _mm_xor_si128(x, _mm_slli_epi32(x, 11));
    const __m128i next = _mm_xor_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 19)), _mm_xor_si128(t, _mm_srli_epi32(t, 8)));
    // x and w are already in registers, so the words can now shift down. x must take y before y
    // takes z, or z would land in both.
    std::memcpy(state.x, state.y, sizeof(state.x));
    std::memcpy(state.y, state.z, sizeof(state.y));
    _mm_store_si128(reinterpret_cast<__m128i*>(state.z), w);
    _mm_store_si128(reinterpret_cast<__m128i*>(state.w), next);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), next);
#else
    for (int lane = 0; lane < 4; ++lane)
    {
        // Going through Rand::Get keeps this path's numbers identical to the SSE2 path's.
        Rand r{state.x[lane], state.y[lane], state.z[lane], state.w[lane]};
        out[lane] = r.Get();
        state.x[lane] = r.x;
        state.y[lane] = r.y;
        state.z[lane] = r.z;
        state.w[lane] = r.w;
    }
#endif
}

void StepRandomLanesFloat(RandomLanes& state, float out[4])
{
    uint32_t words[4];
    StepRandomLanes(state, words);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = Rand::RandomToFloat(words[lane]);
}

void GenerateFallbackRandomSeed(void* out16)
{
    const char* device = GetDeviceUniqueIdentifier();
    const char* version = GetQuarnVersionUnderscoreChangeset();
    // Six 64-bit values leave no padding, so the hash reads only bytes set here. The counter makes
    // records differ even when two calls see the same clock values.
    const uint64_t record[6] = {
        GetCurrentTicks(),
        GetTimeTicks(),
        FoldedSpookyHash(version, std::strlen(version)),
        static_cast<uint64_t>(gSeedCounter.fetch_add(1, std::memory_order_relaxed) + 1),
        static_cast<uint64_t>(static_cast<int64_t>(getpid())),
        FoldedSpookyHash(device, std::strlen(device)),
    };
    uint64_t seed[2] = {0, 0};
    SpookyHash::Hash128(record, sizeof(record), &seed[0], &seed[1]);
    std::memcpy(out16, seed, sizeof(seed));
}

void GenerateRandomSeed(void* out16)
{
    // Read into a local buffer first, so a reader that fails midway leaves nothing in out16.
    uint8_t bytes[16];
    if (gRandomBytesReader(bytes, sizeof(bytes)))
    {
        std::memcpy(out16, bytes, sizeof(bytes));
        return;
    }
    GenerateFallbackRandomSeed(out16);
}

int32_t RandomRangeInt(Rand& rand, int32_t min, int32_t max)
{
    // Must come first: equal ends would make the remainder below divide by zero.
    if (min == max)
        return min;
    const uint32_t n = rand.Get();
    // Unsigned subtraction gives the true distance even where the signed one would overflow. With
    // min = -2, max = 3 and n = 13 the distance is 5, the remainder 3 and the result 1.
    if (min < max)
        return static_cast<int32_t>(static_cast<uint32_t>(min) + n % (static_cast<uint32_t>(max) - static_cast<uint32_t>(min)));
    // Mirrors the case above, counting down: min = 3 and max = -2 give 3 down to -1.
    return static_cast<int32_t>(static_cast<uint32_t>(min) - n % (static_cast<uint32_t>(min) - static_cast<uint32_t>(max)));
}

Rand* GetGlobalRandomState()
{
    return gGlobalRandomState;
}

RandomBytesReader SetRandomBytesReaderForTests(RandomBytesReader reader)
{
    const RandomBytesReader previous = gRandomBytesReader;
    gRandomBytesReader = reader ? reader : &ReadSystemRandomBytes;
    return previous;
}

static StaticInitCleanupEntry gGlobalRandomStateStaticInit(&CreateGlobalRandomState, &DestroyGlobalRandomState, 0);
