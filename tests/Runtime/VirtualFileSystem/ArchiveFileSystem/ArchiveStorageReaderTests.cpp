/*
 * Writes archives in memory, serves them through an in-memory handler and compares what
 * ArchiveStorageReader returns with the bytes the nodes were written from. ReaderFixture ties
 * handler, entry and reader together; a test opens it first and then reads by position in the
 * decoded stream. Besides the bytes, the tests look at the reader's decode counters, cached block
 * count and open count and at captured log messages, so they fix which path a read took as well as
 * its result. Failures come from patched archive bytes or from switches on the handler.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Utilities/Compression/Compression.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "tests/Runtime/VirtualFileSystem/ArchiveTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// 65536 bytes, the block size Options uses unless told otherwise. In an archive written that way,
// position `5 * kBlock` is the first byte of block 5, which is how the tests below aim at a chosen
// block.
constexpr uint32_t kBlock = 64 * 1024;

// A reader over an archive served from memory; released at the end.
class ReaderFixture
{
public:
    // The entry is bound to the address of m_Handler, so the fixture must stay where it was built
    // for as long as the reader uses that entry.
    ReaderFixture(const ArchiveBytes& bytes, const char* path = "mem-archive:data") : m_Handler(path, bytes), m_Reader(ArchiveStorageReader::Create(kMemFile))
    {
        m_Entry.SetPathAndBind(path, &m_Handler);
    }
    // The destructor body runs before the members are destroyed, so the reader is released while
    // the handler and the entry still exist.
    ~ReaderFixture() { m_Reader->Release(); }

    int32_t Open(bool logErrors = true) { return m_Reader->Open(m_Entry, 0, true, logErrors); }
    ArchiveStorageReader& Reader() { return *m_Reader; }
    MemoryArchiveHandler& Handler() { return m_Handler; }

    // The buffer is sized for the request and then cut to the count delivered. A short read
    // therefore compares unequal to the expected slice even when the caller passes no `ok`. Apart
    // from the reader it touches only locals, which lets several threads call it on one fixture.
    std::vector<uint8_t> Read(uint64_t position, uint64_t size, bool* ok = nullptr, uint64_t* got = nullptr)
    {
        std::vector<uint8_t> out(size);
        uint64_t read = 0;
        const bool result = m_Reader->Read(position, size, out.data(), &read);
        if (ok)
            *ok = result;
        if (got)
            *got = read;
        out.resize(read);
        return out;
    }

private:
    MemoryArchiveHandler m_Handler;
    FileEntryData m_Entry;
    ArchiveStorageReader* m_Reader;
};

// Nothing is clamped here: position + size must not exceed the length of `bytes`, so callers near
// the end limit the size themselves.
std::vector<uint8_t> Slice(const ArchiveBytes& bytes, uint64_t position, uint64_t size)
{
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(position), bytes.begin() + static_cast<std::ptrdiff_t>(position + size));
}

ArchiveWriterOptions Options(uint16_t compression, bool streamed = false, uint32_t blockSize = kBlock)
{
    ArchiveWriterOptions options;
    options.blockCompression = compression;
    options.streamedBlocks = streamed;
    options.blockSize = blockSize;
    return options;
}

// One archive encoding of the same sample nodes; the name labels a failure through SCOPED_TRACE.
struct StoredForm
{
    const char* name;
    ArchiveBytes bytes;
    bool directoryInData; // legacy web: the directory is part of the stream
};

std::vector<ArchiveWriterNode> ReaderSampleNodes()
{
    // The sizes are chosen against the 65536 byte block: 70000 is a little over one block, 300000
    // needs more than four, and 5000 is a fraction of one. Whole and partial blocks, and nodes
    // that cross block borders, all occur.
    return {{"globalgamemanagers", PatternBytes(70000, 1), 4}, {"level0", PatternBytes(300000, 2), 4}, {"sharedassets0.resource", PatternBytes(5000, 3), 0}};
}

std::vector<StoredForm> AllForms()
{
    const std::vector<ArchiveWriterNode> nodes = ReaderSampleNodes();
    // Here the blocks info itself is compressed as well as moved to the end, so opening has to
    // find it there and decode it before any block is known.
    ArchiveWriterOptions atEnd = Options(kCompressionLZ4);
    atEnd.blocksInfoAtEnd = true;
    atEnd.blocksInfoCompression = kCompressionLZ4;
    ArchiveWriterOptions web = Options(kCompressionLZMA);
    web.webSignature = true;
    return {
        {"stored", WriteArchive(nodes, Options(kCompressionNone)), false},
        {"lz4", WriteArchive(nodes, Options(kCompressionLZ4)), false},
        {"lz4hc", WriteArchive(nodes, Options(kCompressionLZ4HC)), false},
        {"lzma", WriteArchive(nodes, Options(kCompressionLZMA)), false},
        {"lzma-streamed", WriteArchive(nodes, Options(kCompressionLZMA, true, 256 * 1024)), false},
        {"info-at-end", WriteArchive(nodes, atEnd), false},
        {"web6", WriteArchive(nodes, web), false},
        {"legacy-raw", WriteLegacyRawArchive(nodes), true},
        {"legacy-web", WriteLegacyWebArchive(nodes), true},
        {"legacy-archive", WriteLegacyArchive(nodes, Options(kCompressionLZ4)), false},
    };
}

TEST(ArchiveStorageReader, EveryFormReadsItsNodesWholeAndInPieces)
{
    const std::vector<ArchiveWriterNode> nodes = ReaderSampleNodes();
    for (const StoredForm& form : AllForms())
    {
        SCOPED_TRACE(form.name);
        ReaderFixture fixture(form.bytes);
        ASSERT_EQ(fixture.Open(), kArchiveReadOk);
        ArchiveStorageReader& reader = fixture.Reader();
        // These forms keep the directory inside the stream, so the node list can't be relied on
        // after Open alone. EnsureDirectory has to come before the GetNodes calls below.
        if (form.directoryInData)
        {
            EXPECT_TRUE(reader.EnsureDirectory());
        }
        ASSERT_EQ(reader.GetNodes().size(), nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const ArchiveNode& node = reader.GetNodes()[i];
            EXPECT_EQ(node.path, nodes[i].path.c_str());
            EXPECT_EQ(fixture.Read(node.offset, node.size), nodes[i].data);
            // Pieces that start and end inside blocks, forwards and backwards.
            for (uint64_t at : {node.size - 1, node.size / 2, uint64_t(1), node.size / 3})
            {
                // Clamped so the piece ends with the node: at = node.size - 1 gives one byte, and
                // at = 1 in the 5000 byte node gives 4999. The order of the positions (end,
                // middle, start, a third) makes a streamed block go backwards as well as forwards.
                const uint64_t size = std::min<uint64_t>(9000, node.size - at);
                EXPECT_EQ(fixture.Read(node.offset + at, size), Slice(nodes[i].data, at, size)) << "at " << at;
            }
        }
    }
}

TEST(ArchiveStorageReader, AReadFromMidBlock3ToMidBlock5TakesBlock4StraightIntoTheDestination)
{
    const ArchiveWriterNode node{"level0", PatternBytes(8 * kBlock, 7), 4};
    ReaderFixture fixture(WriteArchive({node}, Options(kCompressionLZ4)));
    ASSERT_EQ(fixture.Open(), kArchiveReadOk);
    ASSERT_EQ(fixture.Reader().GetBlocks().size(), 8u);
    // The range is 229376 to 360448: the last 32768 bytes of block 3, all 65536 bytes of block 4
    // and the first 32768 of block 5.
    const uint64_t start = 3 * kBlock + kBlock / 2;
    const uint64_t size = 2 * kBlock;
    EXPECT_EQ(fixture.Read(start, size), Slice(node.data, start, size));
    ArchiveReadStats& stats = fixture.Reader().GetStats();
    // Only block 4 is wanted whole, so it alone can be decoded in place. Blocks 3 and 5 are wanted
    // in part and go through the cache, which makes the two counts 1 and 2.
    EXPECT_EQ(stats.wholeBlocksIntoDestination.load(), 1u);
    EXPECT_EQ(stats.blocksDecodedIntoCache.load(), 2u);
    // The cache keeps only as many blocks as were in use at once: block 5's
    // end took over block 3's place, so it reads again without decoding.
    EXPECT_EQ(fixture.Reader().GetCachedBlockCount(), 1u);
    EXPECT_EQ(fixture.Read(5 * kBlock, 100), Slice(node.data, 5 * kBlock, 100));
    EXPECT_EQ(stats.blocksDecodedIntoCache.load(), 2u);
}

// The archive is written stored and its block types are then overwritten, so raw bytes are
// labelled as compressed. A reader that went by the type would hand those raw bytes to a decoder;
// equal sizes have to win.
TEST(ArchiveStorageReader, ABlockWhoseSizesAreEqualReadsAsStoredWhateverItsType)
{
    const ArchiveWriterNode node{"level0", PatternBytes(3 * kBlock, 9), 4};
    ArchiveWriterLayout layout;
    ArchiveBytes bytes = WriteArchive({node}, Options(kCompressionNone), &layout);
    // Blocks info: hash (16), count (4), then 10 bytes per block with the flags last.
    for (uint64_t i = 0; i < 3; ++i)
    {
        // For block 1 this gives blocksInfo + 16 + 4 + 10 + 8 = blocksInfo + 38. The patch works
        // only because the blocks info is stored uncompressed here.
        const uint64_t flags = layout.blocksInfo + 16 + 4 + i * 10 + 8;
        bytes[flags] = 0;
        // The type goes in the second, low byte of the flags: LZ4 for block 1, LZMA for blocks 0
        // and 2.
        bytes[flags + 1] = i == 1 ? kCompressionLZ4 : kCompressionLZMA;
    }
    ReaderFixture fixture(bytes);
    ASSERT_EQ(fixture.Open(), kArchiveReadOk);
    EXPECT_EQ(fixture.Read(0, node.data.size()), node.data);
    EXPECT_EQ(fixture.Read(kBlock + 10, 50), Slice(node.data, kBlock + 10, 50));
}

TEST(ArchiveStorageReader, AThreadWantingABlockBeingDecodedWaitsForItAndSharesIt)
{
    const ArchiveWriterNode node{"level0", PatternBytes(2 * kBlock, 11), 4};
    ReaderFixture fixture(WriteArchive({node}, Options(kCompressionLZ4)));
    ASSERT_EQ(fixture.Open(), kArchiveReadOk);
    ArchiveReadStats& stats = fixture.Reader().GetStats();

    // The first reader holds the block while its compressed bytes are read.
    fixture.Handler().HoldNextRead();
    std::vector<uint8_t> first;
    std::thread filler([&] { first = fixture.Read(100, 1000); });
    // The second thread may start only once the first is inside its file read. Otherwise either
    // thread could be the one that decodes, and the wait would not be certain.
    fixture.Handler().WaitUntilReadHeld();
    std::vector<uint8_t> second;
    std::thread waiter([&] { second = fixture.Read(5000, 2000); });
    // The held read is let go only after the second thread has been counted as waiting. Released
    // sooner, block 0 could be finished before the second read looked for it, and that read would
    // be a plain cache hit.
    while (stats.waitsForDecode.load() == 0)
        std::this_thread::yield();
    fixture.Handler().ReleaseHeldRead();
    filler.join();
    waiter.join();

    EXPECT_EQ(first, Slice(node.data, 100, 1000));
    EXPECT_EQ(second, Slice(node.data, 5000, 2000));
    // Both ranges, 100 to 1100 and 5000 to 7000, lie in block 0, so one decode has to serve both.
    EXPECT_EQ(stats.blocksDecodedIntoCache.load(), 1u);
    EXPECT_EQ(fixture.Reader().GetCachedBlockCount(), 1u);
}

TEST(ArchiveStorageReader, AStreamedLzmaBlockDecodesIn64KiBStepsAndRestartsWhenReadBackwards)
{
    const uint32_t blockSize = 1024 * 1024;
    const ArchiveWriterNode node{"level0", PatternBytes(blockSize, 13), 4};
    ReaderFixture fixture(WriteArchive({node}, Options(kCompressionLZMA, true, blockSize)));
    ASSERT_EQ(fixture.Open(), kArchiveReadOk);
    ASSERT_EQ(fixture.Reader().GetBlocks().size(), 1u);
    ArchiveReadStats& stats = fixture.Reader().GetStats();

    EXPECT_EQ(fixture.Read(0, 16), Slice(node.data, 0, 16));
    EXPECT_EQ(stats.streamedChunks.load(), 1u);
    // The first read took one step of 64 KiB. Reaching the last 16 bytes takes the other 15, for
    // 1048576 / 65536 = 16 in total and not 17, which shows that a forward read carries on from
    // where the stream stopped.
    EXPECT_EQ(fixture.Read(blockSize - 16, 16), Slice(node.data, blockSize - 16, 16));
    EXPECT_EQ(stats.streamedChunks.load(), blockSize / ArchiveStorageReader::kStreamedChunkSize);
    EXPECT_EQ(fixture.Reader().GetCachedBlockCount(), 1u);

    // Backwards: the stream starts again from the block's start.
    EXPECT_EQ(fixture.Read(70000, 100), Slice(node.data, 70000, 100));
    // Position 70000 lies beyond the first 65536 bytes, so the restarted stream needs two steps:
    // 16 + 2 = 18.
    EXPECT_EQ(stats.streamedChunks.load(), blockSize / ArchiveStorageReader::kStreamedChunkSize + 2);
}

TEST(ArchiveStorageReader, PositionsAtOrPastTheStreamEndAreNotFound)
{
    const ArchiveWriterNode node{"level0", PatternBytes(1000, 1), 4};
    ReaderFixture fixture(WriteArchive({node}, Options(kCompressionLZ4)));
    ASSERT_EQ(fixture.Open(), kArchiveReadOk);
    bool ok = true;
    // Starts at a value the read can't deliver, so the 0 checked below must come from the call.
    uint64_t got = 7;
    // The node fills the stream, so valid positions are 0 to 999 and 1000 is the first one past
    // the end.
    fixture.Read(1000, 1, &ok, &got);
    EXPECT_FALSE(ok);
    EXPECT_EQ(got, 0u);
    fixture.Read(5000, 1, &ok, &got);
    EXPECT_FALSE(ok);
    // A read that runs past the end delivers what there is.
    EXPECT_EQ(fixture.Read(990, 100, &ok, &got).size(), 10u);
    // Only bytes 990 to 999 exist. The short read still counts as a success, so a caller has to
    // look at the delivered count and not just at the result.
    EXPECT_TRUE(ok);
}

TEST(ArchiveStorageReader, TheLastFileReleaseClosesTheFileAndFreesTheCache)
{
    const ArchiveWriterNode node{"level0", PatternBytes(3 * kBlock, 5), 4};
    ReaderFixture fixture(WriteArchive({node}, Options(kCompressionLZ4)));
    ASSERT_EQ(fixture.Open(), kArchiveReadOk);
    ArchiveStorageReader& reader = fixture.Reader();
    EXPECT_EQ(reader.GetOpenCount(), 1);
    // Open already took the first reference, so this makes two, yet the handler still sees a
    // single open file.
    EXPECT_TRUE(reader.OpenFile(true));
    EXPECT_EQ(fixture.Handler().m_OpenFiles.load(), 1);
    fixture.Read(10, 10);
    EXPECT_EQ(reader.GetCachedBlockCount(), 1u);

    // One reference is left after this call, so the cache has to survive it; the next call drops
    // the last one and empties the cache.
    reader.ReleaseFile();
    EXPECT_EQ(reader.GetCachedBlockCount(), 1u);
    reader.ReleaseFile();
    EXPECT_EQ(reader.GetOpenCount(), 0);
    EXPECT_EQ(reader.GetCachedBlockCount(), 0u);
    EXPECT_EQ(fixture.Handler().m_OpenFiles.load(), 0);
    reader.ReleaseFile(); // more releases than opens change nothing
    EXPECT_EQ(reader.GetOpenCount(), 0);

    // Opening again needs no second Open: the blocks found the first time are still known, and
    // block 1 is decoded afresh from the reopened file.
    EXPECT_TRUE(reader.OpenFile(true));
    EXPECT_EQ(fixture.Handler().m_OpenFiles.load(), 1);
    EXPECT_EQ(fixture.Read(kBlock + 10, 10), Slice(node.data, kBlock + 10, 10));
    reader.ReleaseFile();
}

TEST(ArchiveStorageReader, AFailedOpenLeavesTheCountAsItWas)
{
    ReaderFixture fixture(WriteArchive({{"level0", PatternBytes(100, 1), 4}}, Options(kCompressionNone)));
    ASSERT_EQ(fixture.Open(), kArchiveReadOk);
    ArchiveStorageReader& reader = fixture.Reader();
    // Drops the reference taken by Open, so that the next OpenFile really has to go to the
    // handler, which now refuses.
    reader.ReleaseFile();
    fixture.Handler().m_RefuseOpens = true;
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(reader.OpenFile(true));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Unable to open archive file: mem-archive:data");
        // The same refusal with logging off: the capture must still hold just the one message from
        // the call before.
        EXPECT_FALSE(reader.OpenFile(false));
        EXPECT_EQ(capture.Count(), 1u);
    }
    EXPECT_EQ(reader.GetOpenCount(), 0);
    fixture.Handler().m_RefuseOpens = false;
    // Had the failed attempts raised the count, this call would find the file counted as open
    // already and the count below would exceed 1.
    EXPECT_TRUE(reader.OpenFile(true));
    EXPECT_EQ(reader.GetOpenCount(), 1);
    EXPECT_EQ(fixture.Handler().m_OpenFiles.load(), 1);
    reader.ReleaseFile();
}

TEST(ArchiveStorageReader, OpenReportsNotAnArchiveUnreadableAndMissingFiles)
{
    ScopedLogCapture capture;
    {
        ReaderFixture notArchive(ArchiveBytes{'N', 'o', 'p', 'e', 0, 1, 2, 3});
        // The bytes can be read but are no archive. Open must then close the file it opened, so
        // both the reader's count and the handler's go back to 0.
        EXPECT_EQ(notArchive.Open(), kArchiveReadNotAnArchive);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Unable to read header from archive file: mem-archive:data");
        EXPECT_EQ(notArchive.Reader().GetOpenCount(), 0);
        EXPECT_EQ(notArchive.Handler().m_OpenFiles.load(), 0);
    }
    // The later cases count messages from zero. The two silent ones leave the count at 0, so the
    // last needs no clear of its own.
    capture.Clear();
    {
        ReaderFixture quiet(ArchiveBytes{'N', 'o', 0});
        EXPECT_EQ(quiet.Open(false), kArchiveReadNotAnArchive);
        EXPECT_EQ(capture.Count(), 0u);
    }
    {
        // Cut inside the header: unreadable, and silent.
        ArchiveBytes cut = WriteArchive({{"level0", PatternBytes(100, 1), 4}}, Options(kCompressionNone));
        // Twenty bytes keep the signature but end before the header does, which gives a different
        // result from bytes that never were an archive.
        cut.resize(20);
        ReaderFixture unreadable(cut);
        EXPECT_EQ(unreadable.Open(), kArchiveReadUnreadable);
        EXPECT_EQ(capture.Count(), 0u);
    }
    {
        ReaderFixture missing(ArchiveBytes{});
        missing.Handler().m_RefuseOpens = true;
        // A refused open is reported as not an archive, the same code as a wrong signature, so
        // only the log message tells the two apart.
        EXPECT_EQ(missing.Open(), kArchiveReadNotAnArchive);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Unable to open archive file: mem-archive:data");
        EXPECT_EQ(missing.Reader().GetOpenCount(), 0);
    }
}

TEST(ArchiveStorageReader, ADecodeOrReadFailureFailsTheReadAndALaterReadTriesAgain)
{
    const ArchiveWriterNode node{"level0", PatternBytes(2 * kBlock, 3), 4};
    ArchiveWriterLayout layout;
    const ArchiveBytes bytes = WriteArchive({node}, Options(kCompressionLZ4), &layout);
    ReaderFixture fixture(bytes);
    ASSERT_EQ(fixture.Open(), kArchiveReadOk);
    ScopedLogCapture capture;

    // A token whose match offset points before the output start.
    const uint64_t at = layout.dataStart;
    // Kept so that the block can be mended later in the test, which shows that the failure is not
    // remembered.
    const uint8_t saved[3] = {fixture.Handler().ByteAt(at), fixture.Handler().ByteAt(at + 1), fixture.Handler().ByteAt(at + 2)};
    // In LZ4, token 0x0F means no literals followed by a long match, and the next two bytes, FF
    // FF, are the match offset 65535. No output exists yet at the first token, so the match has
    // nothing to copy from.
    fixture.Handler().Patch(at, 0x0F);
    fixture.Handler().Patch(at + 1, 0xFF);
    fixture.Handler().Patch(at + 2, 0xFF);
    bool ok = true;
    // Ten bytes of block 0 take the cache route, while the next read wants the block whole and
    // takes the direct one. Both must report the damage.
    fixture.Read(10, 10, &ok);
    EXPECT_FALSE(ok);
    fixture.Read(0, kBlock, &ok);
    EXPECT_FALSE(ok);
    for (uint64_t i = 0; i < 3; ++i)
        fixture.Handler().Patch(at + i, saved[i]);
    EXPECT_EQ(fixture.Read(10, 10, &ok), Slice(node.data, 10, 10));
    EXPECT_TRUE(ok);

    fixture.Handler().m_FailReads = true;
    // Block 1 has not been read so far, so it can't come from the cache and the failing file read
    // is certain to be met.
    fixture.Read(kBlock + 10, 10, &ok);
    EXPECT_FALSE(ok);
    fixture.Handler().m_FailReads = false;
    EXPECT_EQ(fixture.Read(kBlock + 10, 10), Slice(node.data, kBlock + 10, 10));
    // Each block's failure is logged once, naming the archive and the block,
    // however often reads meet it.
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Unable to decode block 0 of archive file: mem-archive:data (its compressed data does not decode to the block's size)");
    EXPECT_EQ(capture.Entry(1).message, "Unable to decode block 1 of archive file: mem-archive:data (the archive file could not be read)");
}

// Block 1 of two broken in each way a block can fail: the read that meets it
// comes back failed or short, block 0 still reads, and the failure is logged
// once with the archive and the block, however often it is read.
TEST(ArchiveStorageReader, EachBrokenBlockIsReportedOnceWithItsIndex)
{
    struct Case
    {
        const char* name;
        uint16_t compression;
        bool streamed;
        // A plain function pointer, so the lambdas in the table must not capture; all they need
        // comes in as arguments.
        void (*breakBlockOne)(ArchiveBytes& bytes, const ArchiveWriterLayout& layout);
        const char* reason;
    };
    const char* const kCorrupt = "its compressed data does not decode to the block's size";
    // The properties byte of LZMA data is valid up to 224 (9 * 5 * 5 - 1), so 0xFF is refused
    // before anything is decoded. The reasons differ by path: running out of data has its own
    // message for streamed LZMA, while LZ4 cut short is reported as corrupt.
    const Case cases[] = {
        {"lzma properties out of range", kCompressionLZMA, false, [](ArchiveBytes& b, const ArchiveWriterLayout& l) { b[BlockDataAt(l, 1)] = 0xFF; }, kCorrupt},
        {"streamed lzma properties out of range", kCompressionLZMA, true, [](ArchiveBytes& b, const ArchiveWriterLayout& l) { b[BlockDataAt(l, 1)] = 0xFF; },
         kCorrupt},
        {"streamed lzma cut short", kCompressionLZMA, true, [](ArchiveBytes& b, const ArchiveWriterLayout& l) { ShortenBlock(b, l, 1, 2000); },
         "its data ends before the block does"},
        {"lz4 cut short", kCompressionLZ4, false, [](ArchiveBytes& b, const ArchiveWriterLayout& l) { ShortenBlock(b, l, 1, 10); }, kCorrupt},
        {"stored sizes differ", kCompressionNone, false, [](ArchiveBytes& b, const ArchiveWriterLayout& l) { ShortenBlock(b, l, 1, 100); },
         "it is stored, but its stored and uncompressed sizes differ"},
    };
    const ArchiveWriterNode node{"level0", PatternBytes(2 * kBlock, 5), 4};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArchiveWriterLayout layout;
        ArchiveBytes bytes = WriteArchive({node}, Options(c.compression, c.streamed), &layout);
        ASSERT_EQ(layout.blockCompressedSizes.size(), 2u);
        // The breakers edit the archive in place through the layout, so the blocks info has to be
        // stored and a block 1 has to exist; otherwise the edits would hit other bytes.
        ASSERT_EQ(layout.blocksInfoType, 0u);
        c.breakBlockOne(bytes, layout);
        ReaderFixture fixture(bytes);
        ASSERT_EQ(fixture.Open(), kArchiveReadOk);
        ScopedLogCapture capture;
        // The second round meets the same broken block again, which is what proves the message is
        // not repeated.
        for (int round = 0; round < 2; ++round)
        {
            bool ok = true;
            uint64_t got = 0;
            fixture.Read(0, node.data.size(), &ok, &got);
            // Either outcome is allowed, because block 0 may already have been delivered when
            // block 1 fails.
            EXPECT_TRUE(!ok || got < node.data.size());
            // Aims at the last 100 bytes of block 1. The start of a streamed block that was cut
            // short may still decode, but its end can't.
            fixture.Read(2 * kBlock - 100, 100, &ok, &got);
            EXPECT_TRUE(!ok || got < 100);
            EXPECT_EQ(fixture.Read(10, 100), Slice(node.data, 10, 100));
        }
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, std::string("Unable to decode block 1 of archive file: mem-archive:data (") + c.reason + ")");
    }
}

// An archive at the front of a larger file: every read stays inside the
// archive's declared size.
TEST(ArchiveStorageReader, NoReadGoesPastTheArchivesDeclaredEnd)
{
    const std::vector<ArchiveWriterNode> nodes = SampleNodes();
    ArchiveWriterOptions options = Options(kCompressionLZ4);
    // With its info at the end, the archive has to be measured by its declared size. Counting back
    // from the end of the larger file would land in the 0xEE filler.
    options.blocksInfoAtEnd = true;
    const ArchiveBytes archive = WriteArchive(nodes, options);
    ArchiveBytes larger = archive;
    larger.insert(larger.end(), 3 * kBlock, 0xEE);
    ReaderFixture fixture(larger);
    ASSERT_EQ(fixture.Open(), kArchiveReadOk);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const ArchiveNode& node = fixture.Reader().GetNodes()[i];
        EXPECT_EQ(fixture.Read(node.offset, node.size), nodes[i].data);
    }
    bool ok = true;
    fixture.Read(fixture.Reader().GetStreamSize(), 10, &ok);
    EXPECT_FALSE(ok);
    // Equal, not merely no greater: the blocks info sits at the archive's end, so opening has to
    // read right up to it.
    EXPECT_EQ(fixture.Handler().m_ReadEnd, archive.size());
}

TEST(ArchiveStorageReader, PhysicalLocationsExistOnlyForStoredBytes)
{
    const std::vector<ArchiveWriterNode> nodes = {{"a", PatternBytes(kBlock + 100, 1), 4}, {"b", PatternBytes(500, 2), 0}};
    ArchiveWriterLayout layout;
    const ArchiveBytes stored = WriteArchive(nodes, Options(kCompressionNone), &layout);
    ReaderFixture fixture(stored);
    ASSERT_EQ(fixture.Open(), kArchiveReadOk);
    const ArchiveNode& b = fixture.Reader().GetNodes()[1];
    core::string path;
    uint64_t offset = 0;
    uint64_t size = 0;
    ASSERT_TRUE(fixture.Reader().GetPhysicalLocation(b, &path, &offset, &size));
    EXPECT_EQ(path, "mem-archive:data");
    // Stored blocks follow one another without a gap, so a stream position maps to the file by
    // adding dataStart, even though node b lies beyond the first block border.
    EXPECT_EQ(offset, layout.dataStart + b.offset);
    EXPECT_EQ(size, 500u);
    EXPECT_EQ(Slice(stored, offset, size), nodes[1].data);

    ReaderFixture compressed(WriteArchive(nodes, Options(kCompressionLZ4)));
    ASSERT_EQ(compressed.Open(), kArchiveReadOk);
    EXPECT_FALSE(compressed.Reader().GetPhysicalLocation(compressed.Reader().GetNodes()[0], &path, &offset, &size));
}

TEST(ArchiveStorageReader, ALegacyWebDirectoryIsCollectedFromTheDecodedStream)
{
    const std::vector<ArchiveWriterNode> nodes = ReaderSampleNodes();
    ReaderFixture fixture(WriteLegacyWebArchive(nodes));
    ASSERT_EQ(fixture.Open(), kArchiveReadOk);
    // No EnsureDirectory here: the directory must turn up as a side effect of ordinary reads.
    EXPECT_FALSE(fixture.Reader().IsDirectoryRead());
    // Small reads from the front: the directory becomes known once they hold it.
    for (uint64_t at = 0; at < 200 && !fixture.Reader().IsDirectoryRead(); at += 7)
        fixture.Read(at, 7);
    // The loop may also end at its limit. Steps and reads are both 7 bytes, so by then the first
    // 203 bytes have been read without a gap.
    ASSERT_TRUE(fixture.Reader().IsDirectoryRead());
    ASSERT_EQ(fixture.Reader().GetNodes().size(), nodes.size());
    const ArchiveNode& level0 = fixture.Reader().GetNodes()[1];
    EXPECT_EQ(level0.path, "level0");
    EXPECT_EQ(level0.flags, uint32_t(kNodeFlagSerializedFile));
    EXPECT_EQ(fixture.Read(level0.offset, level0.size), nodes[1].data);
}

TEST(ArchiveStorageReader, ThreadsReadingOverlappingRangesGetTheirBytes)
{
    const ArchiveWriterNode lz4{"level0", PatternBytes(12 * kBlock, 17), 4};
    const ArchiveWriterNode lzma{"level0", PatternBytes(4 * kBlock, 19), 4};
    // The LZMA archive holds 4 * 65536 bytes in blocks of twice that size, so its threads compete
    // for two streamed blocks and keep sending them backwards.
    const ArchiveBytes archives[] = {WriteArchive({lz4}, Options(kCompressionLZ4)), WriteArchive({lzma}, Options(kCompressionLZMA, true, 2 * kBlock))};
    const ArchiveBytes* contents[] = {&lz4.data, &lzma.data};
    for (int a = 0; a < 2; ++a)
    {
        ReaderFixture fixture(archives[a]);
        ASSERT_EQ(fixture.Open(), kArchiveReadOk);
        const ArchiveBytes& data = *contents[a];
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (uint32_t t = 0; t < 4; ++t)
        {
            // `t` is captured by value because the loop changes it while the threads run; the rest
            // is shared by reference and outlives them through the joins below.
            threads.emplace_back([&, t] {
                uint32_t state = t + 1;
                for (int i = 0; i < 60; ++i)
                {
                    // A fixed generator seeded per thread, so each run asks for the same ranges;
                    // unsigned overflow wraps by definition. The shift drops the low bits, which
                    // repeat quickly in a generator of this kind.
                    state = state * 1103515245u + 12345u;
                    const uint64_t at = (state >> 8) % data.size();
                    // Between 1 and 20000 bytes, cut at the end of the data, so Slice stays in
                    // bounds.
                    const uint64_t size = std::min<uint64_t>(1 + (state % 20000), data.size() - at);
                    if (fixture.Read(at, size) != Slice(data, at, size))
                        wrong.fetch_add(1);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(wrong.load(), 0);
        // Four threads, each needing one block at a time, can have at most four in use at once,
        // and the cache grows no larger than that.
        EXPECT_LE(fixture.Reader().GetCachedBlockCount(), 4u);
    }
}
}
