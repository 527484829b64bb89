/*
 * Walks mip chains slice by slice and level by level, with one source pointer moving through
 * tightly packed data. UploadTextureLevels works out each level's extents and byte sizes with the
 * same two helpers that ComputeTextureLevelsSize sums up, so both agree on the layout. When the
 * formats differ, each level passes through the single conversion buffer before its upload,
 * overwriting the level before it.
 */
#include "Runtime/GfxDevice/opengles/TextureLevelsGLES.h"
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/CrunchCompression.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"

namespace
{
// Halves by shift and stops at 1: a base of 5 gives 5, 2, 1, 1.
int32_t MipExtent(int32_t base, int32_t level)
{
    const int32_t extent = base >> level;
    return extent < 1 ? 1 : extent;
}

uint64_t LevelSize(uint32_t format, int32_t width, int32_t height, int32_t depth)
{
    return ComputeImageSize(width, height, format) * static_cast<uint64_t>(depth);
}
} // namespace

uint64_t ComputeTextureLevelsSize(uint32_t format, int32_t width, int32_t height, int32_t depth, int32_t mipCount, int32_t slices,
                                  bool volume)
{
    uint64_t sliceSize = 0;
    for (int32_t level = 0; level < mipCount; ++level)
        sliceSize += LevelSize(format, MipExtent(width, level), MipExtent(height, level), volume ? MipExtent(depth, level) : 1);
    return sliceSize * static_cast<uint64_t>(slices);
}

uint64_t UploadTextureLevels(ApiGLES& api, const GLESTextureLevels& levels)
{
    const bool volume = levels.target == GL_TEXTURE_3D;
    const bool cube = levels.target == GL_TEXTURE_CUBE_MAP;
    const bool convert = levels.sourceFormat != levels.destinationFormat;
    const uint8_t* source = levels.data;
    uint64_t uploaded = 0;
    for (int32_t slice = 0; slice < levels.slices; ++slice)
    {
        const uint32_t target = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<uint32_t>(slice) : levels.target;
        const int32_t layer = cube || volume ? 0 : slice;
        for (int32_t level = 0; level < levels.mipCount; ++level)
        {
            const int32_t width = MipExtent(levels.width, level);
            const int32_t height = MipExtent(levels.height, level);
            const int32_t depth = volume ? MipExtent(levels.depth, level) : 1;
            const uint64_t sourceSize = LevelSize(levels.sourceFormat, width, height, depth);
            const uint64_t destinationSize = convert ? LevelSize(levels.destinationFormat, width, height, depth) : sourceSize;
            const void* pixels = source;
            if (convert && source)
            {
                // A failed conversion ends the whole upload; the levels already sent stay, and the
                // smaller byte count is the only sign of it.
                if (!ConvertImageData(levels.sourceFormat, source, levels.destinationFormat, levels.conversionBuffer, width, height, depth))
                    return uploaded;
                pixels = levels.conversionBuffer;
            }
            api.UploadTextureLevel(target, levels.destinationFormat, level, 0, 0, layer, width, height, depth, pixels,
                                   static_cast<size_t>(destinationSize), levels.hasStorage);
            // The pointer moves by the source format's size even when converted. Null data stays
            // null: the pixels are passed as null and the bytes still counted.
            if (source)
                source += sourceSize;
            uploaded += destinationSize;
        }
    }
    return uploaded;
}
