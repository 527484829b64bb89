#pragma once
// Fixed payload blocks of the texture commands with 8-byte fields (the
// others are runs of 32-bit words).
#include <cstdint>

// Bit of the texture upload flags: the caller keeps the pixels alive until
// its DropPixelDataReference, so they travel by address.
constexpr uint32_t kGfxTextureUploadByReference = 0x1;

// 2D arrays (width, height, slices) and cube arrays (face size, cubes, 0).
struct GfxTextureArrayBlock
{
    int32_t texture;
    int32_t padding;
    uint64_t byteCount;
    int32_t a;
    int32_t b;
    int32_t c;
    int32_t format;
    int32_t mipCount;
    int32_t flags;
};
static_assert(sizeof(GfxTextureArrayBlock) == 40);

struct GfxSparseTextureBlock
{
    int32_t texture;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t mipCount;
    int32_t padding;
    // Two i32: the tile width and height, written by the render thread.
    uint64_t result;
};
static_assert(sizeof(GfxSparseTextureBlock) == 32);

struct GfxNativeTextureBlock
{
    int32_t texture;
    int32_t padding;
    uint64_t nativeTexture;
    int32_t dimension;
    int32_t padding2;
};
static_assert(sizeof(GfxNativeTextureBlock) == 24);

// CaptureScreenshot: the rectangle, the RGBA32 destination and the result byte.
struct GfxScreenshotBlock
{
    int32_t left;
    int32_t bottom;
    int32_t width;
    int32_t height;
    uint64_t destination;
    uint64_t result;
};
static_assert(sizeof(GfxScreenshotBlock) == 32);

// ReadPixels: the destination image, the source rectangle, the destination
// position and the result byte.
struct GfxReadPixelsBlock
{
    uint64_t image;
    int32_t left;
    int32_t bottom;
    int32_t width;
    int32_t height;
    int32_t destX;
    int32_t destY;
    uint64_t result;
};
static_assert(sizeof(GfxReadPixelsBlock) == 40);
