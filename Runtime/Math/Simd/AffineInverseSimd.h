#pragma once
// The inverse of an affine matrix in four lanes, for code that inverts many
// matrices in a row (instanced world-to-object matrices).
struct Matrix4x4f;

// The same bytes as InvertAffineMatrix: the same operations in the same
// order, lane by lane, without fused multiply-add. A matrix whose 3x3 part
// is (close to) singular gives all zeros and false.
bool InvertAffineMatrixSimd(const Matrix4x4f& in, Matrix4x4f& out);
// The same, written as 16 column-major floats at out (any alignment).
bool InvertAffineMatrixSimd(const Matrix4x4f& in, float* out);
