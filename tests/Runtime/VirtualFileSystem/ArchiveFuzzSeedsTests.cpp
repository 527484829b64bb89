// The fuzz seeds of the archive readers are fixtures of the test-side writer:
// well-formed archives of every form for both corpora, archives whose
// declared size cuts their own parts ("bad-...") for the header reader, and
// archives with one broken block ("broken-block-...") for the file system.
// With QUARN_WRITE_ARCHIVE_SEEDS set to a folder, this writes both corpora
// into its ArchiveHeaderFuzzer and ArchiveFileSystemFuzzer folders; always, it
// checks that the committed seeds still open, are refused or fail their reads
// as their names say.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include "Runtime/Utilities/Compression/Compression.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"
#include "tests/Runtime/VirtualFileSystem/ArchiveTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
using Seeds = std::map<std::string, ArchiveBytes>;

// 700 + 1500 + 90 = 2290 bytes, more than two blocks of 1024, so the broken seeds have a full
// block 1 to damage. Runs of one byte keep the compressed seeds small.
std::vector<ArchiveWriterNode> SeedNodes()
{
    return {{"globalgamemanagers", ArchiveBytes(700, 'g'), 4}, {"level0", ArchiveBytes(1500, 'l'), 4}, {"sharedassets0.resS", ArchiveBytes(90, 'r'), 0}};
}

