#pragma once
// Content hashes of what the realtime GI solver is fed, so it is fed again
// only when something changed: a light record, a light's parameters, the
// environment lighting with its skybox, a material. All are SpookyHash V2
// 128-bit values chained through their two seeds; float inputs that come
// from transforms are quantised to the integer of v × 1000 + 0.5, so moves
// below a thousandth of a unit change nothing.
#include <cstdint>
#include "Runtime/Utilities/Hash128.h"

class Material;
class RenderSettings;
struct LightDataGI;
struct Matrix4x4f;
struct SharedLightData;
struct Vector3f;

int32_t QuantizeGIFloat(float value);
// The 16 quantised values of a matrix as one block, seeds (0, 0).
Hash128 HashQuantizedMatrix(const Matrix4x4f& matrix);
Hash128 HashQuantizedVector(const Vector3f& vector);

// Bytes 4 to 87 of the record, seeds (0, 0).
Hash128 HashLightDataGI(const LightDataGI& record);
// The light's type, placement (a directional light's without its
// position), range, angle, colour, bounce, shadows and temperature, and
// the graphics settings' two light switches.
Hash128 HashLight(const SharedLightData& light);
// The current render settings' ambient (zero seeds and then the mode
// without settings); ends with the mode and 201512230.
Hash128 HashEnvironmentLighting();
Hash128 HashEnvironmentLighting(const RenderSettings& settings);
// The material's saved properties in an order of their own, its lightmap
// flags and keywords, the colour space and the albedo boost; (0, 0) for null.
Hash128 HashMaterialForGI(const Material* material);

// The sample functions of the GI light falloff tables.
float InverseSquareWindowedFalloff(float x, float k);
float InverseSquareFalloff(float x);
