#pragma once
// The materials a render pipeline asset supplies in place of the built-in
// defaults, by kind: 0 the default material, 1 particles, 2 lines,
// 3 terrain, 4 UI, 5 UI overdraw, 6 UI with ETC1 alpha, 7 2D.
#include <cstdint>

class Material;

constexpr int32_t kRenderPipelineDefaultMaterialKinds = 8;

// The native material of what the asset's getter for the kind returns. Null
// for a kind out of range (the asset is not asked), without an asset, its
// managed object or the getter, and for a null or non-material result.
Material* GetRenderPipelineDefaultMaterial(int32_t kind);
