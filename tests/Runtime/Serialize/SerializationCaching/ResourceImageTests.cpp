/*
 * Loads resource images from a real temporary file and from fake files that fail, and checks the
 * data, the size and the logged message. The failure tests mount a handler for the "fake:" paths
 * and start the log capture before the image is built, because the load happens in its
 * constructor.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "Runtime/Serialize/SerializationCaching/ResourceImage.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Runtime/VirtualFileSystem/FakeFileSystemHandler.h"
#include "tests/Support/LogCapture.h"

namespace
{
// A handler whose files report a size but whose reads fail.
class ScopedFakeFiles
{
public:
    explicit ScopedFakeFiles(uint64_t size) : m_Handler("fake:", {"fake:/level0.resS"})
    {
        m_Handler.m_Size = size;
        GetFileSystem()->MountHandler(&m_Handler);
    }
    // The file system was given a pointer to m_Handler, so it must be unmounted before the member
    // is destroyed.
    ~ScopedFakeFiles() { GetFileSystem()->UnmountHandler(&m_Handler); }

private:
    FakeFileSystemHandler m_Handler;
};

TEST(ResourceImage, HoldsTheWholeFile)
{
    const std::string path = (std::filesystem::temp_directory_path() / ("resource-image-" + std::to_string(getpid()))).string();
    // The length is given because a plain C string would end at the NUL after 14 bytes. 14 + 1 +
    // 10 makes 25.
    const std::string contents("resource bytes\0with a NUL", 25);
    ASSERT_TRUE(WriteBytesToFile(contents.data(), contents.size(), path.c_str()));
    {
        ResourceImage image(path.c_str());
        EXPECT_TRUE(image.IsLoaded());
        ASSERT_EQ(contents.size(), image.GetSize());
        EXPECT_EQ(0, std::memcmp(image.GetData(), contents.data(), contents.size()));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(image.GetData()) % 16);
    }
    // The image is already gone here, as the inner scope has ended.
    std::filesystem::remove(path);
}

TEST(ResourceImage, FailedReadFreesTheBufferAndFails)
{
    ScopedFakeFiles files(100);
    ScopedLogCapture capture;
    ResourceImage image("fake:/level0.resS");
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_EQ(nullptr, image.GetData());
    EXPECT_EQ(0u, image.GetSize());
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ("Resource image couldn't be loaded completely", capture.Entry(0).message);
}

TEST(ResourceImage, FilesOfFourGiBOrMoreAreRefused)
{
    // 2^32 is the first size that no longer fits in 32 bits.
    ScopedFakeFiles files(0x100000000ull);
    ScopedLogCapture capture;
    ResourceImage image("fake:/level0.resS");
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_EQ(nullptr, image.GetData());
    EXPECT_EQ(1u, capture.CountContaining("too large"));
}
}
