#pragma once
// Expanding Crunch-compressed texture data into the plain block data of its
// base codec, and the fallback for devices that cannot sample a format:
// converting image data from one GraphicsFormat into another.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

// Expands mip levels firstMip ... mipCount - 1 of imageCount images into one
// buffer (alignment 16, under `label`, freed by the caller under it): each
// image takes the size of a full mip chain of its first level. On success
// `size` becomes the buffer's size and `format` the base codec; on failure
// (logged) null, with `size` and `format` as they were.
uint8_t* DecompressCrunch(const void* data, uint64_t& size, int32_t& format, int32_t mipCount, int32_t width,
                          int32_t height, int32_t imageCount, MemLabelId label, int32_t firstMip);

// Converts imageCount images of width × height; compressed sources decode
// their first image only. False (logged, destination untouched) when the
// source cannot be decoded or a format has no texture format.
bool ConvertImageData(uint32_t sourceFormat, const void* source, uint32_t destinationFormat, void* destination,
                      uint32_t destinationRowBytes, int32_t width, int32_t height, int32_t imageCount);
// Destination rows as tight as the destination format allows.
bool ConvertImageData(uint32_t sourceFormat, const void* source, uint32_t destinationFormat, void* destination,
                      int32_t width, int32_t height, int32_t imageCount);

// "WARNING: <format name> format is not supported, decompressing texture" on the console.
void WarnDecompressingFormat(uint32_t format);
