// The mesh data stream: how an output stream grows, and how far reads go on
// written and on laid-over bytes.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Modules/Physics/MemoryStream.h"

namespace MemoryStreamTests
{
TEST(MemoryStream, AnOutputStreamGrowsByAtLeast4096AndTwiceALargeWriteAndAnExactFillGrowsFirst)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> writes;
        uint32_t size;
        uint32_t capacity;
    };
    const Case cases[] = {
        {"10 bytes into a new stream", {10}, 10, 4096},
        {"then 5000 bytes", {10, 5000}, 5010, 14096},
        {"a write that would exactly fill the buffer", {10, 4086}, 4096, 8192},
        {"a write that stays below the capacity", {10, 4085}, 4095, 4096},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MemoryStream stream(nullptr, 0, kMemTempAlloc);
        std::vector<uint8_t> written;
        for (uint32_t count : c.writes)
        {
            std::vector<uint8_t> bytes(count);
            for (uint32_t i = 0; i < count; ++i)
                bytes[i] = static_cast<uint8_t>(written.size() + i);
            EXPECT_EQ(stream.Write(bytes.data(), count), count);
            written.insert(written.end(), bytes.begin(), bytes.end());
        }
        EXPECT_EQ(stream.GetSize(), c.size);
        EXPECT_EQ(stream.GetCapacity(), c.capacity);
        EXPECT_EQ(memcmp(stream.GetData(), written.data(), written.size()), 0) << "growth keeps what was written";
    }
}

TEST(MemoryStream, ReadsEndAtTheBytesHeldAndReturnWhatRemainsThenNothing)
{
    // Written: the buffer's capacity beyond the written bytes is never read.
    MemoryStream output(nullptr, 0, kMemTempAlloc);
    const uint8_t written[] = {1, 2, 3, 4, 5};
    output.Write(written, 5);
    uint8_t read[16] = {};
    EXPECT_EQ(output.Read(read, 3), 3u);
    EXPECT_EQ(output.Read(read + 3, 16), 2u);
    EXPECT_EQ(output.Read(read, 16), 0u);
    EXPECT_EQ(memcmp(read, written, 5), 0);

    // Laid over the caller's bytes: the caller's length is what there is.
    const uint8_t caller[] = {9, 8, 7, 6};
    MemoryStream input(caller, 4, kMemPhysics);
    EXPECT_EQ(input.Read(read, 3), 3u);
    EXPECT_EQ(input.Read(read, 3), 1u);
    EXPECT_EQ(read[0], 6);
    EXPECT_EQ(input.Read(read, 3), 0u);
}
} // namespace MemoryStreamTests
