/*
 * Carries out the allocation, growth and release behind the typed array templates, knowing
 * elements only by size and alignment. The methods that change capacity pick a target count and
 * pass it to reallocate, which chooses between a fresh buffer, a resized one and none. No element
 * constructor or destructor runs here: live elements move as raw bytes, and destroying them is the
 * caller's job before a buffer is released.
 */
#include "Runtime/Utilities/dynamic_array.h"
#include <cstdlib>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Utilities/dynamic_array";
}

bool dynamic_array_data::reallocate(uint64_t target, size_t elementSize, size_t alignment, uint32_t options)
{
    if (target < m_size)
        target = m_size;
    // Dividing keeps the test itself from overflowing: with 16-byte elements, a target above
    // SIZE_MAX / 16 is refused before the multiplication below could wrap to a small byte count.
    if (elementSize != 0 && target > SIZE_MAX / elementSize)
    {
        if (options & kAllocateOptionReturnNullIfOutOfMemory)
            return false;
        SubmitLogEntry(MakeLogEntry("dynamic_array: requested capacity overflows the address space", kLogModeError, kSourceFile, __LINE__));
        return false;
    }
    const size_t bytes = static_cast<size_t>(target) * elementSize;

    if (!owns_data())
    {
        void* buffer = nullptr;
        if (target != 0)
        {
            buffer = AllocateMemory(bytes, alignment, m_label, options, kSourceFile, __LINE__);
            if (!buffer)
                return false;
            if (m_size != 0)
                memcpy(buffer, m_ptr, static_cast<size_t>(m_size) * elementSize);
        }
        m_ptr = buffer; // the foreign memory stays with its owner
    }
    else if (target == 0)
    {
        FreeMemory(m_ptr, m_label);
        m_ptr = nullptr;
    }
    else
    {
        void* buffer = ReallocateMemory(m_ptr, bytes, alignment, m_label, options, kSourceFile, __LINE__);
        if (!buffer)
            return false;
        m_ptr = buffer;
    }
    // The shift leaves bit 0 clear, so from here on the array owns its buffer: 10 elements are
    // stored as 20.
    m_capacity = target << 1;
    return true;
}

bool dynamic_array_data::reserve_capacity(uint64_t newCapacity, bool exact, size_t elementSize, size_t alignment)
{
    // At capacity 8, asking for 9 gives 16, while asking for 20 gives 20.
    const uint64_t doubled = capacity() * 2;
    const uint64_t target = (exact || newCapacity >= doubled) ? newCapacity : doubled;
    return reallocate(target, elementSize, alignment);
}

bool dynamic_array_data::try_reserve_capacity(uint64_t newCapacity, size_t elementSize, size_t alignment)
{
    return reallocate(newCapacity, elementSize, alignment, kAllocateOptionReturnNullIfOutOfMemory);
}

bool dynamic_array_data::set_capacity(uint64_t newCapacity, size_t elementSize, size_t alignment)
{
    return reallocate(newCapacity, elementSize, alignment);
}

bool dynamic_array_data::grow(size_t elementSize, size_t alignment)
{
    const uint64_t current = capacity();
    return reallocate(current == 0 ? 1 : current * 2, elementSize, alignment);
}

void dynamic_array_data::swap(dynamic_array_data& other)
{
    std::swap(m_ptr, other.m_ptr);
    // The label travels with the buffer, since FreeMemory is later given the label stored beside
    // the pointer.
    std::swap(m_label, other.m_label);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
}

void dynamic_array_data::release_buffer()
{
    if (m_ptr && owns_data())
        FreeMemory(m_ptr, m_label);
    m_ptr = nullptr;
    m_size = 0;
    m_capacity = 0;
}

void dynamic_array_data::adopt_external(void* data, uint64_t size, uint64_t capacity)
{
    // The old pointer is overwritten without being freed, so an owned buffer must be released
    // first. A capacity of 8 is stored as 17.
    m_ptr = data;
    m_size = size;
    m_capacity = (capacity << 1) | 1;
}

void dynamic_array_growth_failed()
{
    SubmitLogEntry(MakeLogEntry("dynamic_array: could not grow to hold a new element", kLogModeError | kLogModeFatal, kSourceFile, __LINE__));
    abort();
}

void* dynamic_block_array_allocate(size_t bytes, size_t alignment, MemLabelId label)
{
    return AllocateMemory(bytes, alignment, label, kAllocateOptionNone, kSourceFile, __LINE__);
}

void dynamic_block_array_free(void* ptr, MemLabelId label) { FreeMemory(ptr, label); }
