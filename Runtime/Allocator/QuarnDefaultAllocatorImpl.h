/*
 * Serves blocks from a low-level heap, puts a header below each one and records its address in a
 * tree, so ownership is settled before any header is read. Allocate tries the calling thread's
 * cache first and otherwise goes through AllocateFromHeap, which lays the block out and registers
 * it under the lock. TryDeallocate runs the other way: check the tree, claim the header, then
 * cache the block or unregister it and free it. The header's top bit separates cached blocks from
 * live ones. With thread caches the counters live in m_Caches, otherwise in the base class under
 * the same lock.
 */
#pragma once
// Member definitions of QuarnDefaultAllocator, included by the translation
// units that instantiate it (the system-heap one, and tests with fake heaps).
#include <cstring>
#include "Runtime/Allocator/HeapFreeRace.h"
#include "Runtime/Allocator/QuarnDefaultAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

namespace QuarnDefaultAllocatorLayout
{
// Bit 0 of the header says that an offset marker lies below it; the size sits above that bit. A
// 100-byte block has header 200 without an offset and 201 with one.
constexpr uint64_t kOffsetFlag = 1;
constexpr unsigned char kPaddingFill = 0xAB;

inline uint64_t ReadHeader(const void* ptr)
{
    uint64_t header;
    memcpy(&header, static_cast<const char*>(ptr) - 8, sizeof(header));
    return header;
}

// Distance from the system block to the header. Without the flag no marker was written, so those
// bytes must not be read. A marker of 17 gives 8.
inline size_t ReadOffset(const void* ptr, uint64_t header)
{
    if (!(header & kOffsetFlag))
        return 0;
    uint32_t marker;
    memcpy(&marker, static_cast<const char*>(ptr) - 12, sizeof(marker));
    return marker >> 1;
}

// Undoes LayOutBlock: 0x1010 with offset 8 leads back to 0x1000. Only bit 0 of the header matters
// here, so it also works on a block that carries the cached mark.
inline void* SystemBlockOf(void* ptr)
{
    const uint64_t header = ReadHeader(ptr);
    return static_cast<char*>(ptr) - 8 - ReadOffset(ptr, header);
}

inline void WriteHeader(void* ptr, uint64_t header) { memcpy(static_cast<char*>(ptr) - 8, &header, sizeof(header)); }

// The header word read and changed as one unit where other threads may free
// the block at the same time. It sits 8 bytes below a 16-aligned pointer.
inline uint64_t* HeaderWord(const void* ptr)
{
    return reinterpret_cast<uint64_t*>(const_cast<char*>(static_cast<const char*>(ptr)) - 8);
}
// The acquire load pairs with the release in StoreHeader and ClaimHeader.
inline uint64_t LoadHeader(const void* ptr) { return __atomic_load_n(HeaderWord(ptr), __ATOMIC_ACQUIRE); }
inline void StoreHeader(void* ptr, uint64_t header) { __atomic_store_n(HeaderWord(ptr), header, __ATOMIC_RELEASE); }
// Sets the flag over exactly the header read: false when another thread
// changed it first (it set the flag: the block is its to free).
inline bool ClaimHeader(void* ptr, uint64_t header, uint64_t flag)
{
    // The strong form of the exchange does not fail spuriously, so false really means that the
    // header changed. The header is a by-value copy, so the value written back on failure does not
    // reach the caller.
    return __atomic_compare_exchange_n(HeaderWord(ptr), &header, header | flag, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

// The layout of a 16-aligned block on a 16-aligned system block: offset 8.
constexpr uint32_t kOffset8Marker = (8u << 1) | 1u;
// Compares the whole marker, 17 for offset 8. A reused block gets only a new header, so its marker
// and padding must already be those of this layout.
inline bool HasOffset8(const void* ptr, uint64_t header)
{
    if (!(header & kOffsetFlag))
        return false;
    uint32_t marker;
    memcpy(&marker, static_cast<const char*>(ptr) - 12, sizeof(marker));
    return marker == kOffset8Marker;
}

// Bytes the system heap is asked for. Small blocks are asked with the
// capacity of their size class, so that any of them can serve again, from a
// thread cache, a request of the same class.
inline size_t SystemRequestFor(size_t size, size_t alignment)
{
    // Room for the header and the worst-case alignment gap: 8 + (alignment - 1).
    const size_t need = size + alignment + 7;
    if (size > HeapThreadCaches::kMaxCachedCapacity)
        return need;
    // The 23 is 16 + 7, the overhead at alignment 16. Allocate and TryCache add the same amount,
    // so all three agree on the class of a size.
    const int sizeClass = HeapThreadCaches::ClassForNeed(size + 23);
    if (sizeClass < 0)
        return need;
    const size_t capacity = HeapThreadCaches::ClassCapacity(sizeClass);
    // A large alignment can need more than the class capacity, so the larger value wins. The
    // capacity stays the minimum because an over-aligned block may also land at offset 8 and be
    // cached.
    return capacity > need ? capacity : need;
}
}

// The tree takes its tables straight from the low-level heap. Taking them from this allocator
// would enter Allocate again while the lock is held.
template <class LowLevelAllocator>
QuarnDefaultAllocator<LowLevelAllocator>::QuarnDefaultAllocator(const char* name)
    : BaseAllocator(name, false), m_Tree(&LowLevelAllocator::AllocateZeroed, &LowLevelAllocator::Free),
      m_Caches(this, &QuarnDefaultAllocator::ReleaseCachedBlock)
{
}

// Picks the first aligned address that leaves 8 bytes for the header; the alignment must be a
// power of two. For a system block at 0x1000, size 100 and alignment 16, the offset is 8, the
// pointer 0x1010, the header 201, and the marker 17 sits at 0x1004. With alignment 64 the offset
// is 56 and the pointer 0x1040.
template <class LowLevelAllocator>
void* QuarnDefaultAllocator<LowLevelAllocator>::LayOutBlock(void* systemBlock, size_t size, size_t alignment) const
{
    using namespace QuarnDefaultAllocatorLayout;
    char* start = static_cast<char*>(systemBlock);
    const uintptr_t afterHeader = reinterpret_cast<uintptr_t>(start) + 8;
    const size_t offset = (alignment - 1) & (0 - afterHeader);
    char* ptr = start + offset + 8;
    uint64_t header = static_cast<uint64_t>(size) << 1;
    if (offset != 0)
    {
        header |= kOffsetFlag;
        const uint32_t marker = static_cast<uint32_t>(offset << 1) | 1u;
        memcpy(ptr - 12, &marker, sizeof(marker));
        // The marker takes the last 4 bytes of the gap, so only what lies before it is filled: 4
        // bytes for offset 8.
        if (offset >= 5)
            memset(start, kPaddingFill, offset - 4);
    }
    memcpy(ptr - 8, &header, sizeof(header));
    return ptr;
}

template <class LowLevelAllocator>
bool QuarnDefaultAllocator<LowLevelAllocator>::RegisterLocked(void* ptr, size_t size)
{
    // Registering may take new tables into use; the difference between the two readings is what
    // this pointer added.
    const uint64_t tablesBefore = m_Tree.GetBookkeepingBytes();
    if (!m_Tree.Register(ptr))
        return false;
    if constexpr (!kThreadCaches)
    {
        AdjustBookkeepingLocked(static_cast<int64_t>(m_Tree.GetBookkeepingBytes() - tablesBefore));
        RegisterAllocationLocked(size, kBookkeepingPerBlock);
    }
    return true;
}

// Without thread caches the size is read back from the header, so this must run before the system
// block is freed.
template <class LowLevelAllocator>
bool QuarnDefaultAllocator<LowLevelAllocator>::ReleaseLocked(void* ptr)
{
    const uint64_t tablesBefore = m_Tree.GetBookkeepingBytes();
    if (!m_Tree.Unregister(ptr))
        return false;
    if constexpr (!kThreadCaches)
    {
        AdjustBookkeepingLocked(-static_cast<int64_t>(tablesBefore - m_Tree.GetBookkeepingBytes()));
        RegisterDeallocationLocked(QuarnDefaultAllocatorLayout::ReadHeader(ptr) >> 1, kBookkeepingPerBlock);
    }
    return true;
}

template <class LowLevelAllocator>
void QuarnDefaultAllocator<LowLevelAllocator>::LogOverflowRegion()
{
    SubmitLogEntry(MakeLogEntry("Using memoryadresses from more than 16GB of memory", kLogModeError, "Runtime/Allocator/QuarnDefaultAllocator", 120));
}

template <class LowLevelAllocator>
void* QuarnDefaultAllocator<LowLevelAllocator>::AllocateFromHeap(size_t size, size_t alignment, size_t systemSize)
{
    // The heap is called outside the lock, which covers only the tree update and the notice.
    void* systemBlock = LowLevelAllocator::Malloc(systemSize);
    if (!systemBlock)
        return nullptr;
    void* ptr = LayOutBlock(systemBlock, size, alignment);
    Lock();
    const bool registered = RegisterLocked(ptr, size);
    const bool overflowNotice = m_Tree.TakeOverflowRegionNotice();
    Unlock();
    if (overflowNotice)
        LogOverflowRegion(); // outside the lock: the log may allocate
    if (!registered)
    {
        // An unrecorded block could never be freed through this allocator, so it goes straight
        // back and the caller sees a failed allocation.
        LowLevelAllocator::Free(systemBlock);
        return nullptr;
    }
    if constexpr (kThreadCaches)
        m_Caches.Count(m_Caches.GetRecord(), size);
    return ptr;
}

template <class LowLevelAllocator>
void* QuarnDefaultAllocator<LowLevelAllocator>::Allocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    size_t systemSize = 0;
    // A size near the top of the range would wrap to a tiny request, so it is refused here, before
    // SystemRequestFor repeats the sum unchecked.
    if (__builtin_add_overflow(size, alignment + 7, &systemSize))
        return nullptr;
    if constexpr (kThreadCaches)
    {
        systemSize = QuarnDefaultAllocatorLayout::SystemRequestFor(size, alignment);
        // Cached blocks are only known to be 16-aligned, so larger alignments go to the heap.
        if (alignment == 16 && size <= HeapThreadCaches::kMaxCachedCapacity - kBookkeepingPerBlock && LowLevelAllocator::CachesBlocks())
        {
            HeapThreadCaches::Record* const record = m_Caches.GetRecord();
            if (record)
            {
                // The block is still in the tree, so no lock or registration is needed. The single
                // header store that follows sets the new size and clears the cached mark together,
                // which makes the block live again.
                if (void* ptr = HeapThreadCaches::Pop(record, HeapThreadCaches::ClassForNeed(size + kBookkeepingPerBlock)))
                {
                    // The marker and the padding of the offset-8 layout are still in place.
                    QuarnDefaultAllocatorLayout::StoreHeader(ptr, (static_cast<uint64_t>(size) << 1) | QuarnDefaultAllocatorLayout::kOffsetFlag);
                    m_Caches.Count(record, size);
                    return ptr;
                }
            }
        }
    }
    return AllocateFromHeap(size, alignment, systemSize);
}

template <class LowLevelAllocator>
void* QuarnDefaultAllocator<LowLevelAllocator>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (!ptr)
        return Allocate(size, alignment);
    // Ownership comes first because GetPtrSize reads the header. A foreign or already freed
    // pointer yields null and is left untouched.
    if (!Contains(ptr))
        return nullptr;
    return MoveToNewBlock(ptr, GetPtrSize(ptr), size, alignment);
}

