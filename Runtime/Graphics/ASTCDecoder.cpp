/*
 * Decodes ASTC images on the CPU through astcenc. DecodeASTCTextureData turns the format into a
 * block size and a context slot, fetches or creates that slot's codec context, and then either
 * decodes straight into the destination or decodes into a scratch image that is stored through the
 * destination's format. Contexts are shared between threads: creation is guarded by one global
 * lock, and decoding by a lock in the context, so two images wait for each other only when they
 * use the same slot.
 */
#include "Runtime/Graphics/ASTCDecoder.h"
// The shared codec library exports its functions with C linkage.
#define ASTCENC_DYNAMIC_LIBRARY
#include <astcenc.h>
#include <array>
#include <atomic>
#include <mutex>
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/DecodedTexelStore.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace ASTCDecoderDetail
{
constexpr int32_t kBlockSizes[6] = {4, 5, 6, 8, 10, 12};

// A codec context keeps per-image progress, so one image is decoded on it at
// a time; the contexts themselves are made once, on first use.
struct CodecContext
{
    astcenc_context* context = nullptr;
    std::mutex decodeLock;
};

// Slots 0 to 5 hold the LDR contexts and 6 to 11 the HDR ones, both in the order of kBlockSizes.
std::array<std::atomic<CodecContext*>, 12> gContexts{};
std::mutex gContextCreationLock;

void ReportInternalError(const char* file, int32_t line)
{
    ConsolePrintf("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}

CodecContext* GetCodecContext(int32_t slot, int32_t blockSize, bool hdr)
{
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the filled-in context, without taking the lock.
    CodecContext* existing = gContexts[slot].load(std::memory_order_acquire);
    if (existing != nullptr)
        return existing;
    std::lock_guard<std::mutex> guard(gContextCreationLock);
    // Another thread may have made the context while this one waited for the lock. Relaxed order
    // is enough here because the mutex already orders the two.
    existing = gContexts[slot].load(std::memory_order_relaxed);
    if (existing != nullptr)
        return existing;
    astcenc_config config{};
    astcenc_error status = astcenc_config_init(hdr ? ASTCENC_PRF_HDR : ASTCENC_PRF_LDR, unsigned(blockSize),
                                               unsigned(blockSize), 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY,
                                               &config);
    astcenc_context* context = nullptr;
    if (status == ASTCENC_SUCCESS)
        status = astcenc_context_alloc(&config, 1, &context);
    if (status != ASTCENC_SUCCESS)
    {
        ReportInternalError(__FILE__, __LINE__);
        // The slot stays null after a failure, so the next decode of this kind tries again.
        return nullptr;
    }
    // Kept for the process's life: decodes may run on any thread until exit.
    CodecContext* created = new CodecContext;
    created->context = context;
    gContexts[slot].store(created, std::memory_order_release);
    return created;
}

// Requires a format that passed IsASTCSourceFormat; another value could index outside kBlockSizes.
// HDR format 68 gives 68 - 66 = 2, which is block size 6.
int32_t BlockSizeSlot(int32_t format)
{
    const int32_t base = format >= kTexFormatASTC_HDR_4x4 ? kTexFormatASTC_HDR_4x4 : kTexFormatASTC_4x4;
    return format - base;
}

bool Decompress(CodecContext& codec, const uint8_t* source, size_t sourceBytes, astcenc_image& image)
{
    static const astcenc_swizzle kIdentity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    std::lock_guard<std::mutex> guard(codec.decodeLock);
    const astcenc_error status = astcenc_decompress_image(codec.context, source, sourceBytes, &image, &kIdentity, 0);
    // The reset runs after a failure too, and still under the lock, so the next image on this
    // context does not meet the progress of this one.
    astcenc_decompress_reset(codec.context);
    if (status != ASTCENC_SUCCESS)
    {
        ReportInternalError(__FILE__, __LINE__);
        return false;
    }
    return true;
}
struct DecodeRequest
{
    const uint8_t* source;
    size_t sourceBytes;
    int32_t width, height, destinationFormat, destinationWidth, destinationHeight;
    uint8_t* destination;
};

// Decoded into tight RGBA rows first, then stored through the destination's format.
template <typename Texel>
bool DecodeThroughScratch(CodecContext& codec, const DecodeRequest& r, astcenc_type type,
                          void (*store)(const Texel*, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t*))
{
    // Four channels per texel: a 100 by 50 image takes 20000 elements, which is 80000 bytes when
    // Texel is float.
    dynamic_array<Texel> decoded(size_t(r.width) * size_t(r.height) * 4, kMemTempAlloc);
    void* slices[1] = {decoded.data()};
    astcenc_image image{unsigned(r.width), unsigned(r.height), 1, type, slices};
    // On failure the store is skipped, so the destination keeps its old content on this path.
    if (!Decompress(codec, r.source, r.sourceBytes, image))
        return false;
    store(decoded.data(), r.width, r.height, r.destinationFormat, r.destinationWidth, r.destinationHeight, r.destination);
    return true;
}
} // namespace ASTCDecoderDetail

bool IsASTCSourceFormat(int32_t format)
{
    return (format >= kTexFormatASTC_4x4 && format <= kTexFormatASTC_12x12) ||
           (format >= kTexFormatASTC_HDR_4x4 && format <= kTexFormatASTC_HDR_12x12);
}

int32_t GetASTCBlockSize(int32_t format)
{
    return IsASTCSourceFormat(format) ? ASTCDecoderDetail::kBlockSizes[ASTCDecoderDetail::BlockSizeSlot(format)] : 0;
}

bool DecodeASTCTextureData(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                           const uint8_t* source, size_t sourceBytes, int32_t destinationWidth,
                           int32_t destinationHeight, uint8_t* destination)
{
    using namespace ASTCDecoderDetail;
    if (!IsASTCSourceFormat(sourceFormat) || width < 1 || height < 1)
        return false;
    const bool hdr = sourceFormat >= kTexFormatASTC_HDR_4x4;
    // Adding 6 keeps LDR and HDR contexts of one block size apart, as they are configured with
    // different profiles: format 68 uses slot 8, format 50 uses slot 2.
    const int32_t slot = BlockSizeSlot(sourceFormat) + (hdr ? 6 : 0);
    CodecContext* codec = GetCodecContext(slot, kBlockSizes[BlockSizeSlot(sourceFormat)], hdr);
    if (codec == nullptr)
        return false;
    // LDR into an RGBA32 destination of the image's width is decoded in place.
    if (!hdr && destinationFormat == kTexFormatRGBA32 && destinationWidth == width && destinationHeight >= height)
    {
        // The codec writes rows of width * 4 bytes without gaps, which is why the widths must be
        // equal. A taller destination keeps its extra rows as they were.
        void* slices[1] = {destination};
        astcenc_image image{unsigned(width), unsigned(height), 1, ASTCENC_TYPE_U8, slices};
        return Decompress(*codec, source, sourceBytes, image);
    }
    const DecodeRequest request{source, sourceBytes, width, height, destinationFormat, destinationWidth, destinationHeight,
                                destination};
    if (hdr)
        return DecodeThroughScratch<float>(*codec, request, ASTCENC_TYPE_F32, &StoreDecodedTexelsFloat);
    return DecodeThroughScratch<uint8_t>(*codec, request, ASTCENC_TYPE_U8, &StoreDecodedTexels32);
}
