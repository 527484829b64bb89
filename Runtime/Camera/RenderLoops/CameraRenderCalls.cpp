#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"

namespace
{
CameraRenderCalls gCameraRenderCalls;
}

void SetCameraRenderCalls(const CameraRenderCalls* calls)
{
    gCameraRenderCalls = calls ? *calls : CameraRenderCalls();
}

const CameraRenderCalls& GetCameraRenderCalls()
{
    return gCameraRenderCalls;
}
