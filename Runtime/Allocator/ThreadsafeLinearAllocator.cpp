/*
 * Hands out block memory without a lock as long as a request fits the current block. Allocate
 * reserves space in the block named by m_CurrentBlock; NewBlockLocked finds, creates or enlarges a
 * block when that fails, and what the blocks cannot serve goes through AllocateOverflow. Both
 * routes end in FinishAllocation, which writes the 16-byte header that Deallocate later checks and
 * decodes. The usedAndLive word ties the two sides together: a block is reset or replaced only
 * under m_BlockMutex and once its live count is found to be zero. FrameMaintenance advances the
 * counter that dates the headers.
 */
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/SystemHeap.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Allocator/ThreadsafeLinearAllocator";
constexpr int32_t kLeakLogMode = kLogModeDontExtractStacktrace | kLogModeWarningWithFileLine;

// With 3 live allocations and an offset of 4096 the word is 3 * 2^32 + 4096.
constexpr uint64_t kLiveOne = uint64_t(1) << 32;
constexpr uint64_t kOffsetMask = kLiveOne - 1;
constexpr int32_t kMinBlockSize = 1024;
// Blocks stay far below the 32-bit offset even at 8 times this size, so that
// the offsets of failed, abandoned reservations never carry into the count.
constexpr int32_t kMaxBlockSize = 1 << 24;
// A record being replaced shows this offset: every bump into it fails.
constexpr uint64_t kReplacingOffset = uint64_t(1) << 28;
// The distance field of the header has 23 bits.
constexpr size_t kMaxAlignment = size_t(1) << 22;
// Keeps size + alignment + 15 below 2^63, so the sum in Allocate neither wraps nor turns negative
// when it is compared as an int64_t.
constexpr size_t kMaxRequestSize = size_t(1) << 62;
constexpr int kMaxRetiredPerBlock = 8;

constexpr const char* kDebugDefineText =
    "To Debug, enable the define: TLA_DEBUG_STACK_LEAK in ThreadsafeLinearAllocator. This will output the callstacks of the leaked allocations";

void* AllocateBlockTable(size_t count, size_t size) { return calloc(count, size); }
void FreeBlockTable(void* ptr) { free(ptr); }

inline uint32_t LiveCount(uint64_t usedAndLive) { return static_cast<uint32_t>(usedAndLive >> 32); }

// The mask works only for powers of two; other alignments take the division, so 100 at alignment
// 24 gives 96.
inline uintptr_t AlignOffsetDown(uintptr_t value, size_t alignment)
{
    if ((alignment & (alignment - 1)) == 0)
        return value & ~uintptr_t(alignment - 1);
    return value / alignment * alignment;
}

// The header is two words: the requested size at ptr - 16 and the packed fields at ptr - 8.
inline uint64_t* HeaderOf(const void* ptr) { return reinterpret_cast<uint64_t*>(const_cast<void*>(ptr)) - 2; }
}

// One record of the block table. Its index is stored in the headers of its allocations, so a
// record keeps its place even when its memory is replaced.
struct ThreadsafeLinearAllocator::Block
{
    std::atomic<char*> memory{nullptr};
    std::atomic<int32_t> size{0};
    // Space of requests that did not fit and could not be given back.
    std::atomic<int32_t> abandoned{0};
    // Low half: the bump offset; high half: live allocations. One addition of
    // (need + 2^32) reserves the space and counts the allocation at once.
    std::atomic<uint64_t> usedAndLive{0};
    // Memory of earlier, smaller incarnations of this record: kept until the
    // allocator is destroyed, so no late access can reach freed memory.
    char* retired[kMaxRetiredPerBlock] = {};
    int32_t retiredCount = 0;
};

