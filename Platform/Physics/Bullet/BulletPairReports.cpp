// The Bullet back end's contact and trigger reports. Bullet keeps one
// persistent manifold per touching child-shape pair; a pair touches while its
// manifold holds points. Comparing a step's pairs with the last step's gives
// the found, persisting and lost events the pairs' flags ask for.
#include "Platform/Physics/Bullet/BulletInternal.h"

namespace PhysicsKit
{
namespace
{
// The kit shape a manifold point lies on: a compound's child by the point's
// child index, else the body's one shape.
const BulletShape* ReportedShapeOf(const BulletActorCore& actor, const btCollisionObject& object, int childIndex)
{
    // The shape is the actor's compound exactly when the addresses match; otherwise the body
    // carries its one shape directly, and the child index means nothing.
    const btCollisionShape* shape = object.getCollisionShape();
    if (shape == &actor.compound)
    {
        // An index outside the child list gives null, and Collect then drops the point.
        if (childIndex < 0 || childIndex >= actor.compound.getNumChildShapes())
            return nullptr;
        shape = actor.compound.getChildShape(childIndex);
    }
    return shape ? static_cast<const BulletShape*>(shape->getUserPointer()) : nullptr;
}

// The one kit shape every point of the object lies on, or null when the
// object is a compound of several.
const BulletShape* SingleShapeOf(const BulletActorCore& actor, const btCollisionObject& object)
{
    const btCollisionShape* shape = object.getCollisionShape();
    if (shape == &actor.compound)
    {
        // A compound with one child still counts as a single shape, which spares Collect the child
        // lookup for each point.
        if (actor.compound.getNumChildShapes() != 1)
            return nullptr;
        shape = actor.compound.getChildShape(0);
    }
    return shape ? static_cast<const BulletShape*>(shape->getUserPointer()) : nullptr;
}

Vec3 ScaledFromBullet(const btVector3& v, btScalar factor)
{
    return FromBullet(v * factor);
}
} // namespace

// Returns the pair's index in m_Current, adding the pair on first sight, or -1 when it is filtered
// out. The key ignores order, so A with B and B with A share one entry. Rejected pairs are not
// stored, so asking again runs the filter again; Collect limits that by remembering the last
// shapes it asked about. The result is an index because m_Current may move its elements as it
// grows.
int64_t BulletPairReports::PairOf(const BulletWorld& world, const BulletActorCore& coreA, const BulletShape& shapeA,
                                  const BulletActorCore& coreB, const BulletShape& shapeB)
{
    const BulletPairTable::Key key = BulletPairTable::KeyOf(&shapeA, &shapeB);
    if (const uint32_t* found = m_Table.Find(key))
        return *found;
    uint16_t flags = 0;
    if (!world.FilterShapePair(coreA, shapeA, coreB, shapeB, flags))
        return -1;
    TouchingPair pair;
    pair.trigger = shapeA.IsTrigger() || shapeB.IsTrigger();
    // Two overlapping triggers make a pair only when the world's flags ask for it.
    if (pair.trigger && shapeA.IsTrigger() && shapeB.IsTrigger() && (world.GetFlags() & kWorldTriggerTriggerReports) == 0)
        return -1;
    // A trigger pair names its trigger shape first.
    const bool swap = pair.trigger && !shapeA.IsTrigger();
    // When neither shape or both are triggers the order stays as given; only a trigger in second
    // place is moved to the front. Cores and shapes swap together, so side 0 of each array
    // describes the same body.
    pair.cores[0] = swap ? &coreB : &coreA;
    pair.cores[1] = swap ? &coreA : &coreB;
    pair.bulletShapes[0] = swap ? &shapeB : &shapeA;
    pair.bulletShapes[1] = swap ? &shapeA : &shapeB;
    for (int side = 0; side < 2; ++side)
    {
        pair.actors[side] = &const_cast<BulletActorCore*>(pair.cores[side])->self;
        pair.shapes[side] = const_cast<BulletShape*>(pair.bulletShapes[side]);
    }
    pair.pairFlags = flags;
    // The size before push_back is the new pair's index: the first pair of a step gets 0.
    const uint32_t index = static_cast<uint32_t>(m_Current.size());
    m_Table.Insert(key, index);
    m_Current.push_back(pair);
    return index;
}

// Sorts the step's points by pair in two passes, since one pair's points may lie scattered over
// m_StepPoints. The first pass turns counts into offsets: counts 2, 0 and 3 give firstPoint 0, 2
// and 2, and five points in all. The second copies each point to its pair's next free place.
void BulletPairReports::GatherPoints()
{
    uint32_t next = 0;
    for (TouchingPair& pair : m_Current)
    {
        pair.firstPoint = next;
        next += pair.pointCount;
        // Zeroed to serve as the write position below; once every point is placed it holds the
        // original count again.
        pair.pointCount = 0;
    }
    m_CurrentPoints.resize(next);
    for (const StepPoint& step : m_StepPoints)
    {
        TouchingPair& pair = m_Current[step.pair];
        m_CurrentPoints[pair.firstPoint + pair.pointCount++] = step.point;
    }
}

void BulletPairReports::Collect(const BulletWorld& world, btDispatcher& dispatcher)
{
    m_Current.clear();
    m_StepPoints.clear();
    const int manifolds = dispatcher.getNumManifolds();
    // The manifold count is only an estimate: a compound's manifold may add several pairs, and
    // Insert grows the table when needed.
    m_Table.Reset(static_cast<size_t>(manifolds));
    // This step's pairs in manifold order; the points of the pairs that ask for them.
    for (int m = 0; m < manifolds; ++m)
    {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const btCollisionObject* objects[2] = {manifold->getBody0(), manifold->getBody1()};
        const auto* coreA = static_cast<const BulletActorCore*>(objects[0]->getUserPointer());
        const auto* coreB = static_cast<const BulletActorCore*>(objects[1]->getUserPointer());
        if (!coreA || !coreB)
            continue;
        const int points = manifold->getNumContacts();
        // A manifold can outlive its points while the bodies are merely near each other; such a
        // pair is not touching and must not enter m_Current, or it would never be reported as
        // lost.
        if (points == 0)
            continue;
        // Bodies of one shape each: one pair for the whole manifold, whose
        // points are read only when the pair asks for them.
        const BulletShape* singleA = SingleShapeOf(*coreA, *objects[0]);
        const BulletShape* singleB = singleA ? SingleShapeOf(*coreB, *objects[1]) : nullptr;
        const bool single = singleA && singleB;
        // The pair of the points' shapes, looked up again only when they change.
        const BulletShape* lastA = nullptr;
        const BulletShape* lastB = nullptr;
        int64_t lastPair = -1;
        if (single)
        {
            lastA = singleA;
            lastB = singleB;
            // The pair is entered before its points are looked at, so it gets its touch events
            // even when it asks for no points.
            lastPair = PairOf(world, *coreA, *singleA, *coreB, *singleB);
            if (lastPair < 0)
                continue;
            const TouchingPair& pair = m_Current[static_cast<size_t>(lastPair)];
            if (pair.trigger || (pair.pairFlags & kPairNotifyContactPoints) == 0)
                continue;
        }
        for (int p = 0; p < points; ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            const BulletShape* shapeA = single ? singleA : ReportedShapeOf(*coreA, *objects[0], point.m_index0);
            const BulletShape* shapeB = single ? singleB : ReportedShapeOf(*coreB, *objects[1], point.m_index1);
            if (!shapeA || !shapeB)
                continue;
            // For compounds lastA and lastB start null, so the first usable point looks its pair
            // up. A refused pair leaves lastPair at -1, and further points of the same two shapes
            // are skipped without running the filter again.
            if (shapeA != lastA || shapeB != lastB)
            {
                lastA = shapeA;
                lastB = shapeB;
                lastPair = PairOf(world, *coreA, *shapeA, *coreB, *shapeB);
            }
            if (lastPair < 0)
                continue;
            // Taken only after PairOf, whose push_back may reallocate m_Current and leave an
            // earlier reference dangling.
            TouchingPair& pair = m_Current[static_cast<size_t>(lastPair)];
            if (pair.trigger || (pair.pairFlags & kPairNotifyContactPoints) == 0)
                continue;
            // Bullet's normal points from body 1 to body 0, as the kit's from the second shape to the first.
            const btScalar direction = pair.bulletShapes[0] != shapeA ? -1 : 1;
            // Trigger pairs have already been skipped, so the direction is -1 only when an earlier
            // manifold of this step entered the same two shapes in the opposite order.
            StepPoint step;
            step.pair = static_cast<uint32_t>(lastPair);
            // Halfway between the two surface points, so the position does not depend on which
            // body comes first.
            step.point.position = FromBullet((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * btScalar(0.5));
            step.point.normal = ScaledFromBullet(point.m_normalWorldOnB, direction);
            step.point.separation = static_cast<float>(point.getDistance());
            // Bullet's impulse is a plain number along the normal; the kit's is a vector. A normal
            // of (0, 1, 0), an impulse of 5 and a direction of -1 give (0, -5, 0).
            step.point.impulse = ScaledFromBullet(point.m_normalWorldOnB, direction * point.m_appliedImpulse);
            m_StepPoints.push_back(step);
            ++pair.pointCount;
        }
    }
    GatherPoints();

    // Found and persisting pairs in this step's order, then the lost ones in the last step's.
    m_Table.Reset(m_Touching.size());
    // The table now maps last step's pairs instead of this step's. GatherPoints needs no lookup,
    // so this step's entries can go.
    for (uint32_t i = 0; i < m_Touching.size(); ++i)
        m_Table.Insert(BulletPairTable::KeyOf(m_Touching[i].bulletShapes[0], m_Touching[i].bulletShapes[1]), i);
    m_TouchingSeen.assign(m_Touching.size(), 0);
    for (const TouchingPair& pair : m_Current)
    {
        // Pairs are matched by address alone, which is why ForgetShape and ForgetActor must drop
        // their pairs before an address can be used by another object.
        const uint32_t* previous = m_Table.Find(BulletPairTable::KeyOf(pair.bulletShapes[0], pair.bulletShapes[1]));
        if (previous)
            m_TouchingSeen[*previous] = 1;
        Report(pair, previous ? kPairNotifyTouchPersists : kPairNotifyTouchFound, 0, 0, m_CurrentPoints.data() + pair.firstPoint);
    }
    for (size_t i = 0; i < m_Touching.size(); ++i)
    {
        if (!m_TouchingSeen[i])
            Report(m_Touching[i], kPairNotifyTouchLost, 0, 0, nullptr);
    }
    // This step's pairs become the ones the next step compares with; the old list keeps its
    // storage and is emptied at the next Collect.
    m_Touching.swap(m_Current);
}

// Queues one event if the pair's flags ask for it; nothing reaches the callback before Deliver.
// The event is itself a flag bit, so it serves as both the test and the reported status.
void BulletPairReports::Report(const TouchingPair& pair, uint32_t event, uint32_t headerRemoved, uint32_t pairRemoved, const ContactPoint* points)
{
    if ((pair.pairFlags & event) == 0)
        return;
    if (pair.trigger)
    {
        // Triggers report only entering and leaving, even if the flags ask for persisting touches.
        if (event == kPairNotifyTouchPersists)
            return;
        TriggerPair trigger;
        trigger.triggerShape = pair.shapes[0];
        trigger.otherShape = pair.shapes[1];
        trigger.status = event;
        trigger.removed = pairRemoved;
        m_Triggers.push_back(trigger);
        return;
    }
    PendingContact contact;
    contact.header.actors[0] = pair.actors[0];
    contact.header.actors[1] = pair.actors[1];
    contact.header.removed = headerRemoved;
    contact.pair.shapes[0] = pair.shapes[0];
    contact.pair.shapes[1] = pair.shapes[1];
    contact.pair.events = event;
    contact.pair.removed = pairRemoved;
    // An offset rather than a pointer, because m_Points may reallocate as later contacts add
    // theirs.
    contact.firstPoint = static_cast<uint32_t>(m_Points.size());
    if (points && (pair.pairFlags & kPairNotifyContactPoints) != 0)
    {
        contact.pair.pointCount = pair.pointCount;
        m_Points.insert(m_Points.end(), points, points + pair.pointCount);
    }
    m_Contacts.push_back(contact);
}

// Drops the pairs the predicate picks and queues a lost event for each, closing the gaps in place.
// Of three pairs with the second removed, the third moves to slot 1 and the list shrinks to two.
// The order of the rest is kept, as lost events follow it.
template <class Removed>
void BulletPairReports::ForgetPairs(Removed removed)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_Touching.size(); ++i)
    {
        uint32_t headerRemoved = 0, pairRemoved = 0;
        if (removed(m_Touching[i], headerRemoved, pairRemoved))
            Report(m_Touching[i], kPairNotifyTouchLost, headerRemoved, pairRemoved, nullptr);
        else
            m_Touching[kept++] = m_Touching[i];
    }
    m_Touching.resize(kept);
}

