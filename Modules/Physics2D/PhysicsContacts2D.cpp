/*
 * Gathers the contact events of a world step into one report per collider pair and afterwards
 * turns the reports into messages. A library contact and its report point at one another: the
 * contact carries the report and its entry's index, and the entry carries the contact, so moving
 * an entry means updating both. The contact events fill and empty the entries during the step.
 * ProcessContactReports then decides messages, advances states and removes parted pairs, serially
 * or on jobs, before delivering. Reports live in a pool; m_Reports lists them and m_Map finds a
 * pair's place in that list.
 */
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include <atomic>
#include <new>
#include "External/Rigid2D/Rigid2D/Collision/r2Collision.h"
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/ContactCallbacks2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
const char kPhysicsContacts2DFile[] = "Modules/Physics2D/PhysicsContacts2D";
// Negative values of a contact's m_reportIndex, so neither can pass for an entry index. With -2
// the contact touches but was not counted in touchingCount, and EndContact must not subtract it.
constexpr int32_t kReportFull2D = -2;
constexpr int32_t kNoReport2D = -1;

Collider2D* ContactColliderOf2D(const r2Fixture* fixture)
{
    return static_cast<Collider2D*>(fixture->m_userData);
}

ContactReport2D* ReportOf2D(const r2Contact& contact)
{
    return static_cast<ContactReport2D*>(contact.m_reportEntry);
}

bool Contains2D(const ContactReport2D& report, int32_t colliderID)
{
    return report.key.first == colliderID || report.key.second == colliderID;
}

// A rigid body on its collider's game object hears that object's message once.
bool SharesObject2D(const Rigidbody2D* rigidbody, const Collider2D& collider)
{
    return rigidbody && rigidbody->GetGameObjectPtr() == collider.GetGameObjectPtr();
}

void SetEntryContact2D(ContactReportEntry2D& entry, r2Contact& contact, bool flipped)
{
    entry = ContactReportEntry2D();
    entry.enabled = contact.IsEnabled() ? 1 : 0;
    entry.contact = &contact;
    entry.fixture = flipped ? contact.GetFixtureB() : contact.GetFixtureA();
    entry.otherFixture = flipped ? contact.GetFixtureA() : contact.GetFixtureB();
    entry.childIndex = flipped ? contact.GetChildIndexB() : contact.GetChildIndexA();
    entry.otherChildIndex = flipped ? contact.GetChildIndexA() : contact.GetChildIndexB();
}

void AppendEntry2D(ContactReport2D& report, r2Contact& contact)
{
    SetEntryContact2D(report.entries[report.entryCount], contact, report.flipped != 0);
    contact.m_reportIndex = report.entryCount++;
}

// The last entry takes the slot; its contact follows.
void MoveLastEntryInto2D(ContactReport2D& report, int32_t index)
{
    const int32_t last = report.entryCount - 1;
    if (index != last)
    {
        report.entries[index] = report.entries[last];
        if (r2Contact* moved = report.entries[index].contact)
            moved->m_reportIndex = index;
    }
    --report.entryCount;
}

// Entries of contacts that ended go.
void CompactEntries2D(ContactReport2D& report)
{
    // After a move i stays put, because the entry moved in may have ended too. With three entries
    // of which 1 and 2 have ended, entry 2 moves into slot 1, is found ended there and dropped,
    // and the count ends at 1.
    for (int32_t i = 0; i < report.entryCount;)
    {
        if (report.entries[i].contact)
            ++i;
        else
            MoveLastEntryInto2D(report, i);
    }
}

// Ended contacts leave touchingCount at once but may keep an entry: three contacts of which one
// ended give 2 against 3. A trigger pair counts contacts without adding entries, for example 2
// against 0, and the second test keeps it out.
bool NeedsCompacting2D(const ContactReport2D& report)
{
    return report.touchingCount != report.entryCount && report.entryCount >= 1;
}

// The normal, from the second collider towards the first, and the point count.
r2WorldManifold RefreshEntryNormal2D(ContactReportEntry2D& entry, r2Contact& contact, bool flipped)
{
    r2WorldManifold world;
    const r2Manifold& manifold = *contact.GetManifold();
    world.Initialize(&manifold, contact.GetFixtureA()->GetBody()->GetTransform(), contact.m_radiusA,
                     contact.GetFixtureB()->GetBody()->GetTransform(), contact.m_radiusB);
    // The library's normal runs from fixture A to fixture B. Flipped, A is the second collider and
    // the direction already fits; otherwise it is reversed.
    const r2Vec2 normal = flipped ? world.normal : -world.normal;
    entry.normal = Vector2f(normal.x, normal.y);
    entry.pointCount = manifold.pointCount;
    return world;
}

