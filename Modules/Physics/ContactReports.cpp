/*
 * Queues what the physics kit reports about contacts, triggers and broken constraints, and later
 * turns the queues into script messages. The On... callbacks only record; ProcessReports then
 * sends trigger enters and exits, trigger stays, collisions and joint breaks, in that order.
 * Touching trigger pairs live in two maps keyed by their two shapes, one for pairs with a stay
 * handler and one for the rest, each with an index by collider. While messages run, pairs are only
 * marked as removed and put on an erase list, so that the maps can be walked; the nodes go once
 * dispatch is over.
 */
#include "Modules/Physics/ContactReports.h"
#include <algorithm>
#include <cstring>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/ColliderFilterWords.h"
#include "Modules/Physics/KitValues.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"

namespace ContactReportsDetail
{
Collider* ColliderOfShape(const PhysicsKit::Shape* shape)
{
    return shape ? static_cast<Collider*>(shape->GetUserData()) : nullptr;
}

Vector3f LinearVelocityOf(const PhysicsKit::Actor* actor)
{
    // A missing or static actor counts as standing still, so a relative velocity against it is
    // simply the other actor's velocity.
    if (!actor || actor->GetType() != PhysicsKit::ActorType::kDynamic)
        return Vector3f::zero;
    return EngineVector(static_cast<const PhysicsKit::DynamicActor*>(actor)->GetLinearVelocity());
}

GameObject& ReceiverOf(Rigidbody* body, Collider& collider)
{
    // A collider whose shape hangs on a body above it reports to the body's game object, not to
    // its own.
    return body ? body->GetGameObject() : collider.GetGameObject();
}

bool HandlesTriggerStay(const GameObject& gameObject)
{
    return (gameObject.GetSupportedMessages() & TrackedMessageBit(kOnTriggerStay)) != 0;
}

void SendWithCollider(GameObject& gameObject, const MessageIdentifier& message, Collider& parameter)
{
    MessageData data = MessageData::FromPointer(Collider::GetClassType(), &parameter);
    gameObject.SendMessageAny(message, data);
}

// The trigger's object gets the other collider; the other's body (or the
// other itself) gets the trigger; a trigger on a body's child also tells its
// own object, and a body above the trigger hears of the other collider.
void SendTriggerMessage(Collider& trigger, Collider& other, const MessageIdentifier& message)
{
    SendWithCollider(trigger.GetGameObject(), message, other);
    Rigidbody* otherBody = other.GetShapeBody();
    SendWithCollider(ReceiverOf(otherBody, other), message, trigger);
    // The other collider's own object is told separately only when it is a trigger below its body;
    // a plain collider there is represented by the body alone.
    if (otherBody && &otherBody->GetGameObject() != &other.GetGameObject() && other.IsTrigger())
        SendWithCollider(other.GetGameObject(), message, trigger);
    Rigidbody* triggerBody = trigger.GetShapeBody();
    if (triggerBody && &triggerBody->GetGameObject() != &trigger.GetGameObject())
        SendWithCollider(triggerBody->GetGameObject(), message, other);
}

// The broken joint's component while it exists and sits on an active game object.
Component* ActiveJointOf(int32_t instanceID)
{
    auto* joint = dynamic_cast<Component*>(Object::IDToPointer(instanceID));
    GameObject* gameObject = joint ? joint->GetGameObjectPtr() : nullptr;
    return gameObject && gameObject->IsActive() ? joint : nullptr;
}

void SendCollisionToBothSides(PhysicsCollisionRecord& record, const MessageIdentifier& message)
{
    // Both sides receive a pointer to the same record, so the side must be set before each send
    // for the receiver to tell which half is its own.
    MessageData data = MessageData::FromPointer(GetMessageParameterType(kMessageParameterCollision), &record);
    record.side = 0;
    if (record.colliderA)
        ReceiverOf(record.rigidbodyA, *record.colliderA).SendMessageAny(message, data);
    record.side = 1;
    if (record.colliderB)
        ReceiverOf(record.rigidbodyB, *record.colliderB).SendMessageAny(message, data);
}
} // namespace ContactReportsDetail

