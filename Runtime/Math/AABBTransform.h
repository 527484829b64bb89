#pragma once
// Bounding boxes under a matrix.
struct AABB;
struct Matrix4x4f;

// The axis-aligned box that encloses `box` transformed by the 3x4 part of the
// matrix (Arvo's method). `out` may be `box`.
void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& out);
