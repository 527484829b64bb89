#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

GfxResourceIDMap& TextureIdMapGLES::GetMap()
{
    // Lives until the process ends: records may be looked up during shutdown.
    static GfxResourceIDMap* map = new GfxResourceIDMap(true);
    return *map;
}

GLESTexture* TextureIdMapGLES::Find(TextureID id)
{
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
        texture = new (memory) GLESTexture();
        map.SetResource(id, texture);
    }
    return texture;
}

GLESTexture* TextureIdMapGLES::GetOrCreate(ApiGLES& api, uint32_t target, TextureID id)
{
    GLESTexture* texture = GetOrCreateRecord(id);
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
    GetMap().SetResource(id, nullptr);
    texture->~GLESTexture();
    FreeMemory(texture, kMemGfxDevice);
}

void TextureIdMapGLES::Remove(ApiGLES& api, TextureID id)
{
    GLESTexture* texture = Find(id);
    if (!texture)
        return;
    if (texture->name != 0)
        api.DeleteTexture(texture->name);
    if (texture->imageView != 0)
        api.DeleteTexture(texture->imageView);
    Release(id);
}