r2Vec2 PointVelocity2D(const r2Body& body, const r2Vec2& point)
{
    return body.m_linearVelocity + r2Cross(body.m_angularVelocity, point - body.GetWorldCenter());
}

// Decides one report: its message into the batch, its next state, whether
// its entries need compacting, and whether it goes.
bool DecideReport2D(ContactReport2D& report, ContactCallbackBatch2D& batch, bool sendMessages, bool& compact)
{
    // While recheck is set, BeginContact and EndContact leave the state alone, so whether the pair
    // parted is settled here from the contacts still counted.
    if (report.recheck)
    {
        report.recheck = 0;
        if (report.touchingCount == 0)
            report.state = kContactExited2D;
    }
    // Comes before the state advances below; otherwise a new pair would be taken as staying and
    // its Enter message lost.
    if (sendMessages)
        AddContactCallbacks2D(batch, report);
    compact = NeedsCompacting2D(report);
    if (report.state == kContactExited2D || report.state == kContactEnteredAndExited2D)
        return true;
    if (report.state == kContactEntered2D)
        report.state = kContactStaying2D;
    return false;
}

// Shared by the jobs of one processing pass. Index i uses only ranges[i] and batches[i], so with
// ranges that do not overlap the atomic counter is the only thing that several jobs write.
struct ProcessJobData2D
{
    ContactReport2D* const* reports;
    BlockRange ranges[kMaxBlockRanges];
    ContactCallbackBatch2D* batches;
    bool sendMessages;
    std::atomic<int32_t> ran{0};
};

