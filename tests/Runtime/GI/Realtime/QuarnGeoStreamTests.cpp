// The paged GI stream over a counting fake file: which requests the page
// serves and which go to the file, failed reads, piecewise transfers and
// gathered writes.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "Runtime/GI/Realtime/QuarnGeoStream.h"

namespace QuarnGeoStreamTests
{
// File bytes i % 251; counts and sizes every call. A limit caps what one call delivers.
class CountingFile : public GIStreamFile
{
public:
    // The pattern's period does not divide the page size: offset 4096 holds 4096 % 251 = 80 where
    // offset 0 holds 0, so data taken from the wrong page shows up.
    explicit CountingFile(uint64_t size) : bytes(size)
    {
        for (uint64_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i % 251);
    }
    bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        // Recorded before the failure check, so refused reads are counted as well.
        reads.push_back({offset, size});
        if (failReads)
            return false;
        // Zero at or past the end; a plain subtraction would wrap to a huge unsigned size.
        const uint64_t available = offset < bytes.size() ? bytes.size() - offset : 0;
        *bytesRead = std::min({size, available, deliverLimit});
        // The source offset is clamped to the end so the pointer stays within the vector even when
        // nothing is copied.
        std::memcpy(buffer, bytes.data() + std::min<uint64_t>(offset, bytes.size()), *bytesRead);
        // A short or empty read still succeeds, so the stream has to look at bytesRead to notice
        // the end of the file.
        return true;
    }
    bool WriteAt(uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten) override
    {
        writes.push_back({offset, size});
        // A write past the end grows the file, and a gap before it would be filled with zeros.
        if (bytes.size() < offset + size)
            bytes.resize(offset + size);
        std::memcpy(bytes.data() + offset, data, size);
        *bytesWritten = size;
        return true;
    }
    uint64_t Size() override { return bytes.size(); }

    struct Call
    {
        uint64_t offset, size;
        bool operator==(const Call&) const = default;
    };
    std::vector<uint8_t> bytes;
    std::vector<Call> reads, writes;
    uint64_t deliverLimit = UINT64_MAX;
    bool failReads = false;
};

TEST(QuarnGeoStream, ServesRequestsInsideOnePageFromThePage)
{
    struct Case
    {
        uint64_t fileSize, position, bytes;
        std::vector<CountingFile::Call> calls;
    };
    // In the last case the page load yields bytes 4096 to 4099, too few for a request that ends at
    // 4102. The direct read of 4 at 4098 then gets 2, and the next one, for the remaining 2 at
    // 4100, gets none and ends the transfer.
    const Case cases[] = {
        {8192, 4088, 4, {{0, 4096}}},                       // inside page 0
        {8192, 4094, 4, {{4094, 4}}},                       // spans two pages: direct
        {8192, 4096, 8, {{4096, 4096}}},                    // page 1
        {4100, 4096, 2, {{4096, 4096}}},                    // short last page serves what it holds
        {4100, 4098, 4, {{4096, 4096}, {4098, 4}, {4100, 2}}}, // beyond it: direct, until the file runs out
    };
    for (const Case& test : cases)
    {
        CountingFile file(test.fileSize);
        QuarnGeoStream stream(file);
        stream.SetPosition(test.position);
        std::vector<uint8_t> out(test.bytes);
        const size_t read = stream.Read(out.data(), 1, out.size());
        EXPECT_EQ(file.reads, test.calls) << test.position;
        if (test.position + test.bytes <= test.fileSize)
        {
            // With an element size of 1 the returned element count is also the byte count.
            EXPECT_EQ(read, test.bytes);
            EXPECT_EQ(out[0], uint8_t(test.position % 251));
            EXPECT_EQ(stream.GetPosition(), test.position + test.bytes);
        }
        else
        {
            // The direct read delivers what the file has, then nothing.
            EXPECT_EQ(read, 0u);
            EXPECT_FALSE(stream.IsOk());
        }
    }
}

