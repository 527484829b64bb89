// 4x4 product and general inverse against plain scalar baselines written here: the textbook
// triple loop and a Gauss-Jordan elimination with partial pivoting over a 4x8 array.
#include <benchmark/benchmark.h>
#include <cmath>
#include <utility>
#include <vector>
#include "Runtime/Math/Matrix4x4.h"

namespace
{
constexpr int kMatrices = 256;

// The same seed gives the same matrices on every call, which is how the scalar and engine
// benchmarks get equal inputs.
std::vector<Matrix4x4f> MakeMatrices(uint32_t seed)
{
    std::vector<Matrix4x4f> matrices(kMatrices);
    for (Matrix4x4f& m : matrices)
    {
        for (float& e : m.m_Data)
        {
            // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits fit a float exactly and scale to [0, 1), then to [-2, 2). From
            // seed 1 the first state is 1015568748; shifted it is 3967065, about 0.2365 of the
            // range, giving about -1.054.
            e = static_cast<float>(seed >> 8) / 16777216.0f * 4.0f - 2.0f;
        }
        // Moves the diagonal into about 2 to 6, larger on the whole than the other elements.
        for (int i = 0; i < 4; ++i)
            m.Get(i, i) += 4.0f;
    }
    return matrices;
}

// out must be a different matrix from a and b, since elements are stored while the inputs are
// still being read.
void ScalarMultiply(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.Get(r, k) * b.Get(k, c);
            out.Get(r, c) = sum;
        }
}

// Reduces the left half of [in | identity] to the identity; the same row operations turn the right
// half into the inverse. Returns false and leaves out untouched when no usable pivot remains.
bool ScalarGaussJordan(const Matrix4x4f& in, Matrix4x4f& out)
{
    float w[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            w[r][c] = in.Get(r, c);
            w[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    for (int col = 0; col < 4; ++col)
    {
        // Takes the largest remaining value in the column to limit rounding error. Rows above col
        // have already served as pivots and are not searched.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(w[r][col]) > std::fabs(w[pivot][col]))
                pivot = r;
        if (w[pivot][col] == 0.0f)
            return false;
        for (int c = 0; c < 8; ++c)
            std::swap(w[col][c], w[pivot][c]);
        // Saved first, because the loop overwrites w[col][col] with 1.
        const float inverse = 1.0f / w[col][col];
        for (int c = 0; c < 8; ++c)
            w[col][c] *= inverse;
        for (int r = 0; r < 4; ++r)
        {
            if (r == col)
                continue;
            // Also saved before the loop, which clears w[r][col] when c reaches col. Rows above
            // the pivot are cleared too, so no back substitution is needed.
            const float factor = w[r][col];
            for (int c = 0; c < 8; ++c)
                w[r][c] -= factor * w[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = w[r][c + 4];
    return true;
}

void BM_MultiplyScalarTripleLoop(benchmark::State& state)
{
    const std::vector<Matrix4x4f> a = MakeMatrices(1), b = MakeMatrices(2);
    std::vector<Matrix4x4f> out(kMatrices);
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrices; ++i)
            ScalarMultiply(a[i], b[i], out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}

void BM_MultiplyMatrices4x4(benchmark::State& state)
{
    const std::vector<Matrix4x4f> b = MakeMatrices(2);
    const std::vector<Matrix4x4f> a = MakeMatrices(1);
    std::vector<Matrix4x4f> out(kMatrices);
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrices; ++i)
        {
            // The product replaces out[i], so each pass starts from a fresh copy; otherwise it
            // would multiply the previous result again. The copy is part of the measured time.
            out[i] = a[i];
            MultiplyMatrices4x4(out[i], b[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}

void BM_InvertScalarGaussJordan(benchmark::State& state)
{
    const std::vector<Matrix4x4f> in = MakeMatrices(3);
    std::vector<Matrix4x4f> out(kMatrices);
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrices; ++i)
            benchmark::DoNotOptimize(ScalarGaussJordan(in[i], out[i]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}

void BM_InvertGeneralMatrix(benchmark::State& state)
{
    // Seed 3 again, so both inversions work on the same 256 matrices.
    const std::vector<Matrix4x4f> in = MakeMatrices(3);
    std::vector<Matrix4x4f> out(kMatrices);
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrices; ++i)
            benchmark::DoNotOptimize(InvertGeneralMatrix(in[i], out[i]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}
} // namespace

BENCHMARK(BM_MultiplyScalarTripleLoop);
BENCHMARK(BM_MultiplyMatrices4x4);
BENCHMARK(BM_InvertScalarGaussJordan);
BENCHMARK(BM_InvertGeneralMatrix);
