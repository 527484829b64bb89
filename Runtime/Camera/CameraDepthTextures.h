#pragma once
// The depth and depth-normals textures a camera renders before its main pass
// for shaders and image effects that sample the scene's depth, and the pass
// that draws the culled scene's nodes with one shader into them.
#include <cstdint>

class RenderNodeQueue;
class Shader;
struct ShaderPassContext;

// What the depth passes read of the camera's culled scene.
struct CameraDepthPassInputs
{
    // The culled scene's nodes (null: nothing is drawn) and the order to draw
    // them in (null: node order).
    const RenderNodeQueue* nodes = nullptr;
    const uint32_t* order = nullptr;
    uint32_t orderCount = 0;
    // The culling's replacement shader, if any.
    Shader* replacementShader = nullptr;
    // A directional light that casts shadows is visible.
    bool shadowedDirectionalLight = false;
};

// Draws each node in the order: under its world matrix, for every material
// slot, pass 0 of the replacement shader (or of the slot's own shader without
// one) with the slot's values, then the node's own draw of that sub-mesh.
// Slots without material data or shader draw nothing.
void DrawRenderNodesWithPass0(const RenderNodeQueue& queue, const uint32_t* order, uint32_t orderCount, Shader* replacement,
                              ShaderPassContext& context);
void DrawDepthPassNodes(const CameraDepthPassInputs& inputs, Shader* replacement, ShaderPassContext& context);

// The global texture names the passes publish.
const char* const kCameraDepthTextureName = "_CameraDepthTexture";
const char* const kLastCameraDepthTextureName = "_LastCameraDepthTexture";
const char* const kCameraDepthNormalsTextureName = "_CameraDepthNormalsTexture";
const char* const kLastCameraDepthNormalsTextureName = "_LastCameraDepthNormalsTexture";
