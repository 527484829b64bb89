#pragma once
// The drawing orders of forward pass entries and the sort that puts them in
// it. Opaque entries group by state (shader, lightmap, material, pass) so
// that consecutive draws batch; transparent ones go back to front. Included
// only by the forward loop, its tests and its benchmark, and by the depth and
// replacement passes, which sort their entries with the same introsort.
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <utility>
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Shaders/Shader.h"

// What both orders read besides the entries.
struct ForwardSortData
{
    const RenderObjectData* objects = nullptr;
    const RenderNode* nodes = nullptr;
    // Near objects first in coarse steps of the sort distance.
    bool distanceBucket = false;
};

// On for the perspective opaque sort, and for the default one unless the
// GPU removes hidden surfaces itself.
inline bool UseForwardDistanceBucket(int32_t opaqueSortMode, bool hiddenSurfaceRemoval)
{
    return opaqueSortMode == 1 || (opaqueSortMode == 0 && !hiddenSurfaceRemoval);
}

namespace ForwardSortDetail
{
// Sign and high exponent bits.
inline uint32_t DistanceBucket(float sortDistance)
{
    uint32_t bits;
    std::memcpy(&bits, &sortDistance, sizeof(bits));
    return bits >> 24;
}

inline uint32_t LightmapPair(const RenderNode& node)
{
    return static_cast<uint32_t>(node.rendererData.lightmapIndex) | (static_cast<uint32_t>(node.rendererData.dynamicLightmapIndex) << 16);
}

inline int32_t ShaderID(const Shader* shader)
{
    return shader ? shader->GetInstanceID() : 0;
}

// -1 a first, 1 b first, 0 undecided: the static-batch step.
inline int CompareStaticBatch(const RenderObjectData& a, const RenderNode& na, const RenderObjectData& b, const RenderNode& nb)
{
    const bool batchedA = na.rendererData.staticBatchSubMeshCount != 0;
    const bool batchedB = nb.rendererData.staticBatchSubMeshCount != 0;
    if (batchedA != batchedB)
        return batchedA ? -1 : 1;
    if (!batchedA)
        return 0;
    if (a.batchKey != b.batchKey)
        return a.batchKey < b.batchKey ? -1 : 1;
    if (na.meshKey != nb.meshKey)
        return na.meshKey < nb.meshKey ? -1 : 1;
    if (na.rendererData.staticBatchFirstSubMesh != nb.rendererData.staticBatchFirstSubMesh)
        return na.rendererData.staticBatchFirstSubMesh < nb.rendererData.staticBatchFirstSubMesh ? -1 : 1;
    return 0;
}

// The steps of both orders up to the batch key when neither is statically batched.
inline int CompareUnbatchedState(const RenderObjectData& a, const RenderNode& na, const RenderObjectData& b, const RenderNode& nb)
{
    const uint32_t lightmapA = LightmapPair(na), lightmapB = LightmapPair(nb);
    if (lightmapA != lightmapB)
        return lightmapA < lightmapB ? -1 : 1;
    const int32_t shaderA = ShaderID(a.shader), shaderB = ShaderID(b.shader);
    if (shaderA != shaderB)
        return shaderA < shaderB ? -1 : 1;
    if (a.batchKey != b.batchKey)
        return a.batchKey < b.batchKey ? -1 : 1;
    return 0;
}

// Both orders start with the sorting key (unsigned) and the render queue.
inline int CompareSortingKeyAndQueue(const RenderObjectData& a, const RenderObjectData& b)
{
    if (a.sortingKey != b.sortingKey)
        return static_cast<uint32_t>(a.sortingKey) < static_cast<uint32_t>(b.sortingKey) ? -1 : 1;
    if (a.renderQueue != b.renderQueue)
        return a.renderQueue < b.renderQueue ? -1 : 1;
    return 0;
}

// An object's first pass first, then (when on) the coarse distance bucket.
inline int CompareFirstPassAndBucket(const ForwardPassEntry& x, const RenderObjectData& a, const ForwardPassEntry& y, const RenderObjectData& b,
                                     bool distanceBucket)
{
    const uint32_t firstA = x.flags & kForwardPassFirstOfObject, firstB = y.flags & kForwardPassFirstOfObject;
    if (firstA != firstB)
        return firstA != 0 ? -1 : 1;
    if (distanceBucket)
    {
        const uint32_t bucketA = DistanceBucket(a.sortDistance), bucketB = DistanceBucket(b.sortDistance);
        if (bucketA != bucketB)
            return bucketA < bucketB ? -1 : 1;
    }
    return 0;
}
} // namespace ForwardSortDetail

