// Skinning services against plain baselines in one run:
// - SkinnedMeshRendererManager::CalculateSkinMatrices for 128 bones with
//   up-to-date transforms against reading the same 128 world matrices and
//   MultiplyMatrixChain4x4 over them with the bind poses (goal: at most 1.5x);
// - SharedMeshData::GetBoneWeights(2) from variable weights of 65,536
//   vertices (three influences each) against a plain loop normalising the
//   first two influences (goal: at most 3x).
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/RendererSkin.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Math/Simd/MatrixKernels.h"
#include "Runtime/Transform/Transform.h"
#include "bench/Runtime/Graphics/GraphicsBenchObjectModel.h"

namespace
{
// Builds one skeleton and one mesh with packed bone weights, then times each engine routine beside
// a hand-written loop over the same data. The world is created on the first request and kept for
// the whole process, so the benchmarks share its bones, bind poses and weights. The matrix pair
// reads the bones and bind poses; the weight pair reads only the second mesh. A failed start is
// remembered as null and makes every benchmark here skip.
constexpr int32_t kSkinBenchBones = 128;
constexpr uint32_t kSkinBenchVertices = 65536;
constexpr uint32_t kSkinBenchInfluences = 3;

Transform* MakeBenchTransform(Transform* parent, float x)
{
    GameObject* object = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    object->AddComponentInternal(transform);
    object->SetSelfActive(true);
    if (parent)
        transform->SetParent(parent, Transform::kLocalPositionStays);
    transform->SetLocalPosition(Vector3f(x, 0.5f, 0));
    return transform;
}

// A skeleton of four chains of 32 bones under one root, and a skinned
// renderer over a mesh with one bind pose per bone.
struct SkinBenchWorld
{
    // Stored chain by chain, so bone i of a chain sits at chain * 32 + i; the common root bone is
    // not in the list.
    std::vector<Transform*> bones;
    std::vector<Matrix4x4f> bindPoses;
    Matrix4x4f root = Matrix4x4f::identity;
    Mesh* mesh = nullptr;
    Mesh* weightsMesh = nullptr;
    RendererSkin* skin = nullptr;

