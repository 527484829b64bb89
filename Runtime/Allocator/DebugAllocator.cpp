#include "Runtime/Allocator/DebugAllocator.h"
#include <cstring>
#include "Runtime/Threads/Posix/OsCalls.h"

namespace
{
// Each debug allocator grows its reservation upwards from a window of its own,
// far above the heap and below the region where the system places mappings top
// down, so neither its own nor anyone else's mappings get in the way.
constexpr uintptr_t kWindowBase = uintptr_t(0x200000000000);
constexpr uintptr_t kWindowSize = uintptr_t(0x10000000000);
constexpr uint32_t kWindowCount = 80;
constexpr int kReservationAttempts = 32;

std::atomic<uint32_t> gNextWindow{0};

constexpr uintptr_t AlignDown(uintptr_t value, uintptr_t alignment) { return value - value % alignment; }
constexpr uintptr_t AlignPageUp(uintptr_t value, uintptr_t alignment) { return AlignDown(value + alignment - 1, alignment); }

char* MapFirstPage(size_t pageSize)
{
    const OsCalls& os = GetOsCalls();
    const uint32_t window = gNextWindow.fetch_add(1, std::memory_order_relaxed);
    if (window < kWindowCount)
        if (void* page = os.mapPages(reinterpret_cast<void*>(kWindowBase + window * kWindowSize), pageSize))
            return static_cast<char*>(page);
    return static_cast<char*>(os.mapPages(nullptr, pageSize));
}
}

// Right in front of the user pointer.
struct DebugAllocator::Header
{
    uint64_t size;
    uint16_t distance; // from the mapping's start to the user pointer
    uint16_t overhead; // mapping size minus the requested size
    uint32_t marker;
};

DebugAllocator::DebugAllocator(const char* name) : BaseAllocator(name, false), m_Base(0), m_NextAddress(0)
{
    m_PageSize = GetOsCalls().pageSize();
    m_Granule = m_PageSize;
    char* first = MapFirstPage(m_PageSize);
    if (!first)
        return; // every request fails: the reservation is empty
    m_Base = reinterpret_cast<uintptr_t>(first) + m_PageSize;
    m_NextAddress.store(m_Base, std::memory_order_relaxed);
    GetOsCalls().unmapPages(first, m_PageSize);
}

DebugAllocator::~DebugAllocator() = default;

int32_t DebugAllocator::GuardModeFromArgument(const char* value)
{
    if (value && value[0] == '0')
        return kGuardNone;
    if (value && value[0] == '1')
        return kGuardReadOnly;
    return kGuardNoAccess;
}

char* DebugAllocator::Reserve(size_t mappingSize)
{
    if (m_Base == 0)
        return nullptr;
    // Every attempt moves the next address on, so a range is offered once only;
    // a range taken by someone else makes the next step larger.
    for (int attempt = 0; attempt < kReservationAttempts; ++attempt)
    {
        const uintptr_t step = AlignPageUp(mappingSize + (m_PageSize << attempt) - m_PageSize, m_Granule);
        const uintptr_t hint = m_NextAddress.fetch_add(step, std::memory_order_relaxed);
        if (hint < m_Base || hint + mappingSize < hint)
            return nullptr; // the address space is used up
        if (void* mapping = GetOsCalls().mapPages(reinterpret_cast<void*>(hint), mappingSize))
            return static_cast<char*>(mapping);
    }
    return nullptr;
}

void DebugAllocator::ProtectGuardPage(char* guardPage) const
{
    const OsCalls& os = GetOsCalls();
    if (m_GuardMode == kGuardNoAccess)
    {
        os.protectPages(guardPage, m_PageSize, PageAccess::kNone);
        os.releasePages(guardPage, m_PageSize);
    }
    else if (m_GuardMode == kGuardReadOnly)
    {
        os.protectPages(guardPage, m_PageSize, PageAccess::kRead);
    }
}

void* DebugAllocator::Allocate(size_t size, size_t alignment)
{
    static_assert(sizeof(Header) == 16);
    alignment = alignment <= 16 ? 16 : AlignPageUp(alignment, 16);
    if (alignment > kMaxAlignment)
        return nullptr;
    const size_t slack = alignment + 2 * m_PageSize + 15;
    if (size > SIZE_MAX - slack)
        return nullptr;
    const size_t mappingSize = AlignDown(size + slack, m_PageSize);
    if (mappingSize - size > UINT16_MAX)
        return nullptr; // the overhead would not fit its header field

    char* mapping = Reserve(mappingSize);
    if (!mapping)
        return nullptr;
    const uintptr_t mappingEnd = reinterpret_cast<uintptr_t>(mapping) + mappingSize;
    ProtectGuardPage(reinterpret_cast<char*>(mappingEnd - m_PageSize));

    // As late as possible, so the first byte past the block is on the guard page
    // whenever the size is a multiple of the alignment.
    const uintptr_t user = AlignDown(mappingEnd - m_PageSize - size, alignment);
    Header* header = reinterpret_cast<Header*>(user) - 1;
    header->size = size;
    header->distance = static_cast<uint16_t>(user - reinterpret_cast<uintptr_t>(mapping));
    header->overhead = static_cast<uint16_t>(mappingSize - size);
    header->marker = kLiveMarker;

    Mutex::AutoLock lock(m_Mutex);
    RegisterAllocation(size, mappingSize - size);
    return reinterpret_cast<void*>(user);
}

void* DebugAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (!ptr)
        return Allocate(size, alignment);
    return MoveToNewBlock(ptr, GetPtrSize(ptr), size, alignment);
}

void DebugAllocator::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    Header* header = static_cast<Header*>(ptr) - 1;
    if (header->marker != kLiveMarker)
        return;
    header->marker = 0;
    const size_t size = header->size;
    const size_t overhead = header->overhead;
    char* mapping = static_cast<char*>(ptr) - header->distance;
    {
        Mutex::AutoLock lock(m_Mutex);
        RegisterDeallocation(size, overhead);
    }
    GetOsCalls().unmapPages(mapping, size + overhead);
}

bool DebugAllocator::Contains(const void* ptr) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    // A block's header lies in its own mapping, past the reservation's start.
    if (m_Base == 0 || address < m_Base + sizeof(Header) || address >= m_NextAddress.load(std::memory_order_relaxed))
        return false;
    if (address % 16 != 0)
        return false;
    return (static_cast<const Header*>(ptr) - 1)->marker == kLiveMarker;
}

size_t DebugAllocator::GetPtrSize(const void* ptr) const { return (static_cast<const Header*>(ptr) - 1)->size; }

void ResetDebugAllocatorWindowsForTests() { gNextWindow.store(0, std::memory_order_relaxed); }
