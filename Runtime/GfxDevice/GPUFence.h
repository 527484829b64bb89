#pragma once
// A GPU fence: shared between the main and render threads, each command that
// names it holding a reference until the render thread has used it.
#include <cstdint>
#include "Runtime/Utilities/ThreadSharedObject.h"

struct GPUFence final : ThreadSharedObject
{
    explicit GPUFence(MemLabelId label) : ThreadSharedObject(label) {}

    // The frame value the device stamped it with; 0 before it was inserted.
    uint32_t value = 0;
};
