/*
 * Gives null for every kind, the argument being ignored entirely.
 */
#include "Runtime/Graphics/RenderPipelineDefaultMaterials.h"

Material* GetRenderPipelineDefaultMaterial(int32_t)
{
    return nullptr;
}
