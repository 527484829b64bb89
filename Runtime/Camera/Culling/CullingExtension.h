#pragma once
// A module's addition to a culled pass: render nodes it appends after the
// visible renderers, and its clean-up when the cull results go. Only the
// terrain module registers them, so in this build the list stays empty.
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"

class CullingExtension : public RenderNodeExtraSource
{
public:
    virtual void Cleanup() = 0;
};
