#include "Runtime/Jobs/Internal/JobThreadSlot.h"
#include <atomic>
#include <cstdint>
#include "Runtime/Threads/ThreadExitActions.h"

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

// The thread's number; plain thread-local data, whose reads need no check
// for a thread-local object's construction.
constexpr int kSlotNotClaimed = -2;
constinit thread_local int tThreadSlot __attribute__((tls_model("initial-exec"))) = kSlotNotClaimed;

// The number this thread gives back when it ends.
constinit thread_local int tClaimedSlot __attribute__((tls_model("initial-exec"))) = -1;

void ReleaseSlotAtThreadExit()
{
    // Jobs scheduled by later clean-ups of this thread use the shared cells.
    tThreadSlot = -1;
    if (tClaimedSlot >= 0)
        gUsedSlots[tClaimedSlot / 64].fetch_and(~(uint64_t{1} << (tClaimedSlot % 64)), std::memory_order_release);
    tClaimedSlot = -1;
}

int ClaimSlotForThisThread()
{
    // A number the thread's end could not give back is not taken: the thread
    // uses the shared cells.
    if (!AddThreadExitAction(&ReleaseSlotAtThreadExit))
        return tThreadSlot = -1;
    tThreadSlot = tClaimedSlot = ClaimSlot();
    return tThreadSlot;
}
}

int GetJobThreadSlot()
{
    const int slot = tThreadSlot;
    return slot != kSlotNotClaimed ? slot : ClaimSlotForThisThread();
}
