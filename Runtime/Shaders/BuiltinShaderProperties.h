#pragma once
// Ids of the built-in shader properties the engine sets itself. Built-in
// vector ids carry the top bits 01 over their index in the built-in vector
// table; the seven spherical-harmonics vectors sit at 68-74 there, in
// shader-vector order. Names interned at run time count from 0 and never
// reach these bits.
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
inline constexpr int32_t kBuiltinShaderVectorBits = 0x40000000;
inline constexpr int32_t kFirstSHBuiltinVectorIndex = 68;
inline constexpr ShaderPropertyID kFirstSHShaderProperty{kBuiltinShaderVectorBits | kFirstSHBuiltinVectorIndex};

constexpr ShaderPropertyID GetBuiltinShaderVectorID(BuiltinShaderVectorIndex index)
{
    return ShaderPropertyID{kFirstSHShaderProperty.index + index};
}

// The property's name ("quarn_SHAr", ...); null for an id that is not built in.
const char* GetBuiltinShaderPropertyName(ShaderPropertyID id);
// The built-in id of a name; invalid when it names none.
ShaderPropertyID FindBuiltinShaderProperty(const char* name);
