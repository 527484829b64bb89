/*
 * Loads matrices into column registers, multiplies or transposes them there and stores the
 * results, keeping no state between calls. The array kernels share Multiply with the single
 * product. Which overlaps of input and output work depends on the loads that precede each store,
 * so keep that order.
 */
#include "Runtime/Math/Simd/MatrixKernels.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/MatrixColumns.h"

using namespace math4;

namespace
{
// lhs applied to one column: the sum runs in the order k = 0..3 like the textbook product.
float4 ApplyToColumn(const Columns& lhs, float4 column)
{
    return lhs.c[0] * SplatLane<0>(column) + lhs.c[1] * SplatLane<1>(column) + lhs.c[2] * SplatLane<2>(column) +
           lhs.c[3] * SplatLane<3>(column);
}

Columns Multiply(const Columns& lhs, const Columns& rhs)
{
    return {{ApplyToColumn(lhs, rhs.c[0]), ApplyToColumn(lhs, rhs.c[1]), ApplyToColumn(lhs, rhs.c[2]),
             ApplyToColumn(lhs, rhs.c[3])}};
}
} // namespace

void MultiplyMatrices4x4Kernel(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out)
{
    StoreColumns(Multiply(LoadColumns(*lhs), LoadColumns(*rhs)), *out);
}

void CopyMatrix4x4f(const float* source, float* destination)
{
    // All four loads happen before any store, so overlap is harmless.
    const float4 c0 = Load(source), c1 = Load(source + 4), c2 = Load(source + 8), c3 = Load(source + 12);
    Store(destination, c0);
    Store(destination + 4, c1);
    Store(destination + 8, c2);
    Store(destination + 12, c3);
}

void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    // The whole source is in registers before the first store, so source and destination may be
    // the same matrix.
    Columns m = LoadColumns(*source);
    Transpose(m.c[0], m.c[1], m.c[2], m.c[3]);
    StoreColumns(m, *destination);
}

void MultiplyMatrixArrays4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    int i = 0;
    // Both products are finished before either is stored, so out may be a or b itself. With count
    // 5 the loop handles 0 to 3 and the tail handles 4.
    for (; i + 1 < count; i += 2)
    {
        const Columns first = Multiply(LoadColumns(a[i]), LoadColumns(b[i]));
        const Columns second = Multiply(LoadColumns(a[i + 1]), LoadColumns(b[i + 1]));
        StoreColumns(first, out[i]);
        StoreColumns(second, out[i + 1]);
    }
    if (i < count)
        StoreColumns(Multiply(LoadColumns(a[i]), LoadColumns(b[i])), out[i]);
}

void MultiplyMatrixChain4x4(const Matrix4x4f* m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    // a[0] is loaded ahead of the loop, so an empty count has to leave first.
    if (count <= 0)
        return;
    const Columns lhs = LoadColumns(*m);
    Columns next = LoadColumns(a[0]);
    for (int i = 0; i < count; ++i)
    {
        const Columns current = next;
        const Columns rhs = LoadColumns(b[i]);
        // The guard keeps the last round from reading past the end of a.
        if (i + 1 < count)
            next = LoadColumns(a[i + 1]);
        StoreColumns(Multiply(Multiply(lhs, current), rhs), out[i]);
    }
}
