// Blend tree evaluation: the weights of 1D, 2D and direct nodes, the list of
// weighted leaves with their ordinals, the weighted duration and the leaf
// count that sizes the output.
#include <gtest/gtest.h>
#include <cmath>
#include <new>
#include <vector>
#include "Modules/Animation/kinora/BlendTree.h"
#include "tests/Modules/Animation/kinora/ControllerConstantFixture.h"

namespace
{
using namespace ControllerFixture;

template <class T>
void SetVector(memory::ChainedAllocator& allocator, uint32_t& count, OffsetPtr<T>& data, const std::vector<T>& values)
{
    // Room for one element more than needed, so an empty vector still asks for a nonzero size;
    // three floats take 16 bytes. The spare element is never constructed or counted.
    T* elements = static_cast<T*>(allocator.Allocate(values.size() * sizeof(T) + sizeof(T), alignof(T)));
    for (size_t i = 0; i < values.size(); ++i)
        new (&elements[i]) T(values[i]);
    count = uint32_t(values.size());
    // An empty vector gives count 0 and a null pointer, the form in which the evaluation code
    // meets absent arrays.
    data.Set(values.empty() ? nullptr : elements);
}

// kP, kQ and kR have to stay consecutive: the direct cases form the id of child i as kP + i and
// write its value to float 2 + i.
constexpr uint32_t kX = 0x100, kY = 0x101, kP = 0x102, kQ = 0x103, kR = 0x104;

// The tree, its parameters (x, y, p, q, r as floats 0 to 4) and room to evaluate it.
struct TreeRig
{
    TreeRig()
    {
        m_Constant = CreateValueArrayConstant(5, m_Allocator);
        const uint32_t ids[5] = {kX, kY, kP, kQ, kR};
        for (uint32_t i = 0; i < 5; ++i)
        {
            m_Constant->m_ValueArray[i].m_ID = ids[i];
            m_Constant->m_ValueArray[i].m_Type = kFloatType;
            // Parameter i reads float i, which is why tests can set x through m_Floats[0] and p
            // through m_Floats[2].
            m_Constant->m_ValueArray[i].m_Index = i;
        }
        m_Values.m_FloatCount = 5;
        // The values point into the rig's own array, and the input points at the rig's own
        // members. Tests can change m_Floats between evaluations, but a rig must not be copied or
        // moved.
        m_Values.m_FloatValues.Set(m_Floats);
        m_Input.m_ValuesConstant = m_Constant;
        m_Input.m_Values = &m_Values;
    }
    ~TreeRig()
    {
        // Only these two come from the heap and need to be given back by hand. The rest lives in
        // the chained allocator and goes with it. Both pointers are still null in a test that
        // never calls Evaluate.
        DestroyBlendTreeOutput(m_Output, m_Heap);
        DestroyBlendTreeWorkspace(m_Workspace, m_Heap);
    }
    // Children are indices into the node list later handed to Tree, not pointers, so nodes can be
    // made in any order and shared by several parents.
    BlendTreeNodeConstant* Inner(uint32_t type, const std::vector<uint32_t>& children)
    {
        BlendTreeNodeConstant* node = New<BlendTreeNodeConstant>(m_Allocator);
        node->m_BlendType = type;
        node->m_BlendEventID = kX;
        node->m_BlendEventYID = kY;
        SetVector(m_Allocator, node->m_ChildCount, node->m_ChildIndices, children);
        return node;
    }
    BlendTreeNodeConstant* OneD(const std::vector<uint32_t>& children, const std::vector<float>& thresholds)
    {
        BlendTreeNodeConstant* node = Inner(kBlendSimple1D, children);
        Blend1dDataConstant* data = New<Blend1dDataConstant>(m_Allocator);
        // The data keeps its own child count, taken from the thresholds, besides the one in the
        // node taken from the children. Pass vectors of equal length so that the two agree.
        SetVector(m_Allocator, data->m_ChildCount, data->m_ChildThresholdArray, thresholds);
        node->m_Blend1dData.Set(data);
        return node;
    }
    BlendTreeNodeConstant* Direct(const std::vector<uint32_t>& children, const std::vector<uint32_t>& parameters, bool normalized)
    {
        BlendTreeNodeConstant* node = Inner(kBlendDirect, children);
        BlendDirectDataConstant* data = New<BlendDirectDataConstant>(m_Allocator);
        // These are parameter ids, looked up at evaluation, and not weights; an id that matches no
        // parameter is how a test gives a child no value.
        SetVector(m_Allocator, data->m_ChildCount, data->m_ChildBlendEventIDArray, parameters);
        data->m_NormalizedBlendValues = normalized;
        node->m_BlendDirectData.Set(data);
        return node;
    }
    // Positions, then per ordered pair (i + j × n) a vector and an inverse magnitude, and neighbour lists.
    BlendTreeNodeConstant* TwoD(uint32_t type, const std::vector<uint32_t>& children, const std::vector<Vector2f>& positions,
                                const std::vector<Vector2f>& pairVectors, const std::vector<float>& pairInverses,
                                const std::vector<std::vector<uint32_t>>& neighbours, const std::vector<float>& magnitudes)
    {
        BlendTreeNodeConstant* node = Inner(type, children);
        Blend2dDataConstant* data = New<Blend2dDataConstant>(m_Allocator);
        SetVector(m_Allocator, data->m_ChildCount, data->m_ChildPositionArray, positions);
        SetVector(m_Allocator, data->m_ChildMagnitudeCount, data->m_ChildMagnitudeArray, magnitudes);
        // The pair arrays may be left empty, in which case their counts are 0 and their pointers
        // null. The angle-only directional case depends on this.
        SetVector(m_Allocator, data->m_ChildPairVectorCount, data->m_ChildPairVectorArray, pairVectors);
        SetVector(m_Allocator, data->m_ChildPairAvgMagInvCount, data->m_ChildPairAvgMagInvArray, pairInverses);
        // One spare list and, further down, one spare index per list, for the same reason as in
        // SetVector: no request for zero bytes. Only the lists that exist are constructed.
        MotionNeighborList* lists = static_cast<MotionNeighborList*>(m_Allocator.Allocate(sizeof(MotionNeighborList) * (neighbours.size() + 1), 8));
        for (size_t i = 0; i < neighbours.size(); ++i)
        {
            MotionNeighborList* list = new (&lists[i]) MotionNeighborList();
            uint32_t* indices = static_cast<uint32_t*>(m_Allocator.Allocate(sizeof(uint32_t) * (neighbours[i].size() + 1), 4));
            for (size_t k = 0; k < neighbours[i].size(); ++k)
                indices[k] = neighbours[i][k];
            list->m_Count = uint32_t(neighbours[i].size());
            list->m_NeighborArray.Set(indices);
        }
        data->m_ChildNeighborListCount = uint32_t(neighbours.size());
        data->m_ChildNeighborListArray.Set(neighbours.empty() ? nullptr : lists);
        node->m_Blend2dData.Set(data);
        return node;
    }
    // The first node is the root. A second call replaces the tree and leaves the old one in the
    // allocator. Evaluate sizes its output and workspace only once, so do not evaluate a rig, give
    // it a larger tree and evaluate again.
    const BlendTreeConstant& Tree(const std::vector<BlendTreeNodeConstant*>& nodes)
    {
        m_Tree = New<BlendTreeConstant>(m_Allocator);
        OffsetPtr<BlendTreeNodeConstant>* array =
            static_cast<OffsetPtr<BlendTreeNodeConstant>*>(m_Allocator.Allocate(sizeof(OffsetPtr<BlendTreeNodeConstant>) * (nodes.size() + 1), 8));
        // Every pointer object is constructed before one is set, because the allocator hands out
        // raw storage.
        for (size_t i = 0; i < nodes.size(); ++i)
            new (&array[i]) OffsetPtr<BlendTreeNodeConstant>();
        for (size_t i = 0; i < nodes.size(); ++i)
            array[i].Set(nodes[i]);
        m_Tree->m_NodeCount = uint32_t(nodes.size());
        m_Tree->m_NodeArray.Set(nodes.empty() ? nullptr : array);
        return *m_Tree;
    }
    // Evaluates with clip lengths 2, 4, 8, 16 for clips 0 to 3.
    const BlendTreeOutput& Evaluate()
    {
        // Created on the first call, when the tree is known, and reused afterwards, so the
        // returned reference stays good until the rig is destroyed.
        if (!m_Output)
        {
            m_Output = CreateBlendTreeOutput(BlendTreeLeafCount(*m_Tree), m_Heap);
            m_Workspace = CreateBlendTreeWorkspace(m_Tree->m_NodeCount, m_Heap);
        }
        const float lengths[4] = {2.0f, 4.0f, 8.0f, 16.0f};
        EvaluateBlendTree(*m_Tree, m_Input, *m_Output, *m_Workspace, lengths, 4);
        return *m_Output;
    }
    // The weight of each child of the root, by leaf ordinal (0 where no entry).
    std::vector<float> LeafWeights(uint32_t leafCount)
    {
        const BlendTreeOutput& output = Evaluate();
        std::vector<float> weights(leafCount, 0.0f);
        // Entries are packed from the front and a clip id of -1 ends them, unless the list is
        // full, which the capacity test catches. Leaves without weight have no entry and keep the
        // 0 set above.
        for (uint32_t i = 0; i < output.m_LeafCapacity && output.m_Leaves[i].m_ClipID != -1; ++i)
            weights[uint32_t(output.m_Leaves[i].m_LeafOrdinal)] = output.m_Leaves[i].m_Weight;
        return weights;
    }

