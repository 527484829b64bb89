// Moving 1,000 hierarchies of 100 transforms (branching 3, depth <= 5) and
// reading back every changed transform's local-to-world matrix: through the
// blocks and the change dispatcher, against heap nodes (TRS, parent pointer,
// child vector) whose world matrices are composed recursively, uncached.
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformMath.h"

namespace
{
// Together with kPerHierarchy this gives 100,000 transforms, which is also the size of both matrix
// arrays.
constexpr int kHierarchies = 1000;
constexpr int kPerHierarchy = 100;

bool StartTransformObjectModel()
{
    InitializeBaseObjectModule();
    return StartObjectModelClasses();
}

// Parent index of node i in a breadth-first tree of branching 3: 1 + 3 + 9 + 27 + 60 nodes.
int ParentOf(int i)
{
    // Nodes 1 to 3 have parent 0, node 4 has parent 1 and node 99 has parent 32. A parent's index
    // is always below its child's, so nodes built in index order find their parent already
    // present.
    return i == 0 ? -1 : (i - 1) / 3;
}

// Each transform gets the same offset, rotation and scale, so every level adds real work to the
// matrix product. The quaternion (0.1, 0.2, 0.3, 1) has a length of about 1.07 and must be
// normalized to be a pure rotation. A null parent makes a root.
Transform* MakeTransform(Transform* parent)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    Transform* t = NewRegisteredObject<Transform>();
    go->AddComponentInternal(t);
    if (parent)
        t->SetParent(parent, Transform::kLocalPositionStays);
    t->SetLocalPosition(Vector3f(1, 0.5f, 0.25f));
    t->SetLocalRotation(Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 1)));
    t->SetLocalScale(Vector3f(1.1f, 1.1f, 1.1f));
    return t;
}

void BM_TransformBlocksGatherAndMatrices(benchmark::State& state)
{
    static const bool started = StartTransformObjectModel();
    if (!started)
    {
        state.SkipWithError("object model did not start");
        return;
    }
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // Registered before any transform exists. The returned handle selects this system in each
    // gather and is given back at the end, so a repeated call of this function registers afresh.
    int32_t system = dispatch.RegisterSystemForType("gBenchTRS", Transform::GetClassType(), 7);
    std::vector<Transform*> roots;
    for (int h = 0; h < kHierarchies; ++h)
    {
        std::vector<Transform*> nodes;
        for (int i = 0; i < kPerHierarchy; ++i)
            nodes.push_back(MakeTransform(i == 0 ? nullptr : nodes[ParentOf(i)]));
        roots.push_back(nodes[0]);
    }
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    // Sized for the case where all 100,000 transforms changed, since the calculation below writes
    // one matrix per gathered transform.
    std::vector<Matrix4x4f> matrices(static_cast<size_t>(kHierarchies) * kPerHierarchy);
    // Takes the changes caused by building the scene out of the way, so that the first timed
    // gather sees only the moves made in the loop.
    dispatch.GetChangedTransforms(system, changed);
    float x = 0;
    float sink = 0;
    for (auto _ : state)
    {
        x += 1.0f;
        // Only the 1000 roots are written, yet the world matrices of all their descendants change
        // with them, so the gather has to deliver whole hierarchies.
        for (Transform* root : roots)
            root->SetLocalPosition(Vector3f(x, 0, 0));
        dispatch.GetChangedTransforms(system, changed);
        CalculateLocalToWorldMatrices(changed.data(), changed.size(), matrices.data());
        // Reads the last matrix written in this iteration. The index relies on the gather having
        // returned at least one transform.
        sink += matrices[changed.size() - 1].m_Data[12];
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kHierarchies) * kPerHierarchy);
    // Taken from the last gather; 100,000 means that every transform of every hierarchy was
    // reported, which the item count above assumes.
    state.counters["changed"] = static_cast<double>(changed.size());
    // Adds up the sizes of the per-transform fields at compile time; it doesn't measure allocated
    // memory, so it must be kept in step with the block layout by hand.
    state.counters["block_bytes_per_slot"] = static_cast<double>(sizeof(TransformTRS) + sizeof(int32_t) * 3 + sizeof(uint32_t) * 2 +
                                                                 sizeof(Transform*) + sizeof(uint64_t) * 2 + sizeof(ScaleKind));
    state.counters["transform_object_bytes"] = static_cast<double>(sizeof(Transform));
    dispatch.UnregisterSystem(system);
}

// Parent and children are plain pointers without ownership; the nodes belong to the storage vector
// of the benchmark.
struct HeapNode
{
    Vector3f t;
    Quaternionf q;
    Vector3f s;
    HeapNode* parent;
    std::vector<HeapNode*> children;
};

// Climbs to the root and multiplies on the way back down, so a node at depth d builds d + 1 local
// matrices. For one hierarchy that is 1*1 + 3*2 + 9*3 + 27*4 + 60*5 = 442 local matrices for 100
// results, as nothing is kept between calls.
Matrix4x4f WorldOf(const HeapNode& node)
{
    Matrix4x4f local;
    local.SetTRS(node.t, node.q, node.s);
    if (!node.parent)
        return local;
    // The parent's world matrix is the left operand, so the local transform is applied first and
    // the ancestors' after it.
    const Matrix4x4f above = WorldOf(*node.parent);
    Matrix4x4f out;
    MultiplyMatrices3x4(above, local, out);
    return out;
}

void BM_HeapNodesRecursiveMatrices(benchmark::State& state)
{
    // Holding the nodes through unique_ptr keeps their addresses fixed while the vector grows,
    // which the raw pointers in roots, all and the nodes themselves depend on.
    std::vector<std::unique_ptr<HeapNode>> storage;
    std::vector<HeapNode*> roots;
    std::vector<HeapNode*> all;
    std::vector<Matrix4x4f> matrices(static_cast<size_t>(kHierarchies) * kPerHierarchy);
    for (int h = 0; h < kHierarchies; ++h)
    {
        std::vector<HeapNode*> nodes;
        for (int i = 0; i < kPerHierarchy; ++i)
        {
            storage.push_back(std::make_unique<HeapNode>());
            HeapNode* node = storage.back().get();
            node->t = Vector3f(1, 0.5f, 0.25f);
            node->q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 1));
            node->s = Vector3f(1.1f, 1.1f, 1.1f);
            node->parent = i == 0 ? nullptr : nodes[ParentOf(i)];
            if (node->parent)
                node->parent->children.push_back(node);
            nodes.push_back(node);
            all.push_back(node);
        }
        roots.push_back(nodes[0]);
    }
    float x = 0;
    float sink = 0;
    for (auto _ : state)
    {
        x += 1.0f;
        for (HeapNode* root : roots)
            root->t = Vector3f(x, 0, 0);
        // Results go out in creation order, so matrices.back() is node 99 of the last hierarchy,
        // one of the deepest nodes.
        for (size_t i = 0; i < all.size(); ++i)
            matrices[i] = WorldOf(*all[i]);
        sink += matrices.back().m_Data[12];
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kHierarchies) * kPerHierarchy);
}
}

BENCHMARK(BM_TransformBlocksGatherAndMatrices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeapNodesRecursiveMatrices)->Unit(benchmark::kMillisecond);
