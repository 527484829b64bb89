#pragma once
// The world's contacts: the broad phase (its first member), the contact list,
// the filter and the listener. The broad phase's new pairs reach AddPair.
// Contacts are also kept in two arrays, each contact knowing its index:
// the continuous one holds those the time-of-impact phase examines.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Collision/r2BroadPhase.h"
#include "Runtime/Utilities/dynamic_array.h"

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
    // Links a new contact into its array, the world and both bodies, and
    // wakes the bodies it should.
    void AddContact(r2Contact* contact);
    void FindNewContacts() { m_broadPhase.UpdatePairs(this); }
    // Filters, culls and updates the contacts of one of the two arrays.
    void Collide(dynamic_array<r2Contact*>& contacts);
    // Ends a touching contact, unlinks it from its array, the world and
    // both bodies, and frees it.
    void Destroy(r2Contact* contact);
    void DestroyAllContacts();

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
    dynamic_array<r2Contact*> m_discreteContacts;
    dynamic_array<r2Contact*> m_continuousContacts;

private:
    r2PairObserver m_pairObserver = nullptr;
    void* m_pairObserverContext = nullptr;
};

// The filter and listener a world starts with.
r2ContactFilter* r2GetDefaultContactFilter();
r2ContactListener* r2GetDefaultContactListener();
