/*
 * Spreads a weight of 1 from a blend tree's root down to its clips and reports the weighted leaves
 * with a blended duration. EvaluateBlendTree makes a single pass over the node array, asks the
 * rule of each inner node for child weights and multiplies them by the node's own weight, so a
 * parent must stand before its children. The 1D and 2D rules work on positions and pair data
 * stored in the constants, and write into scratch arrays of the workspace that each node reuses.
 * Output and workspace are single allocations with their arrays placed behind the header, made and
 * freed through the same allocator.
 */
#include "Modules/Animation/kinora/BlendTree.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Runtime/Allocator/RuntimeBaseAllocator.h"
#include "Runtime/Math/MathConstants.h"

namespace kinora
{
namespace
{
// ReadParameter rejects this id before any lookup.
constexpr uint32_t kNoParameter = 0xFFFFFFFFu;

// The float value of a parameter; false when the id names no float.
bool ReadParameter(const BlendTreeInput& input, uint32_t id, float& value)
{
    // Each path that returns false leaves value as the caller set it, so callers preset their
    // default.
    if (id == kNoParameter || !input.m_ValuesConstant || !input.m_Values)
        return false;
    const int32_t index = FindValueIndex(*input.m_ValuesConstant, id);
    if (index < 0)
        return false;
    const ValueConstant& entry = input.m_ValuesConstant->m_ValueArray[index];
    // m_Index is a slot in the array of the entry's own type, so the type has to match before it
    // is used on the float array.
    if (entry.m_Type != kFloatType || entry.m_Index >= input.m_Values->m_FloatCount)
        return false;
    value = input.m_Values->m_FloatValues[entry.m_Index];
    return true;
}

// Linear blend between the two thresholds around x; the thresholds must ascend. With thresholds 0,
// 1, 3 and x = 1.5 the weights are 0, 0.75 and 0.25.
void Weights1D(const Blend1dDataConstant& data, uint32_t count, float* weights, float x)
{
    const float* t = data.m_ChildThresholdArray.Get();
    // Values outside the range stick to the first or last child. The max keeps the upper bound
    // from falling below the lower one, which std::clamp requires.
    x = std::clamp(x, t[0], std::max(t[0], t[count - 1]));
    for (uint32_t i = 0; i < count; ++i)
    {
        float w;
        // Compares x with the next threshold when it is at or above this one, else with the
        // previous. A child whose neighbour on that side also lies between it and x gets 0, and
        // equal thresholds give 1 instead of a division by 0.
        if (x >= t[i])
        {
            if (i + 1 == count)
                w = 1.0f;
            else if (t[i + 1] < x)
                w = 0.0f;
            else
                w = t[i] == t[i + 1] ? 1.0f : (x - t[i + 1]) / (t[i] - t[i + 1]);
        }
        else if (i == 0)
            w = 1.0f;
        else if (t[i - 1] > x)
            w = 0.0f;
        else
            w = t[i] == t[i - 1] ? 1.0f : (x - t[i - 1]) / (t[i] - t[i - 1]);
        weights[i] = w;
    }
}

bool IsZero(const Vector2f& v)
{
    return v.x == 0.0f && v.y == 0.0f;
}

// Blends the two children whose directions enclose the input and gives the remainder to the child
// at the origin, or to all children equally when there is none.
void WeightsSimpleDirectional(const Blend2dDataConstant& data, uint32_t count, float* weights, float x, float y)
{
    std::fill(weights, weights + count, 0.0f);
    if (count == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    const Vector2f* p = data.m_ChildPositionArray.Get();
    // The origin has no direction to search by: the first child there takes everything, and
    // without one all share equally.
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t i = 0; i < count; ++i)
            if (IsZero(p[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        for (uint32_t i = 0; i < count; ++i)
            weights[i] = 1.0f / float(count);
        return;
    }
    int32_t centre = -1, a = -1, b = -1;
    float bestA = -100000.0f, bestB = -100000.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (IsZero(p[i]))
        {
            if (centre >= 0)
                return; // two centre children: no weights at all
            centre = int32_t(i);
            continue;
        }
        // Children at the origin were set aside above, since they have no direction to normalise.
        const float length = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
        const float ux = p[i].x / length, uy = p[i].y / length;
        const float d = ux * x + uy * y;
        // The sign of the cross product tells on which side of the child the input lies, and the
        // dot product ranks closeness in angle. So a is the nearest child clockwise of the input
        // and b the nearest on the other side; a child exactly in line counts for b.
        const float c = ux * y - uy * x;
        if (c > 0.0f)
        {
            if (d > bestA)
            {
                bestA = d;
                a = int32_t(i);
            }
        }
        else if (d > bestB)
        {
            bestB = d;
            b = int32_t(i);
        }
    }
    float h = 1.0f;
    if (a >= 0 && b >= 0)
    {
        const Vector2f& pa = p[a];
        const Vector2f& pb = p[b];
        // Solves wa * pa + wb * pb = (x, y). With pa = (1, 0), pb = (0, 1) and input (0.5, 0.25),
        // wa is 0.5 and wb 0.25, which leaves h = 0.25.
        const float det = pa.x * pb.y - pa.y * pb.x;
        float wa = (pb.y * x - pb.x * y) / det;
        float wb = (pa.x * y - pa.y * x) / det;
        h = 1.0f - wa - wb;
        // A negative remainder means the input lies beyond the line through both children, so they
        // are scaled back to a sum of 1: input (2, 1) in the same setup gives 2/3 and 1/3. A
        // remainder above 1 drops both.
        if (h < 0.0f)
        {
            h = 0.0f;
            const float sum = wa + wb;
            wa /= sum;
            wb /= sum;
        }
        else if (h > 1.0f)
        {
            h = 1.0f;
            wa = wb = 0.0f;
        }
        weights[a] = wa;
        weights[b] = wb;
    }
    // When only one side had a child, h is still 1 and the whole weight goes this way.
    if (centre >= 0)
        weights[centre] = h;
    else
        for (uint32_t i = 0; i < count; ++i)
            weights[i] += h / float(count);
}

// Weights divided by their sum; every child 1/n when the sum is not positive.
void NormalizeWeights(float* weights, uint32_t count)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        sum += weights[i];
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = sum > 0.0f ? weights[i] / sum : 1.0f / float(count);
}

// The neighbours of child i that name a child and a stored pair.
template <class Visit>
bool VisitNeighbours(const Blend2dDataConstant& data, uint32_t count, uint32_t i, Visit visit)
{
    // A child without a neighbour list has nothing to limit it and keeps its starting weight.
    if (i >= data.m_ChildNeighborListCount)
        return true;
    const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
    for (uint32_t k = 0; k < list.m_Count; ++k)
    {
        const uint32_t j = list.m_NeighborArray[k];
        // Pairs are stored with the child index running fastest: with 4 children, i = 1 and j = 2
        // give pair 9. The product is formed in 64 bits so that it cannot wrap before the range
        // checks.
        const uint64_t pair = uint64_t(i) + uint64_t(j) * count;
        if (j >= count || pair >= data.m_ChildPairVectorCount || pair >= data.m_ChildPairAvgMagInvCount)
            continue;
        if (!visit(j, uint32_t(pair)))
            return false;
    }
    return true;
}

// Compares the input with each child by angle and by magnitude, and lets every neighbour lower the
// child's weight the further the input has moved towards that neighbour.
void WeightsFreeformDirectional(const Blend2dDataConstant& data, uint32_t count, float* weights, float* coordinates, float x, float y)
{
    const Vector2f* p = data.m_ChildPositionArray.Get();
    const float* magnitudes = data.m_ChildMagnitudeArray.Get();
    const bool inputZero = x == 0.0f && y == 0.0f;
    const float g = std::sqrt(x * x + y * y);
    // All coordinates are filled before any weight is computed, because the second loop also reads
    // the neighbours' angles. Each child has two entries: the signed angle from it to the input,
    // and the input's magnitude minus its own.
    for (uint32_t i = 0; i < count; ++i)
    {
        float angle = 0.0f;
        if (!inputZero && !IsZero(p[i]))
        {
            const float length = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
            // Rounding can push the ratio slightly past 1, where acos gives NaN.
            const float cosine = std::clamp((p[i].x * x + p[i].y * y) / (length * g), -1.0f, 1.0f);
            angle = std::acos(cosine);
            if (p[i].x * y - p[i].y * x < 0.0f)
                angle = -angle;
        }
        coordinates[2 * i] = angle;
        coordinates[2 * i + 1] = g - (i < data.m_ChildMagnitudeCount ? magnitudes[i] : 0.0f);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        // Starts from the angle alone: 1 when the input points the child's way, 0 when it points
        // the opposite way.
        float w = 1.0f - std::fabs(coordinates[2 * i]) / kPi;
        VisitNeighbours(data, count, i, [&](uint32_t j, uint32_t pair) {
            const Vector2f& v = data.m_ChildPairVectorArray[pair];
            float c = v.x;
            const float d = v.y;
            float e = coordinates[2 * i];
            const float m = coordinates[2 * i + 1];
            // A position at the origin has no angle, so the stored pair angle is replaced by one
            // measured against the input. A pair without an angle difference, or an input at the
            // origin, makes e equal to c.
            if (IsZero(p[i]))
                c = coordinates[2 * j];
            else if (IsZero(p[j]))
                c = coordinates[2 * i];
            else if (c == 0.0f || inputZero)
                e = c;
            // The weight falls from 1 to 0 as the input moves along the pair vector. With c = 1, d
            // = 0 and an angle of 0.25, h is 0.75. The smallest value over the neighbours wins,
            // and one at or below 0 ends the search.
            const float h = 1.0f - (c * e + d * m * data.m_ChildPairAvgMagInvArray[pair]) / (c * c + d * d);
            if (h <= 0.0f)
            {
                w = 0.0f;
                return false;
            }
            w = std::min(w, h);
            return true;
        });
        weights[i] = w;
    }
    NormalizeWeights(weights, count);
}

// Degenerate positions can leave every weight 0: every child then takes 1/n
// as in the directional rule, never a division by 0.
void WeightsFreeformCartesian(const Blend2dDataConstant& data, uint32_t count, float* weights, float* coordinates, float x, float y)
{
    const Vector2f* p = data.m_ChildPositionArray.Get();
    // Offsets from each child to the input, as x and y.
    for (uint32_t j = 0; j < count; ++j)
    {
        coordinates[2 * j] = x - p[j].x;
        coordinates[2 * j + 1] = y - p[j].y;
    }
    for (uint32_t j = 0; j < count; ++j)
    {
        float w = 1.0f;
        VisitNeighbours(data, count, j, [&](uint32_t k, uint32_t pair) {
            // A child listed as its own neighbour puts no limit on its weight.
            if (k == j)
                return true;
            const Vector2f& v = data.m_ChildPairVectorArray[pair];
            // Projects the offset onto the pair vector. For children at (0, 0) and (2, 0) with
            // pair vectors (2, 0) and (-2, 0), a factor of 0.25 and the input at (0.5, 0), the
            // weights are 0.75 and 0.25.
            const float h = 1.0f - (coordinates[2 * j] * v.x + coordinates[2 * j + 1] * v.y) * data.m_ChildPairAvgMagInvArray[pair];
            if (h < 0.0f)
            {
                w = 0.0f;
                return false;
            }
            w = std::min(w, h);
            return true;
        });
        weights[j] = w;
    }
    NormalizeWeights(weights, count);
}

// The children a node's data covers.
uint32_t DataChildCount(const BlendTreeNodeConstant& node)
{
    // The smaller of the two counts is used, so neither array is read past its end; missing data
    // gives 0. Children beyond it stay at weight 0 in the callers.
    uint32_t count = node.m_ChildCount;
    switch (node.m_BlendType)
    {
    case kBlendSimple1D:
        count = node.m_Blend1dData.IsNull() ? 0 : std::min(count, node.m_Blend1dData->m_ChildCount);
        break;
    case kBlendDirect:
        count = node.m_BlendDirectData.IsNull() ? 0 : std::min(count, node.m_BlendDirectData->m_ChildCount);
        break;
    default:
        count = node.m_Blend2dData.IsNull() ? 0 : std::min(count, node.m_Blend2dData->m_ChildCount);
        break;
    }
    return count;
}

// Counts leaves by path, so a leaf under two parents counts twice. Child indices are followed as
// stored and must not lead back to an ancestor, or the recursion would not end.
uint32_t LeafCount(const BlendTreeConstant& tree, uint32_t index)
{
    const BlendTreeNodeConstant& node = *tree.m_NodeArray[index].Get();
    uint32_t count = node.IsLeaf() ? 1 : 0;
    for (uint32_t k = 0; k < node.m_ChildCount; ++k)
        count += LeafCount(tree, node.m_ChildIndices[k]);
    return count;
}
} // namespace

// Header and leaves share one block, so a single Deallocate frees both. Returns null when the
// allocation fails; with a capacity of 0 there is no leaf array.
BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCapacity, RuntimeBaseAllocator& allocator)
{
    const size_t size = sizeof(BlendTreeOutput) + sizeof(BlendTreeLeaf) * leafCapacity;
    void* block = allocator.Allocate(size, alignof(BlendTreeOutput));
    if (!block)
        return nullptr;
    BlendTreeOutput* output = new (block) BlendTreeOutput();
    output->m_LeafCapacity = leafCapacity;
    if (leafCapacity)
    {
        output->m_Leaves = reinterpret_cast<BlendTreeLeaf*>(output + 1);
        for (uint32_t i = 0; i < leafCapacity; ++i)
            new (output->m_Leaves + i) BlendTreeLeaf();
    }
    return output;
}

