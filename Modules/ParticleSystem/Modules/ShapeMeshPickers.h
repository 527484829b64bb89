#pragma once
// The arithmetic of placing points on a mesh shape's cache: which vertex a
// sequential placement takes, which primitive a weight falls on, where on a
// segment, edge or triangle the point lies, how texture coordinates repeat
// and how a skinned vertex's bones are blended.
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ShapeEmissionCache.h"
#include "Runtime/Math/Color.h"

struct Matrix4x4f;
struct MeshSkinningData;

// Vertex number `counter` of N: Loop walks 0 .. N-1 again and again; the
// other modes go there and back, each end vertex taken twice.
uint32_t SequentialMeshVertex(int32_t mode, uint32_t counter, uint32_t vertexCount);

// The primitive under u * totalWeight (u in [0, 1]) and how far into it the
// weight falls (0 .. 1). Primitives without weight are never chosen; a walk
// that runs off the end gives primitive 0 at 0.
uint32_t ChoosePrimitiveByWeight(const dynamic_array<MeshPrimitive>& primitives, const dynamic_array<MeshPrimitiveLookup>& lookup,
                                 float totalWeight, float u, float& fraction);

// Corner weights of the point at fraction f along a segment (kind 2) or
// along a triangle's edges 0-1, 1-2, 2-0 (kind 3), a third of f each.
void EdgePointWeights(float f, int32_t kind, float weights[3]);
// Corner weights of a uniform point on a triangle from two draws a, b.
void TrianglePointWeights(float a, float b, float weights[3]);
// The byte-wise blend of three corner colours.
ColorRGBA BlendCornerColors(const ColorRGBA corners[3], const float weights[3]);
// A texture coordinate held inside the texture and repeated: 1 reads just
// below 1, 1.25 about 0.25.
float WrapMeshTexCoord(float c);

// The skinning matrix of vertex v: its bones' matrices blended by weight.
// False when the skin has no bones or weights to blend.
bool BlendSkinMatrices(const MeshSkinningData& skin, uint32_t v, Matrix4x4f& out);
