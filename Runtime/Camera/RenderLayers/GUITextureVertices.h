#pragma once
// The geometry GUI textures draw: 24-byte vertices (position, 8-bit RGBA
// colour, texture coordinate 0) and the 3 x 3 cells of a nine-sliced quad.
#include <cstdint>

class GfxDevice;
class ProfilerMarker;
class VertexDeclaration;

struct GUITextureVertex
{
    float x, y, z;
    // Red in the lowest byte.
    uint32_t color;
    float u, v;
};
static_assert(sizeof(GUITextureVertex) == 24, "GUI vertices are 24 bytes");

constexpr uint32_t kGUINineSliceVertexCount = 16;
constexpr uint32_t kGUINineSliceIndexCount = 54;

// 16 vertices row by row (row r at ys[r] with vs[r], column c at xs[c] with
// us[c], z 0, the colour) and two triangles per cell, cells row by row:
// with v = row * 4 + column, (v, v + 4, v + 1) and (v + 1, v + 4, v + 5).
void WriteGUINineSliceGeometry(GUITextureVertex* vertices, uint16_t* indices, const float xs[4], const float ys[4], const float us[4],
                               const float vs[4], uint32_t color);

// The declaration of the GUI vertex layout for the channels a pass asks for.
VertexDeclaration* GetGUITextureVertexDeclaration(GfxDevice& device, uint32_t channels);

// "GUITexture.Draw", around every pass a GUI texture draws.
const ProfilerMarker& GetGUITextureDrawMarker();
