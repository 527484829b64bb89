/*
 * Keeps boxes in a binary tree whose nodes sit in one growable pool and refer to each other by
 * index. Each proxy is a leaf, and each internal node has two children and a box around both.
 * Inserting walks down by perimeter cost, puts a new parent above the chosen sibling and refits
 * the ancestors; removing puts the sibling in the parent's place and refits from there. Unused
 * nodes form a free list through the field that otherwise holds the parent. Growing the pool moves
 * it, so indices survive an allocation but pointers and references into it do not.
 */
#include "External/Rigid2D/Rigid2D/Collision/r2DynamicTree.h"

#include <cstring>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"

namespace
{
// Needs first < capacity, since the last node is written in any case. With first 16 and capacity
// 32, nodes 16 to 30 each link to the next one and node 31 ends the chain.
void R2ChainFreeNodes(r2TreeNode* nodes, int32_t first, int32_t capacity)
{
    for (int32_t i = first; i < capacity - 1; ++i)
    {
        nodes[i].next = i + 1;
        nodes[i].height = -1;
    }
    nodes[capacity - 1].next = r2_nullNode;
    nodes[capacity - 1].height = -1;
}

// At a node of the insertion walk: the cost of pairing the leaf with the node
// itself, and the costs of going on into each child.
#if defined(__SSE2__)
// Boxes as four lanes (lower x, y, upper x, y). `_mm_min_ps(b, a)` is
// `r2MinFloat(a, b)` and `_mm_max_ps(b, a)` is `r2MaxFloat(a, b)` lane by lane,
// NaN and signed zeros included, and each perimeter adds and doubles in the
// scalar order, so every cost is the scalar one to the bit.
__m128 R2CombineLanes(__m128 first, __m128 second)
{
    // The low two lanes come from the minimum and the high two from the maximum, which gives the
    // lower and upper corners of the union.
    return _mm_shuffle_ps(_mm_min_ps(second, first), _mm_max_ps(second, first), _MM_SHUFFLE(3, 2, 1, 0));
}

// The perimeters of two boxes, in lanes 0 and 2.
__m128 R2PerimeterPair(__m128 a, __m128 b)
{
    // Upper minus lower corner for both boxes: width and height of a in lanes 0 and 1, of b in
    // lanes 2 and 3.
    const __m128 widths = _mm_sub_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2)), _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0)));
    // Swapping within each pair puts width plus height in every lane. A box 3 wide and 2 high
    // gives 5 here and 10 after doubling.
    const __m128 sums = _mm_add_ps(widths, _mm_shuffle_ps(widths, widths, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_mul_ps(_mm_set1_ps(2.0f), sums);
}

float R2Lane(__m128 v, int lane)
{
    // The aligned store needs a 16-byte boundary, which a plain float array does not promise.
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    return lanes[lane];
}

// *out = r2Combine(a, b).
void R2StoreCombined(r2AABB* out, const r2AABB& a, const r2AABB& b)
{
    // Relies on a box being four adjacent floats, lower corner first. The unaligned forms are
    // needed because a box is not bound to start on a 16-byte boundary.
    _mm_storeu_ps(&out->lowerBound.x, R2CombineLanes(_mm_loadu_ps(&a.lowerBound.x), _mm_loadu_ps(&b.lowerBound.x)));
}

void R2DescentCosts(const r2AABB& nodeBox, const r2TreeNode& c1, const r2TreeNode& c2, const r2AABB& leafBox,
                    float* cost, float* cost1, float* cost2)
{
    const __m128 leaf = _mm_loadu_ps(&leafBox.lowerBound.x);
    const __m128 node = _mm_loadu_ps(&nodeBox.lowerBound.x);
    const __m128 box1 = _mm_loadu_ps(&c1.aabb.lowerBound.x);
    const __m128 box2 = _mm_loadu_ps(&c2.aabb.lowerBound.x);
    // Packing two boxes into each call gives six perimeters from three calls; lane 0 belongs to
    // the first argument and lane 2 to the second.
    const __m128 nodePerimeters = R2PerimeterPair(node, R2CombineLanes(node, leaf));
    const __m128 combinedPerimeters = R2PerimeterPair(R2CombineLanes(leaf, box1), R2CombineLanes(leaf, box2));
    const __m128 ownPerimeters = R2PerimeterPair(box1, box2);
    const float area = R2Lane(nodePerimeters, 0);
    const float combinedArea = R2Lane(nodePerimeters, 2);
    *cost = 2.0f * combinedArea;
    // What the ancestors pay for growing around the leaf, whichever child is taken. Say the node's
    // perimeter is 20 and grows to 24: pairing here costs 48 and the inheritance is 8. A leaf
    // child with a combined perimeter of 14 then costs 22, while an internal child that grows from
    // 10 to 14 costs only 12, as its box exists already.
    const float inheritance = 2.0f * (combinedArea - area);
    *cost1 = c1.IsLeaf() ? R2Lane(combinedPerimeters, 0) + inheritance
                         : R2Lane(combinedPerimeters, 0) - R2Lane(ownPerimeters, 0) + inheritance;
    *cost2 = c2.IsLeaf() ? R2Lane(combinedPerimeters, 2) + inheritance
                         : R2Lane(combinedPerimeters, 2) - R2Lane(ownPerimeters, 2) + inheritance;
}
#else
void R2StoreCombined(r2AABB* out, const r2AABB& a, const r2AABB& b)
{
    *out = r2Combine(a, b);
}

// Must choose as the SSE version does, or the same insertions would build different trees on
// different builds.
void R2DescentCosts(const r2AABB& nodeBox, const r2TreeNode& c1, const r2TreeNode& c2, const r2AABB& leafBox,
                    float* cost, float* cost1, float* cost2)
{
    const float area = r2GetPerimeter(nodeBox);
    const float combinedArea = r2GetPerimeter(r2Combine(nodeBox, leafBox));
    *cost = 2.0f * combinedArea;
    const float inheritance = 2.0f * (combinedArea - area);
    // A leaf child would get a new parent box, so its whole combined perimeter counts; an internal
    // child is charged only for its growth.
    auto descentCost = [&](const r2TreeNode& c) {
        const float combined = r2GetPerimeter(r2Combine(leafBox, c.aabb));
        return c.IsLeaf() ? combined + inheritance : combined - r2GetPerimeter(c.aabb) + inheritance;
    };
    *cost1 = descentCost(c1);
    *cost2 = descentCost(c2);
}
#endif
} // namespace

