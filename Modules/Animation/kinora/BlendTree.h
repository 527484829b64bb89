#pragma once
// Blend tree evaluation: the controller's parameter values become a weight
// for every leaf (clip) of a state's blend tree and a weighted duration,
// written into a compact list of weighted leaves that the state mixer
// applies to its clip inputs. A plain clip state is a tree of one leaf.
//
// Outputs and workspaces are sized once, when the controller is set up,
// from the largest leaf and node counts of a state machine's trees; the
// evaluation allocates nothing.
#include <cstdint>
#include "Modules/Animation/kinora/ControllerConstant.h"

class RuntimeBaseAllocator;

namespace kinora
{
struct ValueArray;
struct ValueArrayConstant;

struct BlendTreeLeaf
{
    float m_Weight = 0.0f;
    // -1 marks the end of the used entries.
    int32_t m_ClipID = 0;
    float m_Speed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    // The leaf's position among all leaves of the tree in node order.
    int32_t m_LeafOrdinal = 0;
};

struct BlendTreeInput
{
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    const ValueArray* m_Values = nullptr;
};

struct BlendTreeOutput
{
    BlendTreeLeaf* m_Leaves = nullptr;
    uint32_t m_LeafCapacity = 0;
    float m_Duration = 0.0f;
};

// Four arrays of the largest node count; absent when that count is 0.
struct BlendTreeWorkspace
{
    uint32_t m_NodeCount = 0;
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    int32_t* m_NeighborIndices = nullptr;
    // Two per child: polar angle and magnitude difference (freeform
    // directional) or input minus child position (freeform cartesian).
    float* m_ChildCoordinates = nullptr;
};

// Null when the allocator gives nothing.
BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCapacity, RuntimeBaseAllocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, RuntimeBaseAllocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, RuntimeBaseAllocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, RuntimeBaseAllocator& allocator);

// Leaves reachable from node 0, a leaf counted once per path; 0 for an
// empty tree. The trees were validated when the controller loaded: children
// stand only after their parent and the total is bounded.
uint32_t BlendTreeLeafCount(const BlendTreeConstant& tree);
// One weight per child of a node of blend type 0 to 3; a direct node gets 0
// everywhere (the evaluation weighs its children itself).
void ComputeBlendWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x, float y);
// Fills the output's leaves and duration. clipLengths holds the length of
// each clip of the controller's clip table (stop minus start time; 0 for an
// entry without a clip or a clip without muscle data); leaves whose clip id
// lies past clipCount count with length 0.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output, BlendTreeWorkspace& workspace,
                       const float* clipLengths, uint32_t clipCount);
} // namespace kinora
