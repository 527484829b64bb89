/*
 * Clears one variant's binding record and appends material textures to it, the separate count and
 * the array always changing together.
 */
#include "Runtime/Shaders/ShaderImpl/SubProgramBufferBindings.h"

void SubProgramBufferBindings::Reset()
{
    builtinTextureCount = 0;
    // Both indices return to -1, so no slot keeps a binding from an earlier analysis.
    for (SubProgramTextureSlot& slot : builtinTextures)
        slot = SubProgramTextureSlot();
    perMaterialBindIndex = -1;
    perDrawBindIndex = -1;
    instancingBindIndex = -1;
    instancingBits = 0;
    materialTextureCount = 0;
    materialTextures.clear_dealloc();
}

bool SubProgramBufferBindings::AddMaterialTexture(int32_t slot, int32_t bindIndex, int32_t samplerIndex)
{
    if (materialTextureCount >= kMaxMaterialTextures)
        return false;
    materialTextures.push_back({slot, bindIndex, samplerIndex});
    ++materialTextureCount;
    return true;
}
