#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2ContactManager.h"

#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"

bool r2ContactFilter::ShouldCollide(r2Fixture* fixtureA, r2Fixture* fixtureB)
{
    const r2Filter& a = fixtureA->m_filter;
    const r2Filter& b = fixtureB->m_filter;
    if (a.groupIndex == b.groupIndex && a.groupIndex != 0)
        return a.groupIndex > 0;
    return (a.maskBits & b.categoryBits) != 0 && (a.categoryBits & b.maskBits) != 0;
}

r2ContactFilter* r2GetDefaultContactFilter()
{
    static r2ContactFilter filter;
    return &filter;
}

r2ContactListener* r2GetDefaultContactListener()
{
    static r2ContactListener listener;
    return &listener;
}

r2ContactManager::r2ContactManager(r2BlockAllocator* allocator)
    : m_contactFilter(r2GetDefaultContactFilter()), m_contactListener(r2GetDefaultContactListener()), m_allocator(allocator)
{
}

void r2ContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
    if (m_pairObserver != nullptr)
        m_pairObserver(m_pairObserverContext, static_cast<r2FixtureProxy*>(proxyUserDataA),
                       static_cast<r2FixtureProxy*>(proxyUserDataB));
}

void r2ContactManager::Destroy(r2Contact* contact)
{
    if (contact->m_prev != nullptr)
        contact->m_prev->m_next = contact->m_next;
    if (contact->m_next != nullptr)
        contact->m_next->m_prev = contact->m_prev;
    if (contact == m_contactList)
        m_contactList = contact->m_next;

    auto unlink = [](r2ContactEdge& node, r2Body* body) {
        if (node.prev != nullptr)
            node.prev->next = node.next;
        if (node.next != nullptr)
            node.next->prev = node.prev;
        if (body != nullptr && &node == body->m_contactList)
            body->m_contactList = node.next;
    };
    unlink(contact->m_nodeA, contact->m_fixtureA != nullptr ? contact->m_fixtureA->m_body : nullptr);
    unlink(contact->m_nodeB, contact->m_fixtureB != nullptr ? contact->m_fixtureB->m_body : nullptr);

    contact->~r2Contact();
    m_allocator->Free(contact, sizeof(r2Contact));
    --m_contactCount;
}
