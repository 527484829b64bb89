#pragma once
// The GI environment cube made from the active scene's ambient settings:
// six faces of size x size linear float RGBA texels in cube-map order (+X,
// -X, +Y, -Y, +Z, -Z), each face row by row. A trilight ambient paints the
// faces equator, equator, sky, ground, equator, equator; a flat ambient
// fills the sky colour made linear.
#include <cstdint>

class RenderSettings;

// False for a null output, without render settings, and where rendering
// the skybox material into the faces cannot be done.
bool ProcessSkybox(int32_t size, float* output);
bool ProcessSkybox(const RenderSettings& settings, int32_t size, float* output);

// One face of read-back pixels into the output: with gamma-space values each
// channel becomes linear after the multiplier, with linear values it goes
// through gamma first; alpha becomes 1. Values above 1 keep their range.
// Formats other than 8-bit ARGB (5) and 32-bit float ARGB (6) are left alone.
void ConvertSkyboxFace(const void* pixels, int32_t textureFormat, int32_t size, float multiplier, bool gammaSpace, float* face);
