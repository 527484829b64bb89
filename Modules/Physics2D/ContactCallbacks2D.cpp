/*
 * Turns contact reports into script messages in two phases. AddContactCallbacks2D decides from a
 * report's state which messages it earns and queues them in the caller's batch by instance id,
 * with a copy of the whole report for a collision. DeliverContactCallbacks2D later walks the
 * batches and offers each callback to up to four receivers: the two colliders and their rigid
 * bodies. Scripts run between the sends, so ids are resolved anew for each one instead of keeping
 * live pointers. The batch owns the copies and has to outlive the delivery.
 */
#include "Modules/Physics2D/ContactCallbacks2D.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/ContactReport2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
// The type is checked as well as the id, so an id that names an object of another type gives null,
// just like a missing one.
template <class T>
T* Resolve2D(int32_t instanceID)
{
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    return object && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// Asked of the first rigid body, then of the second when the first is missing or asleep.
bool IsEitherRigidbodyAwake2D(const ContactReport2D& report)
{
    for (int32_t id : {report.rigidbodyID, report.otherRigidbodyID})
    {
        const Rigidbody2D* rigidbody = Resolve2D<Rigidbody2D>(id);
        // A component without a library body counts as not awake, so a pair with no body at all
        // gets no Stay messages.
        if (rigidbody && rigidbody->GetBody() && rigidbody->GetBody()->IsAwake())
            return true;
    }
    return false;
}

// A pair that entered and exited maps to Enter here; AddContactCallbacks2D adds the Exit itself.
// Null for an unknown state makes it drop the report.
const MessageIdentifier* MessageOfState2D(int32_t state, bool trigger)
{
    switch (state)
    {
    case kContactEntered2D:
    case kContactEnteredAndExited2D: return trigger ? &kOnTriggerEnter2D : &kOnCollisionEnter2D;
    case kContactStaying2D: return trigger ? &kOnTriggerStay2D : &kOnCollisionStay2D;
    case kContactExited2D: return trigger ? &kOnTriggerExit2D : &kOnCollisionExit2D;
    default: return nullptr;
    }
}

// The pool grows by adding chunks and does not move records, so the pointer kept in a callback
// holds until the batch goes.
ContactReport2D* Snapshot2D(ContactCallbackBatch2D& batch, const ContactReport2D& report)
{
    ContactReport2D* snapshot = batch.snapshots.Allocate();
    *snapshot = report;
    return snapshot;
}

void SendToObjectOf2D(Component* receiver, const MessageIdentifier& message, MessageData data)
{
    if (receiver && receiver->GetGameObjectPtr())
        receiver->SendMessageAny(message, data);
}

// Each send looks the objects up again: an earlier receiver may have destroyed
// them. A side whose collider is gone receives nothing, its rigid body included.
void SendTrigger2D(const ContactCallback2D& callback)
{
    // Each row names who hears the message, the collider on its side, and the collider it is told
    // about. With colliders 10 and 20 and a body 5 on the first side, 10 and 5 are told about 20,
    // then 20 is told about 10.
    const struct
    {
        int32_t receiver;
        bool isCollider;
        int32_t side;
        int32_t argument;
    } sends[] = {
        {callback.collider, true, callback.collider, callback.otherCollider},
        {callback.rigidbody, false, callback.collider, callback.otherCollider},
        {callback.otherCollider, true, callback.otherCollider, callback.collider},
        {callback.otherRigidbody, false, callback.otherCollider, callback.collider},
    };
    for (const auto& send : sends)
    {
        Collider2D* argument = Resolve2D<Collider2D>(send.argument);
        // A receiver of 0 is a side without a rigid body of its own to tell. Both colliders must
        // still exist, since the argument is the other collider itself; a collision needs only the
        // receiving side.
        if (send.receiver == 0 || !argument || !Resolve2D<Collider2D>(send.side))
            continue;
        Component* receiver = send.isCollider ? static_cast<Component*>(Resolve2D<Collider2D>(send.receiver))
                                              : static_cast<Component*>(Resolve2D<Rigidbody2D>(send.receiver));
        SendToObjectOf2D(receiver, *callback.message, MessageData::FromPointer(Collider2D::GetClassType(), argument));
    }
}

// The copy's objects as they are now; null for the gone ones.
void RefreshSnapshot2D(ContactReport2D& snapshot, const ContactCallback2D& callback)
{
    snapshot.collider = Resolve2D<Collider2D>(callback.collider);
    snapshot.otherCollider = Resolve2D<Collider2D>(callback.otherCollider);
    // Taken from the report's ids and not the callback's, which are 0 for a body sharing its
    // collider's object; scripts still get to see that body.
    snapshot.rigidbody = Resolve2D<Rigidbody2D>(snapshot.rigidbodyID);
    snapshot.otherRigidbody = Resolve2D<Rigidbody2D>(snapshot.otherRigidbodyID);
}

void SendCollision2D(const ContactCallback2D& callback)
{
    // One record serves all receivers of the callback, so it is rewritten before each send, even
    // though the batches arrive as const.
    ContactReport2D& snapshot = *callback.snapshot;
    const MessageData data = MessageData::FromPointer(GetMessageParameterType(kMessageParameterCollision2D), &snapshot);
    const struct
    {
        int32_t receiver;
        bool isCollider;
        bool otherSide;
    } sends[] = {
        {callback.collider, true, false},
        {callback.rigidbody, false, false},
        {callback.otherCollider, true, true},
        {callback.otherRigidbody, false, true},
    };
    for (const auto& send : sends)
    {
        if (send.receiver == 0)
            continue;
        RefreshSnapshot2D(snapshot, callback);
        // This stays the collider of the side even when the message goes to its rigid body, and it
        // tells which side the receiver is on.
        snapshot.receiver = send.otherSide ? snapshot.otherCollider : snapshot.collider;
        if (!snapshot.receiver)
            continue;
        Component* receiver = send.isCollider ? static_cast<Component*>(snapshot.receiver)
                                              : static_cast<Component*>(Resolve2D<Rigidbody2D>(send.receiver));
        SendToObjectOf2D(receiver, *callback.message, data);
    }
}
} // namespace

