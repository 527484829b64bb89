#pragma once
// Moore-Penrose pseudo-inverse of the 3x3 block of a matrix through its singular value
// decomposition (quaternion Jacobi sweeps with approximate Givens angles, column sorting,
// QR by Givens rotations). Singular values below 1e-6 are treated as zero; never fails.
#include "Runtime/Math/Vector4.h"

struct Matrix4x4f;

// The result as three columns of four floats (the fourth component is 0).
void Decompose3x3Jacobi(const Matrix4x4f& matrix, Vector4f outColumns[3]);
