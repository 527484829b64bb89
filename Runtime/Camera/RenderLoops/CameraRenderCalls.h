#pragma once
// What the camera loop asks of the render loops for each camera: culling,
// rendering a mono camera or the eyes of a stereo one, the renderer scene
// around them and the reflection-probe tick after all cameras. The render
// loops install their functions; until then each call does nothing, and tests
// install recording ones.
#include <cstdint>

class Camera;

// The result of one camera's culling.
struct CullResults
{
    bool valid = false;
    int32_t renderingPath = -1;
    bool usesReplacementShader = false;
    // The shadow maps culled for the camera's lights (not owned).
    const void* shadowRecord = nullptr;
};

inline constexpr int32_t kCameraRenderFlagsFromLoop = 0x4;

struct CameraRenderCalls
{
    void (*beginRendererScene)() = nullptr;
    void (*endRendererScene)() = nullptr;
    void (*cull)(Camera& camera, CullResults& results, int32_t extraFlags) = nullptr;
    void (*render)(Camera& camera, CullResults& results, int32_t renderFlags) = nullptr;
    void (*renderStereoEyes)(Camera& camera, int32_t renderFlags) = nullptr;
    void (*reflectionProbeTick)() = nullptr;
};

// Null restores the empty calls.
void SetCameraRenderCalls(const CameraRenderCalls* calls);
const CameraRenderCalls& GetCameraRenderCalls();
