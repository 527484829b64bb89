#pragma once
// The CPU pixels of a texture: imageCount images of one format, each with its
// mip chain from the largest level down, imageSize bytes apart. Textures and
// their pending uploads share one block through its reference count; the
// device drops its reference once it has consumed an upload of the block.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ImageReference;

struct SharedTextureData : public ThreadSharedObject
{
    explicit SharedTextureData(MemLabelId memLabel);
    // With allocate: imageCount × imageSize bytes plus one pixel of padding
    // (none for block formats), filled with 0xCD when fill is also set.
    SharedTextureData(MemLabelId memLabel, int32_t width, int32_t height, int32_t format, uint64_t imageSize,
                      int32_t imageCount, int32_t mipCount, bool fill, bool allocate);

    ~SharedTextureData() override = default;

    // A block on the heap under memLabel with one reference; the last
    // Release (any thread) frees it.
    static SharedTextureData* Create(MemLabelId memLabel, int32_t width, int32_t height, int32_t format, uint64_t imageSize,
                                     int32_t imageCount, int32_t mipCount, bool fill, bool allocate);
    // Create with allocate, but null where the pixels' memory cannot be had
    // (a large texture the process has no room for) instead of stopping.
    static SharedTextureData* TryCreate(MemLabelId memLabel, int32_t width, int32_t height, int32_t format, uint64_t imageSize,
                                        int32_t imageCount, int32_t mipCount);
    // A deep copy with one reference (the label given, the layout and bytes of this one).
    SharedTextureData* Clone(MemLabelId memLabel) const;
    // True when no other holder (upload job, device) can still read the
    // block: its writes are then this thread's to make.
    bool IsOnlyReference() const;

    bool HasSameLayout(const SharedTextureData& other) const;
    // A view of one level; false for block formats, empty data, and an image
    // or level that does not lie inside the data.
    bool GetImageReference(int32_t image, int32_t mip, ImageReference& out) const;
    ImageReference GetImageReference(int32_t image, int32_t mip) const;
    // Makes this block the expanded copy of a crunched one ("Decrunching failed." when it cannot).
    bool Decrunch(const SharedTextureData& source);
    // Converts one level of one image into dst: level 0, or with pickBySize the
    // level closest to dst's size; compressed levels are decoded first.
    bool ExtractImage(ImageReference& dst, int32_t scaling, bool pickBySize, int32_t image) const;
    // Fills that level of that image of the destination from this block:
    // block by block when allowed and the destination is block-compressed
    // (in this block's format only), else converted (bilinearly scaled when asked).
    void CopyImageTo(SharedTextureData& destination, int32_t image, int32_t mip, bool allowBlockCopy, bool bilinear) const;

    MemLabelId label;
    dynamic_array<uint8_t> data;
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    uint64_t imageSize = 0;
    int32_t imageCount = 0;
    int32_t mipCount = 0;

    // What allocate makes room for: the images and the padding.
    uint64_t PixelByteCount() const;
    // Where a level lies in data, or null when it does not lie wholly inside.
    const uint8_t* LevelPixels(int32_t image, int32_t mip) const;
};
