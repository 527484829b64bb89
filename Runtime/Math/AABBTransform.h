#pragma once
// Bounding boxes under a matrix.
struct AABB;
struct Matrix4x4f;
struct MinMaxAABB;

// The axis-aligned box that encloses `box` transformed by the 3x4 part of the
// matrix (Arvo's method). `out` may be `box`.
void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& out);

// Grows `accumulator` to hold the eight corners of `box` carried by the
// matrix (as points). Start from an empty box: minimum +infinity, maximum
// -infinity.
void TransformAABBByCorners(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& accumulator);
