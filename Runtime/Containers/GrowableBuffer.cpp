/*
 * Owns one heap block of raw bytes whose used part sits at the front, with m_Size never above
 * m_Capacity. Growth goes through Reserve, which Resize and Append call before they touch m_Size,
 * so a failed allocation leaves the contents as they were. Both assignments build a temporary and
 * swap with it, and the temporary's destructor then frees the old block.
 */
#include "Runtime/Containers/GrowableBuffer.h"
#include <cstring>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Containers/GrowableBuffer";

uint8_t* AllocateBytes(uint64_t bytes, MemLabelId label, int line)
{
    // Where size_t has 32 bits the cast below would drop the high half and allocate too little, so
    // such a request ends here as null.
    if (bytes > SIZE_MAX)
        return nullptr;
    return static_cast<uint8_t*>(AllocateMemory(static_cast<size_t>(bytes), GrowableBuffer::kAlignment, label, 0, kSourceFile, line));
}
} // namespace

// Reserve divides by the growth step, so a zero is replaced here and the field stays nonzero.
GrowableBuffer::GrowableBuffer(MemLabelId label, uint64_t growthStep)
    : m_Label(label), m_Data(nullptr), m_Capacity(0), m_Size(0), m_GrowthStep(growthStep ? growthStep : kDefaultGrowthStep)
{
}

GrowableBuffer::GrowableBuffer(const GrowableBuffer& other)
    : m_Label(other.m_Label), m_Data(nullptr), m_Capacity(0), m_Size(0), m_GrowthStep(other.m_GrowthStep)
{
    if (other.m_Capacity == 0)
        return;
    m_Data = AllocateBytes(other.m_Capacity, m_Label, __LINE__);
    if (!m_Data)
    {
        // An empty copy rather than a buffer that claims bytes it lacks.
        SubmitLogEntry(MakeLogEntry("GrowableBuffer: could not allocate the copy", kLogModeError, kSourceFile, __LINE__));
        return;
    }
    m_Capacity = other.m_Capacity;
    m_Size = other.m_Size;
    if (m_Size)
        memcpy(m_Data, other.m_Data, static_cast<size_t>(m_Size));
}

GrowableBuffer::GrowableBuffer(GrowableBuffer&& other) noexcept
    : m_Label(other.m_Label), m_Data(other.m_Data), m_Capacity(other.m_Capacity), m_Size(other.m_Size), m_GrowthStep(other.m_GrowthStep)
{
    other.m_Data = nullptr;
    other.m_Capacity = 0;
    other.m_Size = 0;
}

// A copy that could not allocate is empty, and swapping it in leaves this buffer empty too, with
// the label and growth step of the source.
GrowableBuffer& GrowableBuffer::operator=(const GrowableBuffer& other)
{
    if (this == &other)
        return *this;
    GrowableBuffer copy(other);
    Swap(copy);
    return *this;
}

GrowableBuffer& GrowableBuffer::operator=(GrowableBuffer&& other) noexcept
{
    if (this == &other)
        return *this;
    GrowableBuffer taken(std::move(other));
    Swap(taken);
    return *this;
}

GrowableBuffer::~GrowableBuffer()
{
    if (m_Data)
        FreeMemory(m_Data, m_Label);
}

// The label has to travel with the block, because the destructor frees m_Data under m_Label.
void GrowableBuffer::Swap(GrowableBuffer& other) noexcept
{
    std::swap(m_Label, other.m_Label);
    std::swap(m_Data, other.m_Data);
    std::swap(m_Capacity, other.m_Capacity);
    std::swap(m_Size, other.m_Size);
    std::swap(m_GrowthStep, other.m_GrowthStep);
}

bool GrowableBuffer::Reserve(uint64_t bytes)
{
    if (bytes <= m_Capacity)
        return true;
    // Whole growth steps, without wrapping around.
    const uint64_t steps = bytes / m_GrowthStep + (bytes % m_GrowthStep ? 1 : 0);
    // With a step of 4096, a request for 5000 bytes makes 2 steps, so 8192 bytes. UINT64_MAX bytes
    // would make 2^52 steps, one above the limit, and is refused before the product can wrap.
    if (steps > UINT64_MAX / m_GrowthStep)
        return false;
    const uint64_t capacity = steps * m_GrowthStep;
    uint8_t* data = AllocateBytes(capacity, m_Label, __LINE__);
    if (!data)
    {
        SubmitLogEntry(MakeLogEntry("GrowableBuffer: could not grow the buffer", kLogModeError, kSourceFile, __LINE__));
        return false;
    }
    // A buffer without used bytes may still have a null m_Data, which must not reach memcpy.
    if (m_Size)
        memcpy(data, m_Data, static_cast<size_t>(m_Size));
    if (m_Data)
        FreeMemory(m_Data, m_Label);
    m_Data = data;
    m_Capacity = capacity;
    return true;
}

bool GrowableBuffer::Resize(uint64_t bytes)
{
    if (!Reserve(bytes))
        return false;
    m_Size = bytes;
    return true;
}

bool GrowableBuffer::Append(const void* data, uint64_t bytes)
{
    if (bytes == 0)
        return true;
    // The wrap test precedes Reserve, since a wrapped sum would look small and pass as already
    // reserved.
    if (!data || bytes > UINT64_MAX - m_Size || !Reserve(m_Size + bytes))
        return false;
    memcpy(m_Data + m_Size, data, static_cast<size_t>(bytes));
    m_Size += bytes;
    return true;
}
