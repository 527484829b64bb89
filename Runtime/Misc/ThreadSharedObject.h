#pragma once
// Base of objects shared between threads: an atomic reference count and the label
// that frees the object when the last reference goes. Objects are made with
// NewThreadShared and never deleted directly.
#include <atomic>
#include <new>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"

template <class T>
class ThreadSharedObject
{
public:
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void Retain() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        const MemLabelId label = m_Label;
        T* self = const_cast<T*>(static_cast<const T*>(this));
        self->~T();
        FreeMemory(self, label);
    }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

protected:
    explicit ThreadSharedObject(MemLabelId label) : m_Label(label) {}
    ~ThreadSharedObject() = default;

private:
    mutable std::atomic<int> m_RefCount{1};
    MemLabelId m_Label;
};

// A new object with one reference, freed under the label when it is released.
template <class T, class... Args>
T* NewThreadShared(MemLabelId label, const char* file, int line, Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), label, 0, file, line);
    return memory ? new (memory) T(label, std::forward<Args>(args)...) : nullptr;
}