template <class LowLevelAllocator>
bool QuarnDefaultAllocator<LowLevelAllocator>::OwnsLiveBlock(const void* ptr) const
{
    if (!ptr)
        return false;
    // The regions can be read without the lock; the overflow set cannot, so the lock is taken only
    // when that set has entries.
    bool recorded = m_Tree.ContainsInRegions(ptr);
    if (!recorded && m_Tree.HasOverflow())
    {
        Lock();
        recorded = m_Tree.OverflowContains(ptr);
        Unlock();
    }
    if (!recorded)
        return false;
    // The header is read only after the tree has confirmed the pointer. A recorded block with the
    // mark is waiting in a cache and counts as freed.
    if constexpr (kThreadCaches)
        return !(QuarnDefaultAllocatorLayout::LoadHeader(ptr) & kCachedFlag);
    return true;
}

template <class LowLevelAllocator>
bool QuarnDefaultAllocator<LowLevelAllocator>::TryCache(void* ptr, uint64_t header)
{
    if constexpr (kThreadCaches)
    {
        using namespace QuarnDefaultAllocatorLayout;
        // This is the header from before the claim, without the mark, so the shift gives the plain
        // size.
        const size_t size = static_cast<size_t>(header >> 1);
        if (size > HeapThreadCaches::kMaxCachedCapacity - kBookkeepingPerBlock || !HasOffset8(ptr, header) || !LowLevelAllocator::CachesBlocks())
            return false;
        HeapThreadCaches::Record* const record = m_Caches.GetRecord();
        // The caller has claimed the block: its header already carries the mark.
        if (!record || !HeapThreadCaches::Push(record, HeapThreadCaches::ClassForNeed(size + kBookkeepingPerBlock), ptr))
            return false;
        // The bytes leave the counters when the block enters the cache, not when it later returns
        // to the heap.
        m_Caches.Uncount(record, size);
        return true;
    }
    return false;
}

