#pragma once
// What the contact reports keep of one touching or overlapping collider pair
// (the first collider of the pair has the smaller instance id): one entry
// per touching non-trigger library contact of the pair, with its manifold
// points, relative velocities and impulses. A collision message carries a
// copy of the report, from which scripts get their Collision2D.
#include <cstdint>
#include "Runtime/Math/Vector2.h"

class Collider2D;
class Rigidbody2D;
class r2Contact;
struct r2Fixture;

enum ContactReportState2D : int32_t
{
    kContactEntered2D = 1,
    kContactExited2D = 2,
    kContactEnteredAndExited2D = 3,
    kContactStaying2D = 4,
};

struct ContactReportEntry2D
{
    static constexpr int32_t kMaximumPoints = 2;

    uint8_t enabled = 0;
    // Null once the contact ended this step.
    r2Contact* contact = nullptr;
    r2Fixture* fixture = nullptr;
    r2Fixture* otherFixture = nullptr;
    int32_t childIndex = 0;
    int32_t otherChildIndex = 0;
    // The step counter of the last point refresh.
    int32_t stamp = 0;
    int32_t pointCount = 0;
    // From the second collider towards the first.
    Vector2f normal{0.0f, 0.0f};
    Vector2f points[kMaximumPoints] = {};
    // The second body's velocity at the point minus the first's.
    Vector2f relativeVelocities[kMaximumPoints] = {};
    float separations[kMaximumPoints] = {};
    float normalImpulses[kMaximumPoints] = {};
    float tangentImpulses[kMaximumPoints] = {};
};
static_assert(sizeof(ContactReportEntry2D) == 112, "the report's entry record");

// A collider pair by instance id, the smaller first.
struct ContactPairKey2D
{
    int32_t first = 0;
    int32_t second = 0;

    bool operator==(const ContactPairKey2D& other) const { return first == other.first && second == other.second; }
};

struct ContactReport2D
{
    static constexpr int32_t kMaximumEntries = 32;

    ContactReportEntry2D entries[kMaximumEntries];
    int32_t entryCount = 0;
    int32_t state = kContactEntered2D;
    int32_t touchingCount = 0;
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    // Of the colliders' library bodies when the report was made; null without one.
    Rigidbody2D* rigidbody = nullptr;
    Rigidbody2D* otherRigidbody = nullptr;
    // The collider a message is being delivered to.
    Collider2D* receiver = nullptr;
    // The instance ids of collider and otherCollider: a report may outlive
    // them until processing removes it, so nothing reaches them through it.
    ContactPairKey2D key;
    // Of rigidbody and otherRigidbody, 0 for none.
    int32_t rigidbodyID = 0;
    int32_t otherRigidbodyID = 0;
    uint8_t enabled = 1;
    uint8_t isTrigger = 0;
    uint8_t recheck = 0;
    // The library's first fixture belongs to the second collider.
    uint8_t flipped = 0;
    // The rigid body sits on its collider's own game object, which hears the message once.
    uint8_t rigidbodySharesObject = 0;
    uint8_t otherRigidbodySharesObject = 0;
};