// Accepts null. No destructors are run, so the output and leaf types must not come to own
// anything.
void DestroyBlendTreeOutput(BlendTreeOutput* output, RuntimeBaseAllocator& allocator)
{
    if (output)
        allocator.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, RuntimeBaseAllocator& allocator)
{
    // Node weights, child weights, neighbour indices and two coordinates per child.
    const size_t size = sizeof(BlendTreeWorkspace) + size_t(nodeCount) * (sizeof(float) * 4 + sizeof(int32_t));
    void* block = allocator.Allocate(size, alignof(BlendTreeWorkspace));
    if (!block)
        return nullptr;
    // A node whose parameters are missing reuses the child weights left here; zeroing makes those
    // 0 in a new workspace.
    std::memset(block, 0, size);
    BlendTreeWorkspace* workspace = new (block) BlendTreeWorkspace();
    workspace->m_NodeCount = nodeCount;
    if (nodeCount)
    {
        // The arrays lie end to end. For 3 nodes, floats 0 to 2 are node weights, 3 to 5 child
        // weights and 6 to 11 coordinates, and the neighbour indices follow from float 12. The
        // order has to match the size computed above.
        float* floats = reinterpret_cast<float*>(workspace + 1);
        workspace->m_NodeWeights = floats;
        workspace->m_ChildWeights = floats + nodeCount;
        workspace->m_ChildCoordinates = floats + 2 * nodeCount;
        workspace->m_NeighborIndices = reinterpret_cast<int32_t*>(floats + 4 * nodeCount);
    }
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (workspace)
        allocator.Deallocate(workspace);
}

