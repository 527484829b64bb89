#pragma once
// The standard transform update of renderers whose world bounds are their
// local bounds under their rendering transform: the callbacks a renderer kind
// registers with the renderer update manager when it needs nothing else.
// For each changed transform every renderer of the kind on its game object
// gets its world matrix (the previous one rolled once per frame), its
// transform type and world bounds, also written into the scene's bounds.
#include "Runtime/Graphics/BaseRenderer.h"

void RegisterStandardRendererTransformUpdate(RendererKind kind);
