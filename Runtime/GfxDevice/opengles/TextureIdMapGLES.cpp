/*
 * Keeps two process-wide maps keyed by texture id: one to the texture records with their GL names,
 * one to the page layout of sparse textures. Creating a sparse texture makes the record, then its
 * storage, and stores the layout last. A tile update reads that layout to find the tile's texels,
 * commits or releases its pages and uploads the data. The maps are emptied separately: Remove and
 * Release deal with the record, RemoveSparseTexture with the layout.
 */
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include <GLES3/gl32.h>
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

namespace
{
using SparseTextureMap = core::hash_map<TextureID, GLESSparseTexture>;

SparseTextureMap& GetSparseTextures()
{
    // Lives as long as the id map: both are looked up during shutdown.
    static SparseTextureMap* map = new SparseTextureMap(kMemGfxDevice);
    return *map;
}

int32_t LevelExtent(int32_t size, int32_t mip)
{
    // A 256 texel side is 32 at mip 3 and stays 1 from mip 8 on. Shifting a 32-bit value by 32 or
    // more is undefined, hence the cut at 31; the mip must not be negative.
    const int32_t extent = mip < 31 ? size >> mip : 0;
    return extent < 1 ? 1 : extent;
}
} // namespace

GfxResourceIDMap& TextureIdMapGLES::GetMap()
{
    // Lives until the process ends: records may be looked up during shutdown.
    static GfxResourceIDMap* map = new GfxResourceIDMap(true);
    return *map;
}

GLESTexture* TextureIdMapGLES::Find(TextureID id)
{
    // Null means either an id above the map's range or one without a record.
    return id > GfxResourceIDMap::kMaxID ? nullptr : static_cast<GLESTexture*>(GetMap().GetResource(id));
}

GLESTexture* TextureIdMapGLES::GetOrCreateRecord(TextureID id)
{
    GfxResourceIDMap& map = GetMap();
    GLESTexture* texture = static_cast<GLESTexture*>(map.GetResource(id));
    if (id > GfxResourceIDMap::kMaxID)
    {
        // The map cannot keep it: a record and a GL name made now would be
        // lost the moment they were returned.
        map.SetResource(id, nullptr);
        return nullptr;
    }
    if (!texture)
    {
        void* memory = AllocateMemory(sizeof(GLESTexture), alignof(GLESTexture), kMemGfxDevice, 0,
                                      "Runtime/GfxDevice/opengles/TextureIdMapGLES", __LINE__);
        if (!memory)
            return nullptr;
        // Built in place in memory from AllocateMemory, so Release has to run the destructor by
        // hand and free it under the same label.
        texture = new (memory) GLESTexture();
        map.SetResource(id, texture);
    }
    return texture;
}

GLESTexture* TextureIdMapGLES::GetOrCreate(ApiGLES& api, uint32_t target, TextureID id)
{
    GLESTexture* texture = GetOrCreateRecord(id);
    // A GL name is made only for a record that has none. One that already has a name keeps its
    // target, whatever target is passed.
    if (texture && texture->name == 0)
    {
        texture->name = api.CreateTexture();
        texture->target = target;
    }
    return texture;
}

void TextureIdMapGLES::Release(TextureID id)
{
    GLESTexture* texture = Find(id);
    if (!texture)
        return;
    // Taken out of the map before it is freed, so that no lookup returns a dead record. The GL
    // names are not deleted here; a caller that wants them gone uses Remove.
    GetMap().SetResource(id, nullptr);
    texture->~GLESTexture();
    FreeMemory(texture, kMemGfxDevice);
}

void TextureIdMapGLES::Remove(ApiGLES& api, TextureID id)
{
    GLESTexture* texture = Find(id);
    if (!texture)
        return;
    // The names are read from the record, so they are deleted before Release frees it.
    if (texture->name != 0)
        api.DeleteTexture(texture->name);
    if (texture->imageView != 0)
        api.DeleteTexture(texture->imageView);
    Release(id);
}

