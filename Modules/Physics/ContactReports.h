#pragma once
// The contact and trigger reports of one physics scene. The kit's reports of
// a step are only recorded while its results are fetched; once the step's
// poses are written they become the "OnTriggerEnter", "OnTriggerStay",
// "OnTriggerExit", "OnCollisionEnter", "OnCollisionStay" and
// "OnCollisionExit" messages, and broken joints become "OnJointBreak".
// Trigger pairs stay active from their found report to their lost report, or
// until a collider or body takes them away.
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>
#include "Platform/Physics/PhysicsKitTypes.h"
#include "Runtime/Math/Vector3.h"

class Collider;
class Component;
class Rigidbody;
namespace PhysicsKit
{
class World;
}

// One contact point of a collision record; a collider is null when its shape was removed.
struct PhysicsContactEntry
{
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f point = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
    float separation = 0.0f;
};

// The buffered report of one touching shape pair; side says, while the
// record is dispatched, which side the message is for (0 A, 1 B).
struct PhysicsCollisionRecord
{
    uint32_t events = 0;
    uint8_t side = 0;
    Rigidbody* rigidbodyA = nullptr;
    Rigidbody* rigidbodyB = nullptr;
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f impulse = Vector3f::zero;
    // A's velocity minus B's.
    Vector3f relativeVelocity = Vector3f::zero;
    std::vector<PhysicsContactEntry> contacts;
};

// What the reports read of a joint component whose kit joint broke: the
// force its constraint last applied. Joint components carry this interface
// and are the user data of their kit joints.
class PhysicsJointForce
{
public:
    virtual Vector3f GetConstraintLinearForce() const = 0;

protected:
    ~PhysicsJointForce() = default;
};

struct TriggerPairRecord
{
    uint32_t status = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

class PhysicsContactReports final : public PhysicsKit::SimulationEventCallback
{
public:
    void OnContact(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair* pairs, uint32_t count) override;
    void OnTrigger(const PhysicsKit::TriggerPair* pairs, uint32_t count) override;
    // Records the instance id of each broken joint's component while it still exists.
    void OnConstraintBreak(const PhysicsKit::BrokenConstraint* constraints, uint32_t count) override;

    // After a step: trigger enters and exits, stays, then collisions, with
    // immediate destruction refused meanwhile; then each broken joint's
    // object hears "OnJointBreak" with its force and loses the joint. The
    // records are empty after.
    void ProcessReports();

    // A collider disabled or deactivated: its active pairs end without an exit message.
    void RemoveTriggerPairsOfCollider(Collider& collider);
    // A body's actor going: the same for the collider of every shape of it.
    void RemoveTriggerPairsOfActorShapes(Rigidbody& body);
    // A collider's or body's game object starting to handle "OnTriggerStay":
    // its stay-less pairs get stays from the next step.
    void ReactivateTriggerPairsOfCollider(Collider& collider);
    void ReactivateTriggerPairsOfRigidbody(Rigidbody& body);
    // Drops every record and active pair (the kit world is going).
    void Clear();
    // A collider or body going away before dispatch: its buffered records are dropped.
    void ForgetCollider(const Collider& collider);
    void ForgetRigidbody(const Rigidbody& body);

    // The live active trigger pairs, those with stays and those without.
    size_t GetStayPairCount() const { return CountLive(m_Stay); }
    size_t GetStaylessPairCount() const { return CountLive(m_Stayless); }

    // The reports of the scene of a kit world, or of the world holding the shape; null without one.
    static PhysicsContactReports* OfWorld(const PhysicsKit::World* world);
    static PhysicsContactReports* OfShape(const PhysicsKit::Shape* shape);

private:
    using PairKey = std::pair<const PhysicsKit::Shape*, const PhysicsKit::Shape*>;
    struct ActivePair
    {
        bool removed = false;
        Collider* trigger = nullptr;
        Collider* other = nullptr;
    };
    struct PairMap
    {
        std::map<PairKey, ActivePair> pairs;
        std::vector<PairKey> eraseList;
        std::unordered_map<const Collider*, std::vector<PairKey>> byCollider;
    };
    static size_t CountLive(const PairMap& map);
    static bool MarkRemoved(PairMap& map, const PairKey& key, ActivePair* found);
    static void Insert(PairMap& map, const PairKey& key, Collider& trigger, Collider& other);
    static void RemoveCollider(PairMap& map, const Collider& collider);
    static void EraseRemoved(PairMap& map);
    // Copies the live stay-less pairs the predicate takes (trigger, other) into the stay map.
    template <class Takes>
    void ReactivatePairs(Takes takes);
    void ProcessTriggerEnterExit();
    void SendTriggerStay();
    void ProcessCollisions();
    void ProcessJointBreaks();

    std::vector<PhysicsCollisionRecord> m_Collisions;
    std::vector<TriggerPairRecord> m_Triggers;
    std::vector<int32_t> m_BrokenJoints;
    PairMap m_Stay;
    PairMap m_Stayless;
    bool m_Dispatching = false;
};
