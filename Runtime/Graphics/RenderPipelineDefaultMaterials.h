#pragma once
// The active render pipeline's default materials by kind (0 the default
// material, up to 7).
#include <cstdint>

class Material;

constexpr int32_t kRenderPipelineDefaultMaterialKinds = 8;

// Null when no render pipeline is active, it gives none, or the kind is out
// of range. The player runs no scriptable pipeline yet, so it is always null.
Material* GetRenderPipelineDefaultMaterial(int32_t kind);
