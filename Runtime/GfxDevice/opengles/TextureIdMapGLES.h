#pragma once
// The OpenGL ES device's record per engine texture id: the GL texture name
// and what the texture was made as, kept in a paged id map of its own.
#include <cstdint>
#include "Runtime/GfxDevice/RenderSurface.h"

class ApiGLES;
class GfxDeviceGLES;
class GfxResourceIDMap;

struct GLESTexture
{
    uint32_t name = 0;
    uint32_t target = 0x0DE1; // GL_TEXTURE_2D
    uint32_t format = 8;
    int32_t width = 1;
    int32_t height = 1;
    int32_t depth = 1;
    int32_t mipCount = 1;
    bool sparse = false;
    // The GL texture has immutable storage: new storage needs a new GL texture.
    bool immutable = false;
    // The epoch of the last GPU write into it (MemoryBarriersGLES), 0 never.
    uint64_t writeEpoch = 0;
    // A linear view made to bind an sRGB texture as an image (0 none).
    uint32_t imageView = 0;
};

// How a sparse texture is cut into tiles.
struct GLESSparseTexture
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t tileWidth = 1;
    int32_t tileHeight = 1;
    int32_t mipCount = 1;
    uint32_t format = 0;
};

class TextureIdMapGLES
{
public:
    // The id's record, made on first use with a new GL texture name of the
    // target; a record keeps the target it was made for. Null, after both
    // range messages, for an id past the map (nothing is made for it).
    static GLESTexture* GetOrCreate(ApiGLES& api, uint32_t target, TextureID id);
    // Null when the id has no record.
    static GLESTexture* Find(TextureID id);
    // The id's record, made on first use without a GL name; null past the map.
    static GLESTexture* GetOrCreateRecord(TextureID id);
    // Frees the record and clears the id, leaving its GL texture alone.
    static void Release(TextureID id);
    // Deletes the GL texture and frees the record.
    static void Remove(ApiGLES& api, TextureID id);
    static GfxResourceIDMap& GetMap();

    // Sparse textures, on the device's GL thread. Makes the id a 2D texture
    // with sparse storage and answers its tile size; 1 x 1, with the id not
    // kept as sparse, when the context or the format has no sparse storage
    // or refuses the size.
    static void CreateSparseTexture(ApiGLES& api, TextureID id, int32_t width, int32_t height, uint32_t format, int32_t mipCount,
                                    int32_t& tileWidth, int32_t& tileHeight);
    static void RemoveSparseTexture(TextureID id);
    // Null when the id is not a sparse texture.
    static const GLESSparseTexture* FindSparseTexture(TextureID id);
    // Commits the tile of the level and fills it with the data (in the
    // texture's format, the tile's size clipped to the level), or releases
    // it without data. Nothing for an id that is not sparse or a tile
    // outside the level.
    static void UpdateSparseTextureTile(GfxDeviceGLES& device, TextureID id, int32_t tileX, int32_t tileY, int32_t mip, const void* data);
    // The size of a tile of the level, clipped to the level.
    static void SparseTileSize(const GLESSparseTexture& sparse, int32_t mip, int32_t& width, int32_t& height);
};
