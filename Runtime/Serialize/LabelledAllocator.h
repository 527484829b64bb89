/*
 * Carries a memory label with every allocator copy so that a container takes and frees its blocks
 * under the same label. Containers rebind the allocator to their node type, and the converting
 * constructor hands the label on. Two allocators compare equal when their labels match, which
 * tells a container that either may free the other's blocks.
 */
#pragma once
// An allocator for the standard node containers (ordered maps and sets) and
// for sparsehash tables: every block comes from the memory manager under the
// allocator's label.
#include <cstddef>
#include <new>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryManager.h"

template <class T>
class LabelledAllocator
{
public:
    using value_type = T;
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    using size_type = size_t;
    using difference_type = ptrdiff_t;

    template <class U>
    struct rebind
    {
        using other = LabelledAllocator<U>;
    };

    explicit LabelledAllocator(MemLabelId label = kMemSerialization) : m_Label(label) {}
    template <class U>
    LabelledAllocator(const LabelledAllocator<U>& other) : m_Label(other.GetLabel())
    {
    }

    T* allocate(size_t count)
    {
        void* memory = AllocateMemory(count * sizeof(T), alignof(T), m_Label, kAllocateOptionNone,
                                      "Runtime/Serialize/LabelledAllocator", __LINE__);
        // Standard containers do not test for null and expect the exception instead.
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t) { FreeMemory(pointer, m_Label); }
    // The largest count whose size in bytes still fits size_t.
    size_t max_size() const { return static_cast<size_t>(-1) / sizeof(T); }

    MemLabelId GetLabel() const { return m_Label; }

    template <class U>
    bool operator==(const LabelledAllocator<U>& other) const
    {
        return m_Label == other.GetLabel();
    }

private:
    MemLabelId m_Label;
};