r2DynamicTree::r2DynamicTree()
    : m_root(r2_nullNode), m_block(nullptr), m_nodes(nullptr), m_userData(nullptr), m_nodeCount(0),
      m_nodeCapacity(0), m_freeList(0), m_path(0), m_insertionCount(0)
{
    // m_block is null at this point, so nothing is copied or freed. The free list head is already
    // 0, the first node of the chain built below.
    ReallocateNodes(kInitialCapacity, 0);
    // Chaining sets just the link and the height, so the other fields of the new nodes are cleared
    // first.
    std::memset(static_cast<void*>(m_nodes), 0, static_cast<size_t>(m_nodeCapacity) * sizeof(r2TreeNode));
    R2ChainFreeNodes(m_nodes, 0, m_nodeCapacity);
}

r2DynamicTree::~r2DynamicTree()
{
    // Nodes and user data pointers share this block, so one call releases both. The objects behind
    // the user data are left to their owner.
    r2Free(m_block, kMemPhysics2D);
}

void r2DynamicTree::ReallocateNodes(int32_t capacity, int32_t keep)
{
    constexpr size_t kLine = 64;
    const size_t nodeBytes = static_cast<size_t>(capacity) * sizeof(r2TreeNode);
    // One spare line leaves room to move the start up to a 64-byte boundary.
    const size_t bytes = kLine + nodeBytes + static_cast<size_t>(capacity) * sizeof(void*);
    void* block = r2Alloc(static_cast<int32_t>(bytes), kMemPhysics2D);
    // Rounds up to the next multiple of 64: a block at address 100 gives 163, masked down to 128.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kLine - 1) & ~static_cast<uintptr_t>(kLine - 1);
    auto* nodes = reinterpret_cast<r2TreeNode*>(start);
    auto** userData = reinterpret_cast<void**>(start + nodeBytes);
    std::memset(static_cast<void*>(userData), 0, static_cast<size_t>(capacity) * sizeof(void*));
    if (keep > 0)
    {
        // Both copies must come before the old block is freed, because m_nodes and m_userData
        // still point into it.
        std::memcpy(static_cast<void*>(nodes), m_nodes, static_cast<size_t>(keep) * sizeof(r2TreeNode));
        std::memcpy(static_cast<void*>(userData), m_userData, static_cast<size_t>(keep) * sizeof(void*));
    }
    if (m_block != nullptr)
        r2Free(m_block, kMemPhysics2D);
    // The address from r2Alloc is kept apart from m_nodes, which may lie further on, because
    // r2Free needs the original one.
    m_block = block;
    m_nodes = nodes;
    m_userData = userData;
    m_nodeCapacity = capacity;
}

