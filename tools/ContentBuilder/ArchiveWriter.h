#pragma once
// Writes "data.quarn3d" archives in the current form: a big-endian header,
// the blocks info (data hash, block list, directory) and the blocks of the
// concatenated node stream, each compressed on its own. Also the block
// compressors. The test fixtures use the same writer with their own options
// (legacy layouts, forced compression, blocks info at the end).
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageFormat.h"

using ArchiveBytes = std::vector<uint8_t>;

// One named file of the archive; a directory node has no data.
struct ArchiveWriteNode
{
    std::string path;
    ArchiveBytes data;
    uint32_t flags = kNodeFlagSerializedFile; // ArchiveNodeFlags
};

struct ArchiveWriteOptions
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
    // A block (or blocks info) whose compressed form is not smaller is
    // written stored, type 0. Fixtures that need a compressed block whatever
    // its size turn this off.
    bool storeWhenNotSmaller = true;
};

// Where the writer put the fields of the header and what each block became.
struct ArchiveWriteLayout
{
    uint64_t versionField = 0;
    uint64_t totalSizeField = 0;
    uint64_t blocksInfoSizesField = 0; // compressed u32, then uncompressed u32
    uint64_t flagsField = 0;
    uint64_t blocksInfo = 0;
    uint64_t blocksInfoSize = 0;
    uint32_t blocksInfoType = 0;
    uint64_t dataStart = 0;
    std::vector<uint32_t> blockUncompressedSizes;
    std::vector<uint32_t> blockCompressedSizes;
    std::vector<uint16_t> blockFlags;
};

// False when the compressor fails; `out` then holds nothing useful.
bool CompressLz4Block(const uint8_t* data, uint64_t size, bool highCompression, ArchiveBytes& out);
// The 5-byte properties, then the coded data (no length field, no end mark).
bool CompressLzmaBlock(const uint8_t* data, uint64_t size, uint32_t dictionarySize, ArchiveBytes& out);
// By CompressionType: 1 LZMA, 2 LZ4, 3 LZ4HC, anything else copies.
bool CompressBlockData(const uint8_t* data, uint64_t size, uint32_t type, ArchiveBytes& out);

// The 16-byte hash of the uncompressed stream kept in the blocks info (XXH3, 128 bits).
void HashArchiveStream(const ArchiveBytes& stream, uint8_t out[16]);

// Writes the current form; false (with a message) when a compressor fails
// or a size does not fit its field.
bool WriteArchiveBytes(const std::vector<ArchiveWriteNode>& nodes, const ArchiveWriteOptions& options, ArchiveBytes& out,
                       std::string& error, ArchiveWriteLayout* layout = nullptr);

// Big-endian field writers.
void PutU16(ArchiveBytes& out, uint16_t value);
void PutU32(ArchiveBytes& out, uint32_t value);
void PutU64(ArchiveBytes& out, uint64_t value);
void PutString(ArchiveBytes& out, const std::string& text);
void PatchU32(ArchiveBytes& bytes, uint64_t at, uint32_t value);
void PatchU64(ArchiveBytes& bytes, uint64_t at, uint64_t value);
