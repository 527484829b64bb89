#pragma once
// A dynamic bounding-volume tree: leaves hold fattened boxes, inserted at the
// sibling of least perimeter cost, and the tree stays height-balanced by
// single rotations.
#include <cmath>
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Collision/r2Collision.h"
#include "External/Rigid2D/Rigid2D/Common/r2GrowableStack.h"

inline constexpr int32_t r2_nullNode = -1;

// Half a cache line: the box and links the walks read sit in one line. A
// leaf's user data is kept beside the nodes, by node id.
struct r2TreeNode
{
    bool IsLeaf() const { return child1 == r2_nullNode; }

    r2AABB aabb;
    union
    {
        int32_t parent;
        int32_t next;
    };
    int32_t child1;
    int32_t child2;
    int32_t height; // 0 for a leaf, -1 for a free node
};
static_assert(sizeof(r2TreeNode) == 32, "two nodes a cache line");

class r2DynamicTree
{
public:
    static constexpr int32_t kInitialCapacity = 16;

    r2DynamicTree();
    ~r2DynamicTree();
    r2DynamicTree(const r2DynamicTree&) = delete;
    r2DynamicTree& operator=(const r2DynamicTree&) = delete;

    int32_t CreateProxy(const r2AABB& aabb, void* userData);
    void DestroyProxy(int32_t proxyId);
    // True when the leaf was re-inserted (its new box left its fat box).
    bool MoveProxy(int32_t proxyId, const r2AABB& aabb, const r2Vec2& displacement)
    {
        // Inline: most moves stay inside the fat box.
        if (r2Contains(m_nodes[proxyId].aabb, aabb))
            return false;
        Reinsert(proxyId, aabb, displacement);
        return true;
    }

    void* GetUserData(int32_t proxyId) const { return m_userData[proxyId]; }
    const r2AABB& GetFatAABB(int32_t proxyId) const { return m_nodes[proxyId].aabb; }

    // callback->QueryCallback(id) for every leaf overlapping the box; false stops.
    template <class T>
    void Query(T* callback, const r2AABB& aabb) const;
    // callback->RayCastCallback(subInput, id) for leaves the ray may cross:
    // 0 ends the cast, a positive value clips it, a negative one goes on.
    template <class T>
    void RayCast(T* callback, const r2RayCastInput& input) const;
    // callback->QueryCallback(id) for every other leaf whose box overlaps the
    // given leaf's: the leaves Query with that box finds, but in another order.
    template <class T>
    void QueryAroundLeaf(T* callback, int32_t leafId) const;

    // For each of `count` leaves, callback->FoundAroundLeaf(leaf, id) for every
    // leaf QueryAroundLeaf(leaf) would report, without stopping. The leaves'
    // reports interleave (two climbs run side by side, so neither waits alone
    // on its parent links): for callers that sort what they find.
    template <class T>
    void QueryAroundLeaves(T* callback, const int32_t* leaves, int32_t count) const;

    int32_t GetRoot() const { return m_root; }
    const r2TreeNode* GetNodes() const { return m_nodes; }
    int32_t GetNodeCount() const { return m_nodeCount; }
    int32_t GetNodeCapacity() const { return m_nodeCapacity; }
    int32_t GetHeight() const { return m_root == r2_nullNode ? 0 : m_nodes[m_root].height; }
    int32_t GetInsertionCount() const { return m_insertionCount; }

private:
    // Query within one subtree; false when the callback stopped it.
    template <class T>
    bool QuerySubtree(T* callback, int32_t subtreeRoot, const r2AABB& aabb) const;
    // Depth-first over the nodes that pass `enter`; `visitLeaf` returns false to stop.
    template <class Enter, class VisitLeaf>
    void Traverse(const Enter& enter, const VisitLeaf& visitLeaf) const;

    // Nodes and user data for `capacity` nodes in one block, the nodes on a
    // cache-line boundary; the first `keep` of each copied from the old block.
    void ReallocateNodes(int32_t capacity, int32_t keep);
    int32_t AllocateNode();
    void FreeNode(int32_t node);
    void InsertLeaf(int32_t leaf);
    void RemoveLeaf(int32_t leaf);
    // The leaf out and back in with a fat box grown around `aabb`.
    void Reinsert(int32_t leaf, const r2AABB& aabb, const r2Vec2& displacement);
    int32_t Balance(int32_t index);
    void RefitUpwards(int32_t index);

    int32_t m_root;
    void* m_block;
    r2TreeNode* m_nodes;
    void** m_userData;
    int32_t m_nodeCount;
    int32_t m_nodeCapacity;
    int32_t m_freeList;
    int32_t m_path;
    int32_t m_insertionCount;
};

template <class Enter, class VisitLeaf>
void r2DynamicTree::Traverse(const Enter& enter, const VisitLeaf& visitLeaf) const
{
    r2GrowableStack stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        const int32_t nodeId = stack.Pop();
        if (nodeId == r2_nullNode)
            continue;
        const r2TreeNode& node = m_nodes[nodeId];
        if (!enter(node))
            continue;
        if (node.IsLeaf())
        {
            if (!visitLeaf(nodeId))
                return;
        }
        else
        {
            stack.Push(node.child1);
            stack.Push(node.child2);
        }
    }
}

