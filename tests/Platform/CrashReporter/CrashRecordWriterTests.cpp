// The crash records' bytes: varints, string fields, the appended records'
// exact layout, and lengths that always match what follows.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>
#include "Platform/CrashReporter/CrashRecordWriter.h"

namespace
{
// Runs `write` on a writer over a pipe and answers the bytes it wrote.
template <class Write>
std::vector<uint8_t> CaptureRecordBytes(const Write& write)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    {
        CrashRecordWriter writer(fds[1]);
        write(writer);
        EXPECT_TRUE(writer.Flush());
    }
    close(fds[1]);
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    ssize_t got = 0;
    while ((got = read(fds[0], buffer, sizeof(buffer))) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    close(fds[0]);
    return bytes;
}

TEST(CrashRecordWriter, VarintsAreBase128LeastSignificantGroupFirst)
{
    const struct
    {
        uint64_t value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CaptureRecordBytes([&](CrashRecordWriter& w) { w.WriteVarint(c.value); }), c.bytes) << c.value;
        CrashRecordWriter counter;
        counter.WriteVarint(c.value);
        EXPECT_EQ(counter.Count(), c.bytes.size()) << c.value;
    }
}

TEST(CrashRecordWriter, ALogEntryRecordIsBitExact)
{
    const std::vector<uint8_t> expected = {0x5A, 0x0B, 0x0A, 0x03, 'a', 'b', 'c', 0x10, 0x01, 0x18, 0x02, 0x20, 0x03};
    EXPECT_EQ(CaptureRecordBytes([](CrashRecordWriter& w) { WriteLogEntryRecord(w, "abc", 3, 1, 2, 3); }), expected);

    // A negative type is its 32-bit pattern: five bytes, not ten.
    const std::vector<uint8_t> negative = CaptureRecordBytes([](CrashRecordWriter& w) { WriteLogEntryRecord(w, "", 0, 0, 0, -1); });
    const std::vector<uint8_t> tail = {0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    ASSERT_GE(negative.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), negative.end() - tail.size()));
}

TEST(CrashRecordWriter, TheManagedExceptionAndMetadataRecordsCarryTheirFieldsInOrder)
{
    const std::vector<uint8_t> exception =
        CaptureRecordBytes([](CrashRecordWriter& w) { WriteManagedExceptionRecord(w, "T", "msg", nullptr); });
    EXPECT_EQ(exception, (std::vector<uint8_t>{0x52, 0x0A, 0x0A, 0x01, 'T', 0x12, 0x03, 'm', 's', 'g', 0x1A, 0x00}));
    const std::vector<uint8_t> metadata = CaptureRecordBytes([](CrashRecordWriter& w) { WriteMetadataRecord(w, "k", 1, "vv", 2); });
    EXPECT_EQ(metadata, (std::vector<uint8_t>{0x62, 0x07, 0x0A, 0x01, 'k', 0x12, 0x02, 'v', 'v'}));
}

TEST(CrashRecordWriter, ALongRecordsLengthMatchesItsContentsPastTheBuffer)
{
    // 3000 bytes of message: a two-byte string length inside a two-byte record
    // length, written through more than one buffer's worth.
    const std::string message(3000, 'x');
    const std::vector<uint8_t> bytes =
        CaptureRecordBytes([&](CrashRecordWriter& w) { WriteLogEntryRecord(w, message.data(), message.size(), uint64_t(1) << 40, 7, 3); });
    ASSERT_GT(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 0x5A);
    const size_t length = (bytes[1] & 0x7F) | (size_t(bytes[2]) << 7);
    EXPECT_EQ(bytes.size(), 3 + length);
}
} // namespace
