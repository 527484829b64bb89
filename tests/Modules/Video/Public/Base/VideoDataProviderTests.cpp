/*
 * Checks that a file provider serves only a window of a file, given by an offset and a size at
 * Init. Sizes and positions are relative to that window, while GetOffset is relative to the file.
 * The fixture writes a file with a known byte pattern, so a byte read back shows which file offset
 * it came from.
 */
#include <gtest/gtest.h>
#include <numeric>
#include "Modules/Video/Public/Base/VideoDataProvider.h"
#include "tests/Support/MediaFixtures.h"

namespace
{
// A 1000-byte file whose byte i is i modulo 251.
class VideoDataFileProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<uint8_t> bytes(1000);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i % 251);
        WriteTestFile(m_Folder.File("data.bin"), bytes);
    }
    std::string Path() const { return m_Folder.File("data.bin"); }

    TestMediaFolder m_Folder;
};
} // namespace

TEST_F(VideoDataFileProviderTest, TheRangeServedFollowsTheOffsetAndSize)
{
    const struct
    {
        // Size 0 means up to the end of the file: 1000 - 100 = 900. A size of 2000 is cut to the
        // same 900, and offset 5000 is pulled back to 1000, leaving nothing.
        uint64_t offset, size, served, start;
    } cases[] = {
        {100, 0, 900, 100},
        {100, 500, 500, 100},
        {100, 2000, 900, 100},
        {5000, 0, 0, 1000},
    };
    for (const auto& entry : cases)
    {
        VideoDataFileProvider provider;
        ASSERT_TRUE(provider.Init(Path().c_str(), entry.offset, entry.size));
        EXPECT_EQ(provider.GetSize(), entry.served) << entry.offset << " " << entry.size;
        EXPECT_EQ(provider.GetOffset(), entry.start);
        EXPECT_EQ(provider.GetPosition(), 0u);
    }
}

TEST_F(VideoDataFileProviderTest, ReadsAndSeeksStayInsideTheRange)
{
    VideoDataFileProvider provider;
    ASSERT_TRUE(provider.Init(Path().c_str(), 100, 0));
    uint8_t buffer[100] = {};
    // Position 850 in the window is file offset 950, so just 50 of the 100 bytes asked for remain.
    EXPECT_EQ(provider.ReadAt(850, 100, buffer), 50u);
    EXPECT_EQ(buffer[0], 950 % 251) << "file offset 950";
    EXPECT_EQ(provider.ReadAt(900, 10, buffer), 0u);
    // Seeking past the end succeeds and stops at the end, where reads return 0.
    EXPECT_TRUE(provider.Seek(2000));
    EXPECT_EQ(provider.GetPosition(), 900u) << "file offset 1000, the end of the range";
    EXPECT_EQ(provider.Read(10, buffer), 0u);
    ASSERT_TRUE(provider.Seek(0));
    EXPECT_EQ(provider.Read(3, buffer), 3u);
    EXPECT_EQ(buffer[0], 100);
    EXPECT_EQ(provider.GetPosition(), 3u);
}

TEST_F(VideoDataFileProviderTest, AFileThatDoesNotOpenServesNothing)
{
    VideoDataFileProvider provider;
    EXPECT_FALSE(provider.Init(m_Folder.File("missing.bin").c_str(), 0, 0));
    uint8_t buffer[4];
    EXPECT_EQ(provider.GetSize(), 0u);
    EXPECT_EQ(provider.Read(4, buffer), 0u);
    EXPECT_EQ(provider.ReadAt(0, 4, buffer), 0u);
    // Without an open file even a seek to 0 fails, unlike the clamped seek on an open one.
    EXPECT_FALSE(provider.Seek(0));
    EXPECT_EQ(provider.GetPosition(), 0u);
    // A later Init opens again.
    EXPECT_TRUE(provider.Init(Path().c_str(), 0, 10));
    EXPECT_EQ(provider.GetSize(), 10u);
}