template <class LowLevelAllocator>
bool QuarnDefaultAllocator<LowLevelAllocator>::TryDeallocate(void* ptr)
{
    if (!OwnsLiveBlock(ptr))
        return false;
    const uint64_t header = QuarnDefaultAllocatorLayout::LoadHeader(ptr);
    if (HeapFreeRace::gBlock.load(std::memory_order_relaxed) == ptr) [[unlikely]]
        HeapFreeRace::Meet(ptr);
    if constexpr (kThreadCaches)
    {
        // Two threads freeing one block at once both find it live: the one
        // that marks it first frees it, to its cache or to the heap, and the
        // other is refused as for any block already freed. Without this the
        // block could sit in two caches and be handed out twice.
        if ((header & kCachedFlag) || !QuarnDefaultAllocatorLayout::ClaimHeader(ptr, header, kCachedFlag))
            return false;
        if (TryCache(ptr, header))
            return true;
    }
    // The block was not cached. It must leave the tree before the heap gets it back, or another
    // thread could receive the same address and register it while the old record stands.
    Lock();
    const bool owned = ReleaseLocked(ptr);
    Unlock();
    if (!owned)
        return false;
    // TryCache uncounts only when it succeeds, so each free is counted once.
    if constexpr (kThreadCaches)
        m_Caches.Uncount(m_Caches.GetRecord(), static_cast<size_t>(header >> 1));
    LowLevelAllocator::Free(QuarnDefaultAllocatorLayout::SystemBlockOf(ptr));
    return true;
}

