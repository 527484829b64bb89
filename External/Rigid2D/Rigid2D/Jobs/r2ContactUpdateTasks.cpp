/*
 * Updates contacts in two stages: jobs examine them and list those that need attention, then a
 * merge on the calling thread applies the effects. For collision, a job stores its findings as
 * deferred bits in the contact's flags, and the merge reads and clears them while destroying
 * contacts, waking bodies and calling the listener. For triggers, the job only selects contacts
 * and the merge runs the full update. Both kinds go through one template that handles the discrete
 * and the continuous contact arrays.
 */
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2ContactDeferredFlags.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2Task.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2WorldJobs.h"

namespace r2ContactUpdateDetail
{
// A contact with no such body on either side cannot have changed through motion, so both tasks
// pass over it.
bool IsMovingBody(const r2Body* body)
{
    return body->IsAwake() && body->GetType() != r2_staticBody;
}

// One sensor fixture is enough to make the whole contact a sensor contact, which reports touching
// but neither wakes bodies nor asks for PreSolve.
bool HasSensor(const r2Contact* contact)
{
    return contact->GetFixtureA()->m_isSensor || contact->GetFixtureB()->m_isSensor;
}

// A task over one contact array that lists the contacts its merge must visit.
class r2ContactListTask : public r2RangedTask
{
public:
    // Keeps a raw pointer and count for the contact array, used by the jobs. The merges walk
    // m_lists instead, so removing a contact from the array does not disturb their loops.
    r2ContactListTask(r2World* world, int32_t itemsPerJob, dynamic_array<r2Contact*>& contacts)
        : r2RangedTask(world, itemsPerJob), m_manager(&world->m_contactManager), m_contacts(contacts.data()),
          m_count(static_cast<int32_t>(contacts.size()))
    {
    }
    int32_t GetItemCount() const override { return m_count; }

    r2ContactManager* m_manager;
    r2Contact** m_contacts;
    int32_t m_count;
    r2BlockLists<r2Contact*> m_lists;
};

// The new manifold and touching state of a contact whose bodies may move,
// with every effect on shared state left as deferred bits.
void UpdateDeferred(r2Contact* contact, bool hasListener)
{
    // Read before EvaluateTouching so that the old state can be compared with the new one.
    const bool wasTouching = contact->IsTouching();
    const bool touching = contact->EvaluateTouching();
    const bool sensor = HasSensor(contact);
    uint32_t flags = contact->m_flags;
    // Bodies are woken when a solid contact starts or stops touching, for example when a support
    // is taken away, but not while it stays the same.
    if (!sensor && touching != wasTouching)
        flags |= r2ContactDeferred::kWake;
    flags = touching ? (flags | r2Contact::kTouchingFlag) : (flags & ~r2Contact::kTouchingFlag);
    // Without a listener these bits would have no use, and leaving them out keeps steady contacts
    // off the merge list. With one, a solid contact that starts touching gets kWake, kBegin and
    // kPreSolve, 0xE0000 together; one that stays in touch gets only kPreSolve, and one that parts
    // gets kWake and kEnd, 0x120000.
    if (hasListener)
    {
        if (touching && !wasTouching)
            flags |= r2ContactDeferred::kBegin;
        if (touching && !sensor)
            flags |= r2ContactDeferred::kPreSolve;
        if (!touching && wasTouching)
            flags |= r2ContactDeferred::kEnd;
    }
    contact->m_flags = flags;
}

// Each contact leaves the job in one of three ways: skipped with no change to its touching state,
// marked for destruction, or updated with its effects deferred.
class r2ContactsCollideTask final : public r2ContactListTask
{
public:
    using r2ContactListTask::r2ContactListTask;
    void Execute() override { Run(Job, false); }

    static void Job(void* self, uint32_t block)
    {
        auto* task = static_cast<r2ContactsCollideTask*>(self);
        const r2BlockItems items = task->Block(block);
        // A contact is appended at most once, so the item count is enough room for the list.
        dynamic_array<r2Contact*>& list = task->m_lists.Prepare(block, items.end - items.begin);
        r2ContactFilter* filter = task->m_manager->m_contactFilter;
        const bool hasListener = task->m_manager->m_contactListener != nullptr;
        const r2BroadPhase& broadPhase = task->m_manager->m_broadPhase;
        for (int32_t i = items.begin; i < items.end; ++i)
        {
            r2Contact* contact = task->m_contacts[i];
            r2Fixture* fixtureA = contact->GetFixtureA();
            r2Fixture* fixtureB = contact->GetFixtureB();
            r2Body* bodyA = fixtureA->GetBody();
            r2Body* bodyB = fixtureB->GetBody();
            // Filtering is repeated only for contacts flagged for it, and the flag is dropped once
            // they pass. This comes before the moving test, so a changed filter can remove a
            // contact even between sleeping bodies.
            if ((contact->m_flags & r2Contact::kFilterFlag) != 0)
            {
                if (!bodyB->ShouldCollide(bodyA) ||
                    (filter != nullptr && !filter->ShouldCollideOnWorker(fixtureA, fixtureB)))
                {
                    contact->m_flags |= r2ContactDeferred::kDestroy;
                    list.push_back(contact);
                    continue;
                }
                contact->m_flags &= ~r2Contact::kFilterFlag;
            }
            if (!IsMovingBody(bodyA) && !IsMovingBody(bodyB))
                continue;
            // The child index picks the proxy, as a fixture has one proxy per child of its shape.
            const int32_t proxyA = fixtureA->m_proxies[contact->GetChildIndexA()].proxyId;
            const int32_t proxyB = fixtureB->m_proxies[contact->GetChildIndexB()].proxyId;
            if (!broadPhase.TestOverlap(proxyA, proxyB))
            {
                // Only marked here: destroying a contact changes lists shared with other contacts,
                // so it is left to the merge.
                contact->m_flags |= r2ContactDeferred::kDestroy;
                list.push_back(contact);
                continue;
            }
            UpdateDeferred(contact, hasListener);
            // A contact with no deferred bit has nothing left to apply and stays off the list.
            if ((contact->m_flags & r2ContactDeferred::kAll) != 0)
                list.push_back(contact);
        }
    }