TEST(QuarnGeoStream, SeekingBackInsideThePageTouchesNoFile)
{
    CountingFile file(4096);
    QuarnGeoStream stream(file);
    uint32_t value = 0;
    stream.SetPosition(100);
    ASSERT_EQ(stream.Read(&value, 4, 1), 1u);
    // Offset 40 lies before the first request but in the page it loaded, so going backwards needs
    // no new read.
    stream.SetPosition(40);
    // The result counts elements, not bytes: two elements of 2 bytes give 2.
    ASSERT_EQ(stream.Read(&value, 2, 2), 2u);
    EXPECT_EQ(file.reads.size(), 1u);
    // The low byte is the first one read on a little-endian machine, and byte 40 of the pattern is
    // 40.
    EXPECT_EQ(value & 0xff, 40u);
}

TEST(QuarnGeoStream, FailedReadClearsOkAndDirectReadsGoInPieces)
{
    {
        CountingFile file(16);
        file.failReads = true;
        QuarnGeoStream stream(file);
        uint8_t byte = 0;
        EXPECT_EQ(stream.Read(&byte, 1, 1), 0u);
        EXPECT_FALSE(stream.IsOk());
    }
    {
        // A file that delivers 1000 bytes a call: the direct path keeps asking.
        CountingFile file(10000);
        // The 5000 bytes do not fit one page, so they go direct and arrive as five calls of 1000
        // each.
        file.deliverLimit = 1000;
        QuarnGeoStream stream(file);
        std::vector<uint8_t> out(5000);
        EXPECT_EQ(stream.Read(out.data(), 1000, 5), 5u);
        EXPECT_EQ(file.reads.size(), 5u);
        // The last byte, 4999 % 251 = 230, is right only if each piece lands behind the one before
        // it in the buffer.
        EXPECT_EQ(out[4999], uint8_t(4999 % 251));
        EXPECT_TRUE(stream.IsEof());
    }
}

TEST(QuarnGeoStream, ASingleDirectPieceIsAtMost512MiB)
{
    // Sparse fake: answers sizes without backing memory for the destination.
    class SizeOnlyFile : public GIStreamFile
    {
    public:
        bool ReadAt(uint64_t, uint64_t size, void*, uint64_t* bytesRead) override
        {
            sizes.push_back(size);
            *bytesRead = size;
            return true;
        }
        bool WriteAt(uint64_t, uint64_t size, const void*, uint64_t* bytesWritten) override
        {
            // Only the size is kept; the data pointer is ignored, which the test relies on for its
            // made-up source address.
            sizes.push_back(size);
            *bytesWritten = size;
            return true;
        }
        uint64_t Size() override { return uint64_t(3) << 30; }
        std::vector<uint64_t> sizes;
    } file;
    QuarnGeoStream stream(file);
    // Two full pieces and 5 bytes over, so both the limit and the remainder are seen.
    const uint64_t total = kQuarnGeoStreamMaxPiece * 2 + 5;
    // The address 4096 stands for no real memory. The write must therefore reach the file without
    // the stream copying or reading the source.
    EXPECT_EQ(stream.Write(reinterpret_cast<const void*>(uintptr_t(4096)), 1, total), total);
    EXPECT_EQ(file.sizes, (std::vector<uint64_t>{kQuarnGeoStreamMaxPiece, kQuarnGeoStreamMaxPiece, 5}));
}

TEST(QuarnGeoStream, GatheredWritesReachTheFileOnDestruction)
{
    CountingFile file(0);
    {
        // The inner scope ends the stream's life before the file is checked, since its destructor
        // does the writing.
        QuarnGeoStream stream(file);
        const uint32_t words[2] = {0x01020304u, 0x05060708u};
        EXPECT_EQ(stream.Write(&words[0], 4, 1), 1u);
        EXPECT_EQ(stream.Write(&words[1], 4, 1), 1u);
        EXPECT_TRUE(file.writes.empty());
        uint32_t back = 0;
        // The second word is read back while the file is still empty, so the stream has to serve
        // it from the bytes it has gathered.
        stream.SetPosition(4);
        EXPECT_EQ(stream.Read(&back, 4, 1), 1u);
        EXPECT_EQ(back, words[1]);
    }
    // Two writes of 4 bytes become one call of 8: only the written range goes out, not a whole
    // page.
    EXPECT_EQ(file.writes, (std::vector<CountingFile::Call>{{0, 8}}));
    EXPECT_EQ(file.bytes.size(), 8u);
}
}