// Node 0 is the root; an empty tree has no leaves.
uint32_t BlendTreeLeafCount(const BlendTreeConstant& tree)
{
    return tree.m_NodeCount ? LeafCount(tree, 0) : 0;
}

// Sets every child's weight to 0, then applies the rule to those the node's data covers.
// childWeights needs room for m_ChildCount entries. Direct nodes get zeros here, since
// EvaluateBlendTree works out their weights itself.
void ComputeBlendWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x, float y)
{
    const uint32_t count = DataChildCount(node);
    std::fill(childWeights, childWeights + node.m_ChildCount, 0.0f);
    if (count == 0)
        return;
    switch (node.m_BlendType)
    {
    case kBlendSimple1D:
        Weights1D(*node.m_Blend1dData.Get(), count, childWeights, x);
        break;
    case kBlendSimpleDirectional2D:
        WeightsSimpleDirectional(*node.m_Blend2dData.Get(), count, childWeights, x, y);
        break;
    case kBlendFreeformDirectional2D:
        WeightsFreeformDirectional(*node.m_Blend2dData.Get(), count, childWeights, workspace.m_ChildCoordinates, x, y);
        break;
    case kBlendFreeformCartesian2D:
        WeightsFreeformCartesian(*node.m_Blend2dData.Get(), count, childWeights, workspace.m_ChildCoordinates, x, y);
        break;
    default:
        break;
    }
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output, BlendTreeWorkspace& workspace,
                       const float* clipLengths, uint32_t clipCount)
{
    // A clip id of -1 marks an unused entry, so leaves from an earlier evaluation do not linger.
    for (uint32_t i = 0; i < output.m_LeafCapacity; ++i)
        output.m_Leaves[i].m_ClipID = -1;
    output.m_Duration = 0.0f;
    const uint32_t nodeCount = tree.m_NodeCount;
    // A workspace smaller than the tree was sized for another controller.
    if (nodeCount == 0 || nodeCount > workspace.m_NodeCount)
    {
        output.m_Duration = 1.0f;
        return;
    }
    float* nodeWeights = workspace.m_NodeWeights;
    float* childWeights = workspace.m_ChildWeights;
    std::fill(nodeWeights, nodeWeights + nodeCount, 0.0f);
    nodeWeights[0] = 1.0f;
    uint32_t used = 0;
    int32_t ordinal = 0;
    float weightSum = 0.0f;
    float duration = 0.0f;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i].Get();
        // Leaves at weight 0 are not reported, and the rest fill the output from the front.
        if (node.IsLeaf())
        {
            const float weight = nodeWeights[i];
            if (weight > 0.0f)
            {
                if (used < output.m_LeafCapacity)
                {
                    BlendTreeLeaf& leaf = output.m_Leaves[used++];
                    leaf.m_Weight = weight;
                    leaf.m_ClipID = int32_t(node.m_ClipID);
                    // m_Duration scales the clip's length, and speed is its inverse: 0.5 plays at
                    // speed 2, so a clip of length 2 adds 1 to the duration before weighting.
                    leaf.m_Speed = node.m_Duration != 0.0f ? 1.0f / node.m_Duration : 1.0f;
                    leaf.m_Mirror = node.m_Mirror;
                    leaf.m_CycleOffset = node.m_CycleOffset;
                    leaf.m_LeafOrdinal = ordinal;
                }
                // Outside the capacity check, so leaves that no longer fit still count towards the
                // duration. An unknown clip counts as length 0.
                const float length = clipLengths && node.m_ClipID < clipCount ? clipLengths[node.m_ClipID] : 0.0f;
                duration += std::fabs(length * node.m_Duration) * weight;
                weightSum += weight;
            }
            // Counted for leaves at weight 0 as well, so a leaf keeps its ordinal when the weights
            // change.
            ++ordinal;
            continue;
        }
        // The child weight array has one slot per workspace node, so a larger child count would
        // run past it.
        if (node.m_ChildCount == 0 || node.m_ChildCount > nodeCount)
            continue;
        if (node.m_BlendType == kBlendDirect)
        {
            const uint32_t count = DataChildCount(node);
            std::fill(childWeights, childWeights + node.m_ChildCount, 0.0f);
            float total = 0.0f;
            for (uint32_t k = 0; k < count; ++k)
            {
                // A parameter that cannot be read leaves 0, and its child gets no weight.
                float value = 0.0f;
                ReadParameter(input, node.m_BlendDirectData->m_ChildBlendEventIDArray[k], value);
                childWeights[k] = std::max(value, 0.0f);
                total += value;
            }
            // Normalising only scales down: 0.5 and 1.5 become 0.25 and 0.75, while 0.2 and 0.3
            // stay as they are.
            if (total > 1.0f && node.m_BlendDirectData->m_NormalizedBlendValues)
                for (uint32_t k = 0; k < count; ++k)
                    childWeights[k] /= total;
        }
        else
        {
            float x = 0.0f, y = 0.0f;
            // The 1D rule needs only the first parameter; the 2D rules need both.
            const bool found = ReadParameter(input, node.m_BlendEventID, x) &&
                               (node.m_BlendType == kBlendSimple1D || ReadParameter(input, node.m_BlendEventYID, y));
            // Without its parameters a node keeps the weights left in the workspace.
            if (found)
                ComputeBlendWeights(node, workspace, childWeights, x, y);
        }
        for (uint32_t k = 0; k < node.m_ChildCount; ++k)
        {
            const uint32_t child = node.m_ChildIndices[k];
            // The weight is assigned, not added, so with several parents the last one visited
            // counts. A child weight of 0.5 under a node at 0.75 gives 0.375.
            if (child < nodeCount)
                nodeWeights[child] = childWeights[k] * nodeWeights[i];
        }
    }
    // With no active leaf the duration falls back to 1. A sum below 1 is divided out, so one leaf
    // at weight 0.5 with length 2 still gives 2 rather than 1.
    if (weightSum == 0.0f)
        duration = 1.0f;
    else if (weightSum < 1.0f)
        duration /= weightSum;
    output.m_Duration = duration;
}
} // namespace kinora
