#include "Runtime/Allocator/StackAllocator.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/SystemHeap.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Allocator/StackAllocator";

char* Untagged(char* reference) { return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(reference) & ~TempStackState::kSlowPopTag); }
char* Tagged(char* block) { return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(block) | TempStackState::kSlowPopTag); }
char* Below(char* block) { return Untagged(TempAllocFast::PreviousTop(block)); }
bool IsFreedBlock(char* block) { return (TempAllocFast::ChargeWord(block) & TempStackState::kFreedFlag) != 0; }

// Where a block placed right above `below` (or on the empty stack) starts.
char* FreeStartAbove(const TempStackState& state, char* below)
{
    if (!below)
        return state.block;
    return TempAllocFast::AlignUp16(below + (TempAllocFast::ChargeWord(below) >> TempStackState::kBytesShift));
}

// Whether popping the block is left to the full path (see TempStackState).
bool NeedsSlowPop(const TempStackState& state, char* block)
{
    char* const below = Below(block);
    return (below && IsFreedBlock(below)) || block - TempAllocFast::kHeaderSize != FreeStartAbove(state, below);
}

// The reference to the block, tagged as its pop needs.
char* ReferenceTo(const TempStackState& state, char* block)
{
    if (!block)
        return nullptr;
    return state.freedBelowTop != 0 || NeedsSlowPop(state, block) ? Tagged(block) : block;
}

// Tags the reference to the top, so that its free takes the full path.
void TagTop(TempStackState& state)
{
    char*& field = TempAllocFast::PreviousTop(state.nextBlock);
    field = Tagged(field);
}

// Moves the next block pointer, and the top with it (into the field the next
// block's previous top takes).
void SetNextBlock(TempStackState& state, char* nextBlock, char* topReference)
{
    TempAllocFast::PreviousTop(nextBlock) = topReference;
    state.nextBlock = nextBlock;
}

// The field that refers to the block (the top's or the previous-top field of
// the block above), null when it is not on the stack.
char** FieldReferringTo(const TempStackState& state, char* block)
{
    char** field = &TempAllocFast::PreviousTop(state.nextBlock);
    for (char* above = Untagged(*field); above; above = Below(above))
    {
        if (above == block)
            return field;
        field = &TempAllocFast::PreviousTop(above);
    }
    return nullptr;
}

// Sets the tag of the reference to the block after the blocks below it changed.
void Retag(const TempStackState& state, char* block)
{
    if (char** field = FieldReferringTo(state, block))
        *field = ReferenceTo(state, block);
}

// The block right above, null for the top or a block not on the stack.
char* BlockAbove(const TempStackState& state, char* block)
{
    for (char* above = state.Top(); above; above = Below(above))
        if (Below(above) == block)
            return above;
    return nullptr;
}
}

StackAllocator::StackAllocator(size_t blockSize, MemLabelId fallbackLabel, const char* name)
    : BaseAllocator(name, true), m_ConfiguredSize(blockSize),
      // Label 1 is served by the stacks themselves: what does not fit cannot go back there.
      m_FallbackLabel(fallbackLabel == kMemTempAlloc ? kMemTempOverflow : fallbackLabel)
{
    State().nextBlock = reinterpret_cast<char*>(m_NoBlockTop + 2);
    if (blockSize == 0 || blockSize > SIZE_MAX - kTopFieldRoom)
        return;
    // Past the end, room for the field where the top is kept.
    char* const block = static_cast<char*>(SystemLowLevelAllocator::Malloc(blockSize + kTopFieldRoom));
    if (!block)
        return;
    m_BlockSize = blockSize;
    m_RawBlock = block;
    State().block = TempAllocFast::AlignUp16(block);
    State().end = block + blockSize;
    SetNextBlock(State(), State().block + kHeaderSize, nullptr);
}

StackAllocator::~StackAllocator()
{
    if (m_RawBlock)
        SystemLowLevelAllocator::Free(m_RawBlock);
}

void TempAllocFast::FreeTopSlow(TempStackState& state, char* ptr)
{
    state.Uncount(ChargeWord(ptr));
    char* below = Below(ptr);
    while (below && IsFreedBlock(below))
    {
        --state.freedBelowTop;
        below = Below(below);
    }
    SetNextBlock(state, FreeStartAbove(state, below) + kHeaderSize, ReferenceTo(state, below));
}

void* StackAllocator::PlaceInBlock(size_t size, size_t align)
{
    // Block pointers stay even, so that references can carry the tag.
    if (align & 1)
    {
        if (align > SIZE_MAX / 2)
            return nullptr;
        align *= 2;
    }
    const uintptr_t start = AlignUp(reinterpret_cast<uintptr_t>(State().FreeStart()), align);
    const uintptr_t end = reinterpret_cast<uintptr_t>(State().end);
    const size_t header = align;
    if (size >= kMaxBlockRequest || start >= end || end - start < AlignUp(size + header, align))
        return nullptr;
    char* ptr = reinterpret_cast<char*>(start + header);
    PreviousTop(ptr) = State().TopField();
    ChargeWord(ptr) = TempStackState::Charge(size);
    SetNextBlock(State(), TempAllocFast::AlignUp16(ptr + size) + kHeaderSize, ReferenceTo(State(), ptr));
    State().Count(TempStackState::Charge(size));
    return ptr;
}

