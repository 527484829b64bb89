#pragma once
// The contact reports of one 2D scene: one report per touching or
// overlapping collider pair, fed by the world's contact events during a step
// (which library contacts of the pair touch, their points, relative
// velocities and impulses), turned after the step into the pair's Enter,
// Stay or Exit message and removed once the pair has parted.
//
// A report's state: 1 entered this step, 4 staying, 2 exited, 3 entered and
// exited within the step. Processing sends Enter for 1 and 3 (3 followed by
// an Exit without contact points), Stay for 4 while a rigid body of the
// pair is awake, Exit for 2, then removes 2 and 3 and moves 1 to 4.
#include <cstdint>
#include "Modules/Physics2D/ContactReport2D.h"
#include "Modules/Physics2D/ContactReportPool2D.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider2D;
class r2Contact;
struct r2ContactImpulse;
struct ContactCallbackBatch2D;

struct ContactPairHash2D
{
    // The first four rounds of the 32-bit integer hash over the first id, the second mixed in at round two.
    size_t operator()(const ContactPairKey2D& key) const;
};

class PhysicsContacts2D
{
public:
    static constexpr int32_t kReportsPerChunk = 255;
    // Reports per processing job at the least.
    static constexpr uint64_t kMinimumReportsPerJob = 100;
    // The worker count of the main job queue.
    static constexpr int32_t kQueueWorkers = -1;

    explicit PhysicsContacts2D(MemLabelId label);
    virtual ~PhysicsContacts2D();
    PhysicsContacts2D(const PhysicsContacts2D&) = delete;
    PhysicsContacts2D& operator=(const PhysicsContacts2D&) = delete;

    // Counted by the scene just before each world step: the points of an entry are refreshed once a step.
    void CountStep() { ++m_StepCounter; }
    uint32_t GetStepCounter() const { return m_StepCounter; }

    // The world's contact events, on the thread that steps it.
    void BeginContact(r2Contact& contact);
    void EndContact(r2Contact& contact);
    void PreSolve(r2Contact& contact);
    void PostSolve(r2Contact& contact, const r2ContactImpulse& impulse);

    // Decides every report's message, advances its state and removes the
    // parted pairs; with sendMessages the messages go out afterwards. With a
    // filter collider only its reports are processed. Without a filter and
    // with the settings' multithreading the reports are processed in batches
    // on jobs (the worker count decides how many; -1 asks the job queue).
    void ProcessContactReports(const Collider2D* filter, bool sendMessages, int32_t workerCount = kQueueWorkers);
    // Every report of the collider is processed again at the next
    // processing: it stays (Stay) while the pair touches, else exits.
    void MarkColliderForRecheck(const Collider2D& collider);
    // Every report of the collider goes, nothing sent; its contacts forget them.
    void RemoveColliderReports(const Collider2D& collider);
    void RemoveReport(const ContactPairKey2D& key);
    // Every report goes back to the pool: the world and its contacts are going.
    void Clear();

    size_t GetReportCount() const { return m_Reports.size(); }
    const dynamic_array<ContactReport2D*>& GetReports() const { return m_Reports; }
    // Null for a pair without a report.
    ContactReport2D* FindReport(int32_t colliderA, int32_t colliderB) const;

private:
    void ProcessSerially(const Collider2D* filter, bool sendMessages);
    void ProcessOnJobs(bool sendMessages, int32_t workerCount);
    void RemoveReportAt(size_t index);

    MemLabelId m_Label;
    core::hash_map<ContactPairKey2D, int32_t, ContactPairHash2D> m_Map;
    dynamic_array<ContactReport2D*> m_Reports;
    // Made on first use.
    ContactReportPool2D* m_Pool = nullptr;
    uint32_t m_StepCounter = 0;
};

// The ordered pair of two instance ids.
ContactPairKey2D MakeContactPairKey2D(int32_t a, int32_t b);
