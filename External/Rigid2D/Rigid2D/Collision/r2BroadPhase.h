#pragma once
// The world's broad phase: one tree leaf per fixture child, a buffer of the
// proxies that moved since the last pair update, and the pair update that
// hands every new overlapping pair once to the contact manager.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Collision/r2DynamicTree.h"
#include "Runtime/Utilities/dynamic_array.h"

struct r2Pair
{
    int32_t proxyIdA; // never above proxyIdB
    int32_t proxyIdB;
};

inline bool r2PairLessThan(const r2Pair& a, const r2Pair& b)
{
    return a.proxyIdA < b.proxyIdA || (a.proxyIdA == b.proxyIdA && a.proxyIdB < b.proxyIdB);
}

// The receiver of the pair update's new pairs (the contact manager).
class r2PairCallback
{
public:
    virtual ~r2PairCallback() = default;
    // The user data of both proxies (their r2FixtureProxy records).
    virtual void AddPair(void* proxyUserDataA, void* proxyUserDataB) = 0;
};

class r2BroadPhase
{
public:
    enum
    {
        e_nullProxy = -1
    };

    r2BroadPhase();

    int32_t CreateProxy(const r2AABB& aabb, void* userData);
    void DestroyProxy(int32_t proxyId);
    void MoveProxy(int32_t proxyId, const r2AABB& aabb, const r2Vec2& displacement)
    {
        if (m_tree.MoveProxy(proxyId, aabb, displacement))
            BufferMove(proxyId);
    }
    // The proxy is treated as moved at the next pair update.
    void TouchProxy(int32_t proxyId) { BufferMove(proxyId); }

    const r2AABB& GetFatAABB(int32_t proxyId) const { return m_tree.GetFatAABB(proxyId); }
    void* GetUserData(int32_t proxyId) const { return m_tree.GetUserData(proxyId); }
    bool TestOverlap(int32_t proxyIdA, int32_t proxyIdB) const
    {
        return r2TestOverlap(m_tree.GetFatAABB(proxyIdA), m_tree.GetFatAABB(proxyIdB));
    }
    int32_t GetProxyCount() const { return m_proxyCount; }

    void UpdatePairs(r2PairCallback* callback);
    // The tree-query callback of pair finding.
    bool QueryCallback(int32_t proxyId);
    void FoundAroundLeaf(int32_t movedId, int32_t proxyId) { BufferPair(movedId, proxyId); }

    template <class T>
    void Query(T* callback, const r2AABB& aabb) const { m_tree.Query(callback, aabb); }
    template <class T>
    void RayCast(T* callback, const r2RayCastInput& input) const { m_tree.RayCast(callback, input); }

    const r2DynamicTree& GetTree() const { return m_tree; }
    const dynamic_array<int32_t>& GetMoveBuffer() const { return m_moveBuffer; }
    void ClearMoveBuffer() { m_moveBuffer.clear(); }
    const dynamic_array<r2Pair>& GetPairBuffer() const { return m_pairBuffer; }

private:
    void BufferMove(int32_t proxyId) { m_moveBuffer.push_back(proxyId); }
    void BufferPair(int32_t movedId, int32_t proxyId)
    {
        const int32_t a = proxyId < movedId ? proxyId : movedId;
        const int32_t b = proxyId < movedId ? movedId : proxyId;
        m_pairBuffer.push_back({a, b});
    }

    r2DynamicTree m_tree;
    int32_t m_proxyCount;
    dynamic_array<r2Pair> m_pairBuffer;
    dynamic_array<int32_t> m_moveBuffer;
    int32_t m_queryProxyId;
};