void BulletPairReports::ForgetShape(const BulletShape& shape)
{
    ForgetPairs([&shape](const TouchingPair& pair, uint32_t&, uint32_t& pairRemoved) {
        // The bits follow the pair's stored order, in which a trigger comes first. The header's
        // mask stays 0, because the actor itself remains.
        pairRemoved = (pair.bulletShapes[0] == &shape ? kRemovedFirst : 0u) | (pair.bulletShapes[1] == &shape ? kRemovedSecond : 0u);
        return pairRemoved != 0;
    });
}

void BulletPairReports::ForgetActor(const BulletActorCore& actor)
{
    ForgetPairs([&actor](const TouchingPair& pair, uint32_t& headerRemoved, uint32_t& pairRemoved) {
        headerRemoved = (pair.cores[0] == &actor ? kRemovedFirst : 0u) | (pair.cores[1] == &actor ? kRemovedSecond : 0u);
        // An actor takes its shapes with it, so both masks are the same.
        pairRemoved = headerRemoved;
        return headerRemoved != 0;
    });
}

void BulletPairReports::Deliver(SimulationEventCallback* callback)
{
    if (callback)
    {
        for (PendingContact& contact : m_Contacts)
        {
            // Set only now, when the offsets can be turned into addresses in the filled m_Points.
            contact.pair.points = contact.pair.pointCount ? &m_Points[contact.firstPoint] : nullptr;
            callback->OnContact(contact.header, &contact.pair, 1);
        }
        if (!m_Triggers.empty())
            callback->OnTrigger(m_Triggers.data(), static_cast<uint32_t>(m_Triggers.size()));
    }
    // Emptied even without a callback, so undelivered events neither pile up nor reach a callback
    // set later.
    m_Contacts.clear();
    m_Points.clear();
    m_Triggers.clear();
}
} // namespace PhysicsKit
