#pragma once
// The sampler state a texture hands to the device with its texture id.
#include <cstdint>

struct GfxTextureSamplerParams
{
    int32_t dimension = 2;
    int32_t filterMode = 1;
    int32_t wrapU = 0;
    int32_t wrapV = 0;
    int32_t wrapW = 0;
    int32_t anisoLevel = 1;
    float mipBias = 0.0f;
    uint8_t hasMipMaps = 0;
    // Named so that every one of the 40 bytes the device reads and records
    // is set.
    uint8_t padding[3] = {};
    int32_t colorSpace = 0;
    int32_t samplingMode = 2;
};
static_assert(sizeof(GfxTextureSamplerParams) == 40, "the device reads 40 bytes of sampler state");
