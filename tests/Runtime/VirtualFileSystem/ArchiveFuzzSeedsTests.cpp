// The fuzz seeds of the archive reader are fixtures of the test-side writer.
// With QUARN_WRITE_ARCHIVE_SEEDS set to a folder, this writes them there;
// always, it checks that the committed seeds still open.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageFormat.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"
#include "tests/Support/ArchiveWriter.h"

namespace
{
std::map<std::string, ArchiveBytes> SeedArchives()
{
    const std::vector<ArchiveWriterNode> nodes = {
        {"globalgamemanagers", ArchiveBytes(700, 'g'), 4}, {"level0", ArchiveBytes(1500, 'l'), 4}, {"sharedassets0.resS", ArchiveBytes(90, 'r'), 0}};
    std::map<std::string, ArchiveBytes> seeds;
    ArchiveWriterOptions options;
    options.blockSize = 1024;
    seeds["stored"] = WriteArchive(nodes, options);
    options.blockCompression = 2;
    options.blocksInfoCompression = 2;
    seeds["lz4"] = WriteArchive(nodes, options);
    options.blockCompression = 1;
    options.blocksInfoCompression = 1;
    options.blocksInfoAtEnd = true;
    options.streamedBlocks = true;
    seeds["lzma-at-end"] = WriteArchive(nodes, options);
    ArchiveWriterOptions web;
    web.webSignature = true;
    web.directoryInBlocksInfo = false;
    seeds["web6"] = WriteArchive(nodes, web);
    seeds["raw"] = WriteLegacyRawArchive(nodes, 3);
    seeds["web3"] = WriteLegacyWebArchive(nodes, 3);
    ArchiveWriterOptions legacy;
    legacy.blockSize = 2048;
    legacy.blockCompression = 3;
    seeds["archive5"] = WriteLegacyArchive(nodes, legacy);
    return seeds;
}

int32_t Open(const ArchiveBytes& bytes)
{
    FileEntryData entry = CreateMemoryFileEntry(kMemTest, kFileRead, bytes.data(), bytes.size(), false);
    FileAccessor accessor;
    if (!accessor.Open(entry, kFileRead))
        return kArchiveReadUnreadable;
    ArchiveStorageLayout layout;
    return ReadArchiveStorageLayout(accessor, 0, layout);
}

TEST(ArchiveFuzzSeeds, CommittedSeedsStillOpen)
{
    const std::map<std::string, ArchiveBytes> seeds = SeedArchives();
    if (const char* folder = getenv("QUARN_WRITE_ARCHIVE_SEEDS"))
    {
        std::filesystem::create_directories(folder);
        for (const auto& [name, bytes] : seeds)
            std::ofstream(std::string(folder) + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    const std::filesystem::path committed = std::filesystem::path(__FILE__).parent_path() / "../../../fuzz/seeds/ArchiveHeaderFuzzer";
    if (!std::filesystem::is_directory(committed))
        GTEST_SKIP() << "no source tree beside the test";
    int opened = 0;
    for (const auto& [name, bytes] : seeds)
    {
        std::ifstream in(committed / name, std::ios::binary);
        const ArchiveBytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Open(stored), kArchiveReadOk) << name;
        opened += stored.empty() ? 0 : 1;
    }
    EXPECT_EQ(opened, static_cast<int>(seeds.size()));
}
}
