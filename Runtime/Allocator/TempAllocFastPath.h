#pragma once
// The common case of label 1 (TempAlloc), inline at every call site: a small
// request that fits the calling thread's stack block, and the free of that
// stack's top. Everything else takes the memory manager's full path. Kept
// free of heavy includes: the allocation header includes it everywhere.
#include <cstddef>
#include <cstdint>

// The part of a thread's StackAllocator that the inline paths touch. Every
// allocation in the block is preceded by a 16-byte header: the previous top
// at p - 16, (size << 1) | freed at p - 8.
//
// The counters live in one word: the sum of (size << kBytesShift) + 1 over
// the live blocks, so the live bytes sit above the shift and the live count
// below it. It is kept as the largest word seen and the headroom below it, so
// that placing is one subtraction whose borrow is a new peak, and freeing is
// one addition.
struct TempStackState
{
    static constexpr int kBytesShift = 24;
    static constexpr uint64_t kCountMask = (uint64_t(1) << kBytesShift) - 1;

    char* top = nullptr; // most recent allocation still on the stack
    // The end the inline path places up to: the block's end while the memory
    // manager serves label 1 from this stack, null otherwise.
    char* inlineLimit = nullptr;
    char* block = nullptr; // start of the block, rounded up to 16
    char* end = nullptr;
    uint64_t headroom = 0; // peakLive minus the live word
    uint64_t peakLive = 0; // the largest live word seen

    static uint64_t Charge(size_t size) { return (uint64_t(size) << kBytesShift) + 1; }
    uint64_t Live() const { return peakLive - headroom; }
    uint64_t UsedBytes() const { return Live() >> kBytesShift; }
    int64_t AllocationCount() const { return static_cast<int64_t>(Live() & kCountMask); }
    uint64_t PeakUsedBytes() const { return peakLive >> kBytesShift; }
    void Count(size_t size)
    {
        if (__builtin_expect(__builtin_sub_overflow(headroom, Charge(size), &headroom), 0))
        {
            // The live word passed the peak by the wrapped-around amount.
            peakLive -= headroom;
            headroom = 0;
        }
    }
    void Uncount(size_t size) { headroom += Charge(size); }
    // Where the next block may start: the end of the top, or the block start.
    char* FreeStart() const;
};

// The calling thread's stack, null when it has none. Initial-exec: a load
// relative to the thread pointer, also from programs that reach the engine as
// a shared library.
extern constinit thread_local TempStackState* gTempStackSlot __attribute__((tls_model("initial-exec")));

namespace TempAllocFast
{
constexpr size_t kHeaderSize = 16;
// Sizes from here on never fit: the size field of the header is 31 bits.
constexpr size_t kMaxRequest = size_t(1) << 31;

inline uint32_t& SizeWord(char* ptr) { return *reinterpret_cast<uint32_t*>(ptr - 8); }
inline char*& PreviousTop(char* ptr) { return *reinterpret_cast<char**>(ptr - 16); }
inline char* AlignUp16(char* ptr) { return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(ptr) + 15) & ~uintptr_t(15)); }

// Places a request of 1 to kMaxRequest - 1 bytes at alignment 16 below limit;
// null when it does not fit.
inline void* Place(TempStackState& state, size_t size, const char* limit)
{
    char* const top = state.top;
    char* const start = top ? AlignUp16(top + (SizeWord(top) >> 1)) : state.block;
    const size_t need = (size + kHeaderSize + 15) & ~size_t(15);
    if (reinterpret_cast<uintptr_t>(start) + need > reinterpret_cast<uintptr_t>(limit))
        return nullptr;
    char* const ptr = start + kHeaderSize;
    PreviousTop(ptr) = top;
    SizeWord(ptr) = static_cast<uint32_t>(size << 1);
    state.top = ptr;
    state.Count(size);
    return ptr;
}

// The top came off and the blocks below it were already freed: pops them as well.
void PopFreedRun(TempStackState& state, char* below);

// Frees the top (given it is the top): uncounts it, marks it freed and pops it.
inline void FreeTop(TempStackState& state, char* ptr)
{
    const uint32_t word = SizeWord(ptr);
    SizeWord(ptr) = word | 1u;
    state.Uncount(word >> 1);
    char* const below = PreviousTop(ptr);
    if (below && __builtin_expect(SizeWord(below) & 1u, 0))
        return PopFreedRun(state, below);
    state.top = below;
}

inline void* TryAllocate(size_t size, size_t alignment)
{
    TempStackState* const state = gTempStackSlot;
    if (!state || size - 1 >= kMaxRequest - 1 || alignment > 16)
        return nullptr;
    return Place(*state, size, __atomic_load_n(&state->inlineLimit, __ATOMIC_RELAXED));
}

// Freeing the top through its own stack is right whether or not the manager
// is active: the owner search would end at the same stack.
inline bool TryFree(void* ptr)
{
    TempStackState* const state = gTempStackSlot;
    if (!state || ptr != state->top || !ptr)
        return false;
    FreeTop(*state, static_cast<char*>(ptr));
    return true;
}
}