int32_t r2DynamicTree::AllocateNode()
{
    // An empty free list means that every node is in use, so m_nodeCount equals the capacity and
    // is also the index of the first new node. Growing from 16 to 32 makes node 16 the new head.
    if (m_freeList == r2_nullNode)
    {
        ReallocateNodes(m_nodeCapacity * 2, m_nodeCount);
        R2ChainFreeNodes(m_nodes, m_nodeCount, m_nodeCapacity);
        m_freeList = m_nodeCount;
    }
    const int32_t nodeId = m_freeList;
    r2TreeNode& node = m_nodes[nodeId];
    // Read before parent is set, because the two share storage.
    m_freeList = node.next;
    node.parent = r2_nullNode;
    node.child1 = r2_nullNode;
    node.child2 = r2_nullNode;
    node.height = 0;
    m_userData[nodeId] = nullptr;
    ++m_nodeCount;
    return nodeId;
}

void r2DynamicTree::FreeNode(int32_t nodeId)
{
    // Overwrites the parent link, so callers must read that first. The node freed last is the
    // first to be reused.
    m_nodes[nodeId].next = m_freeList;
    m_nodes[nodeId].height = -1;
    m_freeList = nodeId;
    --m_nodeCount;
}

int32_t r2DynamicTree::CreateProxy(const r2AABB& aabb, void* userData)
{
    // The returned id stays the same until DestroyProxy: reinsertion and rotation change links,
    // not the leaf's index.
    const int32_t proxyId = AllocateNode();
    const r2Vec2 r(r2::kAabbExtension, r2::kAabbExtension);
    m_nodes[proxyId].aabb = {aabb.lowerBound - r, aabb.upperBound + r};
    m_userData[proxyId] = userData;
    m_nodes[proxyId].height = 0;
    InsertLeaf(proxyId);
    return proxyId;
}

void r2DynamicTree::DestroyProxy(int32_t proxyId)
{
    // Has to come first, as it needs the leaf's parent link, which FreeNode replaces.
    RemoveLeaf(proxyId);
    FreeNode(proxyId);
}

