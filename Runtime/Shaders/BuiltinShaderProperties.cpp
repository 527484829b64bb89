#include "Runtime/Shaders/BuiltinShaderProperties.h"
#include <cstring>

namespace
{
constexpr const char* kBuiltinVectorNames[kShaderVecBuiltinCount] = {
    "quarn_SHAr", "quarn_SHAg", "quarn_SHAb", "quarn_SHBr", "quarn_SHBg", "quarn_SHBb", "quarn_SHC",
};
}

const char* GetBuiltinShaderPropertyName(ShaderPropertyID id)
{
    if (id.index < 0 || id.index >= kShaderVecBuiltinCount)
        return nullptr;
    return kBuiltinVectorNames[id.index];
}

ShaderPropertyID FindBuiltinShaderProperty(const char* name)
{
    if (!name)
        return ShaderPropertyID{};
    for (int32_t i = 0; i < kShaderVecBuiltinCount; ++i)
    {
        if (std::strcmp(kBuiltinVectorNames[i], name) == 0)
            return ShaderPropertyID{i};
    }
    return ShaderPropertyID{};
}
