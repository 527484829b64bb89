#pragma once
// Scratch storage of the module passes: an array of count elements on the
// stack (16-byte aligned) while it needs less than 2000 bytes, else in
// temporary memory; released when it goes out of scope, whichever way.
#include <cstddef>
#include "Runtime/Utilities/dynamic_array.h"

template <class T>
class ParticleScratchArray
{
public:
    static constexpr size_t kStackBytes = 2000;

    explicit ParticleScratchArray(size_t count) : m_Heap(kMemTempAlloc)
    {
        if (count * sizeof(T) < kStackBytes)
        {
            m_Data = reinterpret_cast<T*>(m_Stack);
            return;
        }
        m_Heap.resize_uninitialized(count);
        m_Data = m_Heap.data();
    }
    ParticleScratchArray(const ParticleScratchArray&) = delete;
    ParticleScratchArray& operator=(const ParticleScratchArray&) = delete;

    T* data() { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }
    bool OnStack() const { return m_Heap.empty(); }

private:
    alignas(16) unsigned char m_Stack[kStackBytes];
    dynamic_array<T, 16> m_Heap;
    T* m_Data;
};
