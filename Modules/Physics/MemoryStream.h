#pragma once
// The in-memory byte stream mesh data passes through to and from the physics
// kit: an output stream owns a buffer that grows as the kit writes; an input
// stream is laid over the caller's bytes. Reads end at the bytes held (those
// written, or the caller's length), never at the buffer's capacity.
#include <cstdint>
#include "Platform/Physics/PhysicsKitTypes.h"
#include "Runtime/Allocator/MemoryLabels.h"

class MemoryStream final : public PhysicsKit::OutputStream, public PhysicsKit::InputStream
{
public:
    // Null data: an owned buffer of length bytes, empty. Else the stream reads the caller's length bytes.
    MemoryStream(const uint8_t* data, uint32_t length, MemLabelId label);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Appends; a write that would reach the capacity first grows it by 4096
    // bytes, or by twice the write for writes above 4096.
    uint32_t Write(const void* source, uint32_t count) override;
    // Copies up to count bytes from the read position.
    uint32_t Read(void* destination, uint32_t count) override;

    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }
    uint32_t GetCapacity() const { return m_Capacity; }

private:
    bool m_OwnsBuffer;
    MemLabelId m_Label;
    uint32_t m_ReadPosition = 0;
    uint32_t m_Size = 0;
    uint32_t m_Capacity;
    uint8_t* m_Data;
};
