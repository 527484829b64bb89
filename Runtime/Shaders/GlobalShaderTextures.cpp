/*
 * Maps property ids to texture ids in a flat list, with one mutex held over every search and
 * change. An id occurs at most once, because setting looks for an existing entry before it
 * appends.
 */
#include "Runtime/Shaders/GlobalShaderTextures.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct GlobalShaderTexture
{
    int32_t name;
    uint32_t textureID;
};

// Few names are set at once: a flat list.
dynamic_array<GlobalShaderTexture>& GlobalTextures()
{
    static dynamic_array<GlobalShaderTexture> sTextures(kMemShader);
    return sTextures;
}

Mutex gGlobalTexturesLock;
} // namespace

void SetGlobalShaderTexture(const FastPropertyName& name, uint32_t textureID)
{
    // The list therefore never holds -1, and a lookup with an invalid name gives 0.
    if (!name.IsValid())
        return;
    Mutex::AutoLock lock(gGlobalTexturesLock);
    dynamic_array<GlobalShaderTexture>& textures = GlobalTextures();
    for (GlobalShaderTexture& entry : textures)
    {
        if (entry.name == name.index)
        {
            // Texture 0 does not remove the entry; a lookup then gives 0, just as for a name that
            // was never set.
            entry.textureID = textureID;
            return;
        }
    }
    textures.push_back({name.index, textureID});
}

uint32_t GetGlobalShaderTexture(const FastPropertyName& name)
{
    Mutex::AutoLock lock(gGlobalTexturesLock);
    for (const GlobalShaderTexture& entry : GlobalTextures())
    {
        if (entry.name == name.index)
            return entry.textureID;
    }
    return 0;
}

void ClearGlobalShaderTexturesForTests()
{
    Mutex::AutoLock lock(gGlobalTexturesLock);
    GlobalTextures().clear();
}