using namespace ContactReportsDetail;

PhysicsContactReports* PhysicsContactReports::OfWorld(const PhysicsKit::World* world)
{
    // Every world the engine makes reports to its scene's reports.
    return world ? static_cast<PhysicsContactReports*>(world->GetSimulationEventCallback()) : nullptr;
}

PhysicsContactReports* PhysicsContactReports::OfShape(const PhysicsKit::Shape* shape)
{
    const PhysicsKit::Actor* actor = shape ? shape->GetActor() : nullptr;
    // A shape that is on no actor, or whose actor is in no world, gives null, so callers have to
    // check the result.
    return OfWorld(actor ? actor->GetWorld() : nullptr);
}

void PhysicsContactReports::OnContact(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair* pairs, uint32_t count)
{
    // A removal marked in the header drops the whole batch, while one marked on a pair below skips
    // just that pair.
    if (header.removed != 0)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const PhysicsKit::ContactPair& pair = pairs[i];
        if (pair.removed != 0)
            continue;
        PhysicsCollisionRecord record;
        record.events = pair.events;
        record.rigidbodyA = header.actors[0] ? static_cast<Rigidbody*>(header.actors[0]->GetUserData()) : nullptr;
        record.rigidbodyB = header.actors[1] ? static_cast<Rigidbody*>(header.actors[1]->GetUserData()) : nullptr;
        record.colliderA = ColliderOfShape(pair.shapes[0]);
        record.colliderB = ColliderOfShape(pair.shapes[1]);
        record.contacts.reserve(pair.pointCount);
        for (uint32_t p = 0; p < pair.pointCount; ++p)
        {
            const PhysicsKit::ContactPoint& point = pair.points[p];
            record.contacts.push_back({record.colliderA, record.colliderB, EngineVector(point.position), EngineVector(point.normal), point.separation});
            // The record carries the sum over its points: impulses (0, 2, 0) and (0, 3, 0) give
            // (0, 5, 0).
            record.impulse += EngineVector(point.impulse);
        }
        // First actor minus second: a body moving at (3, 0, 0) into a static actor gives (3, 0,
        // 0), and with the actors swapped (-3, 0, 0).
        record.relativeVelocity = LinearVelocityOf(header.actors[0]) - LinearVelocityOf(header.actors[1]);
        m_Collisions.push_back(std::move(record));
    }
}

void PhysicsContactReports::OnTrigger(const PhysicsKit::TriggerPair* pairs, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const PhysicsKit::TriggerPair& pair = pairs[i];
        TriggerPairRecord record;
        record.status = pair.status;
        if (pair.removed == 0)
        {
            record.trigger = ColliderOfShape(pair.triggerShape);
            record.other = ColliderOfShape(pair.otherShape);
        }
        else
        {
            // The removed shape's colliders come from the live active pair, if any.
            const PairKey key{pair.triggerShape, pair.otherShape};
            ActivePair found;
            // A pair that is unknown or already marked in both maps yields no record, so a
            // collider that has let go of its pairs gets no late exit from here.
            if (!MarkRemoved(m_Stay, key, &found) && !MarkRemoved(m_Stayless, key, &found))
                continue;
            record.trigger = found.trigger;
            record.other = found.other;
        }
        if (record.trigger && record.other)
            m_Triggers.push_back(record);
    }
}

void PhysicsContactReports::OnConstraintBreak(const PhysicsKit::BrokenConstraint* constraints, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* joint = static_cast<const Component*>(constraints[i].userData);
        // The instance ID is queued instead of the pointer, because handlers run before the entry
        // is used and may destroy the joint; ProcessJointBreaks looks the ID up again.
        if (joint && Object::IDToPointer(joint->GetInstanceID()) == joint)
            m_BrokenJoints.push_back(joint->GetInstanceID());
    }
}

