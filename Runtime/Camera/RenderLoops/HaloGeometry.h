#pragma once
// The vertices of visible halos: blocks of up to 64 halos, each drawn as 21
// triangle-strip vertices (a fan of eight triangles around a raised centre
// whose repeated first and last vertices join neighbours with degenerate
// triangles). Pure functions, run on geometry jobs.
#include <cstdint>
#include "Runtime/Camera/RenderLoops/HaloManager.h"

constexpr uint32_t kHaloBlockCapacity = 64;
constexpr uint32_t kHaloVertexCount = 21;

struct HaloVertex
{
    Vector3f position;
    ColorRGBA color;
    float uv[2];
};
static_assert(sizeof(HaloVertex) == 24, "position, 8-bit colour, one uv");

// Halos of one view with both positions filled.
struct HaloBlock
{
    Halo instances[kHaloBlockCapacity];
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    uint32_t count = 0;
    // Around the world position facing the camera (stereo) instead of in view space.
    bool worldSpace = false;
};

// The colour a halo is drawn with at view depth z: faded towards transparent
// black between -2 size and -size, then into linear space when asked.
ColorRGBA ComputeHaloColor(const ColorRGBA& color, float size, float viewZ, bool linearColorSpace);
// Writes count x 21 vertices.
void BuildHaloBlockVertices(const HaloBlock& block, bool linearColorSpace, HaloVertex* out);
