/*
 * Decodes a report's bytes into CrashReportData. ReadCrashReport runs ReadMessage over the top
 * level, cuts out each length-delimited record as a WireCursor of its own, and ReadTopLevelRecord
 * picks the reader for its number. Those readers run ReadMessage again over the record's fields,
 * with a lambda that stores the known ones. False travels straight up from the first failure, with
 * the reason in `error`, and the caller's report is then emptied. Unknown fields are stepped over
 * as long as their wire type can be decoded.
 */
#include "Platform/CrashReporter/CrashReportReader.h"
#include "Platform/CrashReporter/CrashRecordWriter.h"
#include "Runtime/Utilities/Format.h"

namespace
{
enum WireType : uint32_t
{
    kWireVarint = 0,
    kWireFixed64 = 1,
    kWireLength = 2,
    kWireFixed32 = 5,
};

// A frame address per varint of at least one byte: a thread can hold no more
// frames than its record has bytes, but a hostile count is still bounded here.
constexpr size_t kMaxFramesPerThread = 4096;

// A read position over borrowed bytes, which must outlive the cursor. m_Position stays at or below
// m_Size, so the subtraction m_Size - m_Position used for bounds checks cannot wrap.
class WireCursor
{
public:
    WireCursor(const uint8_t* data, size_t size, size_t origin) : m_Data(data), m_Size(size), m_Origin(origin) {}

    bool AtEnd() const { return m_Position == m_Size; }
    // Counted from the start of the whole report, not of this cursor, so errors inside nested
    // records point at the right byte.
    size_t Offset() const { return m_Origin + m_Position; }

    // Collects seven bits per byte, lowest group first: 0xAC 0x02 gives 44 + (2 << 7) = 300. A
    // failure can leave a partial value and a moved position, so the caller must stop there.
    bool ReadVarint(uint64_t& value, core::string& error)
    {
        value = 0;
        for (uint32_t shift = 0; shift < 64; shift += 7)
        {
            if (m_Position == m_Size)
            {
                error = Format("truncated varint at offset %zu", Offset());
                return false;
            }
            const uint8_t byte = m_Data[m_Position++];
            // Nine bytes carry 63 bits, so the tenth has room for one; a larger byte would lose
            // bits or ask for an eleventh.
            if (shift == 63 && byte > 1)
                break;
            value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return true;
        }
        error = Format("varint longer than 64 bits at offset %zu", Offset());
        return false;
    }

    // A length-delimited field's contents as a cursor of their own.
    bool ReadLengthDelimited(WireCursor& contents, core::string& error)
    {
        uint64_t length = 0;
        if (!ReadVarint(length, error))
            return false;
        // Compared with what is left rather than added to the position, as a huge length could
        // overflow that sum.
        if (length > m_Size - m_Position)
        {
            error = Format("field of %llu bytes at offset %zu runs past the end", static_cast<unsigned long long>(length), Offset());
            return false;
        }
        // The contents share the same memory. With the origin at 0 and contents starting at byte
        // 10, position 3 within them is reported as offset 13.
        contents = WireCursor(m_Data + m_Position, static_cast<size_t>(length), Offset());
        m_Position += static_cast<size_t>(length);
        return true;
    }

    bool ReadString(core::string& text, core::string& error)
    {
        WireCursor contents(nullptr, 0, 0);
        if (!ReadLengthDelimited(contents, error))
            return false;
        text.assign(reinterpret_cast<const char*>(contents.m_Data), contents.m_Size);
        return true;
    }

    bool ReadKey(uint32_t& field, uint32_t& wireType, core::string& error)
    {
        // Kept from before the read, so an error names the key's first byte.
        const size_t offset = Offset();
        uint64_t key = 0;
        if (!ReadVarint(key, error))
            return false;
        // A key packs number and wire type: 98 is field 12 with type 2.
        field = static_cast<uint32_t>(key >> 3);
        wireType = static_cast<uint32_t>(key & 7);
        // Tested on the 64-bit value, because `field` has already lost the upper bits and a huge
        // number could look valid.
        if (key >> 3 == 0 || key >> 3 > 0x1FFFFFFF)
        {
            error = Format("invalid field number at offset %zu", offset);
            return false;
        }
        return true;
    }

