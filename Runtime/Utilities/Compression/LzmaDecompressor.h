#pragma once
// LZMA data behind its 5-byte properties header (no length field), decoded
// whole or incrementally. Properties outside the coder's range and
// dictionaries above kMaxDictionarySize are refused.
#include "Runtime/Utilities/Compression/Compression.h"

class LzmaDecompressor : public IDecompressor
{
public:
    static constexpr uint64_t kHeaderSize = 5;
    static constexpr uint32_t kMaxDictionarySize = 64u << 20;
    // Whether a properties header is one this decoder accepts.
    static bool PropertiesAccepted(const uint8_t* header);

    int32_t GetCompressionType() const override { return kCompressionLZMA; }
    // On success *srcSize is the input consumed, header included.
    bool DecompressMemory(const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize) override;
    bool CreateStreamState(void** state) override;
    void ReleaseStreamState(void* state) override;
    // The first call reads the header; a call with no output room reads only
    // the header. Stops when the input runs out, reporting what it consumed.
    bool DecompressStream(void* state, const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize, bool finish) override;
};