Seeds WellFormedSeeds()
{
    const std::vector<ArchiveWriterNode> nodes = SeedNodes();
    Seeds seeds;
    // One options object is changed step by step, so each archive inherits what was set before it:
    // "lzma-at-end" still has blocks of 1024 bytes. The web and legacy seeds start from fresh
    // options instead.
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

// Stored blocks info, blocks of 1024 bytes of the given type.
ArchiveBytes SeedArchive(uint16_t compression, bool streamed, ArchiveWriterLayout& layout)
{
    ArchiveWriterOptions options;
    options.blockSize = 1024;
    options.blockCompression = compression;
    options.streamedBlocks = streamed;
    // The layout describes just the archive returned here. Offsets taken from it are valid for
    // these bytes and for copies of the same length.
    return WriteArchive(SeedNodes(), options, &layout);
}

Seeds HeaderSeeds()
{
    Seeds seeds = WellFormedSeeds();
    ArchiveWriterLayout layout;
    const ArchiveBytes base = SeedArchive(kCompressionLZ4, false, layout);
    // Each call patches its own copy of `base`, so the three bad sizes don't build on one another.
    const auto withTotalSize = [&](uint64_t size) {
        ArchiveBytes bytes = base;
        PatchU64(bytes, layout.totalSizeField, size);
        return bytes;
    };
    // Each declared size ends one byte too early for a different part: before the blocks info
    // starts, before it is complete, and before the last byte of the file. The "bad-" prefix is
    // what tells the test to expect a refusal.
    seeds["bad-total-size-below-header"] = withTotalSize(layout.blocksInfo - 1);
    seeds["bad-total-size-in-blocks-info"] = withTotalSize(layout.blocksInfo + layout.blocksInfoSize - 1);
    seeds["bad-total-size-in-data"] = withTotalSize(base.size() - 1);
    return seeds;
}

Seeds FileSystemSeeds()
{
    Seeds seeds = WellFormedSeeds();
    // Block 1 of each, broken.
    const auto broken = [](uint16_t compression, bool streamed, void (*breakBlockOne)(ArchiveBytes&, const ArchiveWriterLayout&)) {
        ArchiveWriterLayout layout;
        ArchiveBytes bytes = SeedArchive(compression, streamed, layout);
        breakBlockOne(bytes, layout);
        return bytes;
    };
    // The names matter: the "broken-block-" prefix makes the test read the stream and expect block
    // 1 to fail. Seeds without it are only opened.
    seeds["broken-block-lz4"] = broken(kCompressionLZ4, false, [](ArchiveBytes& b, const ArchiveWriterLayout& l) { BreakLz4Data(b, BlockDataAt(l, 1)); });
    seeds["broken-block-lzma-properties"] = broken(kCompressionLZMA, true, [](ArchiveBytes& b, const ArchiveWriterLayout& l) { b[BlockDataAt(l, 1)] = 0xFF; });
    seeds["broken-block-lzma-cut-short"] = broken(kCompressionLZMA, true, [](ArchiveBytes& b, const ArchiveWriterLayout& l) { ShortenBlock(b, l, 1, 4); });
    seeds["broken-block-stored-sizes"] = broken(kCompressionNone, false, [](ArchiveBytes& b, const ArchiveWriterLayout& l) { ShortenBlock(b, l, 1, 10); });
    return seeds;
}

// Writes the corpus of the target when asked; then the committed seeds of
// each name, none when there is no source tree beside the test.
Seeds CommittedCorpus(const char* target, const Seeds& seeds)
{
    // Written before the check and to the folder named by the variable, while the check below
    // reads the source tree. New seeds are therefore not what gets tested unless that folder is
    // the one in the tree.
    if (const char* folder = getenv("QUARN_WRITE_ARCHIVE_SEEDS"))
    {
        const std::filesystem::path path = std::filesystem::path(folder) / target;
        std::filesystem::create_directories(path);
        for (const auto& [name, bytes] : seeds)
            std::ofstream(path / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Found from the path this source was compiled under: three levels up from its folder is the
    // root that holds fuzz/seeds.
    const std::filesystem::path corpus = std::filesystem::path(__FILE__).parent_path() / "../../../fuzz/seeds" / target;
    Seeds committed;
    // An empty result means there is no corpus folder, and callers skip on it rather than fail.
    if (!std::filesystem::is_directory(corpus))
        return committed;
    // Only the names of the generated seeds are used; their bytes are not compared with the
    // committed ones. A file that is absent yields an empty entry, which the callers' emptiness
    // check reports by name.
    for (const auto& seed : seeds)
    {
        std::ifstream in(corpus / seed.first, std::ios::binary);
        committed[seed.first] = ArchiveBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return committed;
}

FileEntryData MemoryEntry(const ArchiveBytes& bytes) { return CreateMemoryFileEntry(kMemTest, kFileRead, bytes.data(), bytes.size(), false); }

// Reads only the layout, not the blocks' data, so a seed with a broken block still opens. If the
// accessor can't be opened, the result is a code neither test expects, so a setup problem shows up
// as a failure.
int32_t Open(const ArchiveBytes& bytes)
{
    FileEntryData entry = MemoryEntry(bytes);
    FileAccessor accessor;
    if (!accessor.Open(entry, kFileRead))
        return kArchiveReadUnreadable;
    ArchiveStorageLayout layout;
    return ReadArchiveStorageLayout(accessor, 0, layout);
}

// Searching backwards from position 0 can match nowhere but at the start, so the rest of the text
// is not scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

TEST(ArchiveFuzzSeeds, CommittedHeaderSeedsOpenOrAreRefused)
{
    const Seeds committed = CommittedCorpus("ArchiveHeaderFuzzer", HeaderSeeds());
    if (committed.empty())
        GTEST_SKIP() << "no source tree beside the test";
    for (const auto& [name, stored] : committed)
    {
        ASSERT_FALSE(stored.empty()) << name;
        EXPECT_EQ(Open(stored), StartsWith(name, "bad-") ? kArchiveReadNotAnArchive : kArchiveReadOk) << name;
    }
}

TEST(ArchiveFuzzSeeds, CommittedFileSystemSeedsOpenAndBrokenBlocksFailTheirReads)
{
    const Seeds committed = CommittedCorpus("ArchiveFileSystemFuzzer", FileSystemSeeds());
    if (committed.empty())
        GTEST_SKIP() << "no source tree beside the test";
    for (const auto& [name, stored] : committed)
    {
        ASSERT_FALSE(stored.empty()) << name;
        // The damage must lie in the block alone. A broken seed that was already refused here
        // would never reach the reading code it is meant to exercise.
        ASSERT_EQ(Open(stored), kArchiveReadOk) << name;
        if (!StartsWith(name, "broken-block-"))
            continue;
        ArchiveStorageReader* reader = ArchiveStorageReader::Create(kMemFile);
        ASSERT_EQ(reader->Open(MemoryEntry(stored), 0, true, true), kArchiveReadOk) << name;
        // Starts after the open, so that only messages from the read are counted.
        ScopedLogCapture capture;
        ArchiveBytes out(reader->GetStreamSize());
        uint64_t got = 0;
        // One read over the whole stream is bound to meet block 1, whatever the form of the
        // archive.
        const bool ok = reader->Read(0, out.size(), out.data(), &got);
        EXPECT_TRUE(!ok || got < out.size()) << name;
        // Matches the message only up to the archive's name, because the reason after it differs
        // between the broken seeds.
        EXPECT_EQ(capture.CountContaining("Unable to decode block 1 of archive file: "), 1u) << name;
        reader->Release();
    }
}
} // namespace