// Job memory: a batch filled on a worker is freed on the main thread.
ContactCallbackBatch2D::ContactCallbackBatch2D()
    : triggers(kMemTempJobAlloc), collisions(kMemTempJobAlloc), toCompact(kMemTempJobAlloc), toRemove(kMemTempJobAlloc),
      snapshots(kMemTempJobAlloc, kSnapshotsPerChunk)
{
}

ContactCallbackBatch2D::~ContactCallbackBatch2D() = default;

void ContactCallbackBatch2D::Reserve(size_t reportCount)
{
    // A report that entered and exited adds two callbacks, so the arrays may still grow past this.
    triggers.reserve(reportCount);
    collisions.reserve(reportCount);
}

void AddContactCallbacks2D(ContactCallbackBatch2D& batch, const ContactReport2D& report)
{
    // Only Stay depends on being awake; Enter and Exit are queued for sleeping pairs too.
    if (report.state == kContactStaying2D && !IsEitherRigidbodyAwake2D(report))
        return;
    const bool trigger = report.isTrigger != 0;
    const MessageIdentifier* message = MessageOfState2D(report.state, trigger);
    if (!message)
        return;
    ContactCallback2D callback;
    callback.message = message;
    callback.collider = report.key.first;
    callback.otherCollider = report.key.second;
    // A body on the collider's own game object is reached by the collider's send already; 0 makes
    // delivery skip it.
    callback.rigidbody = report.rigidbodySharesObject ? 0 : report.rigidbodyID;
    callback.otherRigidbody = report.otherRigidbodySharesObject ? 0 : report.otherRigidbodyID;
    const bool exitsToo = report.state == kContactEnteredAndExited2D;
    if (trigger)
    {
        batch.triggers.push_back(callback);
        if (exitsToo)
        {
            callback.message = &kOnTriggerExit2D;
            batch.triggers.push_back(callback);
        }
        return;
    }
    callback.snapshot = Snapshot2D(batch, report);
    batch.collisions.push_back(callback);
    if (!exitsToo)
        return;
    // The combined state is split over two copies, 1 for the Enter and 2 for the Exit, so each
    // message shows its own state. The Exit copy still carries the entry data, but its zero counts
    // hide it.
    callback.snapshot->state = kContactEntered2D;
    ContactReport2D* exit = Snapshot2D(batch, *callback.snapshot);
    exit->entryCount = 0;
    exit->touchingCount = 0;
    exit->state = kContactExited2D;
    callback.message = &kOnCollisionExit2D;
    callback.snapshot = exit;
    batch.collisions.push_back(callback);
}

void DeliverContactCallbacks2D(const ContactCallbackBatch2D* batches, size_t batchCount)
{
    // The flag is added to those already set and the earlier value is put back afterwards, so a
    // restriction set by the caller survives.
    const uint32_t previous = SetMessageRestrictionFlags(GetMessageRestrictionFlags() | kRestrictImmediateDestruction);
    for (size_t b = 0; b < batchCount; ++b)
    {
        for (const ContactCallback2D& callback : batches[b].triggers)
            SendTrigger2D(callback);
        for (const ContactCallback2D& callback : batches[b].collisions)
            SendCollision2D(callback);
    }
    SetMessageRestrictionFlags(previous);
}
