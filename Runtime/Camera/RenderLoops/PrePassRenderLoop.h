#pragma once
// The legacy deferred lighting path (rendering path 2): the opaque objects'
// normals and specular power drawn into one buffer, the lights accumulated
// from it into a light buffer, then the objects drawn again, reading the
// light buffer, into the camera target. Main thread only. Objects without a
// legacy deferred sub-shader go back to the driver's forward list.
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"

struct CullResults;

void DoDeferredLightingLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& opaque, dynamic_array<RenderObjectData>& forward,
                            CullResults& results, DeferredPathOutputs& outputs);