void TextureIdMapGLES::CreateSparseTexture(ApiGLES& api, TextureID id, int32_t width, int32_t height, uint32_t format, int32_t mipCount,
                                           int32_t& tileWidth, int32_t& tileHeight)
{
    // Set before any check, so each early return below reports a 1 x 1 tile.
    tileWidth = 1;
    tileHeight = 1;
    const uint32_t internalFormat = api.translate.GetFormat(format).internalFormat;
    // Without commitment the pages could never be filled: such a texture is
    // refused, as a device without sparse textures does.
    if (!api.capsGLES->hasSparseTexture || !api.gl.glTexPageCommitment || !api.gl.glTexStorage2D || internalFormat == 0 || width < 1 ||
        height < 1)
        return;
    GLESTexture* texture = GetOrCreate(api, GL_TEXTURE_2D, id);
    if (!texture)
        return;
    const int32_t mips = std::max(mipCount, 1);
    // GetOrCreate sets the target only along with a new name, so it is written again for a record
    // that already had one.
    texture->target = GL_TEXTURE_2D;
    texture->format = format;
    texture->width = width;
    texture->height = height;
    texture->depth = 1;
    texture->mipCount = mips;
    texture->sparse = true;
    int32_t pageWidth = -1, pageHeight = -1;
    // On failure Remove frees the record as well, and the pointer to it must not be used
    // afterwards.
    if (!api.SparseTextureStorage(texture->name, internalFormat, width, height, mips, pageWidth, pageHeight))
    {
        // A texture without storage would only draw as missing.
        Remove(api, id);
        return;
    }
    texture->immutable = true;
    GLESSparseTexture sparse;
    sparse.width = width;
    sparse.height = height;
    // A driver that names no page size makes the whole level one tile.
    sparse.tileWidth = pageWidth > 0 ? pageWidth : width;
    sparse.tileHeight = pageHeight > 0 ? pageHeight : height;
    sparse.mipCount = mips;
    sparse.format = format;
    // The tile size is reported only once the layout is stored, since tile updates depend on
    // finding it.
    GLESSparseTexture* entry = GetSparseTextures().find_or_insert(id);
    if (!entry)
        return;
    *entry = sparse;
    tileWidth = sparse.tileWidth;
    tileHeight = sparse.tileHeight;
}

void TextureIdMapGLES::RemoveSparseTexture(TextureID id)
{
    GetSparseTextures().erase(id);
}

const GLESSparseTexture* TextureIdMapGLES::FindSparseTexture(TextureID id)
{
    // The result points into the map, so it must not be held across a removal of the same id.
    SparseTextureMap& map = GetSparseTextures();
    const SparseTextureMap::iterator found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}

void TextureIdMapGLES::SparseTileSize(const GLESSparseTexture& sparse, int32_t mip, int32_t& width, int32_t& height)
{
    // A level smaller than a page is a single smaller tile: with 256 texels and 128 wide tiles,
    // mip 1 gives 128 and mip 2 gives 64.
    width = std::min(sparse.tileWidth, LevelExtent(sparse.width, mip));
    height = std::min(sparse.tileHeight, LevelExtent(sparse.height, mip));
}

void TextureIdMapGLES::UpdateSparseTextureTile(GfxDeviceGLES& device, TextureID id, int32_t tileX, int32_t tileY, int32_t mip, const void* data)
{
    const GLESSparseTexture* found = FindSparseTexture(id);
    if (!found || mip < 0)
        return;
    // Copied, so the layout does not depend on the map entry during the device calls below.
    const GLESSparseTexture sparse = *found;
    // A tile outside the level has no pages (and its offset may not even be a number GL takes).
    const int64_t left = int64_t(tileX) * sparse.tileWidth;
    // Multiplied in 64 bits: tile 20000000 with 128 texel tiles starts at 2560000000, which does
    // not fit in 32.
    const int64_t bottom = int64_t(tileY) * sparse.tileHeight;
    if (left < 0 || bottom < 0 || left >= LevelExtent(sparse.width, mip) || bottom >= LevelExtent(sparse.height, mip))
        return;
    GfxTextureParam binding;
    binding.textureID = id;
    // glTexPageCommitment works on the texture bound to the target and takes no name, so the
    // binding comes first.
    device.SetTextures(kShaderFragment, 1, &binding);
    ApiGLES& api = device.GetApi();
    GLESTexture* texture = GetOrCreate(api, GL_TEXTURE_2D, id);
    if (!texture)
        return;
    // The casts lose nothing: both offsets were found to lie between 0 and a 32-bit level size.
    const int32_t x = int32_t(left);
    const int32_t y = int32_t(bottom);
    // Pages are committed before the upload, because texels written to uncommitted pages are
    // discarded. Null data gives the pages back, and nothing is left to upload.
    if (mip < sparse.mipCount && api.gl.glTexPageCommitment)
        api.gl.glTexPageCommitment(GL_TEXTURE_2D, mip, x, y, 0, sparse.tileWidth, sparse.tileHeight, 1, data ? GL_TRUE : GL_FALSE);
    if (!data)
        return;
    // The data is read as an image of this clamped size, so on a 64 texel level with 128 texel
    // tiles its rows are 64 texels long.
    int32_t width = 0, height = 0;
    SparseTileSize(sparse, mip, width, height);
    device.BeforeTextureUpdate(*texture);
    api.UploadTextureLevel(GL_TEXTURE_2D, sparse.format, mip, x, y, 0, width, height, 1, data,
                           static_cast<size_t>(ComputeImageSize(width, height, sparse.format)), true);
}
