#pragma once
// Whether shadow-map drawing may draw a node's sub-mesh in instanced batches
// instead of one draw per node.
#include <cstdint>

class Shader;
struct RenderNode;

// False when the sub-shader disables batching, the node has a property block
// for the sub-mesh, or it takes its probe lighting from custom values (light
// probe usage 4 in its flags). Otherwise true for batch-renderer-group nodes
// (renderer kinds 13 and 15) whose shader declares an instancing matrix, and
// for mesh and intermediate renderers (kinds 1 and 12) drawn by the standard
// mesh node callback without a batch callback of their own.
bool NodeAllowsInstancedShadowDraw(const RenderNode& node, const Shader& shader, int32_t subShaderIndex, int32_t subMesh);
