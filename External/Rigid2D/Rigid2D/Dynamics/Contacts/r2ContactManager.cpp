/*
 * Turns overlapping proxy pairs into contacts, later refreshes or drops those contacts, and keeps
 * the lists that refer to them consistent. AddPair rejects pairs that share a body, already have a
 * contact or are filtered out, and hands a new contact to AddContact, which links it into one of
 * two arrays, the world list and both bodies' lists. Collide walks one array and either updates a
 * contact or passes it to Destroy, which undoes the same links. The continuous flag chosen in
 * AddContact also selects the array in Destroy, so it must not change while the contact lives.
 */
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2ContactManager.h"

#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"

// A shared non-zero group decides alone: two fixtures in group 3 collide and two in group -3 do
// not, whatever their masks. Otherwise each mask must accept the other's category: category 2 with
// mask 1 against category 1 with mask 4 fails, because 2 & 4 is 0.
bool r2ContactFilter::ShouldCollide(r2Fixture* fixtureA, r2Fixture* fixtureB)
{
    const r2Filter& a = fixtureA->m_filter;
    const r2Filter& b = fixtureB->m_filter;
    if (a.groupIndex == b.groupIndex && a.groupIndex != 0)
        return a.groupIndex > 0;
    return (a.maskBits & b.categoryBits) != 0 && (a.categoryBits & b.maskBits) != 0;
}

// The static is built on the first call and shared by every caller, so nobody who gets the pointer
// may delete it.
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
    : m_contactFilter(r2GetDefaultContactFilter()), m_contactListener(r2GetDefaultContactListener()),
      m_allocator(allocator), m_discreteContacts(kMemPhysics2D), m_continuousContacts(kMemPhysics2D)
{
    m_discreteContacts.reserve(1024, true);
    m_continuousContacts.reserve(1024, true);
}

namespace r2ContactManagerDetail
{
// A contact may hold its fixtures in the opposite order to the pair asked about, so both orders
// count. The child indices swap along with the fixtures: contact (F, 0, G, 2) matches (G, 2, F, 0)
// but not (G, 0, F, 2).
bool SamePair(const r2Contact* contact, const r2Fixture* fixtureA, int32_t indexA, const r2Fixture* fixtureB,
              int32_t indexB)
{
    const r2Fixture* fA = contact->GetFixtureA();
    const r2Fixture* fB = contact->GetFixtureB();
    const int32_t iA = contact->GetChildIndexA();
    const int32_t iB = contact->GetChildIndexB();
    return (fA == fixtureA && fB == fixtureB && iA == indexA && iB == indexB) ||
           (fA == fixtureB && fB == fixtureA && iA == indexB && iB == indexA);
}

// The node is a member of the contact, so linking allocates nothing. The old head must get its
// back link before the body's head pointer is overwritten.
void PushFront(r2ContactEdge& node, r2Contact* contact, r2Body* body, r2Body* other)
{
    node.contact = contact;
    node.other = other;
    node.prev = nullptr;
    node.next = body->m_contactList;
    if (body->m_contactList != nullptr)
        body->m_contactList->prev = &node;
    body->m_contactList = &node;
}

// Handles a head, middle, tail or sole node. The node's own pointers stay as they were, so it must
// not be followed or unlinked again afterwards.
void Unlink(r2ContactEdge& node, r2Body* body)
{
    if (node.prev != nullptr)
        node.prev->next = node.next;
    if (node.next != nullptr)
        node.next->prev = node.prev;
    if (&node == body->m_contactList)
        body->m_contactList = node.next;
}

void WakeUnlessHeld(r2Body* body)
{
    if ((body->m_flags & r2Body::kHoldAsleepFlag) == 0)
        body->SetAwake(true);
}
} // namespace r2ContactManagerDetail

void r2ContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
    auto* proxyA = static_cast<r2FixtureProxy*>(proxyUserDataA);
    auto* proxyB = static_cast<r2FixtureProxy*>(proxyUserDataB);
    // The observer runs ahead of every rejection below, so it also sees pairs that end up without
    // a contact.
    if (m_pairObserver != nullptr)
        m_pairObserver(m_pairObserverContext, proxyA, proxyB);

    r2Fixture* fixtureA = proxyA->fixture;
    r2Fixture* fixtureB = proxyB->fixture;
    const int32_t indexA = proxyA->childIndex;
    const int32_t indexB = proxyB->childIndex;
    r2Body* bodyA = fixtureA->GetBody();
    r2Body* bodyB = fixtureB->GetBody();
    if (bodyA == bodyB)
        return;

    // Searching one body's list is enough, because AddContact links each contact into both.
    // Without this check a pair reported twice would get two contacts.
    for (r2ContactEdge* edge = bodyB->m_contactList; edge != nullptr; edge = edge->next)
    {
        if (edge->other == bodyA && r2ContactManagerDetail::SamePair(edge->contact, fixtureA, indexA, fixtureB, indexB))
            return;
    }

    if (!bodyB->ShouldCollide(bodyA) || !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
        return;

    r2Contact* contact = r2Contact::Create(fixtureA, indexA, fixtureB, indexB, m_allocator);
    if (contact != nullptr)
        AddContact(contact);
}

