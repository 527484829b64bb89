#include "Runtime/Shaders/ShaderImpl/SubProgramBufferBindings.h"

void SubProgramBufferBindings::Reset()
{
    const int32_t arraySize = instancingArraySize;
    *this = SubProgramBufferBindings();
    instancingArraySize = arraySize;
}

bool SubProgramBufferBindings::AddMaterialTexture(int32_t slot, int32_t bindIndex, int32_t samplerIndex)
{
    if (materialTextureCount >= kMaxMaterialTextures)
        return false;
    materialTextures[materialTextureCount++] = {slot, bindIndex, samplerIndex};
    return true;
}