    memory::ChainedAllocator m_Allocator{4096, kMemAnimation};
    memory::HeapAllocator m_Heap{kMemAnimation};
    ValueArrayConstant* m_Constant = nullptr;
    float m_Floats[5] = {};
    ValueArray m_Values;
    BlendTreeInput m_Input;
    BlendTreeConstant* m_Tree = nullptr;
    BlendTreeOutput* m_Output = nullptr;
    BlendTreeWorkspace* m_Workspace = nullptr;
};

void ExpectWeights(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    // Stops this helper before the loop could read past the shorter vector; the calling test
    // itself carries on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " child " << i;
}
} // namespace

TEST(BlendTree, OneDimensionalAndDirectNodesWeighTheirChildren)
{
    struct Case
    {
        const char* what;
        int kind; // 0: 1D over x, 1: direct normalised, 2: direct plain
        std::vector<float> thresholdsOrValues;
        float x;
        std::vector<float> expected;
    };
    // At x 1.5 the two upper thresholds share (2 - 1.5) / (2 - 1) = 0.5 each, and outside the
    // range the nearest end takes everything. With equal thresholds both children weigh 1, a sum
    // of 2. In the last direct case the total is -0.5 + 0.8 + 0.9 = 1.2, while the negative child
    // itself is held at 0, so the weights add up to more than 1.
    const Case cases[] = {
        {"1D between thresholds", 0, {0.0f, 1.0f, 2.0f}, 1.5f, {0.0f, 0.5f, 0.5f}},
        {"1D past the last threshold", 0, {0.0f, 1.0f, 2.0f}, 5.0f, {0.0f, 0.0f, 1.0f}},
        {"1D before the first threshold", 0, {0.0f, 1.0f, 2.0f}, -3.0f, {1.0f, 0.0f, 0.0f}},
        {"1D equal thresholds", 0, {1.0f, 1.0f}, 1.0f, {1.0f, 1.0f}},
        {"direct normalised", 1, {0.6f, 0.8f}, 0.0f, {0.6f / 1.4f, 0.8f / 1.4f}},
        {"direct plain", 2, {0.6f, 0.8f}, 0.0f, {0.6f, 0.8f}},
        {"direct negative value lowers the total", 1, {-0.5f, 0.8f, 0.9f}, 0.0f, {0.0f, 0.8f / 1.2f, 0.9f / 1.2f}},
    };
    for (const Case& c : cases)
    {
        TreeRig rig;
        const uint32_t n = uint32_t(c.thresholdsOrValues.size());
        std::vector<uint32_t> children, parameters;
        // Slot 0 is kept for the root, which can only be made once its children are listed; that
        // is why child indices start at 1.
        std::vector<BlendTreeNodeConstant*> nodes{nullptr};
        for (uint32_t i = 0; i < n; ++i)
        {
            children.push_back(i + 1);
            parameters.push_back(kP + i);
            nodes.push_back(Leaf(rig.m_Allocator, i));
        }
        if (c.kind == 0)
        {
            nodes[0] = rig.OneD(children, c.thresholdsOrValues);
            rig.m_Floats[0] = c.x;
        }
        else
        {
            nodes[0] = rig.Direct(children, parameters, c.kind == 1);
            // Skips x and y: the first child's parameter is p, float 2.
            for (uint32_t i = 0; i < n; ++i)
                rig.m_Floats[2 + i] = c.thresholdsOrValues[i];
        }
        rig.Tree(nodes);
        // Every child is a leaf directly under the root, so a leaf's ordinal equals its child
        // index and the lists can be compared entry by entry.
        ExpectWeights(rig.LeafWeights(n), c.expected, c.what);
    }
}

