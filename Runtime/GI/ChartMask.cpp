/*
 * Creates, fills and frees a mask holding one int32 id per texel. Create and Read size the id
 * array through the same 64-bit count, and Destroy frees the array before the record that points
 * to it. Read works on a mask that already exists and swaps in its new array only once everything
 * has been read, so a failed read leaves the mask as it was.
 */
#include "Runtime/GI/ChartMask.h"
#include <new>
#include "Platform/GI/GIStream.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace ChartMaskDetail
{
const char* const kSourceFile = "Runtime/GI/ChartMask.cpp";

// Widening both factors first keeps the product of two int32 sizes from overflowing. The signs are
// tested on their own because two negative sizes multiply to a positive count: -2 by -3 would give
// 6.
int64_t TexelCount(int32_t width, int32_t height)
{
    const int64_t count = int64_t(width) * int64_t(height);
    return width < 0 || height < 0 ? 0 : count;
}
}

ChartMask* ChartMask::Create(int32_t width, int32_t height)
{
    void* memory = AllocateMemory(sizeof(ChartMask), alignof(ChartMask), kMemGI, 0, ChartMaskDetail::kSourceFile, __LINE__);
    if (!memory)
        return nullptr;
    ChartMask* mask = new (memory) ChartMask();
    mask->width = width;
    mask->height = height;
    const int64_t count = ChartMaskDetail::TexelCount(width, height);
    if (count < 1)
        return mask;
    mask->data = static_cast<int32_t*>(AllocateMemory(size_t(count) * sizeof(int32_t), alignof(int32_t), kMemGI,
                                                      kAllocateOptionReturnNullIfOutOfMemory, ChartMaskDetail::kSourceFile, __LINE__));
    if (!mask->data)
    {
        Destroy(mask);
        return nullptr;
    }
    return mask;
}

void ChartMask::Destroy(ChartMask* mask)
{
    if (!mask)
        return;
    FreeMemory(mask->data, kMemGI);
    FreeMemory(mask, kMemGI);
}

bool ChartMask::Read(ChartMask& mask, GIInputStream& stream)
{
    int32_t size[2] = {0, 0};
    if (stream.Read(size, sizeof(int32_t), 2) != 2 || size[0] < 0 || size[1] < 0)
        return false;
    const int64_t count = ChartMaskDetail::TexelCount(size[0], size[1]);
    // Compared in whole ids: with 10 bytes left, 10 / 4 = 2 ids fit, so a count of 3 fails.
    if (uint64_t(count) > GIBytesLeft(stream) / sizeof(int32_t))
        return false;
    int32_t* ids = nullptr;
    if (count > 0)
    {
        ids = static_cast<int32_t*>(AllocateMemory(size_t(count) * sizeof(int32_t), alignof(int32_t), kMemGI,
                                                   kAllocateOptionReturnNullIfOutOfMemory, ChartMaskDetail::kSourceFile, __LINE__));
        if (!ids || stream.Read(ids, sizeof(int32_t), size_t(count)) != size_t(count) || !stream.IsOk())
        {
            FreeMemory(ids, kMemGI);
            return false;
        }
    }
    // No step can fail from here on. A count of 0 stores null in place of the old array.
    FreeMemory(mask.data, kMemGI);
    mask.data = ids;
    mask.width = size[0];
    mask.height = size[1];
    return true;
}
