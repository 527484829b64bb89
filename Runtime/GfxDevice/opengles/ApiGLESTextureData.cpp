// Texture storage and level uploads through the translation table's GL
// formats: plain formats by internal format, external format and type,
// compressed ones by internal format and byte count.
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Graphics/GraphicsFormat.h"

namespace
{
bool IsTwoDimensionalTarget(uint32_t target)
{
    return target == GL_TEXTURE_2D || target == GL_TEXTURE_CUBE_MAP || (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z);
}

int32_t FullChainLength(int32_t width, int32_t height, int32_t depth)
{
    int32_t largest = width > height ? width : height;
    if (depth > largest)
        largest = depth;
    int32_t levels = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++levels;
    }
    return levels;
}
} // namespace

int32_t ApiGLES::TextureStorage(uint32_t target, uint32_t format, int32_t mipCount, int32_t width, int32_t height, int32_t depth)
{
    const GLESFormatTranslation& translation = translate.GetFormat(format);
    const bool volume = target == GL_TEXTURE_3D;
    const int32_t chain = FullChainLength(width, height, volume ? depth : 1);
    const int32_t levels = mipCount < 1 ? 1 : (mipCount > chain ? chain : mipCount);
    if (IsTwoDimensionalTarget(target))
    {
        if (!gl.glTexStorage2D)
            return 0;
        gl.glTexStorage2D(target, levels, translation.internalFormat, width, height);
        return levels;
    }
    if (!gl.glTexStorage3D)
        return 0;
    gl.glTexStorage3D(target, levels, translation.internalFormat, width, height, depth);
    return levels;
}

void ApiGLES::UploadTextureLevel(uint32_t target, uint32_t format, int32_t level, int32_t x, int32_t y, int32_t layer, int32_t width,
                                 int32_t height, int32_t depth, const void* data, size_t size, bool subImage)
{
    const GLESFormatTranslation& translation = translate.GetFormat(format);
    const GLsizei bytes = static_cast<GLsizei>(size);
    if (IsTwoDimensionalTarget(target))
    {
        if (IsCompressedFormat(format))
        {
            if (subImage)
                gl.glCompressedTexSubImage2D(target, level, x, y, width, height, translation.internalFormat, bytes, data);
            else
                gl.glCompressedTexImage2D(target, level, translation.internalFormat, width, height, 0, bytes, data);
        }
        else if (subImage)
            gl.glTexSubImage2D(target, level, x, y, width, height, translation.externalFormat, translation.type, data);
        else
            gl.glTexImage2D(target, level, static_cast<GLint>(translation.internalFormat), width, height, 0, translation.externalFormat,
                            translation.type, data);
        return;
    }
    if (IsCompressedFormat(format))
    {
        // Volumes and arrays of compressed formats always have storage made first.
        if (gl.glCompressedTexSubImage3D)
            gl.glCompressedTexSubImage3D(target, level, x, y, layer, width, height, depth, translation.internalFormat, bytes, data);
    }
    else if (subImage)
    {
        if (gl.glTexSubImage3D)
            gl.glTexSubImage3D(target, level, x, y, layer, width, height, depth, translation.externalFormat, translation.type, data);
    }
    else if (gl.glTexImage3D)
        gl.glTexImage3D(target, level, static_cast<GLint>(translation.internalFormat), width, height, depth, 0, translation.externalFormat,
                        translation.type, data);
}

void ApiGLES::CopyTextureSubImage(uint32_t source, uint32_t sourceTarget, int32_t sourceLevel, int32_t sourceX, int32_t sourceY,
                                  int32_t sourceZ, uint32_t destination, uint32_t destinationTarget, int32_t destinationLevel,
                                  int32_t destinationX, int32_t destinationY, int32_t destinationZ, int32_t width, int32_t height,
                                  int32_t depth)
{
    if (!capsGLES->copyTextureSupport || !gl.glCopyImageSubData)
        return;
    gl.glCopyImageSubData(source, sourceTarget, sourceLevel, sourceX, sourceY, sourceZ, destination, destinationTarget, destinationLevel,
                          destinationX, destinationY, destinationZ, width, height, depth);
}