bool PhysicsContactReports::MarkRemoved(PairMap& map, const PairKey& key, ActivePair* found)
{
    auto node = map.pairs.find(key);
    // An entry already marked counts as not found, so marking it twice does not queue its key
    // twice.
    if (node == map.pairs.end() || node->second.removed)
        return false;
    // The node itself stays in the map, which keeps a walk over the pairs valid when a message
    // handler ends up here.
    node->second.removed = true;
    map.eraseList.push_back(key);
    if (found)
        *found = node->second;
    return true;
}

void PhysicsContactReports::Insert(PairMap& map, const PairKey& key, Collider& trigger, Collider& other)
{
    // Overwriting an existing entry also clears its removed mark. Its key may still be on the
    // erase list then, which is why EraseRemoved checks the mark again.
    map.pairs[key] = ActivePair{false, &trigger, &other};
    for (const Collider* collider : {static_cast<const Collider*>(&trigger), static_cast<const Collider*>(&other)})
    {
        std::vector<PairKey>& keys = map.byCollider[collider];
        // A pair can be inserted again under the same key, and the index must list it once per
        // collider.
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
}

size_t PhysicsContactReports::CountLive(const PairMap& map)
{
    return static_cast<size_t>(
        std::count_if(map.pairs.begin(), map.pairs.end(), [](const std::pair<const PairKey, ActivePair>& node) { return !node.second.removed; }));
}

void PhysicsContactReports::ProcessReports()
{
    // The restriction is added to the flags already set and the previous value is put back
    // afterwards, so an outer restriction survives this call.
    const uint32_t previous = SetMessageRestrictionFlags(GetMessageRestrictionFlags() | kRestrictImmediateDestruction);
    // While this is set, RemoveTriggerPairsOfCollider leaves nodes in place and the Forget
    // functions leave the queues alone, since the loops below are walking them.
    m_Dispatching = true;
    // Enters and exits go first: a pair that entered with a stay handler gets its first stay in
    // the same pass, and one that exited gets none.
    ProcessTriggerEnterExit();
    SendTriggerStay();
    ProcessCollisions();
    m_Dispatching = false;
    SetMessageRestrictionFlags(previous);
    // Joint breaks run after dispatch has ended and the flags are restored, because this step
    // destroys the joints; no pair map or collision queue is being walked by then.
    ProcessJointBreaks();
    EraseRemoved(m_Stay);
    EraseRemoved(m_Stayless);
}

void PhysicsContactReports::ProcessJointBreaks()
{
    if (m_BrokenJoints.empty())
        return;
    std::vector<int32_t> broken;
    // Swapping empties the member first, so breaks queued while the handlers run wait for the next
    // call instead of growing the list being walked.
    broken.swap(m_BrokenJoints);
    // Every force is read before any handler runs.
    std::vector<float> forces(broken.size(), 0.0f);
    for (size_t i = 0; i < broken.size(); ++i)
    {
        // A joint that is gone, inactive or without a force interface keeps the force 0.
        if (const auto* joint = dynamic_cast<const PhysicsJointForce*>(ActiveJointOf(broken[i])))
            forces[i] = Magnitude(joint->GetConstraintLinearForce());
    }
    for (size_t i = 0; i < broken.size(); ++i)
    {
        // Looked up again for each joint, as the handler of an earlier one may have destroyed it
        // or deactivated its game object.
        if (Component* joint = ActiveJointOf(broken[i]))
        {
            MessageData data;
            data.type = GetMessageParameterType(kMessageParameterFloat);
            uint32_t bits = 0;
            // The message value holds the float's bit pattern, not a converted number: a force of
            // 1.0 is sent as 0x3F800000.
            std::memcpy(&bits, &forces[i], sizeof(bits));
            data.value = bits;
            const uint32_t previous = SetMessageRestrictionFlags(GetMessageRestrictionFlags() | kRestrictImmediateDestruction);
            joint->GetGameObject().SendMessageAny(kOnJointBreak, data);
            SetMessageRestrictionFlags(previous);
        }
        // A handler may have destroyed the joint or its game object already.
        auto* joint = dynamic_cast<Component*>(Object::IDToPointer(broken[i]));
        // Unlike the message, the destruction does not need an active game object.
        if (joint && joint->GetGameObjectPtr())
            DestroyObjectChecked(joint, false);
    }
}

void PhysicsContactReports::ProcessTriggerEnterExit()
{
    // Records are taken by index: a message may disable colliders, never add records.
    for (size_t i = 0; i < m_Triggers.size(); ++i)
    {
        const TriggerPairRecord record = m_Triggers[i];
        const PhysicsKit::Shape* triggerShape = record.trigger->GetKitShape();
        const PhysicsKit::Shape* otherShape = record.other->GetKitShape();
        // An earlier message in this loop may have released a shape, for example by disabling its
        // collider; such a record is dropped without a message.
        if (!triggerShape || !otherShape)
            continue;
        const PairKey key{triggerShape, otherShape};
        if (record.status == PhysicsKit::kPairNotifyTouchLost)
        {
            // Marked in both maps, because ReactivatePairs copies a pair to the stay map and
            // leaves its stayless entry behind.
            MarkRemoved(m_Stay, key, nullptr);
            MarkRemoved(m_Stayless, key, nullptr);
            SendTriggerMessage(*record.trigger, *record.other, kOnTriggerExit);
            continue;
        }
        Rigidbody* otherBody = record.other->GetShapeBody();
        Rigidbody* triggerBody = record.trigger->GetShapeBody();
        // One handler among the possible receivers of SendTriggerMessage is enough to put the pair
        // in the stay map.
        const bool stays = HandlesTriggerStay(record.trigger->GetGameObject()) || HandlesTriggerStay(record.other->GetGameObject()) ||
                           HandlesTriggerStay(ReceiverOf(otherBody, *record.other)) || HandlesTriggerStay(ReceiverOf(triggerBody, *record.trigger));
        // Inserted before the enter message, so a handler that disables one of the colliders finds
        // the pair and marks it as removed.
        Insert(stays ? m_Stay : m_Stayless, key, *record.trigger, *record.other);
        SendTriggerMessage(*record.trigger, *record.other, kOnTriggerEnter);
    }
    m_Triggers.clear();
}

void PhysicsContactReports::SendTriggerStay()
{
    for (auto& node : m_Stay.pairs)
    {
        ActivePair& pair = node.second;
        if (pair.removed)
            continue;
        // The key's shape pointers are compared and not followed. A collider that has rebuilt or
        // released its shape no longer matches, and the pair is retired without an exit message.
        if (pair.trigger->GetKitShape() == node.first.first && pair.other->GetKitShape() == node.first.second)
            SendTriggerMessage(*pair.trigger, *pair.other, kOnTriggerStay);
        else
        {
            pair.removed = true;
            m_Stay.eraseList.push_back(node.first);
        }
    }
}

void PhysicsContactReports::ProcessCollisions()
{
    for (PhysicsCollisionRecord& record : m_Collisions)
    {
        // One record can carry several events. Found and lost together send enter and then exit;
        // found and persists send enter and then stay; a lost touch suppresses the stay.
        if (record.events & PhysicsKit::kPairNotifyTouchFound)
            SendCollisionToBothSides(record, kOnCollisionEnter);
        if (record.events & PhysicsKit::kPairNotifyTouchLost)
            SendCollisionToBothSides(record, kOnCollisionExit);
        else if (record.events & PhysicsKit::kPairNotifyTouchPersists)
            SendCollisionToBothSides(record, kOnCollisionStay);
    }
    m_Collisions.clear();
}

void PhysicsContactReports::EraseRemoved(PairMap& map)
{
    for (const PairKey& key : map.eraseList)
    {
        auto node = map.pairs.find(key);
        // Skips keys listed twice and pairs that Insert has revived since they were marked.
        if (node == map.pairs.end() || !node->second.removed)
            continue;
        for (const Collider* collider : {static_cast<const Collider*>(node->second.trigger), static_cast<const Collider*>(node->second.other)})
        {
            auto keys = map.byCollider.find(collider);
            // RemoveCollider has already dropped the index entry of the collider it was called
            // for, while the partner's list still names the pair and is trimmed here.
            if (keys == map.byCollider.end())
                continue;
            keys->second.erase(std::remove(keys->second.begin(), keys->second.end(), key), keys->second.end());
            if (keys->second.empty())
                map.byCollider.erase(keys);
        }
        // The node goes last, since the loop above reads its colliders.
        map.pairs.erase(node);
    }
    map.eraseList.clear();
}

void PhysicsContactReports::RemoveCollider(PairMap& map, const Collider& collider)
{
    auto keys = map.byCollider.find(&collider);
    if (keys == map.byCollider.end())
        return;
    for (const PairKey& key : keys->second)
    {
        ActivePair& pair = map.pairs[key];
        if (pair.removed)
            continue;
        pair.removed = true;
        map.eraseList.push_back(key);
    }
    // The collider's index entry goes at once, though its marked pairs may wait for EraseRemoved.
    map.byCollider.erase(keys);
}

void PhysicsContactReports::RemoveTriggerPairsOfCollider(Collider& collider)
{
    RemoveCollider(m_Stayless, collider);
    RemoveCollider(m_Stay, collider);
    if (!m_Dispatching)
    {
        // Nodes stay valid while messages run; otherwise they go at once.
        EraseRemoved(m_Stayless);
        EraseRemoved(m_Stay);
    }
}

void PhysicsContactReports::RemoveTriggerPairsOfActorShapes(Rigidbody& body)
{
    const PhysicsKit::DynamicActor* actor = body.GetKitActor();
    // Without an actor the body has no shapes, so there are no pairs to drop.
    if (!actor)
        return;
    for (uint32_t i = 0; i < actor->GetShapeCount(); ++i)
    {
        if (Collider* collider = ColliderOfShape(actor->GetShape(i)))
            RemoveTriggerPairsOfCollider(*collider);
    }
}

template <class Takes>
void PhysicsContactReports::ReactivatePairs(Takes takes)
{
    std::vector<std::pair<PairKey, ActivePair>> moved;
    for (const auto& node : m_Stayless.pairs)
    {
        // Marked pairs are passed over, as Insert would bring them back to life in the stay map.
        if (!node.second.removed && takes(*node.second.trigger, *node.second.other))
            moved.push_back(node);
    }
    for (const auto& node : moved)
        Insert(m_Stay, node.first, *node.second.trigger, *node.second.other);
}

void PhysicsContactReports::ReactivateTriggerPairsOfCollider(Collider& collider)
{
    ReactivatePairs([&collider](const Collider& trigger, const Collider& other) { return &trigger == &collider || &other == &collider; });
}

void PhysicsContactReports::ReactivateTriggerPairsOfRigidbody(Rigidbody& body)
{
    // Matches by the body the shape hangs on, so colliders on child objects count as well.
    ReactivatePairs([&body](const Collider& trigger, const Collider& other) { return trigger.GetShapeBody() == &body || other.GetShapeBody() == &body; });
}

void PhysicsContactReports::Clear()
{
    m_Collisions.clear();
    m_Triggers.clear();
    m_BrokenJoints.clear();
    // Assigning an empty map set drops the collider index and the erase list together with the
    // pairs, so none can refer to the others' old entries.
    m_Stay = PairMap();
    m_Stayless = PairMap();
}

void PhysicsContactReports::ForgetCollider(const Collider& collider)
{
    // ProcessReports walks both queues while dispatching, and erasing from them would shift or
    // invalidate the records it is reading.
    if (m_Dispatching)
        return;
    std::erase_if(m_Triggers, [&collider](const TriggerPairRecord& r) { return r.trigger == &collider || r.other == &collider; });
    std::erase_if(m_Collisions, [&collider](const PhysicsCollisionRecord& r) { return r.colliderA == &collider || r.colliderB == &collider; });
}

void PhysicsContactReports::ForgetRigidbody(const Rigidbody& body)
{
    if (m_Dispatching)
        return;
    // Trigger records hold colliders and no bodies, so the collision queue is the one to search.
    std::erase_if(m_Collisions, [&body](const PhysicsCollisionRecord& r) { return r.rigidbodyA == &body || r.rigidbodyB == &body; });
}