// Changes the state and recheck of its reports in place but leaves m_Reports, m_Map and the entry
// lists as they are; removals and compaction are only noted in the batch for the calling thread.
void ProcessReportBatch2D(void* userData, uint32_t index)
{
    ProcessJobData2D& data = *static_cast<ProcessJobData2D*>(userData);
    const BlockRange& range = data.ranges[index];
    ContactCallbackBatch2D& batch = data.batches[index];
    batch.Reserve(range.rangeSize);
    for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
    {
        ContactReport2D& report = *data.reports[i];
        bool compact = false;
        if (DecideReport2D(report, batch, data.sendMessages, compact))
            batch.toRemove.push_back(&report);
        else if (compact)
            batch.toCompact.push_back(&report);
    }
    data.ran.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

size_t ContactPairHash2D::operator()(const ContactPairKey2D& key) const
{
    const uint32_t a = static_cast<uint32_t>(key.first);
    const uint32_t b = static_cast<uint32_t>(key.second);
    uint32_t h = (a + 0x7ED55D16u) + (a << 12);
    h = (h ^ 0xC761C23Cu) ^ (h >> 19) ^ b;
    h = (h + 0x165667B1u) + (h << 5);
    h = (h + 0xD3A2646Cu) ^ (h << 9);
    return h;
}

ContactPairKey2D MakeContactPairKey2D(int32_t a, int32_t b)
{
    // Ids 9 and 4 give {4, 9}, the same as 4 and 9. BeginContact's flipped test uses the same
    // order, so key.first is the id of the report's collider.
    return a < b ? ContactPairKey2D{a, b} : ContactPairKey2D{b, a};
}

PhysicsContacts2D::PhysicsContacts2D(MemLabelId label) : m_Label(label), m_Map(label), m_Reports(label) {}

PhysicsContacts2D::~PhysicsContacts2D()
{
    // The reports go back to the pool, so this has to run while the pool still exists.
    Clear();
    if (m_Pool)
    {
        m_Pool->~ContactReportPool2D();
        FreeMemory(m_Pool, m_Label);
    }
}

ContactReport2D* PhysicsContacts2D::FindReport(int32_t colliderA, int32_t colliderB) const
{
    const auto found = m_Map.find(MakeContactPairKey2D(colliderA, colliderB));
    return found == m_Map.end() ? nullptr : m_Reports[found->second];
}

void PhysicsContacts2D::BeginContact(r2Contact& contact)
{
    AddEffectorContacts2D(contact);
    // Has to precede the reads of IsEnabled below, which copy the contact's enabled state into the
    // report and the entry.
    if (contact.m_flags & r2Contact::kPersistentDisableFlag)
        contact.SetEnabled(false);
    Collider2D* colliderA = ContactColliderOf2D(contact.GetFixtureA());
    Collider2D* colliderB = ContactColliderOf2D(contact.GetFixtureB());
    if (!colliderA || !colliderB)
        return;
    // With id 20 on fixture A and 8 on fixture B the key is {8, 20} and flipped is true: B's
    // collider becomes the report's first.
    const bool flipped = colliderA->GetInstanceID() > colliderB->GetInstanceID();
    const bool isTrigger = contact.GetFixtureA()->m_isSensor || contact.GetFixtureB()->m_isSensor;
    const ContactPairKey2D key = MakeContactPairKey2D(colliderA->GetInstanceID(), colliderB->GetInstanceID());

    auto found = m_Map.find(key);
    if (found != m_Map.end())
    {
        ContactReport2D& report = *m_Reports[found->second];
        if (isTrigger)
            report.isTrigger = 1;
        else
        {
            // A pair reports at most its first 32 touching contacts; the others do not count.
            if (report.entryCount == ContactReport2D::kMaximumEntries)
            {
                contact.m_reportIndex = kReportFull2D;
                return;
            }
            report.isTrigger = 0;
            AppendEntry2D(report, contact);
        }
        ++report.touchingCount;
        contact.m_reportEntry = &report;
        if (report.recheck)
        {
            // The pair is being re-evaluated: its contacts keep the pair's enabled state.
            if (report.enabled)
                contact.m_flags &= ~r2Contact::kPersistentDisableFlag;
            else
                contact.m_flags |= r2Contact::kPersistentDisableFlag;
            contact.SetEnabled(report.enabled != 0);
            return;
        }
        report.enabled = contact.IsEnabled() ? 1 : 0;
        // The pair parted earlier in this step and touches again. A staying pair goes 4, 2 and
        // back to 4, so it sends a Stay instead of an Exit and an Enter.
        if (report.state == kContactEnteredAndExited2D)
            report.state = kContactEntered2D;
        else if (report.state == kContactExited2D)
            report.state = kContactStaying2D;
        return;
    }

    if (!m_Pool)
    {
        void* memory = AllocateMemory(sizeof(ContactReportPool2D), alignof(ContactReportPool2D), m_Label, 0, kPhysicsContacts2DFile, __LINE__);
        m_Pool = new (memory) ContactReportPool2D(kMemPhysics2D, kReportsPerChunk);
    }
    // entryCount and recheck are not set below, so this relies on the pool returning a report with
    // both at zero.
    ContactReport2D& report = *m_Pool->Allocate();
    Collider2D& first = flipped ? *colliderB : *colliderA;
    Collider2D& second = flipped ? *colliderA : *colliderB;
    report.collider = &first;
    report.otherCollider = &second;
    report.key = key;
    // The bodies the fixtures hang on now; no parents are searched.
    r2Fixture* firstFixture = flipped ? contact.GetFixtureB() : contact.GetFixtureA();
    r2Fixture* secondFixture = flipped ? contact.GetFixtureA() : contact.GetFixtureB();
    report.rigidbody = static_cast<Rigidbody2D*>(firstFixture->GetBody()->GetUserData());
    report.otherRigidbody = static_cast<Rigidbody2D*>(secondFixture->GetBody()->GetUserData());
    report.rigidbodyID = report.rigidbody ? report.rigidbody->GetInstanceID() : 0;
    report.otherRigidbodyID = report.otherRigidbody ? report.otherRigidbody->GetInstanceID() : 0;
    report.rigidbodySharesObject = SharesObject2D(report.rigidbody, first) ? 1 : 0;
    report.otherRigidbodySharesObject = SharesObject2D(report.otherRigidbody, second) ? 1 : 0;
    report.enabled = contact.IsEnabled() ? 1 : 0;
    report.flipped = flipped ? 1 : 0;
    report.isTrigger = isTrigger ? 1 : 0;
    report.state = kContactEntered2D;
    report.touchingCount = 1;
    contact.m_reportEntry = &report;
    if (!isTrigger)
        AppendEntry2D(report, contact);
    // The size before push_back is the new report's index: with five reports the sixth is mapped
    // to 5 and then stored there. Swapping the two lines would map it one too far.
    m_Map.insert(key, static_cast<int32_t>(m_Reports.size()));
    m_Reports.push_back(&report);
}

void PhysicsContacts2D::EndContact(r2Contact& contact)
{
    RemoveEffectorContacts2D(contact);
    contact.m_flags &= ~r2Contact::kPersistentDisableFlag;
    contact.SetEnabled(true);
    ContactReport2D* report = ReportOf2D(contact);
    if (contact.m_reportIndex == kReportFull2D || !report)
        return;
    --report->touchingCount;
    // Nulling the contact keeps the entry's points for the Enter message and marks the entry for
    // CompactEntries2D. For a staying pair the entry goes at once, so its Stay message lists only
    // contacts that still touch.
    if (const int32_t index = contact.m_reportIndex; index >= 0 && index < report->entryCount)
    {
        // An entered pair still reports the contact this step.
        if (report->state == kContactEntered2D || report->state == kContactEnteredAndExited2D)
            report->entries[index].contact = nullptr;
        else
            MoveLastEntryInto2D(*report, index);
    }
    contact.m_reportIndex = kNoReport2D;
    contact.m_reportEntry = nullptr;
    // With recheck set the state is left to DecideReport2D, so contacts can end and begin again
    // before the next processing without the pair sending an Exit and a new Enter.
    if (report->touchingCount != 0 || report->recheck)
        return;
    // A pair that touched and parted within one step goes from 1 to 3, not to 2, so that its Enter
    // is still sent before the Exit.
    if (report->state == kContactEntered2D)
        report->state = kContactEnteredAndExited2D;
    else if (report->state == kContactStaying2D)
        report->state = kContactExited2D;
}

void PhysicsContacts2D::PreSolve(r2Contact& contact)
{
    ContactReport2D* report = ReportOf2D(contact);
    if (contact.m_reportIndex == kReportFull2D || !report)
        return;
    report->enabled = contact.IsEnabled() ? 1 : 0;
    const int32_t index = contact.m_reportIndex;
    if (index < 0 || index >= report->entryCount)
        return;
    ContactReportEntry2D& entry = report->entries[index];
    const r2WorldManifold world = RefreshEntryNormal2D(entry, contact, report->flipped != 0);
    for (int32_t p = 0; p < entry.pointCount; ++p)
    {
        entry.points[p] = Vector2f(world.points[p].x, world.points[p].y);
        entry.separations[p] = world.separations[p];
    }
    // Velocities once a step, when the step's impulses start from zero.
    if (entry.stamp == static_cast<int32_t>(m_StepCounter))
        return;
    const r2Body& first = *entry.fixture->GetBody();
    const r2Body& second = *entry.otherFixture->GetBody();
    for (int32_t p = 0; p < entry.pointCount; ++p)
    {
        const r2Vec2 relative = PointVelocity2D(second, world.points[p]) - PointVelocity2D(first, world.points[p]);
        entry.relativeVelocities[p] = Vector2f(relative.x, relative.y);
        entry.normalImpulses[p] = 0.0f;
        entry.tangentImpulses[p] = 0.0f;
    }
    entry.stamp = static_cast<int32_t>(m_StepCounter);
}

void PhysicsContacts2D::PostSolve(r2Contact& contact, const r2ContactImpulse& impulse)
{
    ContactReport2D* report = ReportOf2D(contact);
    const int32_t index = contact.m_reportIndex;
    if (!report || index < 0 || index >= report->entryCount)
        return;
    ContactReportEntry2D& entry = report->entries[index];
    RefreshEntryNormal2D(entry, contact, report->flipped != 0);
    // Sub-steps add up: a message carries the whole step's impulse.
    for (int32_t p = 0; p < entry.pointCount && p < impulse.count; ++p)
    {
        entry.normalImpulses[p] += impulse.normalImpulses[p];
        entry.tangentImpulses[p] += impulse.tangentImpulses[p];
    }
}

void PhysicsContacts2D::ProcessContactReports(const Collider2D* filter, bool sendMessages, int32_t workerCount)
{
    if (m_Reports.empty())
        return;
    if (filter || !r2GetSettings().jobOptions.useMultithreading)
        ProcessSerially(filter, sendMessages);
    else
        ProcessOnJobs(sendMessages, workerCount);
}

void PhysicsContacts2D::ProcessSerially(const Collider2D* filter, bool sendMessages)
{
    const int32_t filterID = filter ? filter->GetInstanceID() : 0;
    ContactCallbackBatch2D batch;
    batch.Reserve(m_Reports.size());
    // A removed report's slot takes the last report, which is processed there next.
    for (size_t i = 0; i < m_Reports.size();)
    {
        ContactReport2D& report = *m_Reports[i];
        if (filter && !Contains2D(report, filterID))
        {
            ++i;
            continue;
        }
        bool compact = false;
        const bool remove = DecideReport2D(report, batch, sendMessages, compact);
        if (compact)
            CompactEntries2D(report);
        if (remove)
            RemoveReportAt(i);
        else
            ++i;
    }
    // Delivery waits until the loop is done, so that a script run by a message cannot change
    // m_Reports under it. Removed reports are back in the pool by now, so the batch must not lean
    // on them.
    if (sendMessages)
        DeliverContactCallbacks2D(&batch, 1);
}

void PhysicsContacts2D::ProcessOnJobs(bool sendMessages, int32_t workerCount)
{
    ProcessJobData2D data;
    data.reports = m_Reports.data();
    data.sendMessages = sendMessages;
    const uint64_t count = m_Reports.size();
    const int32_t blocks = workerCount < 0 ? SplitIntoBlockRangesForWorkers(data.ranges, count, kMinimumReportsPerJob)
                                           : SplitIntoBlockRangesForWorkerCount(data.ranges, count, kMinimumReportsPerJob, workerCount);
    ContactCallbackBatch2D batches[kMaxBlockRanges];
    data.batches = batches;
    if (blocks <= 1 || !GetJobQueue())
    {
        for (int32_t b = 0; b < blocks; ++b)
            ProcessReportBatch2D(&data, static_cast<uint32_t>(b));
    }
    else
    {
        JobFence fence;
        ScheduleJobForEach(fence, &ProcessReportBatch2D, &data, static_cast<uint32_t>(blocks), nullptr);
        // data and batches live on this function's stack and the jobs work through pointers to
        // both, so nothing may go on before the jobs are done.
        SyncFence(fence);
    }
    if (data.ran.load(std::memory_order_relaxed) == 0)
        return;
    // The reports change only here, batch by batch, as the serial pass would have changed them.
    for (int32_t b = 0; b < blocks; ++b)
    {
        for (ContactReport2D* report : batches[b].toCompact)
        {
            if (NeedsCompacting2D(*report))
                CompactEntries2D(*report);
        }
        // Removal goes by key, because removing one report moves the last one into the freed slot
        // and could make a remembered index stale.
        for (ContactReport2D* report : batches[b].toRemove)
            RemoveReport(report->key);
    }
    if (sendMessages)
        DeliverContactCallbacks2D(batches, static_cast<size_t>(blocks));
}

void PhysicsContacts2D::MarkColliderForRecheck(const Collider2D& collider)
{
    const int32_t id = collider.GetInstanceID();
    for (ContactReport2D* report : m_Reports)
    {
        if (!Contains2D(*report, id))
            continue;
        report->recheck = 1;
        report->state = kContactStaying2D;
    }
}

void PhysicsContacts2D::RemoveColliderReports(const Collider2D& collider)
{
    // The collider's contacts keep touching without a report until they end.
    for (const r2Fixture* fixture : collider.GetFixtures())
    {
        for (r2ContactEdge* edge = fixture->GetBody()->m_contactList; edge; edge = edge->next)
        {
            r2Contact& contact = *edge->contact;
            // The contact list belongs to the body and also holds contacts of its other fixtures,
            // which must keep their reports.
            if (contact.GetFixtureA() != fixture && contact.GetFixtureB() != fixture)
                continue;
            // Without this the contacts would point at reports that the loop below gives back to
            // the pool. With it, EndContact and the solve events find no report and return early.
            contact.m_reportEntry = nullptr;
            contact.m_reportIndex = kNoReport2D;
        }
    }
    const int32_t id = collider.GetInstanceID();
    // Runs backwards because RemoveReportAt fills the gap with the last report. Of four reports,
    // removing 1 brings in 3, which has been looked at already.
    for (size_t i = m_Reports.size(); i-- > 0;)
    {
        if (Contains2D(*m_Reports[i], id))
            RemoveReportAt(i);
    }
}

void PhysicsContacts2D::RemoveReport(const ContactPairKey2D& key)
{
    const auto found = m_Map.find(key);
    if (found != m_Map.end())
        RemoveReportAt(static_cast<size_t>(found->second));
}

// Keeps the rule that m_Map holds, for the key of m_Reports[i], the index i. The order of the
// reports is not kept, and the index must be in range.
void PhysicsContacts2D::RemoveReportAt(size_t index)
{
    ContactReport2D* report = m_Reports[index];
    m_Map.erase(report->key);
    ContactReport2D* last = m_Reports.back();
    m_Reports[index] = last;
    m_Reports.pop_back();
    // When the removed report was the last one, the assignment above changed nothing, and its
    // erased key must not return to the map.
    if (last != report)
    {
        if (int32_t* slot = m_Map.find_or_insert(last->key))
            *slot = static_cast<int32_t>(index);
    }
    // Comes last because the key is read from the report above, and RemoveReport may have been
    // handed a reference to that very key.
    m_Pool->Free(report);
}

void PhysicsContacts2D::Clear()
{
    // m_Pool is null only while no report was ever made, and then the loop does not run. Contacts
    // are not told, unlike in RemoveColliderReports, so they must send no events for their old
    // reports afterwards.
    for (ContactReport2D* report : m_Reports)
        m_Pool->Free(report);
    m_Reports.clear();
    m_Map.clear();
}