// The fields fill the word exactly: block index in bits 0-8, distance in 9-31, marker in 32-55,
// frame in 56-59, frames in 60-63. Each is masked, so an oversized value is cut instead of
// spilling into its neighbour. kOverflowBlockIndex is 256, one past the last block index, and
// needs the ninth bit. UnpackHeader must change together with this layout.
uint64_t ThreadsafeLinearAllocator::PackHeader(const HeaderFields& fields)
{
    return (uint64_t(fields.frames & 15) << 60) | (uint64_t(fields.frame & 15) << 56) | (uint64_t(fields.marker & 0xFFFFFF) << 32) |
           (uint64_t(fields.distance & 0x7FFFFF) << 9) | uint64_t(fields.blockIndex & 0x1FF);
}

ThreadsafeLinearAllocator::HeaderFields ThreadsafeLinearAllocator::UnpackHeader(uint64_t word)
{
    return HeaderFields{static_cast<uint32_t>(word >> 60), static_cast<uint32_t>((word >> 56) & 15), static_cast<uint32_t>((word >> 32) & 0xFFFFFF),
                        static_cast<uint32_t>((word >> 9) & 0x7FFFFF), static_cast<uint32_t>(word & 0x1FF)};
}

// Settings out of range are clamped, not refused: a block size of 100 becomes 1024, and 20 frames
// become 15, the most the 4-bit header field holds. m_LargestServedSize is computed from
// m_BlockSize, which must therefore stay declared before it.
ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int32_t blockSize, int32_t maxBlockCount, int32_t frames, bool ageChecks, const char* name,
                                                     const SystemHeapFunctions* heap)
    : BaseAllocator(name, false), m_Heap(heap),
      m_BlockSize(blockSize < kMinBlockSize ? kMinBlockSize : (blockSize > kMaxBlockSize ? kMaxBlockSize : blockSize)),
      m_LargestServedSize(int64_t(8) * m_BlockSize),
      m_MaxBlockCount(maxBlockCount < 1 ? 1 : (maxBlockCount > kMaxBlockCount ? kMaxBlockCount : maxBlockCount)),
      m_Frames(frames < 1 ? 1 : (frames > 15 ? 15 : frames)), m_AgeChecks(ageChecks), m_OverflowPointers(&AllocateBlockTable, &FreeBlockTable)
{
    for (std::atomic<int32_t>& count : m_FrameLiveCounts)
        count.store(0, std::memory_order_relaxed);
    void* records = HeapAllocate(sizeof(Block) * size_t(m_MaxBlockCount));
    if (!records)
    {
        // Without records every request takes the overflow path.
        m_MaxBlockCount = 0;
        return;
    }
    m_Blocks = static_cast<Block*>(records);
    for (int32_t i = 0; i < m_MaxBlockCount; ++i)
        new (&m_Blocks[i]) Block();
    // If the heap gives no memory here, m_CurrentBlock stays -1 and requests go to the overflow
    // path.
    Mutex::AutoLock lock(m_BlockMutex);
    NewBlockLocked(0);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    Mutex::AutoLock lock(m_BlockMutex);
    if (!m_Blocks)
        return;
    const int64_t count = m_BlockCount.load();
    // Only the first m_BlockCount records ever received memory. The table itself is freed last,
    // because it holds the pointers being released here.
    for (int64_t i = 0; i < count; ++i)
    {
        Block& block = m_Blocks[i];
        HeapFree(block.memory.load());
        for (int32_t r = 0; r < block.retiredCount; ++r)
            HeapFree(block.retired[r]);
    }
    HeapFree(m_Blocks);
    m_Blocks = nullptr;
}

void* ThreadsafeLinearAllocator::HeapAllocate(size_t size) const
{
    return m_Heap ? m_Heap->allocate(size) : SystemLowLevelAllocator::Malloc(size);
}

void ThreadsafeLinearAllocator::HeapFree(void* ptr) const
{
    if (!ptr)
        return;
    if (m_Heap)
        m_Heap->free(ptr);
    else
        SystemLowLevelAllocator::Free(ptr);
}

