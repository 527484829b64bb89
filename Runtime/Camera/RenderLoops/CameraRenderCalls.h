#pragma once
// What the camera loop asks of the render loops for each camera: culling,
// rendering a mono camera or the eyes of a stereo one, the renderer scene
// around them and the reflection-probe tick after all cameras. The camera
// road's culling and render are there from the start; the render loops install their
// functions (until then those calls do nothing), and tests install recording ones.
#include <cstdint>
#include "Runtime/Camera/CullResults.h"

class Camera;

inline constexpr int32_t kCameraRenderFlagsFromLoop = 0x4;

// The camera loop's culling: Camera::Cull with the extra flags.
void CullCameraInLoop(Camera& camera, CullResults& results, int32_t extraFlags);
// The camera loop's render: Camera::Render with the global pass context and
// the default perform-render functor.
void RenderCameraInLoop(Camera& camera, CullResults& results, int32_t renderFlags);

struct CameraRenderCalls
{
    void (*beginRendererScene)() = nullptr;
    void (*endRendererScene)() = nullptr;
    void (*cull)(Camera& camera, CullResults& results, int32_t extraFlags) = nullptr;
    void (*render)(Camera& camera, CullResults& results, int32_t renderFlags) = nullptr;
    void (*renderStereoEyes)(Camera& camera, int32_t renderFlags) = nullptr;
    void (*reflectionProbeTick)() = nullptr;
};

// Null restores the calls installed from the start.
void SetCameraRenderCalls(const CameraRenderCalls* calls);
const CameraRenderCalls& GetCameraRenderCalls();