    // Steps over a field this reader does not know.
    bool Skip(uint32_t wireType, core::string& error)
    {
        uint64_t ignored = 0;
        WireCursor contents(nullptr, 0, 0);
        switch (wireType)
        {
            case kWireVarint:
                return ReadVarint(ignored, error);
            case kWireLength:
                return ReadLengthDelimited(contents, error);
            case kWireFixed64:
            case kWireFixed32:
            {
                const size_t width = wireType == kWireFixed64 ? 8 : 4;
                if (m_Size - m_Position < width)
                {
                    error = Format("truncated fixed-size field at offset %zu", Offset());
                    return false;
                }
                m_Position += width;
                return true;
            }
            // Without a known width there is no way to find the next key, so the whole read fails.
            default:
                error = Format("unsupported wire type %u at offset %zu", wireType, Offset());
                return false;
        }
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Origin;
    size_t m_Position = 0;
};

// The offset in the message lies just past the key, which has been read by then.
bool ExpectWireType(uint32_t wireType, uint32_t expected, uint32_t field, const WireCursor& cursor, core::string& error)
{
    if (wireType == expected)
        return true;
    error = Format("field %u has wire type %u, expected %u, at offset %zu", field, wireType, expected, cursor.Offset());
    return false;
}

// Calls `onField(field, wireType, cursor)` for every field of a message; a
// field it does not take (answers false without an error) is skipped.
template <class OnField>
bool ReadMessage(WireCursor& cursor, core::string& error, const OnField& onField)
{
    while (!cursor.AtEnd())
    {
        uint32_t field = 0;
        uint32_t wireType = 0;
        if (!cursor.ReadKey(field, wireType, error))
            return false;
        // The callback sets this when it consumes the value itself; otherwise the cursor still
        // stands before the value and Skip must move it on. A false answer means failure, not an
        // unknown field.
        bool taken = false;
        if (!onField(field, wireType, cursor, taken))
            return false;
        if (!taken && !cursor.Skip(wireType, error))
            return false;
    }
    return true;
}

// One string field: its wire type checked, then read.
bool ReadStringField(uint32_t field, uint32_t wireType, WireCursor& cursor, core::string& text, core::string& error)
{
    return ExpectWireType(wireType, kWireLength, field, cursor, error) && cursor.ReadString(text, error);
}

bool ReadVarintField(uint32_t field, uint32_t wireType, WireCursor& cursor, uint64_t& value, core::string& error)
{
    return ExpectWireType(wireType, kWireVarint, field, cursor, error) && cursor.ReadVarint(value, error);
}

// Fields may come in any order; a missing one keeps its default and a repeated one overwrites the
// earlier value.
bool ReadSignal(WireCursor& cursor, CrashReportData& report, core::string& error)
{
    return ReadMessage(cursor, error, [&](uint32_t field, uint32_t wireType, WireCursor& in, bool& taken) {
        taken = field >= 1 && field <= 3;
        if (field == 1)
            return ReadStringField(field, wireType, in, report.signalName, error);
        if (field == 2)
            return ReadStringField(field, wireType, in, report.signalCode, error);
        if (field == 3)
            return ReadVarintField(field, wireType, in, report.signalAddress, error);
        return true;
    });
}

bool ReadThread(WireCursor& cursor, CrashReportThread& thread, core::string& error)
{
    return ReadMessage(cursor, error, [&](uint32_t field, uint32_t wireType, WireCursor& in, bool& taken) {
        uint64_t value = 0;
        // Fields 1 to 3 are all varints, so one read serves them; unknown ones must leave before
        // it, with their value untouched.
        taken = field >= 1 && field <= 3;
        if (!taken)
            return true;
        if (!ReadVarintField(field, wireType, in, value, error))
            return false;
        if (field == 1)
            thread.number = static_cast<uint32_t>(value);
        else if (field == 2)
            thread.crashed = value != 0;
        else if (thread.frames.size() >= kMaxFramesPerThread)
        {
            // The 4097th frame fails the whole report instead of being dropped.
            error = Format("thread %u has more than %zu frames", thread.number, kMaxFramesPerThread);
            return false;
        }
        else
            thread.frames.push_back(value);
        return true;
    });
}

bool ReadImage(WireCursor& cursor, CrashReportImage& image, core::string& error)
{
    return ReadMessage(cursor, error, [&](uint32_t field, uint32_t wireType, WireCursor& in, bool& taken) {
        taken = field >= 1 && field <= 4;
        if (field == 1)
            return ReadVarintField(field, wireType, in, image.base, error);
        if (field == 2)
            return ReadVarintField(field, wireType, in, image.size, error);
        if (field == 3)
            return ReadStringField(field, wireType, in, image.name, error);
        if (field == 4)
            return ReadStringField(field, wireType, in, image.uuid, error);
        return true;
    });
}

bool ReadManagedException(WireCursor& cursor, CrashReportData& report, core::string& error)
{
    // Set before the fields are read, so a record without any still counts as an exception.
    report.hasManagedException = true;
    return ReadMessage(cursor, error, [&](uint32_t field, uint32_t wireType, WireCursor& in, bool& taken) {
        // Indexed by field number minus one, so field 2 lands in the message; `!taken`
        // short-circuits before an unknown number could index past the array.
        core::string* texts[] = {&report.exceptionType, &report.exceptionMessage, &report.exceptionStackTrace};
        taken = field >= 1 && field <= 3;
        return !taken || ReadStringField(field, wireType, in, *texts[field - 1], error);
    });
}

// The casts go through 32 bits to bring back the sign: a type of -1 is stored as 0xFFFFFFFF and
// becomes -1 again.
bool ReadLogMessage(WireCursor& cursor, CrashReportLogMessage& entry, core::string& error)
{
    return ReadMessage(cursor, error, [&](uint32_t field, uint32_t wireType, WireCursor& in, bool& taken) {
        uint64_t value = 0;
        taken = field >= 1 && field <= 4;
        if (field == 1)
            return ReadStringField(field, wireType, in, entry.message, error);
        if (!taken)
            return true;
        if (!ReadVarintField(field, wireType, in, value, error))
            return false;
        // Frame counts and types were written as 32-bit patterns.
        if (field == 2)
            entry.timestamp = value;
        else if (field == 3)
            entry.frameCount = static_cast<int32_t>(static_cast<uint32_t>(value));
        else
            entry.type = static_cast<int16_t>(static_cast<uint32_t>(value));
        return true;
    });
}

bool ReadMetadataPair(WireCursor& cursor, CrashReportMetadataPair& pair, core::string& error)
{
    return ReadMessage(cursor, error, [&](uint32_t field, uint32_t wireType, WireCursor& in, bool& taken) {
        taken = field == 1 || field == 2;
        if (!taken)
            return true;
        return ReadStringField(field, wireType, in, field == 1 ? pair.key : pair.value, error);
    });
}

bool ReadTopLevelRecord(uint32_t field, WireCursor& contents, CrashReportData& report, core::string& error)
{
    switch (field)
    {
        case kCrashFieldSignal:
            report.hasSignal = true;
            return ReadSignal(contents, report, error);
        case kCrashFieldThread:
            // Added first and filled in place; if reading fails, ReadCrashReport clears the
            // half-filled entry with the rest.
            report.threads.push_back(CrashReportThread());
            return ReadThread(contents, report.threads.back(), error);
        case kCrashFieldImage:
            report.images.push_back(CrashReportImage());
            return ReadImage(contents, report.images.back(), error);
        case kCrashFieldManagedException:
            return ReadManagedException(contents, report, error);
        case kCrashFieldLogEntry:
            report.logMessages.push_back(CrashReportLogMessage());
            return ReadLogMessage(contents, report.logMessages.back(), error);
        case kCrashFieldMetadata:
            report.metadata.push_back(CrashReportMetadataPair());
            return ReadMetadataPair(contents, report.metadata.back(), error);
        // The caller has already moved past this record's bytes, so leaving them unread is enough.
        default:
            return true;
    }
}
} // namespace

bool ReadCrashReport(const uint8_t* data, size_t size, CrashReportData& report, core::string& error)
{
    report = CrashReportData();
    WireCursor cursor(data, size, 0);
    bool read = ReadMessage(cursor, error, [&](uint32_t field, uint32_t wireType, WireCursor& in, bool& taken) {
        // The records known here are all length-delimited; another wire type stays untaken and
        // ReadMessage skips it.
        if (wireType != kWireLength)
            return true;
        taken = true;
        WireCursor contents(nullptr, 0, 0);
        return in.ReadLengthDelimited(contents, error) && ReadTopLevelRecord(field, contents, report, error);
    });
    // Empty input also ends here: it reads without error but holds no signal.
    if (read && !report.hasSignal)
    {
        error = "the report has no signal record";
        read = false;
    }
    // Throws away what was decoded before the failure.
    if (!read)
        report = CrashReportData();
    return read;
}
