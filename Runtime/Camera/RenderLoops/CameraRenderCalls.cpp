#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"
#include "Runtime/Camera/Camera.h"

namespace
{
void RenderStereoEyesInLoop(Camera& camera, int32_t renderFlags)
{
    camera.RenderStereoEyes(renderFlags, 0, &Camera::DefaultPerformEyeRenderFunction);
}

constexpr CameraRenderCalls MakeStartCameraRenderCalls()
{
    CameraRenderCalls calls;
    calls.cull = &CullCameraInLoop;
    calls.render = &RenderCameraInLoop;
    calls.renderStereoEyes = &RenderStereoEyesInLoop;
    return calls;
}

CameraRenderCalls gCameraRenderCalls = MakeStartCameraRenderCalls();
} // namespace

void SetCameraRenderCalls(const CameraRenderCalls* calls)
{
    gCameraRenderCalls = calls ? *calls : MakeStartCameraRenderCalls();
}

const CameraRenderCalls& GetCameraRenderCalls()
{
    return gCameraRenderCalls;
}
