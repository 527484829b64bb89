/*
 * Decodes LZMA data through the LZMA SDK, either in one call or step by step over a stream state.
 * Both ways check the 5-byte header before the SDK sees it, and the SDK's own memory comes from
 * the memory manager through two callbacks. A stream state is created, fed by repeated calls and
 * then released; creating it again on the same pointer resets it for a new stream.
 */
#include "Runtime/Utilities/Compression/LzmaDecompressor.h"
#include <cstddef>
#include <lzma/LzmaDec.h>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Utilities/Compression/LzmaDecompressor";
// Each call hands the coder at most this much, so lengths fit its size type.
constexpr uint64_t kMaxStep = uint64_t(1) << 30;

void* SdkAlloc(void*, size_t size)
{
    // A null result on exhaustion lets the SDK report an error, which the callers here turn into
    // false.
    return AllocateMemory(size ? size : 1, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, kSourceFile, __LINE__);
}

void SdkFree(void*, void* address) { FreeMemory(address, kMemFile); }

ISzAlloc gSdkAllocator = {SdkAlloc, SdkFree};

struct LzmaStreamState
{
    CLzmaDec decoder;
    // Also tells whether the decoder owns SDK memory, and so whether LzmaDec_Free is due.
    bool headerRead;
};

// A remainder of 2.5 GiB is handed over as 1, 1 and 0.5 GiB.
uint64_t Step(uint64_t size) { return size < kMaxStep ? size : kMaxStep; }
}

// Reads five bytes unchecked, so callers test the size first. A first byte of 93 is (2 * 5 + 0) *
// 9 + 3, that is lc 3, lp 0, pb 2; the largest accepted is 224.
bool LzmaDecompressor::PropertiesAccepted(const uint8_t* header)
{
    // lc, lp and pb packed as (pb * 5 + lp) * 9 + lc.
    if (header[0] >= 9 * 5 * 5)
        return false;
    // Little-endian: bytes 00 00 80 00 give 8 MiB. Exactly 64 MiB still passes.
    const uint32_t dictionary = uint32_t(header[1]) | uint32_t(header[2]) << 8 | uint32_t(header[3]) << 16 | uint32_t(header[4]) << 24;
    return dictionary <= kMaxDictionarySize;
}

bool LzmaDecompressor::DecompressMemory(const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize)
{
    if (!src || !srcSize || !dstSize || *srcSize < kHeaderSize)
        return false;
    const uint8_t* header = static_cast<const uint8_t*>(src);
    if (!PropertiesAccepted(header))
        return false;
    if (*srcSize - kHeaderSize > SIZE_MAX || *dstSize > SIZE_MAX || (!dst && *dstSize))
        return false;
    SizeT produced = static_cast<SizeT>(*dstSize);
    SizeT consumed = static_cast<SizeT>(*srcSize - kHeaderSize);
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    // With LZMA_FINISH_ANY, filling the output counts as success even if the stream could go on.
    const SRes result = LzmaDecode(static_cast<Byte*>(dst), &produced, header + kHeaderSize, &consumed, header, kHeaderSize, LZMA_FINISH_ANY,
                                   &status, &gSdkAllocator);
    if (result != SZ_OK)
        return false;
    *srcSize = consumed + kHeaderSize;
    *dstSize = produced;
    return true;
}

bool LzmaDecompressor::CreateStreamState(void** state)
{
    if (!state)
        return false;
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(*state);
    // *state must be null or come from an earlier call, since a non-null pointer is used as a
    // state. Fresh memory has no valid headerRead yet, so it is tested on an existing state alone.
    if (!stream)
    {
        stream = static_cast<LzmaStreamState*>(AllocateMemory(sizeof(LzmaStreamState), 8, kMemFile, kAllocateOptionNone, kSourceFile, __LINE__));
        *state = stream;
    }
    else if (stream->headerRead)
        LzmaDec_Free(&stream->decoder, &gSdkAllocator);
    stream->headerRead = false;
    LzmaDec_Construct(&stream->decoder);
    return true;
}

void LzmaDecompressor::ReleaseStreamState(void* state)
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (!stream)
        return;
    if (stream->headerRead)
        LzmaDec_Free(&stream->decoder, &gSdkAllocator);
    FreeMemory(stream, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize, bool finish)
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (!stream || !srcSize || !dstSize || (!src && *srcSize) || (!dst && *dstSize))
        return false;
    const uint8_t* in = static_cast<const uint8_t*>(src);
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint64_t consumed = 0;
    uint64_t produced = 0;
    if (!stream->headerRead)
    {
        // The whole header must arrive in one call; with fewer than 5 bytes the call fails. This
        // also stops a null src before it is read.
        if (*srcSize < kHeaderSize || !PropertiesAccepted(in))
            return false;
        if (LzmaDec_Allocate(&stream->decoder, in, kHeaderSize, &gSdkAllocator) != SZ_OK)
            return false;
        LzmaDec_Init(&stream->decoder);
        // Set after the allocation has succeeded, so a failed one is not freed on release.
        stream->headerRead = true;
        consumed = kHeaderSize;
    }
    while (produced < *dstSize)
    {
        SizeT room = static_cast<SizeT>(Step(*dstSize - produced));
        SizeT available = static_cast<SizeT>(Step(*srcSize - consumed));
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        const SRes result = LzmaDec_DecodeToBuf(&stream->decoder, out + produced, &room, in + consumed, &available,
                                                finish ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        // On failure the caller's sizes stay unchanged, though dst may already hold some output.
        if (result != SZ_OK)
            return false;
        consumed += available;
        produced += room;
        // The last condition ends the loop when a step neither reads nor writes; without it the
        // same step could repeat forever.
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT || (available == 0 && room == 0))
            break;
    }
    *srcSize = consumed;
    *dstSize = produced;
    return true;
}
