#pragma once
// What the client keeps per stream it writes to: the command ring (context 0)
// or the recording stream of a display list (context 1). While a list records,
// the program-parameter packer notes here where each refreshable value sits.
#include <cstdint>
#include "Runtime/GfxDevice/GpuProgramParameters.h"

class ThreadedStreamBuffer;

struct GfxClientStreamContext
{
    static constexpr int kStageCount = 6;

    explicit GfxClientStreamContext(MemLabelId label) : patches(label) {}
    // Empties the patch tables and the flags (the stream is kept).
    void Clear();

    ThreadedStreamBuffer* stream = nullptr;
    GpuProgramPatchRecorder patches;
    // An operation whose commands cannot be replayed was recorded.
    bool unrecordable = false;
    // SetShadersMainThread ran in this context.
    bool stageStateValid = false;
    uint8_t stageHasProgram[kStageCount] = {};
    int32_t stencilRef = 0;
    // SetStencilRef ran in this context.
    bool stencilRefSet = false;
};
