#pragma once
// What animation clips may drive on every renderer: the material in a slot
// (kind 21, object-reference curves "m_Materials.Array.data[N]"), material
// property values written into the renderer's own sheet (kind 22,
// "material.<name>" with an optional ".r" .. ".a" or ".x" .. ".w"), and the
// receive-shadows flag and sorting order (kind 26). Made when the renderer
// class starts and only when the program has an animation module.
#include <cstdint>

void RegisterRendererAnimationBindings();
void UnregisterRendererAnimationBindings();

// The curve word of a material property: bits 0-27 the name, 28-29 the
// component (x/r .. w/a), 30-31 the kind.
enum RendererMaterialCurveKind : uint32_t
{
    kMaterialCurveVector = 0,
    kMaterialCurveColor = 1,
    kMaterialCurveFloat = 2,
};
constexpr uint32_t kMaterialCurveNameMask = 0x0FFFFFFFu;
constexpr uint32_t MaterialCurveKind(uint32_t word) { return word >> 30; }
constexpr uint32_t MaterialCurveComponent(uint32_t word) { return (word >> 28) & 3u; }

// The animated sorting order: rounded to the nearest (halves upward), clamped to the
// integer range first (NaN gives 0), then its low 16 bits.
int16_t AnimatedValueToSortingOrder(float value);
