#pragma once
// The varint records of a crash report, written from inside a crash handler:
// no allocation, no lock, only write(2) on a file descriptor. A writer without
// a descriptor only counts, so a record's length comes from the same code
// that writes its contents.
#include <cstddef>
#include <cstdint>

class CrashRecordWriter
{
public:
    // A counting writer: nothing is written, Count() says how much would be.
    CrashRecordWriter() = default;
    explicit CrashRecordWriter(int fd) : m_Fd(fd) {}
    ~CrashRecordWriter() { Flush(); }
    CrashRecordWriter(const CrashRecordWriter&) = delete;
    CrashRecordWriter& operator=(const CrashRecordWriter&) = delete;

    void WriteByte(uint8_t value);
    void WriteBytes(const void* data, size_t size);
    void WriteVarint(uint64_t value);
    // The field's key (number × 8 + 2), the length, then the bytes.
    void WriteStringField(uint32_t field, const char* text, size_t size);
    void WriteStringField(uint32_t field, const char* text);
    // The field's key (number × 8), then the value.
    void WriteVarintField(uint32_t field, uint64_t value);
    // Writes what is buffered; false once any write failed.
    bool Flush();

    size_t Count() const { return m_Count; }
    bool Failed() const { return m_Failed; }

private:
    static constexpr size_t kBufferSize = 512;
    int m_Fd = -1;
    size_t m_Count = 0;
    size_t m_Buffered = 0;
    bool m_Failed = false;
    uint8_t m_Buffer[kBufferSize];
};

// Top-level field numbers of a report. 1 to 3 are written by the crash
// handler; 10 to 12 are the records the engine appends after it.
enum CrashReportField : uint32_t
{
    kCrashFieldSignal = 1,
    kCrashFieldThread = 2,
    kCrashFieldImage = 3,
    kCrashFieldManagedException = 10,
    kCrashFieldLogEntry = 11,
    kCrashFieldMetadata = 12,
};

// The key byte of a length-delimited field.
constexpr uint8_t CrashRecordKey(uint32_t field)
{
    return static_cast<uint8_t>(field * 8 + 2);
}

// Each writes one length-delimited top-level record: key, length, contents.
// Null texts are written as empty.
void WriteManagedExceptionRecord(CrashRecordWriter& writer, const char* type, const char* message, const char* stackTrace);
void WriteLogEntryRecord(CrashRecordWriter& writer, const char* message, size_t messageSize, uint64_t timestamp,
                         int32_t frameCount, int16_t type);
void WriteMetadataRecord(CrashRecordWriter& writer, const char* key, size_t keySize, const char* value, size_t valueSize);
void WriteSignalRecord(CrashRecordWriter& writer, const char* name, const char* code, uint64_t address);
void WriteThreadRecord(CrashRecordWriter& writer, uint32_t number, bool crashed, const uint64_t* frames, size_t frameCount);
void WriteImageRecord(CrashRecordWriter& writer, uint64_t base, uint64_t size, const char* name, const char* uuid);
