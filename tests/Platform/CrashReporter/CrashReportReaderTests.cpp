// Reading a report back: what the writers wrote comes back whole, unknown
// fields are stepped over, and every malformed report fails with a reason.
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>
#include "Platform/CrashReporter/CrashRecordWriter.h"
#include "Platform/CrashReporter/CrashReportReader.h"

namespace
{
// Writes one record of each kind into a pipe and answers the bytes. Nothing reads until the writer
// is done, so the report must stay small enough for the pipe's buffer.
std::vector<uint8_t> WriteSampleReport()
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    {
        // The writer's scope ends before the descriptor is closed, so it can still write out what
        // it holds.
        CrashRecordWriter writer(fds[1]);
        WriteSignalRecord(writer, "SIGSEGV", "SEGV_MAPERR", 0x10);
        const uint64_t frames[] = {0x401000, 0x7f0000001234};
        WriteThreadRecord(writer, 3, true, frames, 2);
        // Placed between known records, so the image and the others after it come back only if the
        // reader steps over exactly this field.
        writer.WriteVarintField(7, 99); // a field this reader does not know
        WriteImageRecord(writer, 0x400000, 0x2000, "/bin/game", "abcd");
        WriteManagedExceptionRecord(writer, "Type", "Message", "Trace");
        WriteLogEntryRecord(writer, "line", 4, 1234567890123ull, 42, -2);
        // Keep this record last: the cut sample below drops three bytes from the end, which fall
        // inside "value".
        WriteMetadataRecord(writer, "key", 3, "value", 5);
    }
    close(fds[1]);
    std::vector<uint8_t> bytes(1 << 12);
    // One read is enough, as the whole report already waits in the pipe and is smaller than the
    // buffer.
    const ssize_t got = read(fds[0], bytes.data(), bytes.size());
    close(fds[0]);
    // A failed read answers -1, which becomes an empty report and not a huge size.
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

TEST(CrashReportReader, ReadsBackEveryRecordTheWritersWrote)
{
    const std::vector<uint8_t> bytes = WriteSampleReport();
    CrashReportData report;
    core::string error;
    ASSERT_TRUE(ReadCrashReport(bytes.data(), bytes.size(), report, error)) << error.c_str();
    EXPECT_STREQ(report.signalName.c_str(), "SIGSEGV");
    EXPECT_STREQ(report.signalCode.c_str(), "SEGV_MAPERR");
    EXPECT_EQ(report.signalAddress, 0x10u);
    ASSERT_EQ(report.threads.size(), 1u);
    EXPECT_EQ(report.threads[0].number, 3u);
    EXPECT_TRUE(report.threads[0].crashed);
    ASSERT_EQ(report.threads[0].frames.size(), 2u);
    // This address needs more than 32 bits, so a frame cut to 32 bits would show here.
    EXPECT_EQ(report.threads[0].frames[1], 0x7f0000001234u);
    ASSERT_EQ(report.images.size(), 1u);
    EXPECT_EQ(report.images[0].base, 0x400000u);
    EXPECT_EQ(report.images[0].size, 0x2000u);
    EXPECT_STREQ(report.images[0].name.c_str(), "/bin/game");
    EXPECT_STREQ(report.images[0].uuid.c_str(), "abcd");
    EXPECT_TRUE(report.hasManagedException);
    EXPECT_STREQ(report.exceptionStackTrace.c_str(), "Trace");
    ASSERT_EQ(report.logMessages.size(), 1u);
    EXPECT_STREQ(report.logMessages[0].message.c_str(), "line");
    EXPECT_EQ(report.logMessages[0].timestamp, 1234567890123ull);
    EXPECT_EQ(report.logMessages[0].frameCount, 42);
    // The writer stores a negative type as its 32-bit pattern; the reader must turn it back into a
    // signed value.
    EXPECT_EQ(report.logMessages[0].type, -2);
    ASSERT_EQ(report.metadata.size(), 1u);
    EXPECT_STREQ(report.metadata[0].value.c_str(), "value");
}

TEST(CrashReportReader, MalformedReportsFailWithTheirReason)
{
    const std::vector<uint8_t> sample = WriteSampleReport();
    // The first three rows fail only for want of a signal record; the others fail while their
    // bytes are being decoded.
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "no signal record"},
        {"no signal", {0x62, 0x00}, "no signal record"},
        {"a thread but no signal", {0x12, 0x02, 0x18, 0x05}, "no signal record"},
        {"cut varint", {0x0A, 0x80}, "truncated varint"},
        {"length past the end", {0x0A, 0x05, 0x0A}, "runs past the end"},
        {"field number 0", {0x02, 0x00}, "invalid field number"},
        {"wire type 3", {0x0B}, "unsupported wire type"},
        {"string field as varint", {0x0A, 0x02, 0x08, 0x01}, "wire type"},
        {"eleven-byte varint", {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "longer than 64 bits"},
        {"cut fixed64", {0x09, 0x01, 0x02}, "truncated fixed-size"},
        {"cut sample", std::vector<uint8_t>(sample.begin(), sample.end() - 3), "runs past the end"},
    };
    for (const auto& c : cases)
    {
        CrashReportData report;
        core::string error;
        // The empty row passes size 0 with a data pointer that may be null, so the reader must
        // check the size before it reads.
        EXPECT_FALSE(ReadCrashReport(c.bytes.data(), c.bytes.size(), report, error)) << c.name;
        // The reason need only appear somewhere in the message, which leaves room for details
        // around it.
        EXPECT_NE(std::string(error.c_str()).find(c.reason), std::string::npos) << c.name << ": " << error.c_str();
        // A failed read must leave nothing half-filled. The cut sample shows it best: its signal,
        // thread and image records are whole and come before the cut.
        EXPECT_TRUE(report.threads.empty() && report.images.empty() && !report.hasSignal) << c.name;
    }
}
} // namespace
