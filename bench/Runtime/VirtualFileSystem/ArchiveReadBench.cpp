// Archive reads against their baselines in the same run:
// - a 64 MiB node stored uncompressed, read through the archive file system,
//   against plain read() of the same bytes of the same file (warm page cache);
// - four threads reading disjoint sub-block ranges of an LZ4 archive through
//   one reader's shared block cache, against one thread doing all of them;
// - 128 KiB LZ4 blocks read whole through ArchiveStorageReader::Read against
//   the library's own decode of the same blocks.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <lz4.h>
#include <lz4hc.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Runtime/Utilities/Compression/Compression.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"

namespace
{
constexpr uint64_t kChunk = 1 << 20;
// A multiple of both sizes used on it: 16 stored blocks of 4 MiB, read in 64 chunks of 1 MiB.
constexpr uint64_t kLargeNode = 64ull << 20;
constexpr uint32_t kStoredBlock = 4u << 20;
constexpr uint32_t kLz4Block = 128 * 1024;
constexpr uint32_t kLz4BlockCount = 256;
constexpr uint32_t kRawBlockCount = 16;
constexpr uint64_t kSubRange = 16 * 1024;

using Bytes = std::vector<uint8_t>;

// The archive's numbers are written with the high byte first: 0x0102 becomes 01 02.
void PutU16(Bytes& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void PutU32(Bytes& out, uint32_t v)
{
    // The shift must be signed: it runs 24, 16, 8, 0 and ends the loop at -8.
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}
void PutU64(Bytes& out, uint64_t v)
{
    PutU32(out, uint32_t(v >> 32));
    PutU32(out, uint32_t(v));
}
// The terminating zero is written as well, so "node" takes 5 bytes.
void PutString(Bytes& out, const char* text) { out.insert(out.end(), text, text + strlen(text) + 1); }

// Game-like content: runs of structure with some noise.
Bytes ArchiveContent(size_t size)
{
    Bytes bytes(size);
    uint32_t state = 1;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1664525u + 1013904223u;
        // In each 64-byte row the first 40 bytes repeat the row number modulo 23 and the other 24
        // take the generator's top five bits, 0 to 31. Byte 130 is the third of row 2 and holds 2.
        // The rows therefore compress, but not to almost nothing.
        bytes[i] = (i % 64 < 40) ? static_cast<uint8_t>(i / 64 % 23) : static_cast<uint8_t>(state >> 27);
    }
    return bytes;
}

// A block as it lies in the file. The size of data is its stored size, which equals
// uncompressedSize when the block is not compressed.
struct PackedBlock
{
    Bytes data;
    uint32_t uncompressedSize;
    uint16_t flags;
};

// One node over all blocks, current form with the blocks info stored in front.
std::string WriteArchiveFile(const char* name, const std::vector<PackedBlock>& blocks)
{
    Bytes info(16, 0);
    PutU32(info, static_cast<uint32_t>(blocks.size()));
    uint64_t streamSize = 0;
    // A table entry takes 10 bytes: two sizes and the flags. With the fixed fields around the
    // table the info comes to 49 + 10n bytes, so 209 for 16 blocks.
    for (const PackedBlock& block : blocks)
    {
        PutU32(info, block.uncompressedSize);
        PutU32(info, static_cast<uint32_t>(block.data.size()));
        PutU16(info, block.flags);
        streamSize += block.uncompressedSize;
    }
    // The single node starts at offset 0 and spans the whole uncompressed stream, so an offset in
    // the node is also an offset in the stream.
    PutU32(info, 1);
    PutU64(info, 0);
    PutU64(info, streamSize);
    PutU32(info, 4);
    PutString(info, "node");

    Bytes header;
    PutString(header, "QuarnFS");
    PutU32(header, 6);
    PutString(header, "6.x.x");
    PutString(header, "1.0.0f1");
    // The total size covers the header itself and is not known yet. Its place is remembered here,
    // held by zeros and filled in below.
    const uint64_t totalField = header.size();
    PutU64(header, 0);
    // The same size goes in twice because the info is stored uncompressed.
    PutU32(header, static_cast<uint32_t>(info.size()));
    PutU32(header, static_cast<uint32_t>(info.size()));
    PutU32(header, 0x40);
    uint64_t total = header.size() + info.size();
    for (const PackedBlock& block : blocks)
        total += block.data.size();
    // Overwrites the eight zeros in the byte order of PutU64, with shifts from 56 down to 0.
    for (int i = 0; i < 8; ++i)
        header[totalField + i] = uint8_t(total >> (56 - 8 * i));

    // The process id keeps runs at the same time apart, and the name keeps the archives of one
    // process apart.
    const std::string path = std::string("/tmp/quarn-bench-") + std::to_string(getpid()) + "-" + name;
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(header.data(), 1, header.size(), file);
    fwrite(info.data(), 1, info.size(), file);
    // The block data follows the info directly and ends the file. StoredNodePlainRead finds the
    // node by counting back from the end, so nothing may be appended after it.
    for (const PackedBlock& block : blocks)
        fwrite(block.data.data(), 1, block.data.size(), file);
    fclose(file);
    return path;
}

// Each block is compressed on its own, without reference to its neighbours, so it can be decoded
// alone and in any order.
std::vector<PackedBlock> MakeLz4Blocks(uint32_t count)
{
    const Bytes content = ArchiveContent(size_t(kLz4Block) * count);
    std::vector<PackedBlock> blocks;
    for (uint32_t b = 0; b < count; ++b)
    {
        // The bound covers data that does not compress at all, so the compressor cannot run out of
        // room. The buffer is then cut to the size really used, which WriteArchiveFile records as
        // the stored size.
        Bytes packed(LZ4_compressBound(kLz4Block));
        const int size = LZ4_compress_HC(reinterpret_cast<const char*>(content.data() + size_t(b) * kLz4Block), reinterpret_cast<char*>(packed.data()),
                                         kLz4Block, static_cast<int>(packed.size()), LZ4HC_CLEVEL_DEFAULT);
        packed.resize(size);
        blocks.push_back({packed, kLz4Block, kCompressionLZ4HC});
    }
    return blocks;
}

// An archive file made once per process and removed at exit.
struct ArchiveFile
{
    explicit ArchiveFile(std::string made) : path(std::move(made)) {}
    // Destruction deletes the file, so only one object may hold a given path; a copy would remove
    // the file when it went away.
    ~ArchiveFile() { unlink(path.c_str()); }
    std::string path;
};

const ArchiveFile& StoredArchive()
{
    static ArchiveFile file([] {
        const Bytes content = ArchiveContent(kLargeNode);
        std::vector<PackedBlock> blocks;
        // Sixteen blocks with flags 0, whose stored and uncompressed sizes are the same.
        for (uint64_t at = 0; at < kLargeNode; at += kStoredBlock)
            blocks.push_back({Bytes(content.begin() + at, content.begin() + at + kStoredBlock), kStoredBlock, 0});
        return WriteArchiveFile("stored", blocks);
    }());
    return file;
}

const ArchiveFile& Lz4Archive()
{
    // Made on first use, before the timed loop of the benchmark that asks for it, so a run that
    // filters that row out does not pay for it.
    static ArchiveFile file(WriteArchiveFile("lz4", MakeLz4Blocks(kLz4BlockCount)));
    return file;
}

// blocks must be declared before file, since members are initialised in that order and the file is
// written from the blocks. Both LZ4 decode rows thus work on the same compressed bytes.
struct RawLz4
{
    std::vector<PackedBlock> blocks = MakeLz4Blocks(kRawBlockCount);
    ArchiveFile file{WriteArchiveFile("lz4-raw", blocks)};
};

RawLz4& GetRawLz4()
{
    static RawLz4 raw;
    return raw;
}

// Returns null when the archive does not open, with the reader already released. Otherwise the
// caller ends with ReleaseFile and then Release.
ArchiveStorageReader* OpenReader(const std::string& path)
{
    ArchiveStorageReader* reader = ArchiveStorageReader::Create(kMemFile);
    FileEntryData entry(path.c_str());
    if (reader->Open(entry, 0, true, true) != kArchiveReadOk)
    {
        reader->Release();
        return nullptr;
    }
    return reader;
}

void StoredNodeThroughArchiveFileSystem(benchmark::State& state)
{
    const std::string& path = StoredArchive().path;
    // Declared before the entry and the accessor that use it, so it is destroyed after them.
    ArchiveFileSystem fs(kMemFile, "/bench/Data");
    if (!fs.Mount(path.c_str()))
    {
        state.SkipWithError("mount failed");
        return;
    }
    FileEntryData entry;
    // The path is the mount point followed by the node name that WriteArchiveFile stored.
    entry.SetPathAndBind("/bench/Data/node", &fs);
    FileAccessor file;
    if (!file.Open(entry, kFileRead))
    {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<uint8_t> buffer(kChunk);
    for (auto _ : state)
    {
        // Covers the node front to back in the same 1 MiB steps as the plain read, so four reads
        // fall in each stored block.
        for (uint64_t at = 0; at < kLargeNode; at += kChunk)
        {
            uint64_t got = 0;
            file.ReadAt(at, kChunk, buffer.data(), &got);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeNode));
}

void StoredNodePlainRead(benchmark::State& state)
{
    const std::string& path = StoredArchive().path;
    const int descriptor = open(path.c_str(), O_RDONLY);
    // The node starts where the data starts: at the file's end minus its size.
    const off_t start = lseek(descriptor, 0, SEEK_END) - off_t(kLargeNode);
    std::vector<uint8_t> buffer(kChunk);
    for (auto _ : state)
    {
        for (uint64_t at = 0; at < kLargeNode; at += kChunk)
        {
            // The position is set for each chunk, which also takes every iteration back to the
            // start of the node.
            lseek(descriptor, start + off_t(at), SEEK_SET);
            benchmark::DoNotOptimize(read(descriptor, buffer.data(), kChunk));
        }
    }
    close(descriptor);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeNode));
}

