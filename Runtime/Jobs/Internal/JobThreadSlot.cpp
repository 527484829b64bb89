#include "Runtime/Jobs/Internal/JobThreadSlot.h"
#include <atomic>
#include <cstdint>

namespace
{
// One bit per number in use.
constexpr int kSlotWords = kMaxJobThreadSlots / 64;
std::atomic<uint64_t> gUsedSlots[kSlotWords];

int ClaimSlot()
{
    for (int word = 0; word < kSlotWords; ++word)
    {
        uint64_t used = gUsedSlots[word].load(std::memory_order_relaxed);
        while (used != ~uint64_t{0})
        {
            const int bit = __builtin_ctzll(~used);
            // Acquire: whatever the number's previous thread left in its slots is seen.
            if (gUsedSlots[word].compare_exchange_weak(used, used | (uint64_t{1} << bit), std::memory_order_acquire,
                                                       std::memory_order_relaxed))
                return word * 64 + bit;
        }
    }
    return -1;
}

// Gives the number back when the thread ends. Kept apart from the number itself,
// whose reads then need no check for a thread-local object's construction.
constexpr int kSlotNotClaimed = -2;
constinit thread_local int tThreadSlot __attribute__((tls_model("initial-exec"))) = kSlotNotClaimed;

struct ThreadSlotRelease
{
    int slot = -1;
    ~ThreadSlotRelease()
    {
        // Jobs scheduled by later clean-ups of this thread use the shared cells.
        tThreadSlot = -1;
        if (slot >= 0)
            gUsedSlots[slot / 64].fetch_and(~(uint64_t{1} << (slot % 64)), std::memory_order_release);
    }
};
thread_local ThreadSlotRelease tThreadSlotRelease;

int ClaimSlotForThisThread()
{
    tThreadSlot = ClaimSlot();
    tThreadSlotRelease.slot = tThreadSlot;
    return tThreadSlot;
}
}

int GetJobThreadSlot()
{
    const int slot = tThreadSlot;
    return slot != kSlotNotClaimed ? slot : ClaimSlotForThisThread();
}