// Reserves first and checks afterwards: the addition claims a range no other thread can get, and
// only then is its end compared with the block size. Alignments below 16 are raised to 16, while
// an alignment or size above its limit yields null. A size of 0 is served like any other.
void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    if (alignment > kMaxAlignment || size > kMaxRequestSize)
        return nullptr;
    // Covers the payload, the header and the worst alignment loss: 100 bytes at alignment 16
    // reserve 131.
    const size_t need = size + alignment + 15;
    if (int64_t(need) > m_LargestServedSize)
        return AllocateOverflow(need, size, alignment);

    for (;;)
    {
        const int64_t index = m_CurrentBlock.load(std::memory_order_acquire);
        if (index < 0)
            return AllocateOverflow(need, size, alignment);
        Block& block = m_Blocks[index];
        const uint64_t reservation = need + kLiveOne;
        // The index may be out of date by now, which still works: offset and count change
        // together, so either the range is valid and its count keeps the block from being reset,
        // or the end test below fails.
        const uint64_t before = block.usedAndLive.fetch_add(reservation, std::memory_order_acq_rel);
        const uint64_t end = (before & kOffsetMask) + need;
        char* const memory = block.memory.load(std::memory_order_acquire);
        if (memory && end <= uint64_t(block.size.load(std::memory_order_relaxed)))
            return FinishAllocation(memory + (end - need), size, alignment, static_cast<uint32_t>(index));

        // It did not fit: give the reservation back, then move on to another block.
        bool retry = false;
        {
            Mutex::AutoLock lock(m_BlockMutex);
            // The offset may be rolled back only if the word is unchanged since the reservation.
            // Take a 4096-byte block at offset 4000 where A fails with 200 and B with 40: if A
            // simply subtracted, C could take 4040 to 4090, and B's subtraction would move the
            // offset to 4050, inside C's range.
            uint64_t written = before + reservation;
            if (!block.usedAndLive.compare_exchange_strong(written, before, std::memory_order_acq_rel))
            {
                // The space stays lost until the block is reset, and GetUsedBytes deducts it. The
                // live count must still be taken back, or the block could never become empty.
                block.abandoned.fetch_add(static_cast<int32_t>(need), std::memory_order_relaxed);
                block.usedAndLive.fetch_sub(kLiveOne, std::memory_order_acq_rel);
            }
            // Another thread may have switched blocks while this one waited for the mutex; its
            // choice is used instead of spending a further block. When nothing can be found, -1
            // sends later requests straight to the overflow path until Deallocate empties a block.
            const int64_t current = m_CurrentBlock.load(std::memory_order_acquire);
            if (current >= 0 && current != index)
                retry = true;
            else if (NewBlockLocked(need))
                retry = true;
            else if (current == index)
                m_CurrentBlock.store(-1, std::memory_order_release);
        }
        if (!retry)
            return AllocateOverflow(need, size, alignment);
    }
}

// Rounding down from start + alignment + 15 leaves at least 16 bytes for the header and keeps the
// payload inside the reservation. With start 0x1008 and alignment 16, 0x1027 becomes 0x1020, a
// distance of 24. Deallocate needs that distance to get back to the raw overflow pointer.
void* ThreadsafeLinearAllocator::FinishAllocation(char* raw, size_t size, size_t alignment, uint32_t blockIndex)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t user = AlignOffsetDown(start + alignment + 15, alignment);
    const uint32_t frame = static_cast<uint32_t>(m_FrameCounter.load(std::memory_order_relaxed)) & 15;
    uint64_t* header = HeaderOf(reinterpret_cast<void*>(user));
    header[0] = size;
    header[1] = PackHeader({static_cast<uint32_t>(m_Frames), frame, kLiveMarker, static_cast<uint32_t>(user - start), blockIndex});
    m_FrameLiveCounts[frame].fetch_add(1, std::memory_order_relaxed);
    return reinterpret_cast<void*>(user);
}