// The same sub-block reads of every block, shared out among the threads of
// each iteration: bytes per second of 4 threads over those of 1 is the
// speed-up of the shared cache.
void Lz4SubBlockRangesSharedCache(benchmark::State& state)
{
    ArchiveStorageReader* reader = OpenReader(Lz4Archive().path);
    if (!reader)
    {
        state.SkipWithError("open failed");
        return;
    }
    const uint32_t threads = static_cast<uint32_t>(state.range(0));
    // The thread count has to divide 256, as 1 and 4 do. Otherwise the blocks left over would go
    // unread but still be counted in the bytes below.
    const uint32_t perThread = kLz4BlockCount / threads;
    // One destination per thread, so the threads share the reader but no output memory.
    std::vector<std::vector<uint8_t>> buffers(threads, std::vector<uint8_t>(kSubRange));
    auto work = [&](uint32_t index) {
        for (uint32_t b = index * perThread; b < (index + 1) * perThread; ++b)
        {
            // Two reads per block, at 16 KiB and 80 KiB from its start. Each is 16 KiB long, so
            // neither crosses into the next block, and both need the same decoded block.
            for (uint64_t part = 0; part < kLz4Block; part += kLz4Block / 2)
            {
                uint64_t got = 0;
                reader->Read(uint64_t(b) * kLz4Block + part + kLz4Block / 8, kSubRange, buffers[index].data(), &got);
            }
        }
    };
    for (auto _ : state)
    {
        std::vector<std::thread> pool;
        // The calling thread takes share 0 itself, so with one thread none is started. Starting
        // and joining the others is part of the measured time.
        for (uint32_t t = 1; t < threads; ++t)
            pool.emplace_back(work, t);
        work(0);
        for (std::thread& thread : pool)
            thread.join();
    }
    reader->ReleaseFile();
    reader->Release();
    // Counts the bytes delivered, 256 x 2 x 16 KiB = 8 MiB per iteration, not the 32 MiB that the
    // blocks hold when decoded.
    state.SetBytesProcessed(int64_t(state.iterations()) * kLz4BlockCount * 2 * int64_t(kSubRange));
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void Lz4BlocksRaw(benchmark::State& state)
{
    RawLz4& raw = GetRawLz4();
    // Exactly one decoded block; the capacity passed below keeps the decoder within it.
    std::vector<char> out(kLz4Block);
    for (auto _ : state)
    {
        for (const PackedBlock& block : raw.blocks)
            benchmark::DoNotOptimize(LZ4_decompress_safe(reinterpret_cast<const char*>(block.data.data()), out.data(), static_cast<int>(block.data.size()), kLz4Block));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLz4Block * kRawBlockCount);
}

void Lz4BlocksThroughReader(benchmark::State& state)
{
    ArchiveStorageReader* reader = OpenReader(GetRawLz4().file.path);
    if (!reader)
    {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<uint8_t> out(kLz4Block);
    for (auto _ : state)
    {
        // Each read starts on a block boundary and covers one whole block, which matches the unit
        // of work of Lz4BlocksRaw.
        for (uint32_t b = 0; b < kRawBlockCount; ++b)
        {
            uint64_t got = 0;
            benchmark::DoNotOptimize(reader->Read(uint64_t(b) * kLz4Block, kLz4Block, out.data(), &got));
        }
    }
    reader->ReleaseFile();
    reader->Release();
    state.SetBytesProcessed(int64_t(state.iterations()) * kLz4Block * kRawBlockCount);
}
}

BENCHMARK(StoredNodePlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(StoredNodeThroughArchiveFileSystem)->Unit(benchmark::kMillisecond);
// Wall time is needed here: the CPU time of the main thread would leave out the work of the other
// three.
BENCHMARK(Lz4SubBlockRangesSharedCache)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Lz4BlocksRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(Lz4BlocksThroughReader)->Unit(benchmark::kMicrosecond);
