#pragma once
// The depth and depth-normals textures a camera renders before its main pass
// for shaders and image effects that sample the scene's depth: the depth
// pass and the replacement pass of the culled scene draw into them.
#include <cstdint>

class Shader;
struct SharedRendererScene;

// What the depth passes read of the camera's culled scene.
struct CameraDepthPassInputs
{
    // The culled scene (null: nothing is drawn).
    SharedRendererScene* scene = nullptr;
    // The culling's replacement shader, if any, and the tag its sub-shaders are matched by.
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    // A directional light that casts shadows is visible.
    bool shadowedDirectionalLight = false;
};

// The global texture names the passes publish.
const char* const kCameraDepthTextureName = "_CameraDepthTexture";
const char* const kLastCameraDepthTextureName = "_LastCameraDepthTexture";
const char* const kCameraDepthNormalsTextureName = "_CameraDepthNormalsTexture";
const char* const kLastCameraDepthNormalsTextureName = "_LastCameraDepthNormalsTexture";
