/*
 * Reads counts, raw byte blocks and streaming records through one CachedReader, whose
 * out-of-bounds flag is the shared error state. CheckCount vets a count before its bytes are
 * consumed. TransferTypelessDataSize has to run before TransferTypelessDataBytes, because the
 * stored count tells how many bytes follow.
 */
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/File/StreamedResource.h"
#include "Runtime/Serialize/StreamingInfoData.h"

BinaryReadTransfer::BinaryReadTransfer(uint32_t options, MemLabelId label) : m_Options(options), m_ObjectLabel(label) {}

BinaryReadTransfer::BinaryReadTransfer(uint32_t options, const void* data, uint64_t size, MemLabelId label)
    : m_Options(options), m_ObjectLabel(label)
{
    m_OwnedSource.emplace(data, size);
    m_Stream.InitRead(&*m_OwnedSource, 0, m_OwnedSource->GetFileLength());
}

bool BinaryReadTransfer::ReadCount(int32_t& count, uint64_t elementSize)
{
    int32_t stored = 0;
    m_Stream.Read(&stored, sizeof(stored));
    count = CheckCount(stored, elementSize) ? stored : 0;
    // A failed read leaves stored at 0, which equals count, so the flag must be tested as well.
    return count == stored && !HasFailed();
}

bool BinaryReadTransfer::CheckCount(int32_t count, uint64_t elementSize)
{
    if (HasFailed())
        return false;
    // A negative count, or one whose bytes overflow, asks for more than any
    // range holds: the bounds check then raises the flag.
    uint64_t needed = UINT64_MAX;
    // Three elements of 8 bytes need 24; a count of -1 skips the multiplication and keeps
    // UINT64_MAX.
    if (count >= 0 && __builtin_mul_overflow(static_cast<uint64_t>(count), elementSize, &needed))
        needed = UINT64_MAX;
    return m_Stream.CheckBounds(m_Stream.GetPosition(), needed);
}

void BinaryReadTransfer::TransferTypelessDataSize(uint32_t& size, const char*, uint32_t)
{
    int32_t count = 0;
    ReadCount(count, 1);
    size = static_cast<uint32_t>(count);
}

void BinaryReadTransfer::TransferTypelessDataBytes(uint32_t size, void* data)
{
    if (size != 0)
    {
        if (data)
            m_Stream.Read(data, size);
        else
            m_Stream.Skip(size);
    }
    m_Stream.Align4();
}

void BinaryReadTransfer::TransferStreamingInfo(StreamingInfo& info, const char*, dynamic_array<uint8_t>* destination)
{
    m_Stream.Read(&info.offset, sizeof(info.offset));
    m_Stream.Read(&info.size, sizeof(info.size));
    TransferSTLStyleArray(info.path);
    m_Stream.Align4();
    // After a failure the offset and size may be zeros instead of stored values, so nothing is
    // fetched with them.
    if (destination && !HasFailed())
        ReadStreamedData(info, *destination);
}
