/*
 * Appends values to the caller's byte array, which must outlive the writer; the array's size
 * serves as the write position.
 */
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include <cstring>

BinaryWriteTransfer::BinaryWriteTransfer(uint32_t options, dynamic_array<uint8_t>& output) : m_Flags(options), m_Output(output)
{
}

void BinaryWriteTransfer::WriteBytes(const void* data, uint64_t size)
{
    if (size == 0)
        return;
    // The offset is kept, not a pointer, because resizing may move the array's memory.
    const uint64_t at = m_Output.size();
    m_Output.resize(at + size);
    memcpy(m_Output.data() + at, data, size);
}

void BinaryWriteTransfer::Align()
{
    static const uint8_t kZeros[4] = {};
    // Size 6 gives 2, size 8 gives 0.
    const uint64_t padding = (4 - (m_Output.size() & 3)) & 3;
    WriteBytes(kZeros, padding);
}

void BinaryWriteTransfer::Transfer(core::string& data, const char*, uint32_t)
{
    const int32_t length = static_cast<int32_t>(data.size());
    WriteBytes(&length, sizeof(length));
    WriteBytes(data.c_str(), data.size());
    Align();
}
