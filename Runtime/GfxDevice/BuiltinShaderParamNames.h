#pragma once
// The names of the engine's built-in shader parameters, in four kinds
// (instance matrices, vectors, matrices, default textures): each kind's names
// in built-in index order, and a name lookup that also knows older alias
// names and array names. Vector and matrix array names cover several
// consecutive indices; the element count is kept at the array's first index.
#include <cstdint>

constexpr int32_t kBuiltinInstanceMatrixCount = 6;
constexpr int32_t kBuiltinVectorCount = 121;
constexpr int32_t kBuiltinMatrixCount = 21;
constexpr int32_t kBuiltinTextureCount = 26;

namespace BuiltinShaderParamNames
{
// Builds the sorted lookups once; Cleanup drops them.
void Initialize();
void Cleanup();
bool IsInitialized();
} // namespace BuiltinShaderParamNames

// True and the built-in index for a known name; false leaves the index as it was.
bool GetBuiltinInstanceMatrixIndex(const char* name, int32_t& index);
bool GetBuiltinVectorIndex(const char* name, int32_t& index);
bool GetBuiltinMatrixIndex(const char* name, int32_t& index);
bool GetBuiltinTextureIndex(const char* name, int32_t& index);

// The name at the index; "<noninit>" outside the kind's range.
const char* GetBuiltinInstanceMatrixName(int32_t index);
const char* GetBuiltinVectorName(int32_t index);
const char* GetBuiltinMatrixName(int32_t index);
const char* GetBuiltinTextureName(int32_t index);

// Elements an array name at the index covers (1 for a single value); 0
// outside the kind's range.
uint16_t GetBuiltinVectorArraySize(int32_t index);
uint16_t GetBuiltinMatrixArraySize(int32_t index);
