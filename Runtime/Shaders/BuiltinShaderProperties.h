#pragma once
// Ids of the built-in shader properties the engine sets itself. The seven
// spherical-harmonics vectors have consecutive ids in shader-vector order.
#include "Runtime/Shaders/ShaderPropertySheet.h"

enum BuiltinShaderVectorIndex : int32_t
{
    kShaderVecSHAr = 0,
    kShaderVecSHAg,
    kShaderVecSHAb,
    kShaderVecSHBr,
    kShaderVecSHBg,
    kShaderVecSHBb,
    kShaderVecSHC,
    kShaderVecBuiltinCount,
};

inline constexpr int kSHShaderVectorCount = 7;
inline constexpr ShaderPropertyID kFirstSHShaderProperty{kShaderVecSHAr};

constexpr ShaderPropertyID GetBuiltinShaderVectorID(BuiltinShaderVectorIndex index)
{
    return ShaderPropertyID{index};
}

// The property's name ("quarn_SHAr", ...); null for an id that is not built in.
const char* GetBuiltinShaderPropertyName(ShaderPropertyID id);
// The built-in id of a name; invalid when it names none.
ShaderPropertyID FindBuiltinShaderProperty(const char* name);
