#pragma once
// The world's contacts: the broad phase (its first member), the contact list,
// the filter and the listener. The broad phase's new pairs reach AddPair.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Collision/r2BroadPhase.h"

class r2BlockAllocator;
class r2Contact;
class r2ContactFilter;
class r2ContactListener;

// Sees every pair the contact manager is handed (the tests record them).
using r2PairObserver = void (*)(void* context, r2FixtureProxy* proxyA, r2FixtureProxy* proxyB);

class r2ContactManager : public r2PairCallback
{
public:
    explicit r2ContactManager(r2BlockAllocator* allocator);

    void AddPair(void* proxyUserDataA, void* proxyUserDataB) override;
    void FindNewContacts() { m_broadPhase.UpdatePairs(this); }
    // Unlinks the contact from the world and both bodies and frees it.
    void Destroy(r2Contact* contact);

    void SetPairObserver(r2PairObserver observer, void* context)
    {
        m_pairObserver = observer;
        m_pairObserverContext = context;
    }

    r2BroadPhase m_broadPhase;
    r2Contact* m_contactList = nullptr;
    int32_t m_contactCount = 0;
    r2ContactFilter* m_contactFilter;
    r2ContactListener* m_contactListener;
    r2BlockAllocator* m_allocator;

private:
    r2PairObserver m_pairObserver = nullptr;
    void* m_pairObserverContext = nullptr;
};

// The filter and listener a world starts with.
r2ContactFilter* r2GetDefaultContactFilter();
r2ContactListener* r2GetDefaultContactListener();
