#pragma once
// The messages one processing of contact reports decided, and their
// delivery. A callback names its colliders and rigid bodies by instance id:
// the scripts a message runs may destroy any of them, so every id is looked
// up again before each send and a gone object is skipped. A collision
// callback owns a copy of its report taken when it was decided, from which
// the Collision2D of every receiver is made.
#include <cstdint>
#include "Modules/Physics2D/ContactReportPool2D.h"
#include "Runtime/Utilities/dynamic_array.h"

class MessageIdentifier;
struct ContactReport2D;

struct ContactCallback2D
{
    const MessageIdentifier* message = nullptr;
    int32_t collider = 0;
    int32_t otherCollider = 0;
    // 0 for none, and for a rigid body on its collider's own game object.
    int32_t rigidbody = 0;
    int32_t otherRigidbody = 0;
    // Collision callbacks only.
    ContactReport2D* snapshot = nullptr;
};

// What one pass over a range of reports leaves: its callbacks, the copies
// they own, and (on jobs) the reports the main thread compacts and removes.
struct ContactCallbackBatch2D
{
    static constexpr int32_t kSnapshotsPerChunk = 16;

    ContactCallbackBatch2D();
    ~ContactCallbackBatch2D();
    ContactCallbackBatch2D(const ContactCallbackBatch2D&) = delete;
    ContactCallbackBatch2D& operator=(const ContactCallbackBatch2D&) = delete;

    // Room for the callbacks of this many reports.
    void Reserve(size_t reportCount);

    dynamic_array<ContactCallback2D> triggers;
    dynamic_array<ContactCallback2D> collisions;
    dynamic_array<ContactReport2D*> toCompact;
    dynamic_array<ContactReport2D*> toRemove;
    ContactReportPool2D snapshots;
};

// The callbacks of one report as its state decides them: Enter for 1, Stay
// for 4 while a rigid body of the pair is awake, Exit for 2, and for 3 Enter
// followed by an Exit (a collision's without contact points).
void AddContactCallbacks2D(ContactCallbackBatch2D& batch, const ContactReport2D& report);

// The batches one after the other, each its triggers in order and then its
// collisions in order, with immediate destruction refused meanwhile.
void DeliverContactCallbacks2D(const ContactCallbackBatch2D* batches, size_t batchCount);