void r2DynamicTree::Reinsert(int32_t proxyId, const r2AABB& aabb, const r2Vec2& displacement)
{
    // Frees the leaf's old parent node, and InsertLeaf takes one again, so a move never grows the
    // pool. The user data stays where it is.
    RemoveLeaf(proxyId);

    // Grown by the margin, and ahead along the motion by twice its displacement.
    const r2Vec2 r(r2::kAabbExtension, r2::kAabbExtension);
    r2AABB fat = {aabb.lowerBound - r, aabb.upperBound + r};
    const r2Vec2 d = r2::kAabbMultiplier * displacement;
    // Only the side that leads the motion is stretched. A displacement of (3, -1) moves the upper
    // x by 6 and the lower y by -2.
    if (d.x < 0.0f)
        fat.lowerBound.x += d.x;
    else
        fat.upperBound.x += d.x;
    if (d.y < 0.0f)
        fat.lowerBound.y += d.y;
    else
        fat.upperBound.y += d.y;
    m_nodes[proxyId].aabb = fat;
    InsertLeaf(proxyId);
}

void r2DynamicTree::RefitUpwards(int32_t index)
{
    while (index != r2_nullNode)
    {
        // Every node on the way up is internal; Balance is called only where it rotates.
        r2TreeNode* node = m_nodes + index;
        const r2TreeNode* child1 = m_nodes + node->child1;
        const r2TreeNode* child2 = m_nodes + node->child2;
        const int32_t imbalance = child2->height - child1->height;
        if (node->height >= 2 && (imbalance > 1 || imbalance < -1))
        {
            // A rotation puts another node in this place, so the node and both children are looked
            // up again before the height and box are computed.
            index = Balance(index);
            node = m_nodes + index;
            child1 = m_nodes + node->child1;
            child2 = m_nodes + node->child2;
        }
        // Works from the bottom up: the children's heights and boxes must be final before this
        // node takes its own from them.
        node->height = 1 + (child1->height > child2->height ? child1->height : child2->height);
        R2StoreCombined(&node->aabb, child1->aabb, child2->aabb);
        index = node->parent;
    }
}

void r2DynamicTree::InsertLeaf(int32_t leaf)
{
    // Counts reinsertions by moved proxies too, not just new proxies.
    ++m_insertionCount;
    if (m_root == r2_nullNode)
    {
        m_root = leaf;
        m_nodes[leaf].parent = r2_nullNode;
        return;
    }

    // The sibling of least perimeter cost.
    const r2AABB leafAABB = m_nodes[leaf].aabb;
    int32_t index = m_root;
    while (!m_nodes[index].IsLeaf())
    {
        const r2TreeNode& node = m_nodes[index];
        const r2TreeNode& c1 = m_nodes[node.child1];
        const r2TreeNode& c2 = m_nodes[node.child2];
        float cost, cost1, cost2;
        R2DescentCosts(node.aabb, c1, c2, leafAABB, &cost, &cost1, &cost2);
        // Stops only when pairing here is strictly cheaper than both children; a tie goes on down,
        // and equal children lead to child2.
        if (cost < cost1 && cost < cost2)
            break;
        index = cost1 < cost2 ? node.child1 : node.child2;
    }

    const int32_t sibling = index;
    const int32_t oldParent = m_nodes[sibling].parent;
    // May reallocate, so everything from here on goes through m_nodes by index.
    const int32_t newParent = AllocateNode();
    m_nodes[newParent].parent = oldParent;
    m_nodes[newParent].aabb = r2Combine(leafAABB, m_nodes[sibling].aabb);
    m_nodes[newParent].height = m_nodes[sibling].height + 1;
    m_nodes[newParent].child1 = sibling;
    m_nodes[newParent].child2 = leaf;
    m_nodes[sibling].parent = newParent;
    m_nodes[leaf].parent = newParent;
    if (oldParent != r2_nullNode)
    {
        if (m_nodes[oldParent].child1 == sibling)
            m_nodes[oldParent].child1 = newParent;
        else
            m_nodes[oldParent].child2 = newParent;
    }
    else
    {
        m_root = newParent;
    }
    RefitUpwards(oldParent);
}