// The count rises before the pointer is handed out, because Contains and Deallocate do not consult
// the pointer record while the count is below 1. A pointer that cannot be recorded is given back
// at once, since Deallocate would reject it as invalid.
void* ThreadsafeLinearAllocator::AllocateOverflow(size_t need, size_t size, size_t alignment)
{
    m_OverflowCount.fetch_add(1, std::memory_order_relaxed);
    char* raw = static_cast<char*>(OverflowAllocate(need));
    if (!raw)
    {
        m_OverflowCount.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    void* ptr = FinishAllocation(raw, size, alignment, kOverflowBlockIndex);
    m_OverflowLock.Lock();
    const bool recorded = m_OverflowPointers.Register(ptr);
    m_OverflowLock.Unlock();
    if (recorded)
        return ptr;
    m_FrameLiveCounts[UnpackHeader(HeaderOf(ptr)[1]).frame].fetch_sub(1, std::memory_order_relaxed);
    OverflowFree(raw);
    m_OverflowCount.fetch_sub(1, std::memory_order_relaxed);
    return nullptr;
}

// A bump that arrives between the load and the exchange changes the word, so the exchange fails
// and the fresh live count is tested again. Callers hold m_BlockMutex.
bool ThreadsafeLinearAllocator::ResetIfEmpty(Block& block) const
{
    uint64_t value = block.usedAndLive.load(std::memory_order_acquire);
    do
    {
        if (LiveCount(value) != 0)
            return false;
    } while (!block.usedAndLive.compare_exchange_weak(value, 0, std::memory_order_acq_rel));
    block.abandoned.store(0, std::memory_order_relaxed);
    return true;
}

// Makes a block with room for need bytes current; the caller must hold m_BlockMutex. It tries an
// empty block that is large enough, then a new record, and last a larger replacement for the
// smallest empty block. On false m_CurrentBlock is unchanged. Other threads can fill the chosen
// block before the caller gets to it, which is why Allocate loops.
bool ThreadsafeLinearAllocator::NewBlockLocked(size_t need)
{
    if (!m_Blocks)
        return false;
    const int64_t current = m_CurrentBlock.load(std::memory_order_acquire);
    const int64_t count = m_BlockCount.load(std::memory_order_acquire);

    // Reuse an empty block that is large enough; remember the smallest empty one.
    int64_t smallest = -1;
    for (int64_t i = 0; i < count; ++i)
    {
        Block& block = m_Blocks[i];
        if (i == current || LiveCount(block.usedAndLive.load(std::memory_order_acquire)) != 0)
            continue;
        const int32_t size = block.size.load(std::memory_order_relaxed);
        if (smallest < 0 || size < m_Blocks[smallest].size.load(std::memory_order_relaxed))
            smallest = i;
        if (size_t(size) >= need && ResetIfEmpty(block))
        {
            m_CurrentBlock.store(i, std::memory_order_release);
            return true;
        }
    }

    const size_t blockSize = size_t(m_BlockSize);
    // Larger requests get a whole multiple of the block size: with blocks of 1024, a need of 3000
    // gives 3072.
    const size_t size = need <= blockSize ? blockSize : (need + blockSize - 1) / blockSize * blockSize;
    if (count < m_MaxBlockCount)
    {
        char* memory = static_cast<char*>(HeapAllocate(size));
        if (!memory)
            return false;
        Block& block = m_Blocks[count];
        block.memory.store(memory, std::memory_order_relaxed);
        block.size.store(static_cast<int32_t>(size), std::memory_order_relaxed);
        block.abandoned.store(0, std::memory_order_relaxed);
        block.usedAndLive.store(0, std::memory_order_release);
        // Raised only after the record is filled in: FindBlock and GetUsedBytes read the count
        // without the mutex and then use every record below it.
        m_BlockCount.store(count + 1, std::memory_order_release);
        m_ReservedBytes.fetch_add(size, std::memory_order_relaxed);
        m_CurrentBlock.store(count, std::memory_order_release);
        return true;
    }

    // If even the smallest empty block has the largest served size, replacing it would gain
    // nothing.
    if (smallest < 0 || m_Blocks[smallest].size.load(std::memory_order_relaxed) >= m_LargestServedSize)
        return false;
    Block& block = m_Blocks[smallest];
    // The retired array is what lets the destructor free replaced memory, so without a free slot
    // the record must keep the memory it has.
    if (block.retiredCount >= kMaxRetiredPerBlock)
        return false;
    // Claim the record: from here every late bump into it fails.
    uint64_t value = block.usedAndLive.load(std::memory_order_acquire);
    // The replacing offset, 2^28, exceeds the largest possible block, 8 * 2^24 = 2^27 bytes, so
    // the end test in Allocate fails for it.
    do
    {
        if (LiveCount(value) != 0)
            return false;
    } while (!block.usedAndLive.compare_exchange_weak(value, kReplacingOffset, std::memory_order_acq_rel));
    char* memory = static_cast<char*>(HeapAllocate(size));
    if (memory)
    {
        // The old memory stays reserved until the allocator is destroyed.
        // Owner searches read size, memory, size without the lock: a zero size
        // while the pair changes keeps them from matching the old memory with
        // the larger new size, a range that may cover another block.
        block.retired[block.retiredCount++] = block.memory.load(std::memory_order_relaxed);
        block.size.store(0, std::memory_order_release);
        block.memory.store(memory, std::memory_order_release);
        block.size.store(static_cast<int32_t>(size), std::memory_order_release);
        m_ReservedBytes.fetch_add(size, std::memory_order_relaxed);
    }
    block.abandoned.store(0, std::memory_order_relaxed);
    // Release the record with offset 0, keeping the counts of failed bumps.
    block.usedAndLive.fetch_and(~kOffsetMask, std::memory_order_acq_rel);
    // After a failed heap request the record still has its old memory and size, and can be reused
    // as an empty block.
    if (!memory)
        return false;
    m_CurrentBlock.store(smallest, std::memory_order_release);
    return true;
}

int64_t ThreadsafeLinearAllocator::FindBlock(const void* ptr) const
{
    if (!m_Blocks)
        return -1;
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    const int64_t count = m_BlockCount.load(std::memory_order_acquire);
    for (int64_t i = 0; i < count; ++i)
    {
        // A record being replaced holds no live block; one whose size changed
        // between the two reads is being replaced, so its pair is not trusted.
        const Block& block = m_Blocks[i];
        const int32_t blockSize = block.size.load(std::memory_order_acquire);
        const uintptr_t start = reinterpret_cast<uintptr_t>(block.memory.load(std::memory_order_acquire));
        if (blockSize == 0 || block.size.load(std::memory_order_acquire) != blockSize)
            continue;
        // The upper bound is inclusive because a zero-size allocation can sit exactly at the end
        // of the block. A block starting at that same address cannot be confused with it, since
        // its first user pointer lies at least 16 bytes in.
        const uintptr_t size = uintptr_t(blockSize);
        // The 16-byte header must lie in the block too.
        if (address >= start + 16 && address <= start + size)
            return i;
    }
    return -1;
}

void ThreadsafeLinearAllocator::LogInvalidPointer() const
{
    SubmitLogEntry(MakeLogEntry("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", kLogModeError | kLogModeFatal,
                                kSourceFile, 293));
}

// Ownership is settled before the header is read, because the memory before an unknown pointer may
// not be readable. The marker and block index must then match as well; a second free finds
// kFreedMarker as long as the header has not been overwritten.
void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    const int64_t index = FindBlock(ptr);
    const bool overflow = index < 0;
    if (overflow && (m_OverflowCount.load(std::memory_order_relaxed) < 1 || !OverflowContains(ptr)))
        return LogInvalidPointer();
    uint64_t* header = HeaderOf(ptr);
    HeaderFields fields = UnpackHeader(header[1]);
    const uint32_t expectedIndex = overflow ? kOverflowBlockIndex : static_cast<uint32_t>(index);
    if (fields.marker != kLiveMarker || fields.blockIndex != expectedIndex)
        return LogInvalidPointer();

    if (m_AgeChecks)
    {
        // Frames are kept modulo 16, so a current frame below the recorded one has wrapped. With
        // m_Frames 4, an allocation from frame 14 freed at counter 19 gives frame 3, unwrapped to
        // 19; 19 > 14 + 4, so an age of 5 is reported. The free goes ahead regardless.
        const uint32_t frame = static_cast<uint32_t>(m_FrameCounter.load(std::memory_order_relaxed)) & 15;
        const uint32_t age = frame < fields.frame ? frame + 16 : frame;
        if (age > fields.frame + uint32_t(m_Frames))
        {
            char text[160];
            snprintf(text, sizeof(text), "Internal: deleting an allocation that is older than its permitted lifetime of %d frames (age = %d)", m_Frames,
                     int(age - fields.frame));
            SubmitLogEntry(MakeLogEntry(text, kLogModeWarningWithFileLine, kSourceFile, 313));
        }
    }

    // The header must be finished before the live count drops below: from then on another thread
    // may reset the block and reuse this memory.
    fields.marker = kFreedMarker;
    header[1] = PackHeader(fields);
    m_FrameLiveCounts[fields.frame].fetch_sub(1, std::memory_order_relaxed);

    if (overflow)
    {
        // Unregistered before the memory is released, since the address could otherwise be handed
        // out and registered again by another thread while the old entry still exists.
        m_OverflowLock.Lock();
        m_OverflowPointers.Unregister(ptr);
        m_OverflowLock.Unlock();
        OverflowFree(static_cast<char*>(ptr) - fields.distance);
        m_OverflowCount.fetch_sub(1, std::memory_order_relaxed);
        return;
    }

    Block& block = m_Blocks[index];
    // Only the count drops; the offset stays, so the space of single frees returns when the whole
    // block is reset.
    const uint64_t before = block.usedAndLive.fetch_sub(kLiveOne, std::memory_order_acq_rel);
    if (LiveCount(before) != 1 || m_CurrentBlock.load(std::memory_order_acquire) != -1)
        return;
    // Every block was full: the one just emptied becomes current again.
    Mutex::AutoLock lock(m_BlockMutex);
    // Both conditions are tested again under the mutex, as another thread may have installed a
    // block or reserved space in this one meanwhile.
    if (m_CurrentBlock.load(std::memory_order_acquire) == -1 && ResetIfEmpty(block))
        m_CurrentBlock.store(index, std::memory_order_release);
}

