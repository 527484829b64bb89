/*
 * Keeps the table of functions the camera loop calls, starting with the built-in ones and
 * replaceable as a whole through SetCameraRenderCalls.
 */
#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ReflectionProbes.h"

namespace
{
void RenderStereoEyesInLoop(Camera& camera, int32_t renderFlags)
{
    camera.RenderStereoEyes(renderFlags, 0, &Camera::DefaultPerformEyeRenderFunction);
}

// The installed reflection system's tick, whose built-in form runs the probes' update.
void TickReflectionProbesInLoop()
{
    TickRuntimeReflectionSystem();
}

constexpr CameraRenderCalls MakeStartCameraRenderCalls()
{
    // The two renderer-scene calls stay null here, so callers must test them before use.
    CameraRenderCalls calls;
    calls.cull = &CullCameraInLoop;
    calls.render = &RenderCameraInLoop;
    calls.renderStereoEyes = &RenderStereoEyesInLoop;
    calls.reflectionProbeTick = &TickReflectionProbesInLoop;
    return calls;
}

CameraRenderCalls gCameraRenderCalls = MakeStartCameraRenderCalls();
} // namespace

void SetCameraRenderCalls(const CameraRenderCalls* calls)
{
    // The table is copied whole: null members replace installed ones too, and the caller's struct
    // needn't outlive the call.
    gCameraRenderCalls = calls ? *calls : MakeStartCameraRenderCalls();
}

const CameraRenderCalls& GetCameraRenderCalls()
{
    return gCameraRenderCalls;
}
