/*
 * Checks the arguments of the four unpacking calls, then forwards each through a table of function
 * pointers that can be swapped at run time. The table is looked up afresh on every call, so a swap
 * between begin and end hands one decoder's context to another; swap only when no context is open.
 */
#include "Platform/TextureCodecs/CrunchDecoder.h"
#include <atomic>
#include "Runtime/Allocator/MemoryManager.h"

// The built-in decoder's context: the blob it was begun on.
struct CrunchContext
{
    const void* data;
    uint32_t size;
};

namespace
{
constexpr uint32_t kSmallestCrunchBlob = 62;

CrunchContext* BeginWithoutBitStream(const void* data, uint32_t size)
{
    // The context holds the caller's pointer, not a copy of the blob. EndWithoutBitStream must
    // free it under the same memory label.
    void* memory = AllocateMemory(sizeof(CrunchContext), alignof(CrunchContext), kMemTexture, 0, __FILE__, __LINE__);
    return new (memory) CrunchContext{data, size};
}

bool NoTextureInfo(CrunchContext*, CrunchTextureInfo*)
{
    return false;
}

bool NoLevels(CrunchContext*, void**, uint32_t, uint32_t, uint32_t, uint32_t)
{
    return false;
}

bool EndWithoutBitStream(CrunchContext* context)
{
    FreeMemory(context, kMemTexture);
    return true;
}

const CrunchDecoder kBuiltInCrunchDecoder{&BeginWithoutBitStream, &NoTextureInfo, &NoLevels, &EndWithoutBitStream};
std::atomic<const CrunchDecoder*> gCrunchDecoder{&kBuiltInCrunchDecoder};

const CrunchDecoder& Decoder()
{
    return *gCrunchDecoder.load(std::memory_order_acquire);
}
} // namespace

CrunchContext* CrunchUnpackBegin(const void* data, uint32_t size)
{
    if (data == nullptr || size < kSmallestCrunchBlob)
        return nullptr;
    return Decoder().begin(data, size);
}

bool CrunchGetTextureInfo(CrunchContext* context, CrunchTextureInfo* info)
{
    // A default-constructed record passes this test; one zeroed by hand fails, its structSize
    // being 0.
    if (context == nullptr || info == nullptr || info->structSize != sizeof(CrunchTextureInfo))
        return false;
    return Decoder().getInfo(context, info);
}

bool CrunchUnpackLevel(CrunchContext* context, void** destinations, uint32_t destinationCount, uint32_t capacity,
                       uint32_t rowPitch, uint32_t level)
{
    if (context == nullptr || destinations == nullptr || destinationCount == 0)
        return false;
    return Decoder().unpackLevel(context, destinations, destinationCount, capacity, rowPitch, level);
}

bool CrunchUnpackEnd(CrunchContext* context)
{
    if (context == nullptr)
        return false;
    return Decoder().end(context);
}

const CrunchDecoder* SetCrunchDecoder(const CrunchDecoder* decoder)
{
    // Only the pointer is stored, so a decoder must outlive its time in place. The release half
    // pairs with the acquire load in Decoder().
    return gCrunchDecoder.exchange(decoder != nullptr ? decoder : &kBuiltInCrunchDecoder, std::memory_order_acq_rel);
}
