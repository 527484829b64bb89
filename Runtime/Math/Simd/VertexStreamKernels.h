#pragma once
// Transforms interleaved vertex streams by one matrix into packed destinations. Per vertex the
// position (as a point), the normal and the tangent xyz (as directions; tangent w copied) are
// read from the source and written packed, followed by k bytes copied from the extra source.
// Source and extra source advance by the stride, the destination by its packed size, until
// the source reaches its end. Nothing is written past the last destination vertex.
struct Matrix4x4f;

using TransformVertexStreamFunction = void (*)(const void* source, const void* sourceEnd, const void* extraSource,
                                               const Matrix4x4f& matrix, void* destination, int sourceStride);

// Index k / 4 for k = 0, 4, ..., 20 extra bytes: positions alone (12 + k bytes out); add 6 for
// positions and normals (24 + k bytes out).
extern const TransformVertexStreamFunction VertexStreamTransformTable[12];
// Index k / 4: positions, normals and tangents (40 + k bytes out).
extern const TransformVertexStreamFunction VertexStreamTransformTangentTable[6];
