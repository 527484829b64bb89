// Local-to-global of a 60-node skeleton (a spine with branching limbs),
// against the same composition with 4x4 matrix multiplies of the nodes'
// local matrices. The goal: the xform pass at most 0.5 times the matrices.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Times the step from local to global transforms of one skeleton, once with the library's pose
// function and once with matrix products. The constructor derives each local matrix from the same
// local pose, so both start from equal transforms. The data is built on first use, and each
// benchmark writes to its own global output.
constexpr uint32_t kSkeletonBenchNodes = 60;

// The skeleton and both poses live in the allocator's memory, so they are not deleted one by one
// and are valid only as long as this object.
struct SkeletonBenchData
{
    kinora::memory::ChainedAllocator allocator{64 * 1024, kMemAnimation};
    kinora::Skeleton* skeleton = nullptr;
    kinora::SkeletonPose* local = nullptr;
    kinora::SkeletonPose* global = nullptr;
    std::vector<Matrix4x4f> localMatrices;
    std::vector<Matrix4x4f> globalMatrices;

    SkeletonBenchData()
    {
        skeleton = kinora::NewSkeleton(kSkeletonBenchNodes, 0, allocator);
        local = kinora::NewSkeletonPose(*skeleton, allocator);
        global = kinora::NewSkeletonPose(*skeleton, allocator);
        localMatrices.resize(kSkeletonBenchNodes);
        globalMatrices.resize(kSkeletonBenchNodes);
        for (uint32_t i = 0; i < kSkeletonBenchNodes; ++i)
        {
            // Every fifth node branches off and the others continue the chain: node 10 hangs from
            // 5, node 11 from 10. A parent's index is always lower than its child's, which the
            // matrix loop relies on.
            skeleton->m_Node[i].m_ParentId = i == 0 ? -1 : int32_t(i % 5 == 0 ? i / 2 : i - 1);
            const float angle = 0.1f * float(i);
            const float s = std::sin(angle * 0.5f), c = std::cos(angle * 0.5f);
            kinora::xform& x = local->m_X[i];
            x.t = kinora::float3{0.1f * float(i % 3), 0.5f, 0.05f * float(i % 7), 0.0f};
            // The axis (0.6, 0.8, 0) has length 1, so the quaternion does too.
            x.q = kinora::float4{0.6f * s, 0.8f * s, 0.0f, c};
            x.s = kinora::float3{1.0f, 1.0f + 0.01f * float(i % 4), 1.0f, 1.0f};
            // Wraps this single node as a pose of its own, with the result going to a local
            // variable, so that the library converts it.
            kinora::SkeletonPose one{1, &x};
            kinora::SkeletonPoseAffine affine{1, nullptr};
            kinora::affineX element;
            affine.m_X = &element;
            kinora::SkeletonPoseToAffine(one, affine);
            Matrix4x4f& m = localMatrices[i];
            // The three axes and the translation become the matrix columns, and the bottom row is
            // set to 0, 0, 0, 1.
            const kinora::float4* columns[4] = {&element.c0, &element.c1, &element.c2, &element.t};
            for (int col = 0; col < 4; ++col)
            {
                m.Get(0, col) = columns[col]->x;
                m.Get(1, col) = columns[col]->y;
                m.Get(2, col) = columns[col]->z;
                m.Get(3, col) = col == 3 ? 1.0f : 0.0f;
            }
        }
    }
};

SkeletonBenchData& GetSkeletonBenchData()
{
    static SkeletonBenchData data;
    return data;
}

void BM_SkeletonPoseComputeGlobal60(benchmark::State& state)
{
    SkeletonBenchData& data = GetSkeletonBenchData();
    for (auto _ : state)
    {
        kinora::SkeletonPoseComputeGlobal(*data.skeleton, *data.local, *data.global);
        benchmark::DoNotOptimize(data.global->m_X);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SkeletonPoseComputeGlobal60);

void BM_SkeletonMatrixComposition60(benchmark::State& state)
{
    SkeletonBenchData& data = GetSkeletonBenchData();
    for (auto _ : state)
    {
        // The root is copied outside the loop because its parent is -1, which cannot serve as an
        // index.
        data.globalMatrices[0] = data.localMatrices[0];
        for (uint32_t i = 1; i < kSkeletonBenchNodes; ++i)
        {
            Matrix4x4f& out = data.globalMatrices[i];
            // The parent's global matrix, already finished because of its lower index, is copied
            // in first; the multiply then combines it with the local matrix in place.
            out = data.globalMatrices[uint32_t(data.skeleton->m_Node[i].m_ParentId)];
            MultiplyMatrices4x4(out, data.localMatrices[i]);
        }
        benchmark::DoNotOptimize(data.globalMatrices.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SkeletonMatrixComposition60);
} // namespace
