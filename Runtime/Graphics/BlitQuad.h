#pragma once
// The full-target quad of texture blits: four vertices of position and one
// texture coordinate covering the 0..1 orthographic square, written into the
// device's dynamic vertex buffer and drawn with the applied pass's channels.
#include <cstdint>
#include "Runtime/Math/Rect.h"

class GfxDevice;

// 20 bytes a vertex: x, y, z, u, v.
struct BlitQuadVertex
{
    float x, y, z, u, v;
};
static_assert(sizeof(BlitQuadVertex) == 20, "blit quad vertices are five floats");

// The quad reading the source rectangle (v from y to y + height, the other
// way round with flip); false when the buffer gave no chunk.
bool DrawBlitQuad(GfxDevice& device, bool flip, const Rectf& sourceRect);
// Draws the quad written last with the blit vertex layout for the channels.
void DrawBlitChunk(GfxDevice& device, uint32_t channels);