// The result is true for any pointer, null included; an unknown one shows up only as the log entry
// from Deallocate.
bool ThreadsafeLinearAllocator::TryDeallocate(void* ptr)
{
    Deallocate(ptr);
    return true;
}

// A block that is large enough and suitably aligned stays where it is, even for size 0. Its
// recorded size is not lowered, so growing back up to it needs no move either. If a move fails,
// null is returned and the old allocation remains valid. A moved allocation is dated with the
// current frame.
void* ThreadsafeLinearAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (!ptr)
        return Allocate(size, alignment);
    if (!Contains(ptr))
    {
        LogInvalidPointer();
        return nullptr;
    }
    const size_t oldSize = GetPtrSize(ptr);
    const size_t effectiveAlignment = alignment < 16 ? 16 : alignment;
    if (oldSize >= size && reinterpret_cast<uintptr_t>(ptr) % effectiveAlignment == 0)
        return ptr;
    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return moved;
}

// For blocks this is a range test, true for addresses inside an allocation too; for overflow
// memory the exact user pointer is looked up. The count test spares the spin lock while there is
// no overflow.
bool ThreadsafeLinearAllocator::Contains(const void* ptr) const
{
    if (!ptr)
        return false;
    if (FindBlock(ptr) >= 0)
        return true;
    if (m_OverflowCount.load(std::memory_order_relaxed) < 1)
        return false;
    return OverflowContains(ptr);
}

