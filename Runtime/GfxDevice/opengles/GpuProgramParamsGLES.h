#pragma once
// What a linked GLSL program reads, turned into the engine's parameter
// set: uniform blocks as constant buffers (keeping the shader's bindings
// unless two share one), plain uniforms by location, block members by
// offset, struct arrays inside blocks, matrices the shader compiler stored
// as vec4 rows, arrays, samplers with their units, images, atomic counters
// and storage blocks.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class ApiGLES;
class GpuProgramParameters;

// The GL uniform index behind each parameter, kept for programs that need
// instancing variants: a variant's locations are found again from them.
struct GLESVariantUniformIndices
{
    struct Value
    {
        // -1 for a plain uniform, else the constant buffer (its binding).
        int32_t constantBuffer = -1;
        // The location, or the offset inside the constant buffer.
        int32_t index = -1;
        uint32_t uniformIndex = 0xFFFFFFFFu;
    };
    // The plain values in their final order, then each constant buffer's.
    dynamic_array<Value> values{kMemGfxDevice};
    // Per built-in matrix entry; uniformIndex 0xFFFFFFFF when unused.
    Value builtinMatrices[6];
    // Per texture parameter, in order.
    dynamic_array<uint32_t> samplers{kMemGfxDevice};
};

// Fills the empty set from the program, which must be current (samplers
// are set to their units). `names`, when given, receives the name ids of
// the parameters that are not built in; `variant`, when given, the uniform
// indices behind them.
void ReflectProgram(ApiGLES& api, uint32_t program, GpuProgramParameters& params, dynamic_array<int32_t>* names,
                    GLESVariantUniformIndices* variant = nullptr);
