/*
 * Threads reserve slots in a fixed page table by raising an atomic count, then fill their slot
 * with memory from the manager. ReleaseAll walks the filled slots and resets the count, which ends
 * the life of every page at once, including those behind a PageAllocatorArray.
 */
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Allocator/PageAllocator";
}

PageAllocator::PageAllocator(const char* name, MemLabelId label) : m_Label(label), m_Name(name), m_Pages(), m_Count(0)
{
}

PageAllocator::~PageAllocator() { ReleaseAll(); }

void* PageAllocator::Allocate(size_t size)
{
    // A refused request leaves the count alone, so it never passes the page
    // table however often the limit is hit.
    int32_t index = m_Count.load(std::memory_order_relaxed);
    // A failed exchange reloads index, so the limit is tested again before each retry. The winner
    // owns slot index alone and can write it without a lock.
    do
    {
        if (index >= kMaxPages)
        {
            // The limit counts pages, whatever their size; the bytes named are 8192 * 32768 =
            // 268435456.
            const core::string limit = FormatBytes(kMaxAllowedBytes);
            const core::string message = Format("%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name, limit.c_str());
            SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, 30));
            return nullptr;
        }
    } while (!m_Count.compare_exchange_weak(index, index + 1, std::memory_order_relaxed));

    void* page = AllocateMemory(size, 64, m_Label, kAllocateOptionNone, kSourceFile, 36);
    m_Pages[index] = page;
    return page;
}

void PageAllocator::ReleaseAll()
{
    int32_t count = m_Count.load(std::memory_order_relaxed);
    if (count > kMaxPages)
        count = kMaxPages;
    for (int32_t i = 0; i < count; ++i)
    {
        FreeMemory(m_Pages[i], m_Label);
        m_Pages[i] = nullptr;
    }
    m_Count.store(0, std::memory_order_relaxed);
}

int32_t PageAllocator::GetPageCount() const
{
    const int32_t count = m_Count.load(std::memory_order_relaxed);
    return count < kMaxPages ? count : kMaxPages;
}

PageAllocatorArray::PageAllocatorArray(PageAllocator& pageAllocator) : allocator(&pageAllocator) { Init(kDefaultPageSize); }

void PageAllocatorArray::Init(int32_t bytes)
{
    used = 0;
    // The previous page is neither copied nor freed. After ReleaseAll, data dangles until Init
    // runs again.
    data = bytes > 0 && allocator ? allocator->Allocate(static_cast<size_t>(bytes)) : nullptr;
    capacity = data ? bytes : 0;
}