template <class T>
void r2DynamicTree::Query(T* callback, const r2AABB& aabb) const
{
    QuerySubtree(callback, m_root, aabb);
}

template <class T>
bool r2DynamicTree::QuerySubtree(T* callback, int32_t subtreeRoot, const r2AABB& aabb) const
{
    // The box never changes during a query, so children are tested before
    // they are pushed: the same leaves in the same order, with fewer pushes.
    if (subtreeRoot == r2_nullNode || !r2TestOverlap(m_nodes[subtreeRoot].aabb, aabb))
        return true;
    r2GrowableStack stack;
    stack.Push(subtreeRoot);
    while (stack.GetCount() > 0)
    {
        const int32_t nodeId = stack.Pop();
        const r2TreeNode& node = m_nodes[nodeId];
        if (node.IsLeaf())
        {
            if (!callback->QueryCallback(nodeId))
                return false;
            continue;
        }
        if (r2OverlapNoShortCut(m_nodes[node.child1].aabb, aabb))
            stack.Push(node.child1);
        if (r2OverlapNoShortCut(m_nodes[node.child2].aabb, aabb))
            stack.Push(node.child2);
    }
    return true;
}

template <class T>
void r2DynamicTree::QueryAroundLeaf(T* callback, int32_t leafId) const
{
    // Every node on the way up holds the leaf's box, so only the sibling
    // subtrees along the way need testing.
    const r2AABB& aabb = m_nodes[leafId].aabb;
    int32_t child = leafId;
    for (int32_t parent = m_nodes[leafId].parent; parent != r2_nullNode; parent = m_nodes[parent].parent)
    {
        const r2TreeNode& node = m_nodes[parent];
        // The child that is not `child`, without a branch on which one it is.
        const int32_t sibling = node.child1 ^ node.child2 ^ child;
        if (r2OverlapNoShortCut(m_nodes[sibling].aabb, aabb) && !QuerySubtree(callback, sibling, aabb))
            return;
        child = parent;
    }
}

template <class T>
void r2DynamicTree::QueryAroundLeaves(T* callback, const int32_t* leaves, int32_t count) const
{
    struct Climb
    {
        int32_t leaf;
        int32_t child;
        int32_t parent;
    };
    struct Report
    {
        bool QueryCallback(int32_t id)
        {
            callback->FoundAroundLeaf(leaf, id);
            return true;
        }
        T* callback;
        int32_t leaf;
    };
    auto start = [&](int32_t leaf) { return Climb{leaf, leaf, m_nodes[leaf].parent}; };
    // One level up: the sibling subtree is searched when its box overlaps.
    auto step = [&](Climb& climb) {
        const r2TreeNode& node = m_nodes[climb.parent];
        const int32_t sibling = node.child1 ^ node.child2 ^ climb.child;
        const r2AABB& aabb = m_nodes[climb.leaf].aabb;
        if (r2OverlapNoShortCut(m_nodes[sibling].aabb, aabb))
        {
            Report report{callback, climb.leaf};
            QuerySubtree(&report, sibling, aabb);
        }
        climb.child = climb.parent;
        climb.parent = node.parent;
    };
    int32_t i = 0;
    for (; i + 1 < count; i += 2)
    {
        Climb a = start(leaves[i]);
        Climb b = start(leaves[i + 1]);
        while (a.parent != r2_nullNode && b.parent != r2_nullNode)
        {
            step(a);
            step(b);
        }
        while (a.parent != r2_nullNode)
            step(a);
        while (b.parent != r2_nullNode)
            step(b);
    }
    if (i < count)
    {
        Climb a = start(leaves[i]);
        while (a.parent != r2_nullNode)
            step(a);
    }
}

template <class T>
void r2DynamicTree::RayCast(T* callback, const r2RayCastInput& input) const
{
    const r2Vec2 p1 = input.p1;
    const r2Vec2 p2 = input.p2;
    r2Vec2 r = p2 - p1;
    r.Normalize();
    const r2Vec2 v = r2Cross(1.0f, r);
    const r2Vec2 absV = r2Abs(v);

    float maxFraction = input.maxFraction;
    auto segmentBox = [&] {
        const r2Vec2 t = p1 + maxFraction * (p2 - p1);
        return r2AABB{r2Min(p1, t), r2Max(p1, t)};
    };
    r2AABB segmentAABB = segmentBox();

    auto crossesNode = [&](const r2TreeNode& node) {
        if (!r2TestOverlap(node.aabb, segmentAABB))
            return false;
        // Separating axis along the ray's normal.
        const r2Vec2 c = r2GetCenter(node.aabb);
        const r2Vec2 h = r2GetExtents(node.aabb);
        return std::fabs(r2Dot(v, p1 - c)) - r2Dot(absV, h) <= 0.0f;
    };
    auto visitLeaf = [&](int32_t nodeId) {
        r2RayCastInput subInput;
        subInput.p1 = input.p1;
        subInput.p2 = input.p2;
        subInput.maxFraction = maxFraction;
        const float value = callback->RayCastCallback(subInput, nodeId);
        if (value == 0.0f)
            return false;
        if (value > 0.0f)
        {
            maxFraction = value;
            segmentAABB = segmentBox();
        }
        return true;
    };
    Traverse(crossesNode, visitLeaf);
}
