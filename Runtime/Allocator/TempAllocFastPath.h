#pragma once
// The common case of label 1 (TempAlloc), inline at every call site: a small
// request that fits the calling thread's stack block, and the free of that
// stack's top. Everything else takes the memory manager's full path. Kept
// free of heavy includes: the allocation header includes it everywhere.
#include <cstddef>
#include <cstdint>

// The part of a thread's StackAllocator that the inline paths touch. Every
// allocation in the block is preceded by a 16-byte header: the previous top
// at p - 16 and the block's charge word at p - 8, its Charge() with
// kFreedFlag set once it is freed below the top. The top itself is kept
// where the next block's previous top goes (nextBlock - 16): placing a block
// finds that field filled, and popping the top leaves it filled.
//
// Each block is referred to once: by that field while it is the top, by the
// previous-top field of the block above otherwise. The reference carries
// kSlowPopTag when popping the block is left to the full path: a block
// below it may be freed, or its header does not start at the free start the
// block below leaves (placed with a wider alignment, or placed before the
// block below shrank in place). A tagged top matches no pointer.
//
// The counters live in one word: the sum of (size << kBytesShift) + 1 over
// the live blocks, so the live bytes sit above the shift and the live count
// below it. It is kept as the largest word seen and the headroom below it, so
// that placing is one subtraction whose borrow is a new peak, and freeing is
// one addition of the charge word.
struct TempStackState
{
    static constexpr int kBytesShift = 24;
    static constexpr uint64_t kCountMask = (uint64_t(1) << kBytesShift) - 1;
    // Inside the count field, which in a single block's charge is just 1.
    static constexpr uint64_t kFreedFlag = 2;
    static constexpr uintptr_t kSlowPopTag = 1;

    // The largest nextBlock the inline path may leave behind: the block's end
    // plus the header while the memory manager serves label 1 from this
    // stack, 0 otherwise (then nothing fits).
    uintptr_t inlineLimit = 0;
    // Where the next block's pointer goes: the free start (the end of the
    // top rounded up to 16, or the block start) plus the header. Never null:
    // a stack without a block points it past a null top of its own.
    char* nextBlock = nullptr;
    uint64_t headroom = 0; // peakLive minus the live word
    uint64_t peakLive = 0; // the largest live word seen
    char* block = nullptr; // start of the block, rounded up to 16
    char* end = nullptr;
    // Blocks freed below the top and not yet popped. While there are any,
    // every reference the full path leaves on the top is tagged, so that no
    // inline free can pop the block above one of them.
    uint32_t freedBelowTop = 0;

    static uint64_t Charge(size_t size) { return (uint64_t(size) << kBytesShift) + 1; }
    // The reference to the top, tagged or not.
    char* TopField() const { return *reinterpret_cast<char* const*>(nextBlock - 16); }
    // The most recent allocation still on the stack, null when it is empty.
    char* Top() const { return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(TopField()) & ~kSlowPopTag); }
    uint64_t Live() const { return peakLive - headroom; }
    uint64_t UsedBytes() const { return Live() >> kBytesShift; }
    int64_t AllocationCount() const { return static_cast<int64_t>(Live() & kCountMask); }
    uint64_t PeakUsedBytes() const { return peakLive >> kBytesShift; }
    void Count(uint64_t charge)
    {
        if (__builtin_expect(SubtractFromHeadroom(charge), 0))
        {
            // The live word passed the peak by the wrapped-around amount.
            peakLive -= headroom;
            headroom = 0;
        }
    }
    void Uncount(uint64_t charge) { headroom += charge; }
    // headroom -= charge; true on a borrow. On x86-64 one subtraction in
    // memory whose carry is the answer: the compilers load, subtract and
    // store it apart otherwise, which the placing path feels.
    bool SubtractFromHeadroom(uint64_t charge)
    {
#if defined(__x86_64__)
        bool borrow;
        __asm__("subq %2, %0" : "+m"(headroom), "=@ccb"(borrow) : "r"(charge));
        return borrow;
#else
        return __builtin_sub_overflow(headroom, charge, &headroom);
#endif
    }
    // Where the next block may start: the end of the top, or the block start.
    char* FreeStart() const { return nextBlock - 16; }
};

// The calling thread's stack state itself, not a pointer to it, so that the
// inline paths address its fields at fixed offsets from the thread pointer.
// A thread's StackAllocator moves its state here while it serves the thread;
// a thread without one holds a stack without a block (nothing fits, no top).
// Initial-exec, also from programs that reach the engine as a shared library.
extern constinit thread_local TempStackState gTempStack __attribute__((tls_model("initial-exec")));

namespace TempAllocFast
{
constexpr size_t kHeaderSize = 16;
// Sizes from here on never fit a stack: they go to the fallback label.
constexpr size_t kMaxRequest = size_t(1) << 31;

inline uint64_t& ChargeWord(char* ptr) { return *reinterpret_cast<uint64_t*>(ptr - 8); }
inline char*& PreviousTop(char* ptr) { return *reinterpret_cast<char**>(ptr - 16); }
inline char* AlignUp16(char* ptr) { return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(ptr) + 15) & ~uintptr_t(15)); }

// Places a request of 1 to kMaxRequest - 1 bytes at alignment 16 so that the
// following block's pointer stays at most limit; null when it does not fit.
// The block's previous top is in place already; the new top goes where the
// following block's will be (the block has room for it past its end).
inline void* Place(TempStackState& state, size_t size, uintptr_t limit)
{
    char* const ptr = state.nextBlock;
    // nextBlock is a multiple of 16: the header and the rounding up fold into one step.
    const uintptr_t following = (reinterpret_cast<uintptr_t>(ptr) + size + kHeaderSize + 15) & ~uintptr_t(15);
    if (following > limit)
        return nullptr;
    const uint64_t charge = TempStackState::Charge(size);
    ChargeWord(ptr) = charge;
    PreviousTop(reinterpret_cast<char*>(following)) = ptr;
    state.nextBlock = reinterpret_cast<char*>(following);
    state.Count(charge);
    return ptr;
}

// Frees a top whose reference is tagged: pops the freed run below it as well
// and finds the free start from the new top.
void FreeTopSlow(TempStackState& state, char* ptr);

// Frees the top (given it is the top): its own previous top becomes the top,
// tag and all. The top is never marked freed, and nothing reads a popped
// header again: a later free of it lies at or above nextBlock, which tells
// it apart.
inline void FreeTop(TempStackState& state, char* ptr)
{
    if (__builtin_expect(state.TopField() != ptr, 0))
        return FreeTopSlow(state, ptr);
    state.Uncount(ChargeWord(ptr));
    state.nextBlock = ptr;
}

inline void* TryAllocate(size_t size, size_t alignment)
{
    TempStackState& state = gTempStack;
    if (size - 1 >= kMaxRequest - 1 || alignment > 16)
        return nullptr;
    return Place(state, size, __atomic_load_n(&state.inlineLimit, __ATOMIC_RELAXED));
}

// Freeing the top through its own stack is right whether or not the manager
// is active: the owner search would end at the same stack.
inline bool TryFree(void* ptr)
{
    TempStackState& state = gTempStack;
    if (ptr != state.TopField() || !ptr)
        return false;
    FreeTop(state, static_cast<char*>(ptr));
    return true;
}
}