// The pointer must be one returned by Allocate: an address inside an allocation passes Contains,
// but payload would be read as its header.
size_t ThreadsafeLinearAllocator::GetPtrSize(const void* ptr) const
{
    if (!Contains(ptr))
        return 0;
    return static_cast<size_t>(HeaderOf(ptr)[0]);
}

// Counts reserved space, headers and padding included, and not overflow memory. Freed allocations
// still count until their block is empty. An empty block is skipped because its offset remains
// until the next reset.
uint64_t ThreadsafeLinearAllocator::GetUsedBytes() const
{
    uint64_t used = 0;
    const int64_t count = m_BlockCount.load(std::memory_order_acquire);
    for (int64_t i = 0; i < count; ++i)
    {
        const Block& block = m_Blocks[i];
        const uint64_t value = block.usedAndLive.load(std::memory_order_relaxed);
        if (LiveCount(value) == 0)
            continue;
        const uint64_t offset = value & kOffsetMask;
        // Offset and abandoned space are read separately and may not match, so the difference is
        // held at 0 instead of wrapping around.
        const uint64_t abandoned = uint64_t(block.abandoned.load(std::memory_order_relaxed));
        used += offset > abandoned ? offset - abandoned : 0;
    }
    return used;
}

int32_t ThreadsafeLinearAllocator::GetBlockLiveCount(int64_t index) const
{
    if (index < 0 || index >= GetBlockCount())
        return 0;
    return static_cast<int32_t>(LiveCount(m_Blocks[index].usedAndLive.load(std::memory_order_acquire)));
}

