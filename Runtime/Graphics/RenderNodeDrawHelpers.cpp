/*
 * Sets device state for a node's draw; when a sub-mesh has no property block, this code leaves the
 * device's instance properties untouched.
 */
#include "Runtime/Graphics/RenderNodeDrawHelpers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderNode.h"

void SetStencilStateWithRefOne(GfxDevice& device, const CachedStencilState* state)
{
    device.SetStencilState(state, 1);
}

void ApplyRenderNodeSubMeshData(GfxDevice& device, const RenderNode& node, int32_t subMesh)
{
    if (const ShaderPropertySheet* block = node.GetPropertyBlock(subMesh))
        device.SetInstanceProperties(*block);
}