void r2ContactManager::AddContact(r2Contact* contact)
{
    // The fixtures are read back from the contact, so the links follow the order it holds rather
    // than the order of the reported pair.
    r2Fixture* fixtureA = contact->GetFixtureA();
    r2Fixture* fixtureB = contact->GetFixtureB();
    r2Body* bodyA = fixtureA->GetBody();
    r2Body* bodyB = fixtureB->GetBody();
    const bool sensorA = fixtureA->m_isSensor;
    const bool sensorB = fixtureB->m_isSensor;

    // One bullet body is enough to make the contact continuous, but a sensor on either side rules
    // it out.
    if (!sensorA && !sensorB && ((bodyA->m_flags | bodyB->m_flags) & r2Body::kBulletFlag) != 0)
        contact->m_flags |= r2Contact::kContinuousFlag;

    dynamic_array<r2Contact*>& array =
        (contact->m_flags & r2Contact::kContinuousFlag) != 0 ? m_continuousContacts : m_discreteContacts;
    // Taken before the push, the size is the slot the contact will get: with five entries present
    // it becomes index 5.
    contact->m_arrayIndex = static_cast<int32_t>(array.size());
    array.push_back(contact);

    contact->m_prev = nullptr;
    contact->m_next = m_contactList;
    if (m_contactList != nullptr)
        m_contactList->m_prev = contact;
    m_contactList = contact;
    r2ContactManagerDetail::PushFront(contact->m_nodeA, contact, bodyA, bodyB);
    r2ContactManagerDetail::PushFront(contact->m_nodeB, contact, bodyB, bodyA);
    ++m_contactCount;

    // A sensor wakes nothing unless it sits on a static body: a trigger
    // sweeping over sleepers must not keep them awake.
    const bool staticSensor = (sensorA && bodyA->GetType() == r2_staticBody) ||
                              (sensorB && bodyB->GetType() == r2_staticBody);
    if ((!sensorA && !sensorB) || staticSensor)
    {
        r2ContactManagerDetail::WakeUnlessHeld(bodyA);
        r2ContactManagerDetail::WakeUnlessHeld(bodyB);
    }
}

// The index advances only when a contact stays. Destroy moves the array's last contact into the
// freed slot, so removing B from [A, B, C, D] leaves [A, D, C] and D is examined next at the same
// index. This holds only if `contacts` is the array the contact lives in.
void r2ContactManager::Collide(dynamic_array<r2Contact*>& contacts)
{
    size_t index = 0;
    while (index < contacts.size())
    {
        r2Contact* contact = contacts[index];
        r2Fixture* fixtureA = contact->GetFixtureA();
        r2Fixture* fixtureB = contact->GetFixtureB();
        r2Body* bodyA = fixtureA->GetBody();
        r2Body* bodyB = fixtureB->GetBody();

        // This comes before the activity test, so a flagged contact between sleeping bodies is
        // filtered too. The flag is cleared once the pair passes, so the filter is not asked again
        // until something sets it.
        if ((contact->m_flags & r2Contact::kFilterFlag) != 0)
        {
            if (!bodyB->ShouldCollide(bodyA) || !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
            {
                Destroy(contact);
                continue;
            }
            contact->m_flags &= ~r2Contact::kFilterFlag;
        }

        // A static body counts as inactive even when awake. With no active body the contact is
        // kept with its manifold untouched.
        const bool activeA = bodyA->IsAwake() && bodyA->GetType() != r2_staticBody;
        const bool activeB = bodyB->IsAwake() && bodyB->GetType() != r2_staticBody;
        if (!activeA && !activeB)
        {
            ++index;
            continue;
        }

        const int32_t proxyIdA = fixtureA->m_proxies[contact->GetChildIndexA()].proxyId;
        const int32_t proxyIdB = fixtureB->m_proxies[contact->GetChildIndexB()].proxyId;
        if (!m_broadPhase.TestOverlap(proxyIdA, proxyIdB))
        {
            Destroy(contact);
            continue;
        }

        contact->Update(m_contactListener);
        ++index;
    }
}

void r2ContactManager::Destroy(r2Contact* contact)
{
    // The listener is told first, while the contact is still linked and its memory valid; freeing
    // it comes last.
    if (contact->IsTouching() && m_contactListener != nullptr)
        m_contactListener->EndContact(contact);

    if (contact->m_prev != nullptr)
        contact->m_prev->m_next = contact->m_next;
    if (contact->m_next != nullptr)
        contact->m_next->m_prev = contact->m_prev;
    if (contact == m_contactList)
        m_contactList = contact->m_next;

    dynamic_array<r2Contact*>& array =
        (contact->m_flags & r2Contact::kContinuousFlag) != 0 ? m_continuousContacts : m_discreteContacts;
    const int32_t index = contact->m_arrayIndex;
    // The last entry fills the gap and takes over its index, which avoids shifting the rest. If
    // the contact is itself last, it is copied onto itself and then popped.
    if (index >= 0 && static_cast<size_t>(index) < array.size() && array[index] == contact)
    {
        r2Contact* last = array.back();
        array[index] = last;
        last->m_arrayIndex = index;
        array.pop_back();
    }

    r2ContactManagerDetail::Unlink(contact->m_nodeA, contact->GetFixtureA()->GetBody());
    r2ContactManagerDetail::Unlink(contact->m_nodeB, contact->GetFixtureB()->GetBody());

    r2Contact::Destroy(contact, m_allocator);
    --m_contactCount;
}

void r2ContactManager::DestroyAllContacts()
{
    m_broadPhase.ClearMoveBuffer();
    // Destroy moves the list head on to the next contact, so the loop ends with an empty list, and
    // touching contacts still get their end call.
    while (m_contactList != nullptr)
        Destroy(m_contactList);
}
