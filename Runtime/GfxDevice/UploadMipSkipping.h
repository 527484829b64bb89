#pragma once
// Which mip a texture upload starts at: a requested skip kept while the
// skipped-to level stays at least 8 pixels wide and high, and raised while
// that level would exceed the device's largest texture size.
#include <cstdint>

// Never below 0, never above mip count - 1 (0 for a mip count of 0).
int32_t GetFirstUploadMip(int32_t requestedSkip, int32_t mipCount, int32_t width, int32_t height, bool skipOneLess);
// Moves the byte offset and the size past the skipped levels of a texture
// format's mip chain; false when the first uploaded level is still larger
// than the device's largest texture size.
bool SkipMipsForUpload(int32_t requestedSkip, int32_t textureFormat, int32_t mipCount, uint64_t& byteOffset, int32_t& width,
                       int32_t& height, int32_t& skipped, bool skipOneLess);
// The uncompressed format a texture is decoded into when the device cannot sample its own.
int32_t GetUncompressedFallbackFormat(int32_t textureFormat);
