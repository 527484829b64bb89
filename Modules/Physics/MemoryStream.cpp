/*
 * Keeps a byte buffer with separate write and read positions, so data written first can be read
 * back from the start. Write appends at the size and Read advances its own position towards that
 * size. One ownership flag, set by the constructor and by growth, decides whether the buffer is
 * freed.
 */
#include "Modules/Physics/MemoryStream.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

namespace MemoryStreamDetail
{
const char kMemoryStreamFile[] = "Modules/Physics/MemoryStream";
constexpr size_t kMemoryStreamAlignment = 16;
constexpr uint32_t kMemoryStreamGrowth = 4096;

uint8_t* AllocateStreamBuffer(uint32_t size, MemLabelId label)
{
    return static_cast<uint8_t*>(AllocateMemory(size, kMemoryStreamAlignment, label, 0, kMemoryStreamFile, __LINE__));
}
} // namespace MemoryStreamDetail

using namespace MemoryStreamDetail;

// The const_cast does not lead to writes into the caller's bytes: size equals capacity there, so
// Write moves to an owned copy first.
MemoryStream::MemoryStream(const uint8_t* data, uint32_t length, MemLabelId label)
    : m_OwnsBuffer(data == nullptr), m_Label(label), m_Capacity(length),
      m_Data(data ? const_cast<uint8_t*>(data) : AllocateStreamBuffer(length, label))
{
    // The caller's bytes are all there is to read.
    if (data)
        m_Size = length;
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer)
        FreeMemory(m_Data, m_Label);
}

uint32_t MemoryStream::Write(const void* source, uint32_t count)
{
    // The sum is taken in 64 bits so that it cannot wrap. With 4000 of 4096 bytes used, a write of
    // 5000 adds 10000 and the capacity becomes 14096.
    if (static_cast<uint64_t>(m_Size) + count >= m_Capacity)
    {
        const uint32_t extra = count <= kMemoryStreamGrowth ? kMemoryStreamGrowth : 2 * count;
        uint8_t* grown = AllocateStreamBuffer(m_Capacity + extra, m_Label);
        if (m_Size > 0)
            memcpy(grown, m_Data, m_Size);
        // A caller's buffer is never freed: the stream owns the copy from now on.
        if (m_OwnsBuffer)
            FreeMemory(m_Data, m_Label);
        m_OwnsBuffer = true;
        m_Data = grown;
        m_Capacity += extra;
    }
    if (count > 0)
        memcpy(m_Data + m_Size, source, count);
    m_Size += count;
    return count;
}

uint32_t MemoryStream::Read(void* destination, uint32_t count)
{
    // The read position does not pass the size, so this cannot underflow. At the end the count
    // becomes 0, which is also what is returned.
    const uint32_t remaining = m_Size - m_ReadPosition;
    if (count > remaining)
        count = remaining;
    if (count > 0)
        memcpy(destination, m_Data + m_ReadPosition, count);
    m_ReadPosition += count;
    return count;
}
