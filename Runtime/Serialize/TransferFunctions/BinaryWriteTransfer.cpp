/*
 * Writes counts, raw bytes and streaming records in the order and with the alignment that
 * BinaryReadTransfer expects. Output goes through a CachedWriter, either bound by the creator or
 * set up here over a byte array. In the second case CompleteWriting must run before the array is
 * used.
 */
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/File/StreamedResource.h"

// Starting as completed keeps the destructor from finishing a stream that the creator binds and
// finishes itself.
BinaryWriteTransfer::BinaryWriteTransfer(uint32_t options, int32_t targetPlatform)
    : m_Options(options), m_TargetPlatform(targetPlatform), m_Completed(true), m_CompleteResult(false)
{
}

BinaryWriteTransfer::BinaryWriteTransfer(uint32_t options, dynamic_array<uint8_t>& output, int32_t targetPlatform)
    : m_Options(options), m_TargetPlatform(targetPlatform), m_Completed(false), m_CompleteResult(false)
{
    output.clear();
    m_OwnedSink.emplace(output);
    m_Stream.InitWrite(&*m_OwnedSink);
}

// The body runs before members are destroyed, so the owned sink still exists when the stream
// finishes into it.
BinaryWriteTransfer::~BinaryWriteTransfer() { CompleteWriting(); }

bool BinaryWriteTransfer::CompleteWriting()
{
    if (m_Completed)
        return m_CompleteResult;
    m_Completed = true;
    m_CompleteResult = m_Stream.CompleteWriting();
    return m_CompleteResult;
}

void BinaryWriteTransfer::TransferTypelessDataSize(uint32_t& size, const char*, uint32_t)
{
    int32_t count = static_cast<int32_t>(size);
    m_Stream.Write(&count, sizeof(count));
}

void BinaryWriteTransfer::TransferTypelessDataBytes(uint32_t size, const void* data)
{
    if (data)
    {
        m_Stream.Write(data, size);
    }
    else
    {
        // No bytes given: zeros keep the stream as long as its count says.
        static const uint8_t kZeros[64] = {};
        // A size of 100 is written as 64 zeros, then 36.
        for (uint32_t left = size; left != 0;)
        {
            const uint32_t n = left < sizeof(kZeros) ? left : static_cast<uint32_t>(sizeof(kZeros));
            m_Stream.Write(kZeros, n);
            left -= n;
        }
    }
    m_Stream.Align4();
}

void BinaryWriteTransfer::TransferStreamingInfo(StreamingInfo& info, const char*)
{
    m_Stream.Write(&info.offset, sizeof(info.offset));
    m_Stream.Write(&info.size, sizeof(info.size));
    TransferSTLStyleArray(info.path);
    m_Stream.Align4();
}