void r2DynamicTree::RemoveLeaf(int32_t leaf)
{
    // A leaf at the root is the only node in the tree.
    if (leaf == m_root)
    {
        m_root = r2_nullNode;
        return;
    }
    const int32_t parent = m_nodes[leaf].parent;
    const int32_t grandParent = m_nodes[parent].parent;
    // XOR cancels the leaf and leaves the other child: with children 5 and 9 and leaf 9, 5 ^ 9 ^ 9
    // is 5.
    const int32_t sibling = m_nodes[parent].child1 ^ m_nodes[parent].child2 ^ leaf;

    if (grandParent != r2_nullNode)
    {
        if (m_nodes[grandParent].child1 == parent)
            m_nodes[grandParent].child1 = sibling;
        else
            m_nodes[grandParent].child2 = sibling;
        m_nodes[sibling].parent = grandParent;
        // The grandparent was read earlier, since this call overwrites the parent's link.
        FreeNode(parent);
        RefitUpwards(grandParent);
    }
    else
    {
        // The parent was the root. The sibling's subtree is unchanged and has no ancestors left,
        // so nothing needs refitting.
        m_root = sibling;
        m_nodes[sibling].parent = r2_nullNode;
        FreeNode(parent);
    }
}

// Rotates the higher child of A up when the two differ by more than one;
// returns the node now in A's place.
int32_t r2DynamicTree::Balance(int32_t iA)
{
    // Nothing is allocated during a rotation, so these pointers hold throughout.
    r2TreeNode* a = m_nodes + iA;
    if (a->IsLeaf() || a->height < 2)
        return iA;

    const int32_t iB = a->child1;
    const int32_t iC = a->child2;
    r2TreeNode* b = m_nodes + iB;
    r2TreeNode* c = m_nodes + iC;
    const int32_t balance = c->height - b->height;

    // Puts `up` (a child of A) in A's place, A as its first child; of up's
    // children the higher stays as its second child and the other takes up's
    // old slot in A.
    auto rotateUp = [&](int32_t iUp, r2TreeNode* up, bool upWasSecond) {
        // The rising child is at least two higher than its sibling, so it is internal and both of
        // these exist.
        const int32_t iF = up->child1;
        const int32_t iG = up->child2;
        r2TreeNode* f = m_nodes + iF;
        r2TreeNode* g = m_nodes + iG;

        up->child1 = iA;
        // Takes over A's parent before the next line replaces it.
        up->parent = a->parent;
        a->parent = iUp;
        if (up->parent != r2_nullNode)
        {
            if (m_nodes[up->parent].child1 == iA)
                m_nodes[up->parent].child1 = iUp;
            else
                m_nodes[up->parent].child2 = iUp;
        }
        else
        {
            m_root = iUp;
        }

        // On equal heights the second child stays.
        const bool fHigher = f->height > g->height;
        const int32_t iStay = fHigher ? iF : iG;
        const int32_t iMove = fHigher ? iG : iF;
        r2TreeNode* move = m_nodes + iMove;
        up->child2 = iStay;
        if (upWasSecond)
            a->child2 = iMove;
        else
            a->child1 = iMove;
        move->parent = iA;

        const int32_t otherChild = upWasSecond ? a->child1 : a->child2;
        // A is now below `up`, so its box and height must be done first. If B has height 0 and C
        // has height 2 with children of 1 and 0, the higher one stays with C, A drops to height 1
        // and C ends at 2, where A had been 3.
        a->aabb = r2Combine(m_nodes[otherChild].aabb, move->aabb);
        const int32_t h1 = m_nodes[otherChild].height;
        a->height = 1 + (h1 > move->height ? h1 : move->height);
        up->aabb = r2Combine(a->aabb, m_nodes[iStay].aabb);
        up->height = 1 + (a->height > m_nodes[iStay].height ? a->height : m_nodes[iStay].height);
        return iUp;
    };

    if (balance > 1)
        return rotateUp(iC, c, true);
    if (balance < -1)
        return rotateUp(iB, b, false);
    return iA;
}
