/*
 * Reads fields in sequence from a byte buffer it does not own, so the buffer must outlive the
 * reader. Sizes are checked before the position moves, which keeps it from passing the end and the
 * count of bytes left from wrapping below zero. The first failure sticks and stops further
 * progress.
 */
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include <cstdio>
#include <cstring>
#include "Runtime/Utilities/LogAssert.h"

BinaryReadTransfer::BinaryReadTransfer(uint32_t options, const void* data, uint64_t size, MemLabelId label)
    : m_Flags(options), m_Data(static_cast<const uint8_t*>(data)), m_Size(data ? size : 0), m_Position(0), m_Label(label), m_Failed(false)
{
}

void BinaryReadTransfer::Fail(const char* what, const char* name, uint64_t needed)
{
    if (m_Failed)
        return;
    m_Failed = true;
    char message[256];
    snprintf(message, sizeof(message), "Binary read failed: %s of '%s' needs %llu bytes at offset %llu, but only %llu are left.", what,
             name ? name : "", static_cast<unsigned long long>(needed), static_cast<unsigned long long>(m_Position),
             static_cast<unsigned long long>(GetBytesLeft()));
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, "Runtime/Serialize/BinaryReadTransfer", __LINE__));
}

bool BinaryReadTransfer::ReadBytes(void* out, uint64_t size, const char* name)
{
    // Compared with the bytes left, since adding a huge size to the position could overflow.
    if (m_Failed || size > GetBytesLeft())
    {
        Fail("value", name, size);
        memset(out, 0, size);
        return false;
    }
    if (size != 0)
        memcpy(out, m_Data + m_Position, size);
    m_Position += size;
    return true;
}

void BinaryReadTransfer::Align()
{
    if (m_Failed)
        return;
    // Position 5 gives 3 bytes of padding, position 8 none.
    const uint64_t padding = (4 - (m_Position & 3)) & 3;
    // Padding at the very end of the data may be missing.
    m_Position += padding < GetBytesLeft() ? padding : GetBytesLeft();
}

bool BinaryReadTransfer::ReadCount(int32_t& count, uint64_t minimumElementSize, const char* name)
{
    count = 0;
    if (!ReadBytes(&count, sizeof(count), name))
        return false;
    if (count < 0)
    {
        Fail("negative count", name, 0);
        count = 0;
        return false;
    }
    // Checked before a caller allocates: a count of 1000 with elements of at least 4 bytes needs
    // 4000 bytes left, so a corrupt count fails here instead of causing a huge resize.
    const uint64_t needed = static_cast<uint64_t>(count) * minimumElementSize;
    if (needed > GetBytesLeft())
    {
        Fail("count", name, needed);
        count = 0;
        return false;
    }
    return true;
}

void BinaryReadTransfer::Transfer(core::string& data, const char* name, uint32_t)
{
    int32_t length = 0;
    if (!ReadCount(length, 1, name))
        return;
    data.assign(reinterpret_cast<const char*>(m_Data + m_Position), static_cast<uint64_t>(length));
    m_Position += static_cast<uint64_t>(length);
    Align();
}
