#pragma once
// The temporary arrays of the particle geometry code: below 2000 bytes on the
// stack, else from TempAlloc, freed on every way out of the scope.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryManager.h"

constexpr size_t kParticleStackArrayBytes = 2000;

template <class T>
class ParticleScopedTempArray
{
public:
    explicit ParticleScopedTempArray(size_t count)
    {
        const size_t bytes = (sizeof(T) * count + 7) & ~size_t(7);
        m_Data = bytes < kParticleStackArrayBytes ? reinterpret_cast<T*>(m_Stack)
                                                  : static_cast<T*>(AllocateMemory(bytes, alignof(T) < 16 ? 16 : alignof(T), kMemTempAlloc, 0,
                                                                                   __FILE__, __LINE__));
    }
    ~ParticleScopedTempArray()
    {
        if (m_Data && reinterpret_cast<uint8_t*>(m_Data) != m_Stack)
            FreeMemory(m_Data, kMemTempAlloc);
    }
    ParticleScopedTempArray(const ParticleScopedTempArray&) = delete;
    ParticleScopedTempArray& operator=(const ParticleScopedTempArray&) = delete;
    T* Get() const { return m_Data; }
    T& operator[](size_t i) const { return m_Data[i]; }

private:
    alignas(16) uint8_t m_Stack[kParticleStackArrayBytes];
    T* m_Data = nullptr;
};
