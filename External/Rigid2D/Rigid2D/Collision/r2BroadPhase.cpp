/*
 * Keeps a tree leaf for each proxy and turns movement into candidate pairs. Creating, moving or
 * touching a proxy queues its id; UpdatePairs then searches the tree around the queued ids, sorts
 * the pairs found and passes each distinct one to the callback. BufferPair puts the lower id
 * first, so the same pair compares equal whichever proxy found it.
 */
#include "External/Rigid2D/Rigid2D/Collision/r2BroadPhase.h"

#include <algorithm>

r2BroadPhase::r2BroadPhase()
    : m_proxyCount(0), m_pairBuffer(kMemPhysics2D), m_moveBuffer(kMemPhysics2D), m_queryProxyId(e_nullProxy)
{
    m_pairBuffer.reserve(256, true);
    m_moveBuffer.reserve(128, true);
}

int32_t r2BroadPhase::CreateProxy(const r2AABB& aabb, void* userData)
{
    const int32_t proxyId = m_tree.CreateProxy(aabb, userData);
    ++m_proxyCount;
    BufferMove(proxyId);
    return proxyId;
}

void r2BroadPhase::DestroyProxy(int32_t proxyId)
{
    // An id can be queued more than once, so the whole buffer is scanned, and i stays put after a
    // swap to check the entry moved in. Removing 4 from {4, 7, 4} gives {4, 7} and then {7}.
    for (size_t i = 0; i < m_moveBuffer.size();)
    {
        if (m_moveBuffer[i] == proxyId)
        {
            m_moveBuffer[i] = m_moveBuffer.back();
            m_moveBuffer.pop_back();
        }
        else
        {
            ++i;
        }
    }
    --m_proxyCount;
    m_tree.DestroyProxy(proxyId);
}

bool r2BroadPhase::QueryCallback(int32_t proxyId)
{
    if (proxyId == m_queryProxyId)
        return true;
    BufferPair(m_queryProxyId, proxyId);
    return true;
}

void r2BroadPhase::UpdatePairs(r2PairCallback* callback)
{
    m_pairBuffer.clear();
    // The pairs are sorted below, so the order they are found in does not
    // matter: the moved proxies are searched two at a time.
    size_t kept = 0;
    for (size_t i = 0; i < m_moveBuffer.size(); ++i)
    {
        if (m_moveBuffer[i] != e_nullProxy)
            m_moveBuffer[kept++] = m_moveBuffer[i];
    }
    m_tree.QueryAroundLeaves(this, m_moveBuffer.data(), static_cast<int32_t>(kept));
    // Emptied before the callbacks run, so a proxy touched during AddPair stays queued for the
    // next update.
    m_moveBuffer.clear();

    // Through a lambda, so the comparison is inlined rather than called.
    std::sort(m_pairBuffer.begin(), m_pairBuffer.end(), [](const r2Pair& a, const r2Pair& b) { return r2PairLessThan(a, b); });
    size_t i = 0;
    while (i < m_pairBuffer.size())
    {
        const r2Pair primary = m_pairBuffer[i];
        callback->AddPair(m_tree.GetUserData(primary.proxyIdA), m_tree.GetUserData(primary.proxyIdB));
        ++i;
        // Sorting has put equal pairs side by side: (2,5), (3,8), (3,8) makes two calls.
        while (i < m_pairBuffer.size() && m_pairBuffer[i].proxyIdA == primary.proxyIdA &&
               m_pairBuffer[i].proxyIdB == primary.proxyIdB)
            ++i;
    }
}
