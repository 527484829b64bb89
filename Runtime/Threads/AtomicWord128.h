#pragma once
// A 16-byte word changed as one unit with a double-width compare-and-swap. x86-64
// has no exclusive load/store pairs, so cells that could suffer from reuse of a
// freed node pair their pointer with a counter that every change moves on.
#include <cstdint>
#include "Runtime/Threads/YieldProcessor.h"

// Under ThreadSanitizer the swap is the compiler's builtin, which the
// sanitizer sees as the synchronisation it is (it cannot see into assembly).
#if defined(__SANITIZE_THREAD__)
#define QUARN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUARN_THREAD_SANITIZER 1
#endif
#endif

struct alignas(16) AtomicWord128
{
    uint64_t low;
    uint64_t high;
};

// Replaces *destination by desired when it equals expected; otherwise expected
// receives the current value. A full barrier either way.
inline bool CompareAndSwap128(AtomicWord128* destination, AtomicWord128& expected, const AtomicWord128& desired)
{
#if defined(__x86_64__) && !defined(QUARN_THREAD_SANITIZER)
    bool swapped;
    __asm__ __volatile__("lock cmpxchg16b %1"
                         : "=@ccz"(swapped), "+m"(*destination), "+a"(expected.low), "+d"(expected.high)
                         : "b"(desired.low), "c"(desired.high)
                         : "memory");
    return swapped;
#else
    auto* target = reinterpret_cast<unsigned __int128*>(destination);
    auto* current = reinterpret_cast<unsigned __int128*>(&expected);
    const unsigned __int128 value = (static_cast<unsigned __int128>(desired.high) << 64) | desired.low;
    return __atomic_compare_exchange_n(target, current, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
#endif
}

// Two acquire loads, high half first. The halves may come from different
// moments; callers validate with CompareAndSwap128.
inline AtomicWord128 LoadTorn128(const AtomicWord128* source)
{
#if defined(QUARN_THREAD_SANITIZER)
    // The sanitizer pairs a load with a swap only at the same address and size:
    // one 16-byte load, so what a swap published is seen as published.
    const unsigned __int128 whole = __atomic_load_n(reinterpret_cast<const unsigned __int128*>(source), __ATOMIC_ACQUIRE);
    return AtomicWord128{static_cast<uint64_t>(whole), static_cast<uint64_t>(whole >> 64)};
#else
    AtomicWord128 value;
    value.high = __atomic_load_n(&source->high, __ATOMIC_ACQUIRE);
    value.low = __atomic_load_n(&source->low, __ATOMIC_ACQUIRE);
    return value;
#endif
}

// Stores both halves, low first, without a locked instruction: only for a word
// no other thread changes at the moment.
inline void StoreUnshared128(AtomicWord128* destination, const AtomicWord128& value)
{
#if defined(QUARN_THREAD_SANITIZER)
    const unsigned __int128 whole = (static_cast<unsigned __int128>(value.high) << 64) | value.low;
    __atomic_store_n(reinterpret_cast<unsigned __int128*>(destination), whole, __ATOMIC_RELEASE);
#else
    __atomic_store_n(&destination->low, value.low, __ATOMIC_RELEASE);
    __atomic_store_n(&destination->high, value.high, __ATOMIC_RELEASE);
#endif
}

// A consistent snapshot: a compare-and-swap that writes back what it finds.
inline AtomicWord128 LoadExact128(AtomicWord128* source)
{
    AtomicWord128 value = LoadTorn128(source);
    CompareAndSwap128(source, value, value);
    return value;
}

// Pauses after a lost compare-and-swap, twice as long after every further loss
// (up to a bound), so threads that fight over one cell take turns instead of
// failing each other's swaps.
template <uint32_t kMaxPauses = 64>
class CompareAndSwapBackoff
{
public:
    void Pause()
    {
        for (uint32_t i = 0; i < m_Pauses; ++i)
            YieldProcessor();
        if (m_Pauses < kMaxPauses)
            m_Pauses *= 2;
    }

private:
    uint32_t m_Pauses = 1;
};
