// Texture storage and level uploads through the translation table's GL
// formats: plain formats by internal format, external format and type,
// compressed ones by internal format and byte count.
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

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

int32_t ApiGLES::TextureStorage(uint32_t target, uint32_t format, int32_t mipCount, int32_t width, int32_t height, int32_t depth,
                                int32_t samples)
{
    const GLESFormatTranslation& translation = translate.GetFormat(format);
    if (target == GL_TEXTURE_2D_MULTISAMPLE || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY)
    {
        if (!capsGLES->hasMultisampleTexture)
            return 0;
        const GLsizei count = samples < 1 ? 1 : samples;
        if (target == GL_TEXTURE_2D_MULTISAMPLE && gl.glTexStorage2DMultisample)
            gl.glTexStorage2DMultisample(target, count, translation.internalFormat, width, height, GL_TRUE);
        else if (target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY && gl.glTexStorage3DMultisample)
            gl.glTexStorage3DMultisample(target, count, translation.internalFormat, width, height, depth, GL_FALSE);
        else
            return 0;
        return 1;
    }
    const bool volume = target == GL_TEXTURE_3D;
    const int32_t chain = FullChainLength(width, height, volume ? depth : 1);
    const int32_t levels = mipCount < 1 ? 1 : (mipCount > chain ? chain : mipCount);
    const bool twoDimensional = IsTwoDimensionalTarget(target);
    if ((twoDimensional && !gl.glTexStorage2D) || (!twoDimensional && !gl.glTexStorage3D))
        return 0;
    // Point sampling and exactly the levels made until a sampler says otherwise.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (capsGLES->hasTextureBaseLevel)
        gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    if (capsGLES->hasTextureMaxLevel)
        gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    if (twoDimensional)
        gl.glTexStorage2D(target, levels, translation.internalFormat, width, height);
    else
        gl.glTexStorage3D(target, levels, translation.internalFormat, width, height, depth);
    return levels;
}

void ApiGLES::TextureSampler(uint32_t target, uint32_t format, int32_t filter, int32_t wrapU, int32_t wrapV, int32_t wrapW, bool mipmapped)
{
    if (target == GL_TEXTURE_2D_MULTISAMPLE || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY)
        return;
    static const GLint kWraps[] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT};
    static const GLint kMinFilters[2][3] = {{GL_NEAREST, GL_LINEAR, GL_LINEAR},
                                            {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR}};
    // Float formats the context cannot filter are sampled by point.
    const bool filterable = !IsFloatFormat(format) || caps->IsFormatSupported(format, FormatUsage::kLinear);
    const int32_t used = filterable && filter >= 0 && filter < 3 ? filter : 0;
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, kWraps[wrapU & 3]);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, kWraps[wrapV & 3]);
    if (capsGLES->has3DTexture)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, kWraps[wrapW & 3]);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, used == 0 ? GL_NEAREST : GL_LINEAR);
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, kMinFilters[mipmapped ? 1 : 0][used]);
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
