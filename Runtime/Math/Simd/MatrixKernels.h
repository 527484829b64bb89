#pragma once
// Four-lane 4x4 matrix kernels over raw pointers; none allocates.
struct Matrix4x4f;

// out = lhs rhs; out must not be one of the operands.
void MultiplyMatrices4x4Kernel(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out);
// Copies 64 bytes; source and destination may overlap.
void CopyMatrix4x4f(const float* source, float* destination);
void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);
// out[i] = a[i] b[i], two at a time.
void MultiplyMatrixArrays4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
// out[i] = (m a[i]) b[i]. a[i + 1] is read before out[i] is written, so out may be a itself.
void MultiplyMatrixChain4x4(const Matrix4x4f* m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
