#pragma once
// Scratch bytes of the TLS module: small ones on the stack, larger ones from
// the temporary allocator, freed at scope exit.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryManager.h"

class TLSTempBuffer
{
public:
    static constexpr size_t kStackCapacity = 1999;
    explicit TLSTempBuffer(size_t size) : m_Size(size)
    {
        m_Data = size <= kStackCapacity
                     ? m_Stack
                     : static_cast<uint8_t*>(AllocateMemory(size, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    }
    ~TLSTempBuffer()
    {
        if (m_Data != m_Stack)
            FreeMemory(m_Data, kMemTempAlloc);
    }
    TLSTempBuffer(const TLSTempBuffer&) = delete;
    TLSTempBuffer& operator=(const TLSTempBuffer&) = delete;

    uint8_t* Data() { return m_Data; }
    char* Chars() { return reinterpret_cast<char*>(m_Data); }
    size_t Size() const { return m_Size; }

private:
    uint8_t m_Stack[kStackCapacity + 1];
    uint8_t* m_Data;
    size_t m_Size;
};
