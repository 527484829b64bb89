#pragma once
// Writes quad vertices for 2D geometry. The source is packed 20-byte vertices {position,
// texture coordinate}; the position is transformed as a point. Outputs per vertex:
//   plain:                {position; colour; uv}, 24 bytes
//   with normal:          {position; normal = -column 2; colour; uv}, 36 bytes
//   with normal, tangent: {position; normal; tangent = (column 0 xyz, -1); colour; uv}, 52 bytes
#include "Runtime/Math/Color.h"

struct Matrix4x4f;

void WriteSpriteVertices(const void* source, const void* sourceEnd, const Matrix4x4f& matrix, void* destination,
                         ColorRGBA color);
void WriteSpriteVerticesWithNormal(const void* source, const void* sourceEnd, const Matrix4x4f& matrix,
                                   void* destination, ColorRGBA color);
void WriteSpriteVerticesWithNormalTangent(const void* source, const void* sourceEnd, const Matrix4x4f& matrix,
                                          void* destination, ColorRGBA color);
