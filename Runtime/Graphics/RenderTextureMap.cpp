/*
 * Keeps one table, built on first use, from surface address to owning texture. It takes no lock
 * and owns neither side, so an entry has to be removed before its surface is freed.
 */
#include "Runtime/Graphics/RenderTextureMap.h"
#include "Runtime/Containers/hash_map.h"

namespace
{
using SurfaceToTexture = core::hash_map<const RenderSurfaceBase*, RenderTexture*>;

SurfaceToTexture& GetMap()
{
    static SurfaceToTexture sMap(kMemRenderer);
    return sMap;
}
} // namespace

void RenderTextureMap::Set(const RenderSurfaceBase* surface, RenderTexture* texture)
{
    if (!surface)
        return;
    // A null slot means no entry could be made; the mapping is then silently dropped.
    if (RenderTexture** slot = GetMap().find_or_insert(surface))
        *slot = texture;
}

void RenderTextureMap::Remove(const RenderSurfaceBase* surface)
{
    if (surface)
        GetMap().erase(surface);
}

RenderTexture* RenderTextureMap::Find(const RenderSurfaceBase* surface)
{
    if (!surface)
        return nullptr;
    const SurfaceToTexture& map = GetMap();
    const auto found = map.find(surface);
    return found == map.end() ? nullptr : found->second;
}

uint32_t RenderTextureMap::GetCount()
{
    return uint32_t(GetMap().size());
}

void RenderTextureMap::Clear()
{
    GetMap().clear();
}
