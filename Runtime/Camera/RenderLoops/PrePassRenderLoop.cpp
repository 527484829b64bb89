#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/Camera.h"

void DoDeferredLightingLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& opaque, dynamic_array<RenderObjectData>& forward,
                            CullResults& /*results*/, DeferredPathOutputs& outputs)
{
    outputs = DeferredPathOutputs();
    if (!context.camera)
        return;
    // Drawn forward until the light pre-pass draws its own.
    context.camera->Clear();
    forward = opaque;
}