StackAllocator* StackAllocator::Create(size_t blockSize, MemLabelId fallbackLabel, const char* name, const char* file, int line)
{
    void* memory = AllocateMemory(sizeof(StackAllocator), 64, kMemManager, kAllocateOptionReturnNullIfOutOfMemory, file, line);
    if (!memory)
        return nullptr;
    return new (memory) StackAllocator(blockSize, fallbackLabel, name);
}

void StackAllocator::Destroy(StackAllocator* allocator)
{
    if (!allocator)
        return;
    allocator->~StackAllocator();
    FreeMemory(allocator, kMemManager);
}

void* StackAllocator::AllocateFallback(size_t size, size_t alignment)
{
    // May fail: the memory manager reports once it has tried label 2 as well.
    return GetMemoryManager()->Allocate(size, alignment, m_FallbackLabel, kAllocateOptionReturnNullIfOutOfMemory, kSourceFile, __LINE__);
}

bool StackAllocator::TryDeallocateSlow(void* ptr)
{
    if (!ptr)
        return true;
    if (IsInBlock(ptr))
    {
        // Below the top: freed now, its space returns once everything above is popped.
        // An empty stack, a block at or above the next block (popped already)
        // or a freed header means a second free; it is ignored.
        char* block = static_cast<char*>(ptr);
        if (State().Top() && block < State().nextBlock && !IsFreed(block))
        {
            State().Uncount(ChargeWord(block));
            ChargeWord(block) |= TempStackState::kFreedFlag;
            // The top's free then pops on through the full path, which keeps
            // tagging the tops it leaves until the freed blocks are popped: a
            // free out of order costs the same however deep it lies.
            ++State().freedBelowTop;
            TagTop(State());
        }
        return true;
    }
    MemoryManager* manager = GetMemoryManager();
    BaseAllocator* fallback = manager->GetAllocator(m_FallbackLabel);
    if (!fallback || !fallback->Contains(ptr))
        return false;
    manager->Deallocate(ptr, m_FallbackLabel);
    return true;
}

void* StackAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (!ptr)
        return Allocate(size, alignment);
    if (!IsInBlock(ptr))
        return GetMemoryManager()->Reallocate(ptr, size, alignment, m_FallbackLabel, kAllocateOptionReturnNullIfOutOfMemory, kSourceFile, __LINE__);

    char* block = static_cast<char*>(ptr);
    const size_t oldSize = SizeOf(block);
    const size_t align = EffectiveAlignment(alignment);
    const uintptr_t freeStart = AlignUp(reinterpret_cast<uintptr_t>(State().FreeStart()), align);
    const uintptr_t end = reinterpret_cast<uintptr_t>(State().end);
    const size_t freeSpace = freeStart < end ? end - freeStart : 0;
    const bool aligned = reinterpret_cast<uintptr_t>(block) % align == 0;
    if ((oldSize >= size || block == State().Top()) && aligned && oldSize + freeSpace > size && size < kMaxBlockRequest)
    {
        ResizeInPlace(block, size);
        return block;
    }
    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    memcpy(moved, block, oldSize < size ? oldSize : size);
    Deallocate(block);
    return moved;
}

void StackAllocator::ResizeInPlace(char* block, size_t size)
{
    const uint64_t oldCharge = ChargeOf(block);
    ChargeWord(block) = TempStackState::Charge(size) | (ChargeWord(block) & TempStackState::kFreedFlag);
    State().Uncount(oldCharge);
    State().Count(TempStackState::Charge(size));
    if (block == State().Top())
        SetNextBlock(State(), TempAllocFast::AlignUp16(block + size) + kHeaderSize, State().TopField());
    else
        // The block above may now start at the free start this block leaves, or no longer.
        Retag(State(), BlockAbove(State(), block));
}

bool StackAllocator::Contains(const void* ptr) const
{
    if (!ptr)
        return false;
    char* const top = State().Top();
    if (ptr == top || (top && IsInBlock(ptr)))
        return true;
    const BaseAllocator* fallback = GetMemoryManager()->GetAllocator(m_FallbackLabel);
    return fallback && fallback->Contains(ptr);
}

size_t StackAllocator::GetPtrSize(const void* ptr) const
{
    if (IsInBlock(ptr))
        return SizeOf(static_cast<const char*>(ptr));
    const BaseAllocator* owner = GetMemoryManager()->GetAllocatorContainingPtr(ptr);
    return owner ? owner->GetPtrSize(ptr) : 0;
}

void StackAllocator::ReleaseAll()
{
    for (char* top = State().Top(); top; top = Below(top))
    {
        if (IsFreed(top))
            continue;
        State().Uncount(ChargeWord(top));
        ChargeWord(top) |= TempStackState::kFreedFlag;
    }
    State().freedBelowTop = 0;
    if (State().block)
        SetNextBlock(State(), State().block + kHeaderSize, nullptr);
}
