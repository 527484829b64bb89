#pragma once
// Byte sizes of images and mip chains for every TextureFormat (block-compressed
// ones included), and the copies that place or extend image data in larger buffers.
#include <cstdint>
#include "Runtime/GfxDevice/MipLevels.h"

struct ImageReference;

// 0 when width or height is below 1. 64 bits: large float images pass 4 GiB.
uint64_t GetImageByteSize(int32_t width, int32_t height, int32_t format);
uint64_t GetMipChainByteSize(int32_t width, int32_t height, int32_t format, int32_t mipCount);
uint64_t GetFullMipChainByteSize(int32_t width, int32_t height, int32_t format);
// 5-12 for the larger ASTC blocks, 4 for every other value.
int32_t GetBlockWidthInPixels(int32_t format);
// Copies a block-compressed image into the top-left of a larger one; with
// clearPadding the rest of the destination's blocks are zeroed.
void CopyBlockImagePadded(int32_t format, const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                          uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight, bool clearPadding);
// Fills the image outside its valid top-left rectangle by repeating the last valid column and row.
void ExtendImageEdges(const ImageReference& image, int32_t validWidth, int32_t validHeight);