// An alignment of 16 is enough here: the size already includes the room FinishAllocation needs to
// align the user pointer.
void* ThreadsafeLinearAllocator::OverflowAllocate(size_t size) { return AllocateMemory(size, 16, kMemTempOverflow, 0, kSourceFile, 405); }

void ThreadsafeLinearAllocator::OverflowFree(void* raw) { FreeMemory(raw, kMemTempOverflow); }

bool ThreadsafeLinearAllocator::OverflowContains(const void* ptr) const
{
    m_OverflowLock.Lock();
    const bool contained = m_OverflowPointers.Contains(ptr);
    m_OverflowLock.Unlock();
    return contained;
}

// Looks at the frame about to exceed its lifetime before the counter moves on. With m_Frames 4 and
// counter 20 it tests slot 16 & 15 = 0, the allocations of frame 16. A leaked allocation keeps its
// slot above zero, so it is reported again every 16 frames.
void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    const int32_t counter = m_FrameCounter.load(std::memory_order_relaxed);
    if (m_AgeChecks && counter >= m_Frames && m_FrameLiveCounts[(counter - m_Frames) & 15].load(std::memory_order_relaxed) != 0)
    {
        SubmitLogEntry(MakeLogEntry("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak",
                                    kLeakLogMode, kSourceFile, 539));
        SubmitLogEntry(MakeLogEntry(kDebugDefineText, kLeakLogMode, kSourceFile, 541));
    }
    // A separate load and store: calls must not overlap, or two frame ends could count as one.
    m_FrameCounter.store(counter + 1, std::memory_order_relaxed);
    if (!cleanup)
        return;

    // Cleanup only reports what is still live, in the overflow path or in a block; it frees
    // nothing.
    bool leftovers = m_OverflowCount.load(std::memory_order_relaxed) > 0;
    const int64_t count = GetBlockCount();
    for (int64_t i = 0; i < count && !leftovers; ++i)
        leftovers = GetBlockLiveCount(i) != 0;
    if (!leftovers)
        return;
    SubmitLogEntry(MakeLogEntry("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance", kLeakLogMode,
                                kSourceFile, 555));
    SubmitLogEntry(MakeLogEntry(kDebugDefineText, kLeakLogMode, kSourceFile, 557));
}
