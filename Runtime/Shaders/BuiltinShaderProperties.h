#pragma once
// Ids of the built-in shader properties the engine sets itself. The two high
// bits of an id give its kind: 00 a dynamic name, 01 a built-in vector, 10 a
// built-in matrix, 11 a built-in texture; the low 30 bits index the kind's
// table of the graphics device's built-in parameter names. The seven
// spherical-harmonics vectors sit at 68-74 of the vector table.
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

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
inline constexpr int32_t kBuiltinShaderMatrixBits = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t kBuiltinShaderTextureBits = static_cast<int32_t>(0xC0000000u);
inline constexpr int32_t kBuiltinShaderKindMask = static_cast<int32_t>(0xC0000000u);
inline constexpr int32_t kBuiltinShaderIndexMask = 0x3FFFFFFF;
inline constexpr int32_t kFirstSHBuiltinVectorIndex = 68;
inline constexpr ShaderPropertyID kFirstSHShaderProperty{kBuiltinShaderVectorBits | kFirstSHBuiltinVectorIndex};

constexpr ShaderPropertyID GetBuiltinShaderVectorID(BuiltinShaderVectorIndex index)
{
    return ShaderPropertyID{kFirstSHShaderProperty.index + index};
}

// True for the ids of the three built-in kinds (-1 is none of them).
constexpr bool IsBuiltinShaderPropertyID(int32_t id)
{
    return id != -1 && (id & kBuiltinShaderKindMask) != 0;
}

// The built-in id of a name (vectors, then matrices, then textures, aliases
// and array names included); -1 when it names none.
int32_t ClassifyBuiltinShaderPropertyName(const char* name);
// The table's name of a built-in id; "<noninit>" past its table; null for
// -1 and dynamic ids.
const char* GetBuiltinShaderPropertyName(int32_t id);
inline const char* GetBuiltinShaderPropertyName(ShaderPropertyID id)
{
    return GetBuiltinShaderPropertyName(id.index);
}
// The built-in id of a name; invalid when it names none.
inline ShaderPropertyID FindBuiltinShaderProperty(const char* name)
{
    return ShaderPropertyID{ClassifyBuiltinShaderPropertyName(name)};
}
