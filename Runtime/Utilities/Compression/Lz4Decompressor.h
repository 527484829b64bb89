#pragma once
// LZ4 block data, decoded whole with the safe decoder; no incremental mode.
#include "Runtime/Utilities/Compression/Compression.h"

class Lz4Decompressor : public IDecompressor
{
public:
    // Inputs and outputs the decoder's int lengths can carry.
    static constexpr uint64_t kMaxSize = 2147483646u;
    static bool SizesFit(uint64_t srcSize, uint64_t dstSize) { return srcSize <= kMaxSize && dstSize <= kMaxSize; }

    int32_t GetCompressionType() const override { return kCompressionLZ4; }
    // Fails unless the block decodes to more than 0 bytes; *srcSize stays.
    bool DecompressMemory(const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize) override;
    bool CreateStreamState(void**) override { return false; }
    void ReleaseStreamState(void*) override {}
    bool DecompressStream(void*, const void*, uint64_t*, void*, uint64_t*, bool) override { return false; }
};