struct ForwardOpaqueLess
{
    const ForwardSortData* data;

    bool operator()(const ForwardPassEntry& x, const ForwardPassEntry& y) const
    {
        using namespace ForwardSortDetail;
        const RenderObjectData& a = data->objects[x.objectIndex];
        const RenderObjectData& b = data->objects[y.objectIndex];
        if (const int order = CompareSortingKeyAndQueue(a, b))
            return order < 0;
        if (const int order = CompareFirstPassAndBucket(x, a, y, b, data->distanceBucket))
            return order < 0;
        const RenderNode& na = data->nodes[a.nodeIndex];
        const RenderNode& nb = data->nodes[b.nodeIndex];
        if (const int order = CompareStaticBatch(a, na, b, nb))
            return order < 0;
        if (na.rendererData.staticBatchSubMeshCount == 0)
        {
            if (const int order = CompareUnbatchedState(a, na, b, nb))
                return order < 0;
            const uint32_t passA = x.flags & kForwardPassIndexMask, passB = y.flags & kForwardPassIndexMask;
            if (passA != passB)
                return passA < passB;
            if (a.instancingKey != b.instancingKey)
                return a.instancingKey > b.instancingKey;
            if (a.sortDistance != b.sortDistance)
                return a.sortDistance > b.sortDistance;
            if (na.canvasSubOrder != nb.canvasSubOrder)
                return na.canvasSubOrder > nb.canvasSubOrder;
        }
        return x.objectIndex < y.objectIndex;
    }
};

struct ForwardTransparentLess
{
    const ForwardSortData* data;

    bool operator()(const ForwardPassEntry& x, const ForwardPassEntry& y) const
    {
        using namespace ForwardSortDetail;
        const RenderObjectData& a = data->objects[x.objectIndex];
        const RenderObjectData& b = data->objects[y.objectIndex];
        if (const int order = CompareSortingKeyAndQueue(a, b))
            return order < 0;
        if (a.sortDistance != b.sortDistance)
            return a.sortDistance < b.sortDistance;
        constexpr uint32_t kNoGroupWords = 0xFFFFF000u;
        if (a.sortingWord != b.sortingWord && (a.sortingWord < kNoGroupWords || b.sortingWord < kNoGroupWords))
            return a.sortingWord < b.sortingWord;
        const RenderNode& na = data->nodes[a.nodeIndex];
        const RenderNode& nb = data->nodes[b.nodeIndex];
        if (na.canvasSubOrder != nb.canvasSubOrder)
            return na.canvasSubOrder < nb.canvasSubOrder;
        if (a.nodeIndex == b.nodeIndex && a.batchKey != b.batchKey && a.materialIndex != b.materialIndex)
            return a.materialIndex < b.materialIndex;
        if (const int order = CompareFirstPassAndBucket(x, a, y, b, data->distanceBucket))
            return order < 0;
        if (const int order = CompareStaticBatch(a, na, b, nb))
            return order < 0;
        if (na.rendererData.staticBatchSubMeshCount == 0)
        {
            if (const int order = CompareUnbatchedState(a, na, b, nb))
                return order < 0;
            const uint32_t passA = x.flags & kForwardPassIndexMask, passB = y.flags & kForwardPassIndexMask;
            if (passA != passB)
                return passA < passB;
        }
        return x.objectIndex < y.objectIndex;
    }
};