TEST(BlendTree, TheOutputListsWeightedLeavesWithTheirOrdinalsAndTheWeightedDuration)
{
    // Leaves take clips 0, 1, 2 (lengths 2, 4, 8) with a time scale of 1.5.
    TreeRig rig;
    rig.Tree({rig.OneD({1, 2, 3}, {0.0f, 1.0f, 2.0f}), Leaf(rig.m_Allocator, 0), Leaf(rig.m_Allocator, 1), Leaf(rig.m_Allocator, 2)});
    // Weighs the three leaves 0, 0.5 and 0.5, so the output has two entries in a list with room
    // for three.
    rig.m_Floats[0] = 1.5f;
    const BlendTreeOutput& output = rig.Evaluate();
    ASSERT_EQ(output.m_LeafCapacity, 3u);
    EXPECT_EQ(output.m_Leaves[0].m_LeafOrdinal, 1) << "the unweighted first leaf still took ordinal 0";
    EXPECT_EQ(output.m_Leaves[0].m_ClipID, 1);
    EXPECT_TRUE(output.m_Leaves[0].m_Mirror);
    // The speed is the inverse of the leaf's time scale: a clip stretched 1.5 times plays at two
    // thirds of its rate.
    EXPECT_FLOAT_EQ(output.m_Leaves[0].m_Speed, 1.0f / 1.5f);
    EXPECT_EQ(output.m_Leaves[1].m_LeafOrdinal, 2);
    // The unused third slot carries the end mark that LeafWeights stops at.
    EXPECT_EQ(output.m_Leaves[2].m_ClipID, -1);
    // 0.5 × 4 × 1.5 = 3 and 0.5 × 8 × 1.5 = 6, so 9 in all; the weights already sum to 1.
    EXPECT_FLOAT_EQ(output.m_Duration, 0.5f * 4.0f * 1.5f + 0.5f * 8.0f * 1.5f);

    // Equal thresholds: both leaves weigh 1 and the duration is their plain sum.
    TreeRig equal;
    equal.Tree({equal.OneD({1, 2}, {1.0f, 1.0f}), Leaf(equal.m_Allocator, 0), Leaf(equal.m_Allocator, 1)});
    equal.m_Floats[0] = 1.0f;
    // 3 + 6 = 9 although the weights sum to 2. A sum above 1 is not divided out, unlike the sum of
    // one half tested below.
    EXPECT_FLOAT_EQ(equal.Evaluate().m_Duration, 2.0f * 1.5f + 4.0f * 1.5f);

    // A direct node whose parameters are 0 and -1 (none) weighs nothing: duration 1.
    TreeRig none;
    none.Tree({none.Direct({1, 2}, {kP, 0xFFFFFFFFu}, false), Leaf(none.m_Allocator, 0), Leaf(none.m_Allocator, 1)});
    const BlendTreeOutput& empty = none.Evaluate();
    EXPECT_EQ(empty.m_Leaves[0].m_ClipID, -1);
    // A fallback of 1 and not 0, so that a caller can divide by the duration even when nothing is
    // playing.
    EXPECT_FLOAT_EQ(empty.m_Duration, 1.0f);

    // Half a weight in all: the duration is divided by the sum.
    TreeRig half;
    half.Tree({half.Direct({1}, {kP}, false), Leaf(half.m_Allocator, 3)});
    half.m_Floats[2] = 0.5f;
    // 0.5 × 16 × 1.5 = 12, and divided by the weight sum 0.5 this gives 24, the full scaled length
    // of the clip.
    EXPECT_FLOAT_EQ(half.Evaluate().m_Duration, 16.0f * 1.5f);
}

