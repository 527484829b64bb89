#pragma once
// Steps shared by the render-node draw callbacks.
#include <cstdint>

class GfxDevice;
struct CachedStencilState;
struct RenderNode;

// The stencil state with reference value 1 (the mask stencil presets test against it).
void SetStencilStateWithRefOne(GfxDevice& device, const CachedStencilState* state);
// The node's property block for the sub-mesh (its own entry when the node
// keeps one per sub-mesh, else its single one) onto the device, if any.
void ApplyRenderNodeSubMeshData(GfxDevice& device, const RenderNode& node, int32_t subMesh);