namespace ForwardSortDetail
{
inline constexpr ptrdiff_t kInsertionSortMax = 31;
inline constexpr ptrdiff_t kNintherMin = 65;

template <class T, class Less>
void InsertionSort(T* first, T* last, Less& less)
{
    for (T* i = first + 1; i < last; ++i)
    {
        T value = std::move(*i);
        T* hole = i;
        while (hole > first && less(value, hole[-1]))
        {
            *hole = std::move(hole[-1]);
            --hole;
        }
        *hole = std::move(value);
    }
}

// Orders *a <= *b <= *c by swaps.
template <class T, class Less>
void SortThree(T* a, T* b, T* c, Less& less)
{
    if (less(*b, *a))
        std::swap(*a, *b);
    if (less(*c, *b))
    {
        std::swap(*b, *c);
        if (less(*b, *a))
            std::swap(*a, *b);
    }
}

// Leaves the pivot (median of three, or the ninther on large ranges) at mid.
template <class T, class Less>
void ChoosePivot(T* first, T* mid, T* last, Less& less)
{
    const ptrdiff_t count = last - first;
    if (count >= kNintherMin)
    {
        const ptrdiff_t step = (count + 1) / 8;
        SortThree(first, first + step, first + 2 * step, less);
        SortThree(mid - step, mid, mid + step, less);
        SortThree(last - 1 - 2 * step, last - 1 - step, last - 1, less);
        SortThree(first + step, mid, last - 1 - step, less);
    }
    else
    {
        SortThree(first, mid, last - 1, less);
    }
}

template <class T, class Less>
void SiftDown(T* heap, ptrdiff_t hole, ptrdiff_t count, Less& less)
{
    T value = std::move(heap[hole]);
    for (;;)
    {
        ptrdiff_t child = 2 * hole + 1;
        if (child >= count)
            break;
        if (child + 1 < count && less(heap[child], heap[child + 1]))
            ++child;
        if (!less(value, heap[child]))
            break;
        heap[hole] = std::move(heap[child]);
        hole = child;
    }
    heap[hole] = std::move(value);
}

template <class T, class Less>
void HeapSort(T* first, T* last, Less& less)
{
    const ptrdiff_t count = last - first;
    for (ptrdiff_t i = count / 2; i-- > 0;)
        SiftDown(first, i, count, less);
    for (ptrdiff_t end = count - 1; end > 0; --end)
    {
        std::swap(first[0], first[end]);
        SiftDown(first, 0, end, less);
    }
}

// Scans stay inside the range whatever the comparator answers, so a
// comparator that is not a strict order (NaN distances) gives some order,
// never a read outside the entries.
template <class T, class Less>
T* Partition(T* first, T* last, Less& less)
{
    T* mid = first + (last - first) / 2;
    ChoosePivot(first, mid, last, less);
    std::swap(*first, *mid);
    const T* pivot = first;
    T* left = first + 1;
    T* right = last - 1;
    for (;;)
    {
        while (left <= right && less(*left, *pivot))
            ++left;
        while (left <= right && less(*pivot, *right))
            --right;
        if (left >= right)
            break;
        std::swap(*left, *right);
        ++left;
        --right;
    }
    // Everything before left is not greater than the pivot: it ends the lower part.
    T* split = left - 1;
    std::swap(*first, *split);
    return split;
}
} // namespace ForwardSortDetail

namespace ForwardSortDetail
{
template <class T, class Less>
void IntroSortLoop(T* first, T* last, ptrdiff_t budget, Less& less)
{
    while (last - first > kInsertionSortMax)
    {
        if (budget <= 0)
        {
            HeapSort(first, last, less);
            return;
        }
        budget = budget / 2 + budget / 4;
        T* split = Partition(first, last, less);
        // The smaller side recursively, the larger one in the loop: the stack stays logarithmic.
        if (split - first < last - (split + 1))
        {
            IntroSortLoop(first, split, budget, less);
            first = split + 1;
        }
        else
        {
            IntroSortLoop(split + 1, last, budget, less);
            last = split;
        }
    }
    if (last - first > 1)
        InsertionSort(first, last, less);
}
} // namespace ForwardSortDetail

// Introsort: median-of-three pivots (the ninther above 64 entries),
// insertion sort for ranges of at most 31, heap sort once the depth budget
// (the length, shrunk to half plus a quarter per level) runs out.
template <class T, class Less>
void IntroSortForwardEntries(T* first, T* last, Less less)
{
    ForwardSortDetail::IntroSortLoop(first, last, last - first, less);
}

// The forward loop's sort of its pass entries in the opaque or the transparent order.
void SortForwardPassEntries(ForwardPassEntry* entries, size_t count, const ForwardSortData& data, bool opaque);
