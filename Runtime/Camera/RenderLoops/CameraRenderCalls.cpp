#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"

namespace
{
constexpr CameraRenderCalls MakeStartCameraRenderCalls()
{
    CameraRenderCalls calls;
    calls.cull = &CullCameraInLoop;
    calls.render = &RenderCameraInLoop;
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
