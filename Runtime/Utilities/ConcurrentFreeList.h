#pragma once
// Recycles nodes between threads through a lock-free stack. A node is 16-byte
// aligned and begins with the stack link; the payload follows. Recycled nodes
// keep their payload as it was when freed; payloads are destroyed with the list.
// Any number of threads may allocate and free at once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include "Runtime/Allocator/MemoryLabels.h"

// The type-independent part: the stack and the node memory.
class ConcurrentFreeListBase
{
public:
    struct Link
    {
        std::atomic<Link*> next{nullptr};
    };

    ConcurrentFreeListBase(const ConcurrentFreeListBase&) = delete;
    ConcurrentFreeListBase& operator=(const ConcurrentFreeListBase&) = delete;

    MemLabelId GetLabel() const { return m_Label; }

protected:
    static constexpr size_t kNodeAlignment = 16;

    explicit ConcurrentFreeListBase(MemLabelId label) : m_Label(label) {}
    ~ConcurrentFreeListBase() = default;

    void Push(Link* link);
    // Null when the stack is empty.
    Link* Pop();
    // Uninitialised node memory with its link constructed; null when out of memory.
    Link* AllocateNode(size_t nodeSize);
    void FreeNode(Link* link);

private:
    // The head pointer in the low 48 bits, a change counter in the high 16, so
    // a node popped and pushed back between a load and the swap is noticed.
    std::atomic<uint64_t> m_Head{0};
    MemLabelId m_Label;
};

template <class T>
class ConcurrentFreeList : public ConcurrentFreeListBase
{
    static constexpr size_t kPayloadOffset = (sizeof(Link) + alignof(T) - 1) / alignof(T) * alignof(T);
    static_assert(alignof(T) <= kNodeAlignment, "payloads are at most 16-byte aligned");

public:
    // Pre-fills the stack with initialCount default-constructed nodes.
    ConcurrentFreeList(uint32_t initialCount, MemLabelId label) : ConcurrentFreeListBase(label)
    {
        for (uint32_t i = 0; i < initialCount; ++i)
        {
            if (T* value = Construct())
                Free(value);
        }
    }

    ~ConcurrentFreeList()
    {
        while (Link* link = Pop())
        {
            ValueOf(link)->~T();
            FreeNode(link);
        }
    }

    // A recycled node as it was freed, or a new one built from the arguments.
    // Null only when memory ran out.
    template <class... Args>
    T* Allocate(Args&&... args)
    {
        if (Link* link = Pop())
            return ValueOf(link);
        return Construct(std::forward<Args>(args)...);
    }

    void Free(T* value)
    {
        if (value)
            Push(reinterpret_cast<Link*>(reinterpret_cast<char*>(value) - kPayloadOffset));
    }

    static constexpr size_t GetNodeSize() { return kPayloadOffset + sizeof(T); }

private:
    static T* ValueOf(Link* link) { return reinterpret_cast<T*>(reinterpret_cast<char*>(link) + kPayloadOffset); }

    template <class... Args>
    T* Construct(Args&&... args)
    {
        Link* link = AllocateNode(GetNodeSize());
        if (!link)
            return nullptr;
        return ::new (static_cast<void*>(reinterpret_cast<char*>(link) + kPayloadOffset)) T(std::forward<Args>(args)...);
    }
};
