#pragma once
// What one draw applies a pass with besides the material: the enabled
// keywords, the global property values and whether stencil state is set.
// One process-wide instance exists between graphics start-up and shutdown;
// render code takes copies.
#include <cstdint>
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

struct ShaderPassContext
{
    ShaderPassContext() = default;
    ShaderPassContext(const ShaderPassContext& other) { CopyFrom(other); }
    ShaderPassContext& operator=(const ShaderPassContext& other)
    {
        CopyFrom(other);
        return *this;
    }
    void CopyFrom(const ShaderPassContext& other);

    // Copied along, not read by the shader code.
    uint32_t leadingWord = 0;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties{kMemShader};
    // False: a pass sets only the stencil reference, not the stencil state.
    bool stencilStateEnabled = true;
};