    // Meant to run once per world, as it appends to the bone and bind pose lists. It returns false
    // only when the object model does not start, before anything else is built.
    bool Start()
    {
        if (!StartGraphicsBenchObjectModel())
            return false;
        this->root.SetTranslate(Vector3f(0, 3, 0));
        Transform* rootBone = MakeBenchTransform(nullptr, 1);
        for (int32_t chain = 0; chain < 4; ++chain)
        {
            // Each chain restarts at the root bone, then every new bone becomes the parent of the
            // next. Local x offsets grow from 0.1 to 3.2, so a chain's last bone lies 52.8 along x
            // from the root bone.
            Transform* parent = rootBone;
            for (int32_t i = 0; i < kSkinBenchBones / 4; ++i)
            {
                parent = MakeBenchTransform(parent, 0.1f * float(i + 1));
                bones.push_back(parent);
            }
        }
        mesh = NewRegisteredObject<Mesh>();
        mesh->ResizeVertices(4, 1u << kShaderChannelPosition);
        mesh->UnshareMeshData();
        dynamic_array<PPtr<Transform>> references(kMemTempAlloc);
        for (int32_t k = 0; k < kSkinBenchBones; ++k)
        {
            Matrix4x4f pose;
            pose.SetTranslate(Vector3f(-float(k), 0, 0));
            // The same pose goes into this list, which both matrix benchmarks pass on, and into
            // the mesh. Pose k and reference k must belong to the same bone, so all three lists
            // grow in one loop.
            bindPoses.push_back(pose);
            mesh->GetSharedMeshData()->GetBindPoses().push_back(pose);
            references.push_back(PPtr<Transform>(bones[size_t(k)]));
        }
        MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
        skin = new RendererSkin(*renderer);
        skin->SetMesh(mesh);
        skin->SetBones(references);

        weightsMesh = NewRegisteredObject<Mesh>();
        weightsMesh->ResizeVertices(kSkinBenchVertices, 1u << kShaderChannelPosition);
        weightsMesh->UnshareMeshData();
        dynamic_array<uint32_t>& words = weightsMesh->GetSharedMeshData()->GetVariableBoneCountWeights().m_Data;
        // One array holds 65,537 offsets followed by 196,608 influences, 262,145 words in all.
        words.resize_uninitialized(size_t(kSkinBenchVertices) + 1 + size_t(kSkinBenchVertices) * kSkinBenchInfluences);
        // The loop includes v = 65,536 to write an end offset. Vertex 0 starts at word 65,537,
        // vertex 1 at 65,540, and the final entry is 262,145, the array's size, so the difference
        // between neighbouring offsets is always 3.
        for (uint32_t v = 0; v <= kSkinBenchVertices; ++v)
            words[v] = kSkinBenchVertices + 1 + v * kSkinBenchInfluences;
        // The weight sits in the high 16 bits and the bone index in the low 16. Influence 0 gets
        // weight 20000 for bone 0, influence 1 gets 27919 for bone 1. Weights stay within 20000 to
        // 49999, so they fit their half and two of them never sum to zero.
        for (uint32_t i = 0; i < kSkinBenchVertices * kSkinBenchInfluences; ++i)
            words[kSkinBenchVertices + 1 + i] = ((20000u + (i * 7919u) % 30000u) << 16) | (i % 128u);
        return true;
    }
};

// The shared world, or null after marking the benchmark skipped.
SkinBenchWorld* GetSkinBenchWorld(benchmark::State& state)
{
    static SkinBenchWorld* sWorld = [] {
        auto* world = new SkinBenchWorld();
        return world->Start() ? world : nullptr;
    }();
    // Callers must return on null before entering their timing loop.
    if (!sWorld)
        state.SkipWithError("no object model");
    return sWorld;
}

void BM_SkinMatricesPlainWorldMatrices(benchmark::State& state)
{
    SkinBenchWorld* world = GetSkinBenchWorld(state);
    if (!world)
        return;
    alignas(16) Matrix4x4f matrices[kSkinBenchBones];
    const Matrix4x4f root = world->root;
    for (auto _ : state)
    {
        for (int32_t k = 0; k < kSkinBenchBones; ++k)
            matrices[k] = world->bones[size_t(k)]->GetLocalToWorldMatrix();
        // The products overwrite the world matrices in place. The loop above refills the array
        // each round, so no round multiplies the result of the one before.
        MultiplyMatrixChain4x4(&root, matrices, world->bindPoses.data(), matrices, kSkinBenchBones);
        benchmark::DoNotOptimize(matrices);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SkinMatricesPlainWorldMatrices);

void BM_SkinMatricesCalculate(benchmark::State& state)
{
    SkinBenchWorld* world = GetSkinBenchWorld(state);
    if (!world)
        return;
    alignas(16) Matrix4x4f matrices[kSkinBenchBones];
    const Matrix4x4f root = world->root;
    for (auto _ : state)
    {
        // Gets the same root, bind poses and bone count as the plain version, but finds the bones
        // through the skin instead of a ready list of transforms.
        const bool done = SkinnedMeshRendererManager::CalculateSkinMatrices(*world->skin, root, world->bindPoses.data(), matrices, kSkinBenchBones);
        benchmark::DoNotOptimize(done);
        benchmark::DoNotOptimize(matrices);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SkinMatricesCalculate);

void BM_BoneWeightsPlainTwoInfluences(benchmark::State& state)
{
    SkinBenchWorld* world = GetSkinBenchWorld(state);
    if (!world)
        return;
    const dynamic_array<uint32_t>& words = world->weightsMesh->GetSharedMeshData()->GetVariableBoneCountWeights().m_Data;
    std::vector<BoneWeights2> out(kSkinBenchVertices);
    for (auto _ : state)
    {
        for (uint32_t v = 0; v < kSkinBenchVertices; ++v)
        {
            // For vertex 0, first is 65,537, giving weights 20000 and 27919. Their sum is 47919,
            // so the output is about 0.417 for bone 0 and 0.583 for bone 1; the third influence is
            // ignored.
            const uint32_t first = words[v];
            const uint32_t a = words[first], b = words[first + 1];
            const float sum = float((a >> 16) + (b >> 16));
            out[v] = {{float(a >> 16) / sum, float(b >> 16) / sum}, {int32_t(a & 0xFFFF), int32_t(b & 0xFFFF)}};
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BoneWeightsPlainTwoInfluences);

void BM_BoneWeightsTwoFromVariable(benchmark::State& state)
{
    SkinBenchWorld* world = GetSkinBenchWorld(state);
    if (!world)
        return;
    SharedMeshData& shared = *world->weightsMesh->GetSharedMeshData();
    for (auto _ : state)
    {
        // Emptied, not freed: each round converts anew into warm memory, as
        // the baseline writes into its own.
        shared.GetBoneWeights2().clear();
        const void* weights = shared.GetBoneWeights(2);
        benchmark::DoNotOptimize(weights);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BoneWeightsTwoFromVariable);
} // namespace
