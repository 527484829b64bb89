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
    const int32_t slot = id.index - kFirstSHShaderProperty.index;
    if (slot < 0 || slot >= kShaderVecBuiltinCount)
        return nullptr;
    return kBuiltinVectorNames[slot];
}

ShaderPropertyID FindBuiltinShaderProperty(const char* name)
{
    if (!name)
        return ShaderPropertyID{};
    for (int32_t i = 0; i < kShaderVecBuiltinCount; ++i)
    {
        if (std::strcmp(kBuiltinVectorNames[i], name) == 0)
            return GetBuiltinShaderVectorID(static_cast<BuiltinShaderVectorIndex>(i));
    }
    return ShaderPropertyID{};
}
