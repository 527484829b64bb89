#pragma once
// A plain byte buffer that serialization writers fill from the front. The
// data is 64-byte aligned and grows in whole multiples of the growth step.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class GrowableBuffer
{
public:
    static constexpr size_t kAlignment = 64;
    static constexpr uint64_t kDefaultGrowthStep = 4096;

    // A zero growth step is taken as the default.
    explicit GrowableBuffer(MemLabelId label, uint64_t growthStep = kDefaultGrowthStep);
    // Same label, capacity and growth step; the used bytes are copied.
    GrowableBuffer(const GrowableBuffer& other);
    GrowableBuffer(GrowableBuffer&& other) noexcept;
    GrowableBuffer& operator=(const GrowableBuffer& other);
    GrowableBuffer& operator=(GrowableBuffer&& other) noexcept;
    ~GrowableBuffer();

    // Ensures room for at least `bytes` in total. False when the memory could
    // not be had (the buffer is then unchanged).
    bool Reserve(uint64_t bytes);
    // Sets the used size, growing as needed; new bytes are uninitialised.
    bool Resize(uint64_t bytes);
    // Appends bytes at the end of the used part.
    bool Append(const void* data, uint64_t bytes);
    // Forgets the used bytes and keeps the memory.
    void Clear() { m_Size = 0; }
    void Swap(GrowableBuffer& other) noexcept;

    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    uint64_t GetSize() const { return m_Size; }
    uint64_t GetCapacity() const { return m_Capacity; }
    uint64_t GetGrowthStep() const { return m_GrowthStep; }
    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
    uint8_t* m_Data;
    uint64_t m_Capacity;
    uint64_t m_Size;
    uint64_t m_GrowthStep;
};