TEST(BlendTree, TwoDimensionalNodesWeighTheirChildrenAndADegenerateCartesianNodeSharesEvenly)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        std::vector<Vector2f> positions;
        // Entry i + j × n leads from child i to child j. In the first cartesian case, with
        // children at x 0 and 1, entry 2 is (1, 0) for i 0 and j 1, and entry 1 is (-1, 0) for the
        // way back. Entries with i equal to j are filled with zeros.
        std::vector<Vector2f> pairVectors;
        std::vector<float> pairInverses;
        std::vector<std::vector<uint32_t>> neighbours;
        float x, y;
        std::vector<float> expected;
    };
    // In the simple directional case at (0.25, 0.25) each outer child takes its own share of 0.25
    // and the centre the remaining 0.5; at (2, 0) the weight stays 1 and does not grow with the
    // distance. In the cartesian case at x 0.25, child 0 gets 1 - 0.25 and child 1 gets 1 - 0.75.
    // In the degenerate one each child comes to 1 - 5, below zero, so neither has weight and both
    // get 1 / 2.
    const Case cases[] = {
        {"simple directional: the centre at the centre", kBlendSimpleDirectional2D, {{1, 0}, {0, 0}, {0, 1}}, {}, {}, {}, 0.0f, 0.0f, {0.0f, 1.0f, 0.0f}},
        {"simple directional: beyond a child's magnitude", kBlendSimpleDirectional2D,
         {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}, {}, {}, {}, 2.0f, 0.0f, {0.0f, 1.0f, 0.0f, 0.0f, 0.0f}},
        {"simple directional: between two children", kBlendSimpleDirectional2D, {{0, 0}, {1, 0}, {0, 1}}, {}, {}, {}, 0.25f, 0.25f,
         {0.5f, 0.25f, 0.25f}},
        {"freeform directional: by angle alone", kBlendFreeformDirectional2D, {{1, 0}, {0, 1}}, {}, {}, {}, 1.0f, 0.0f,
         {2.0f / 3.0f, 1.0f / 3.0f}},
        {"freeform directional: a zero pair weight drops the child", kBlendFreeformDirectional2D, {{1, 0}, {0, 1}},
         {{0, 0}, {-1.5707964f, 0}, {-1.5707964f, 0}, {0, 0}}, {0.0f, 1.0f, 1.0f, 0.0f}, {{1}, {0}}, 1.0f, 0.0f, {1.0f, 0.0f}},
        {"freeform cartesian: between two children", kBlendFreeformCartesian2D, {{0, 0}, {1, 0}}, {{0, 0}, {-1, 0}, {1, 0}, {0, 0}},
         {0.0f, 1.0f, 1.0f, 0.0f}, {{1}, {0}}, 0.25f, 0.0f, {0.75f, 0.25f}},
        {"freeform cartesian: no child weighs anything", kBlendFreeformCartesian2D, {{0, 0}, {0, 0}}, {{0, 0}, {1, 0}, {1, 0}, {0, 0}},
         {0.0f, 1.0f, 1.0f, 0.0f}, {{1}, {0}}, 5.0f, 0.0f, {0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        TreeRig rig;
        const uint32_t n = uint32_t(c.positions.size());
        std::vector<uint32_t> children;
        for (uint32_t i = 0; i < n; ++i)
            children.push_back(i + 1);
        // The child indices name nodes that are never made. That is fine here because the weights
        // are computed from this one node, without a tree to look the children up in.
        BlendTreeNodeConstant* root = rig.TwoD(c.type, children, c.positions, c.pairVectors, c.pairInverses, c.neighbours, std::vector<float>(n, 1.0f));
        // Made separately from the rig's own workspace, which Evaluate would create but is not
        // called here. It is sized for the root and its n children.
        BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(n + 1, rig.m_Heap);
        // Filled with -1, a value no case expects, so a weight that is never written fails the
        // comparison.
        std::vector<float> weights(n, -1.0f);
        ComputeBlendWeights(*root, *workspace, weights.data(), c.x, c.y);
        DestroyBlendTreeWorkspace(workspace, rig.m_Heap);
        ExpectWeights(weights, c.expected, c.what);
    }
}

TEST(BlendTree, LeavesAreCountedOncePerPath)
{
    TreeRig rig;
    // Root (1D) over a leaf and an inner node; the inner node shares the root's leaf.
    rig.Tree({rig.OneD({1, 2}, {0.0f, 1.0f}), Leaf(rig.m_Allocator, 0), rig.OneD({1, 3}, {0.0f, 1.0f}), Leaf(rig.m_Allocator, 1)});
    // Two leaf nodes but three paths: the root to node 1, then through node 2 to node 1 again and
    // to node 3. A count per node would make the output one entry too small.
    EXPECT_EQ(BlendTreeLeafCount(*rig.m_Tree), 3u);
    rig.Tree({rig.OneD({}, {})});
    EXPECT_EQ(BlendTreeLeafCount(*rig.m_Tree), 0u) << "a leafless tree";
    rig.Tree({});
    EXPECT_EQ(BlendTreeLeafCount(*rig.m_Tree), 0u) << "an empty tree";
    // Sized zero and made directly, as the empty tree has no nodes; the workspace then holds no
    // weight array at all.
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(0, rig.m_Heap);
    BlendTreeOutput* output = CreateBlendTreeOutput(0, rig.m_Heap);
    EXPECT_EQ(workspace->m_NodeWeights, nullptr);
    // No clip lengths are passed, which is allowed because their count is 0 and no leaf would ask
    // for one. The duration falls back to 1, as it does for a tree without weight.
    EvaluateBlendTree(*rig.m_Tree, rig.m_Input, *output, *workspace, nullptr, 0);
    EXPECT_FLOAT_EQ(output->m_Duration, 1.0f);
    DestroyBlendTreeOutput(output, rig.m_Heap);
    DestroyBlendTreeWorkspace(workspace, rig.m_Heap);
}