// Takes a cached block out of the tree and then returns it to the heap. The counters are left
// alone because TryCache has already lowered them. It takes the lock itself, so it must not be
// called with the lock held.
template <class LowLevelAllocator>
void QuarnDefaultAllocator<LowLevelAllocator>::ReleaseCachedBlock(void* owner, void* ptr)
{
    if constexpr (kThreadCaches)
    {
        QuarnDefaultAllocator* const self = static_cast<QuarnDefaultAllocator*>(owner);
        self->Lock();
        self->m_Tree.Unregister(ptr);
        self->Unlock();
        LowLevelAllocator::FreeCachedBlock(QuarnDefaultAllocatorLayout::SystemBlockOf(ptr));
    }
}

template <class LowLevelAllocator>
void QuarnDefaultAllocator<LowLevelAllocator>::Deallocate(void* ptr)
{
    // Null is ignored silently. A second free of a cached block is refused by TryDeallocate and
    // reported below like a foreign pointer.
    if (!ptr || TryDeallocate(ptr))
        return;
    SubmitLogEntry(MakeLogEntry("Freeing a pointer that this allocator does not own; it is left alone.", kLogModeError, "Runtime/Allocator/QuarnDefaultAllocator", 190));
}

template <class LowLevelAllocator>
bool QuarnDefaultAllocator<LowLevelAllocator>::Contains(const void* ptr) const
{
    return OwnsLiveBlock(ptr);
}

template <class LowLevelAllocator>
size_t QuarnDefaultAllocator<LowLevelAllocator>::GetPtrSize(const void* ptr) const
{
    // Masks the cached mark, which would otherwise turn into a huge size. The pointer must belong
    // to this allocator, as nothing is checked here.
    return static_cast<size_t>((QuarnDefaultAllocatorLayout::ReadHeader(ptr) & ~kCachedFlag) >> 1);
}

template <class LowLevelAllocator>
uint64_t QuarnDefaultAllocator<LowLevelAllocator>::GetUsedBytes() const
{
    // With thread caches the base class counters are not updated by RegisterLocked or
    // ReleaseLocked, so the figures have to come from the caches.
    if constexpr (kThreadCaches)
        return m_Caches.GetUsedBytes();
    return BaseAllocator::GetUsedBytes();
}

template <class LowLevelAllocator>
int32_t QuarnDefaultAllocator<LowLevelAllocator>::GetNumberOfAllocations() const
{
    if constexpr (kThreadCaches)
        return static_cast<int32_t>(m_Caches.GetCount());
    return BaseAllocator::GetNumberOfAllocations();
}

template <class LowLevelAllocator>
uint64_t QuarnDefaultAllocator<LowLevelAllocator>::GetReservedBytes() const
{
    // Ten live blocks of 100 bytes give 1000 + 10 * 23 = 1230.
    if constexpr (kThreadCaches)
        return m_Caches.GetUsedBytes() + static_cast<uint64_t>(m_Caches.GetCount()) * kBookkeepingPerBlock;
    return BaseAllocator::GetReservedBytes();
}

template <class LowLevelAllocator>
uint64_t QuarnDefaultAllocator<LowLevelAllocator>::GetPeakUsedBytes() const
{
    if constexpr (kThreadCaches)
        return m_Caches.GetPeakUsedBytes();
    return BaseAllocator::GetPeakUsedBytes();
}

template <class LowLevelAllocator>
uint64_t QuarnDefaultAllocator<LowLevelAllocator>::GetBookkeepingBytes() const
{
    if constexpr (kThreadCaches)
    {
        // The tree's byte count is a plain integer changed under the lock. The block count is read
        // afterwards, so the sum is not one exact snapshot.
        Lock();
        const uint64_t tables = m_Tree.GetBookkeepingBytes();
        Unlock();
        return tables + static_cast<uint64_t>(m_Caches.GetCount()) * kBookkeepingPerBlock;
    }
    return BaseAllocator::GetBookkeepingBytes();
}

template <class LowLevelAllocator>
void QuarnDefaultAllocator<LowLevelAllocator>::ThreadCleanup()
{
    if constexpr (kThreadCaches)
        m_Caches.ReleaseCallingThread();
}
