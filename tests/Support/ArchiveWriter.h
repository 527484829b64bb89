#pragma once
// Writes archives in every form the reader accepts, for fixtures: the
// current form (stored, LZ4 or LZMA blocks; blocks info stored or
// compressed, in front or at the end; "QuarnFS" or "QuarnWeb" signature)
// and the three legacy forms. Also the block compressors themselves.
#include <cstdint>
#include <string>
#include <vector>

using ArchiveBytes = std::vector<uint8_t>;

struct ArchiveWriterNode
{
    std::string path;
    ArchiveBytes data;
    uint32_t flags = 4; // a serialized file
};

struct ArchiveWriterOptions
{
    uint32_t version = 6;
    std::string versionText = "6.x.x";
    std::string engineVersionText = "1.0.0f1";
    uint32_t blockSize = 128 * 1024;
    uint16_t blockCompression = 0; // CompressionType
    bool streamedBlocks = false;
    uint32_t blocksInfoCompression = 0;
    bool blocksInfoAtEnd = false;
    bool directoryInBlocksInfo = true;
    bool webSignature = false;
};

// Where the writer put the fields of a current-form header, for tests that
// patch them.
struct ArchiveWriterLayout
{
    uint64_t versionField = 0;
    uint64_t totalSizeField = 0;
    uint64_t blocksInfoSizesField = 0; // compressed u32, then uncompressed u32
    uint64_t flagsField = 0;
    uint64_t blocksInfo = 0;
    uint64_t blocksInfoSize = 0;
    uint64_t dataStart = 0;
    std::vector<uint32_t> blockUncompressedSizes;
    std::vector<uint32_t> blockCompressedSizes;
};

ArchiveBytes WriteArchive(const std::vector<ArchiveWriterNode>& nodes, const ArchiveWriterOptions& options,
                          ArchiveWriterLayout* layout = nullptr);
// "QuarnRaw": one stored block that starts with the legacy directory.
ArchiveBytes WriteLegacyRawArchive(const std::vector<ArchiveWriterNode>& nodes, uint32_t version = 3);
// "QuarnWeb" with a version other than 6: one LZMA block with the 8-byte length.
ArchiveBytes WriteLegacyWebArchive(const std::vector<ArchiveWriterNode>& nodes, uint32_t version = 3);
// "QuarnArchive" version 5, blocks of options.blockSize compressed as options says.
ArchiveBytes WriteLegacyArchive(const std::vector<ArchiveWriterNode>& nodes, const ArchiveWriterOptions& options);

ArchiveBytes CompressLz4(const uint8_t* data, uint64_t size, bool highCompression);
// The 5-byte properties, then the coded data (no length field, no end mark).
ArchiveBytes CompressLzma(const uint8_t* data, uint64_t size, uint32_t dictionarySize = 1u << 20);
// Compresses by CompressionType (0 copies).
ArchiveBytes CompressBlock(const uint8_t* data, uint64_t size, uint32_t type);

// Big-endian field writers for hand-made fixtures.
void PutU16(ArchiveBytes& out, uint16_t value);
void PutU32(ArchiveBytes& out, uint32_t value);
void PutU64(ArchiveBytes& out, uint64_t value);
void PutString(ArchiveBytes& out, const std::string& text);
void PatchU32(ArchiveBytes& bytes, uint64_t at, uint32_t value);
void PatchU64(ArchiveBytes& bytes, uint64_t at, uint64_t value);
