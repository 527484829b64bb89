#pragma once
// Block decoders by compression type, as archives number them.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

enum CompressionType : int32_t
{
    kCompressionNone = 0,
    kCompressionLZMA = 1,
    kCompressionLZ4 = 2,
    kCompressionLZ4HC = 3, // ordinary LZ4 block data
    kCompressionTypeCount = 4,
};

// A decoder without state of its own: one object may serve any number of
// streams on any threads; a stream's state belongs to one thread at a time.
class IDecompressor
{
public:
    virtual ~IDecompressor() = default;

    virtual int32_t GetCompressionType() const = 0;
    // Decodes all of src into dst. On entry *srcSize is the input length and
    // *dstSize the room in dst; on success *dstSize is the bytes produced.
    virtual bool DecompressMemory(const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize) = 0;
    // Creates an incremental state when *state is null, else resets it.
    virtual bool CreateStreamState(void** state) = 0;
    virtual void ReleaseStreamState(void* state) = 0;
    // Consumes input and produces output; on return *srcSize is the input
    // consumed and *dstSize the output produced. finish: the output room
    // ends where the stream ends.
    virtual bool DecompressStream(void* state, const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize, bool finish) = 0;
};

// Null for type 0 (silently) and for unknown types (with an error message).
// The caller owns the decoder: free it with DestroyDecompressor and the same label.
IDecompressor* CreateDecompressor(int32_t type, MemLabelId label);
void DestroyDecompressor(IDecompressor* decompressor, MemLabelId label);