    // Block order, each list in append order: the order of the contact array.
    void Merge()
    {
        r2ContactListener* listener = m_manager->m_contactListener;
        for (int block = 0; block < m_blockCount; ++block)
        {
            for (r2Contact* contact : m_lists.lists[block])
            {
                // A copy is needed because the deferred bits are cleared before they are acted on;
                // callbacks then see a contact without them.
                const uint32_t flags = contact->m_flags;
                if ((flags & r2ContactDeferred::kDestroy) != 0)
                {
                    m_manager->Destroy(contact);
                    // The contact is gone after Destroy, so none of its other bits may be looked
                    // at.
                    continue;
                }
                contact->m_flags &= ~r2ContactDeferred::kAll;
                if ((flags & r2ContactDeferred::kWake) != 0)
                {
                    contact->GetFixtureA()->GetBody()->SetAwake(true);
                    contact->GetFixtureB()->GetBody()->SetAwake(true);
                }
                if (listener == nullptr)
                    continue;
                // Begin and End exclude each other, as one needs touching and the other its
                // absence. PreSolve may follow Begin for the same contact.
                if ((flags & r2ContactDeferred::kBegin) != 0)
                    listener->BeginContact(contact);
                if ((flags & r2ContactDeferred::kPreSolve) != 0)
                    listener->PreSolve(contact, &contact->m_oldManifold.manifold);
                if ((flags & r2ContactDeferred::kEnd) != 0)
                    listener->EndContact(contact);
            }
        }
    }
};

// The job only reads contacts and picks enabled ones with a sensor and at least one moving body.
class r2UpdateTriggerContactsTask final : public r2ContactListTask
{
public:
    using r2ContactListTask::r2ContactListTask;
    void Execute() override { Run(Job, false); }

    static void Job(void* self, uint32_t block)
    {
        auto* task = static_cast<r2UpdateTriggerContactsTask*>(self);
        const r2BlockItems items = task->Block(block);
        dynamic_array<r2Contact*>& list = task->m_lists.Prepare(block, items.end - items.begin);
        for (int32_t i = items.begin; i < items.end; ++i)
        {
            r2Contact* contact = task->m_contacts[i];
            if (!contact->IsEnabled() || !HasSensor(contact))
                continue;
            if (IsMovingBody(contact->GetFixtureA()->GetBody()) || IsMovingBody(contact->GetFixtureB()->GetBody()))
                list.push_back(contact);
        }
    }

    void Merge()
    {
        for (int block = 0; block < m_blockCount; ++block)
        {
            // Update is handed the listener and may call it, so it runs here rather than in a job.
            // The job's choice is not checked again.
            for (r2Contact* contact : m_lists.lists[block])
                contact->Update(m_manager->m_contactListener);
        }
    }
};
} // namespace r2ContactUpdateDetail

using namespace r2ContactUpdateDetail;

namespace r2ContactUpdateDetail
{
// Runs one task over each contact array side by side, then merges the
// discrete one before the continuous one.
template <class Task>
void RunOverBothContactArrays(r2World& world, int32_t perJob)
{
    // Merge is not virtual, so each task type supplies its own and the template calls it by
    // concrete type. Two empty arrays mean no task is built at all.
    r2ContactManager& manager = world.m_contactManager;
    if (manager.m_discreteContacts.empty() && manager.m_continuousContacts.empty())
        return;
    Task discrete(&world, perJob, manager.m_discreteContacts);
    Task continuous(&world, perJob, manager.m_continuousContacts);
    discrete.Execute();
    continuous.Execute();
    discrete.Sync();
    discrete.Merge();
    continuous.Sync();
    continuous.Merge();
}
} // namespace r2ContactUpdateDetail

// Contacts may be destroyed and bodies woken during this call, so pointers to contacts held from
// before it may no longer be valid.
void r2CollideOnJobs(r2World& world)
{
    RunOverBothContactArrays<r2ContactsCollideTask>(world, r2GetSettings().jobOptions.m_CollideContactsPerJob);
}

// Solid contacts are left alone here; only those with a sensor fixture are updated.
void r2UpdateTriggerContactsOnJobs(r2World& world)
{
    RunOverBothContactArrays<r2UpdateTriggerContactsTask>(world,
                                                          r2GetSettings().jobOptions.m_UpdateTriggerContactsPerJob);
}
