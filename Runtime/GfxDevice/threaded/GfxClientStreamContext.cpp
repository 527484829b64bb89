/*
 * Puts the per-stream flags and the stencil reference back to a new context's values.
 */
#include "Runtime/GfxDevice/threaded/GfxClientStreamContext.h"

void GfxClientStreamContext::Clear()
{
    patches.Clear();
    unrecordable = false;
    stageStateValid = false;
    for (uint8_t& stage : stageHasProgram)
        stage = 0;
    stencilRef = 0;
    stencilRefSet = false;
}
