#pragma once
// Whole mip chains into GL textures: the bytes a chain takes in a format,
// and the upload of every level of every slice, converted on the way when
// the texture stores another format than the data has.
#include <cstdint>

class ApiGLES;

struct GLESTextureLevels
{
    // GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP (slices are its six faces), GL_TEXTURE_3D
    // (one slice, `depth` deep) or an array target (slices are its layers).
    uint32_t target = 0;
    int32_t slices = 1;
    uint32_t sourceFormat = 0;
    // Slice after slice, each its levels from the largest down.
    const uint8_t* data = nullptr;
    uint32_t destinationFormat = 0;
    int32_t width = 1, height = 1, depth = 1, mipCount = 1;
    // Room for the largest level in the destination format; used when the formats differ.
    uint8_t* conversionBuffer = nullptr;
    // Storage was made first: the levels are written into it.
    bool hasStorage = false;
};

// Bytes of `mipCount` levels (sizes halved per level, at least 1; depth only
// for volumes) of `slices` slices in the format.
uint64_t ComputeTextureLevelsSize(uint32_t format, int32_t width, int32_t height, int32_t depth, int32_t mipCount, int32_t slices,
                                  bool volume);

// Uploads into the texture bound on the active unit; answers the bytes
// uploaded in the destination format.
uint64_t UploadTextureLevels(ApiGLES& api, const GLESTextureLevels& levels);
