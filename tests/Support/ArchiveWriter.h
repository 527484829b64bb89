#pragma once
// Archive fixtures: the current form through the content builder's writer
// (with compression forced even where it does not pay, unless a test asks
// otherwise) and the three legacy forms the reader still accepts.
#include <cstdint>
#include <string>
#include <vector>
#include "tools/ContentBuilder/ArchiveWriter.h"

using ArchiveWriterNode = ArchiveWriteNode;
using ArchiveWriterLayout = ArchiveWriteLayout;

struct ArchiveWriterOptions : ArchiveWriteOptions
{
    ArchiveWriterOptions() { storeWhenNotSmaller = false; }
};

ArchiveBytes WriteArchive(const std::vector<ArchiveWriterNode>& nodes, const ArchiveWriterOptions& options,
                          ArchiveWriterLayout* layout = nullptr);
// "QuarnRaw": one stored block that starts with the legacy directory.
ArchiveBytes WriteLegacyRawArchive(const std::vector<ArchiveWriterNode>& nodes, uint32_t version = 3);
// "QuarnWeb" with a version other than 6: one LZMA block with the 8-byte length.
ArchiveBytes WriteLegacyWebArchive(const std::vector<ArchiveWriterNode>& nodes, uint32_t version = 3);
// "QuarnArchive" version 5, blocks of options.blockSize compressed as options says.
ArchiveBytes WriteLegacyArchive(const std::vector<ArchiveWriterNode>& nodes, const ArchiveWriterOptions& options);

// The tool's compressors; they throw when the compressor fails.
ArchiveBytes CompressLz4(const uint8_t* data, uint64_t size, bool highCompression);
// The 5-byte properties, then the coded data (no length field, no end mark).
ArchiveBytes CompressLzma(const uint8_t* data, uint64_t size, uint32_t dictionarySize = 1u << 20);
// Compresses by CompressionType (0 copies).
ArchiveBytes CompressBlock(const uint8_t* data, uint64_t size, uint32_t type);
