/*
 * Encodes crash records as keys, varints and length-prefixed bytes, in the manner of protocol
 * buffers, and sends them through a fixed buffer to a descriptor. Each record function hands
 * WriteRecord a lambda that emits its fields; the lambda runs first against a counting writer,
 * then against the real one. The field writers all end in WriteBytes, which counts and buffers,
 * and Flush empties the buffer when it is full or the writer is destroyed.
 */
#include "Platform/CrashReporter/CrashRecordWriter.h"
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{
constexpr uint8_t kVarintKey = 0;

size_t TextSize(const char* text)
{
    return text ? strlen(text) : 0;
}

// Writes the record's key and length (measured by a counting pass of `body`),
// then the body itself.
template <class Body>
void WriteRecord(CrashRecordWriter& writer, uint32_t field, const Body& body)
{
    // The body runs twice and must emit the same bytes both times, or the length would not match
    // what follows; the data it captures must not change in between.
    CrashRecordWriter counter;
    body(counter);
    writer.WriteByte(CrashRecordKey(field));
    writer.WriteVarint(counter.Count());
    body(writer);
}
} // namespace

void CrashRecordWriter::WriteByte(uint8_t value)
{
    WriteBytes(&value, 1);
}

void CrashRecordWriter::WriteBytes(const void* data, size_t size)
{
    // Counted before the descriptor check, since a counting writer stops right there.
    m_Count += size;
    if (m_Fd < 0)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (size > 0)
    {
        if (m_Buffered == kBufferSize)
            Flush();
        const size_t room = kBufferSize - m_Buffered;
        const size_t part = size < room ? size : room;
        memcpy(m_Buffer + m_Buffered, bytes, part);
        m_Buffered += part;
        bytes += part;
        size -= part;
    }
}

// Sends seven bits at a time, lowest first, with the top bit set while more follow: 300 becomes
// 0xAC 0x02. A 64-bit value needs at most ten bytes, and zero still takes one.
void CrashRecordWriter::WriteVarint(uint64_t value)
{
    uint8_t bytes[10];
    size_t size = 0;
    while (value >= 0x80)
    {
        bytes[size++] = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    bytes[size++] = static_cast<uint8_t>(value);
    WriteBytes(bytes, size);
}

void CrashRecordWriter::WriteStringField(uint32_t field, const char* text, size_t size)
{
    WriteByte(CrashRecordKey(field));
    WriteVarint(size);
    if (size)
        WriteBytes(text, size);
}

void CrashRecordWriter::WriteStringField(uint32_t field, const char* text)
{
    WriteStringField(field, text, TextSize(text));
}

void CrashRecordWriter::WriteVarintField(uint32_t field, uint64_t value)
{
    // The key is a single byte without continuation, which holds for field numbers up to 15: 15 ×
    // 8 = 120, while 16 would give 128.
    WriteByte(static_cast<uint8_t>(field * 8 + kVarintKey));
    WriteVarint(value);
}

// Repeats after short writes and interrupted calls. The first real failure sticks: later flushes
// write nothing and the buffer is dropped, so callers can go on without checking each call.
bool CrashRecordWriter::Flush()
{
    size_t written = 0;
    while (m_Fd >= 0 && written < m_Buffered && !m_Failed)
    {
        const ssize_t result = write(m_Fd, m_Buffer + written, m_Buffered - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            m_Failed = true;
        else
            written += static_cast<size_t>(result);
    }
    m_Buffered = 0;
    return !m_Failed;
}

void WriteManagedExceptionRecord(CrashRecordWriter& writer, const char* type, const char* message, const char* stackTrace)
{
    WriteRecord(writer, kCrashFieldManagedException, [&](CrashRecordWriter& out) {
        out.WriteStringField(1, type);
        out.WriteStringField(2, message);
        out.WriteStringField(3, stackTrace);
    });
}

void WriteLogEntryRecord(CrashRecordWriter& writer, const char* message, size_t messageSize, uint64_t timestamp,
                         int32_t frameCount, int16_t type)
{
    // Frame counts and types go as unsigned 32-bit patterns: a negative type
    // stays five bytes, never ten.
    WriteRecord(writer, kCrashFieldLogEntry, [&](CrashRecordWriter& out) {
        out.WriteStringField(1, message, messageSize);
        out.WriteVarintField(2, timestamp);
        out.WriteVarintField(3, static_cast<uint32_t>(frameCount));
        out.WriteVarintField(4, static_cast<uint32_t>(static_cast<int32_t>(type)));
    });
}

void WriteMetadataRecord(CrashRecordWriter& writer, const char* key, size_t keySize, const char* value, size_t valueSize)
{
    WriteRecord(writer, kCrashFieldMetadata, [&](CrashRecordWriter& out) {
        out.WriteStringField(1, key, keySize);
        out.WriteStringField(2, value, valueSize);
    });
}

void WriteSignalRecord(CrashRecordWriter& writer, const char* name, const char* code, uint64_t address)
{
    WriteRecord(writer, kCrashFieldSignal, [&](CrashRecordWriter& out) {
        out.WriteStringField(1, name);
        out.WriteStringField(2, code);
        out.WriteVarintField(3, address);
    });
}

// Each frame repeats field 3 with its own key, in order; no count is stored, as the record's
// length marks the end.
void WriteThreadRecord(CrashRecordWriter& writer, uint32_t number, bool crashed, const uint64_t* frames, size_t frameCount)
{
    WriteRecord(writer, kCrashFieldThread, [&](CrashRecordWriter& out) {
        out.WriteVarintField(1, number);
        out.WriteVarintField(2, crashed ? 1 : 0);
        for (size_t i = 0; i < frameCount; ++i)
            out.WriteVarintField(3, frames[i]);
    });
}

void WriteImageRecord(CrashRecordWriter& writer, uint64_t base, uint64_t size, const char* name, const char* uuid)
{
    WriteRecord(writer, kCrashFieldImage, [&](CrashRecordWriter& out) {
        out.WriteVarintField(1, base);
        out.WriteVarintField(2, size);
        out.WriteStringField(3, name);
        out.WriteStringField(4, uuid);
    });
}
