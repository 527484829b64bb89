#pragma once
// Per-frame arrays of behaviours, one bucket per execution order: nodes
// registered go to the bucket's pending array and join its active array at the
// start of the next pass, so a pass is safe against enabling, disabling and
// destroying behaviours (themselves included) from inside their update. A
// node that leaves clears its slot; the holes close after the pass, keeping
// the order of the others.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class Behaviour;
struct BehaviourBucket;
struct BehaviourListNode;

class BaseBehaviourManager
{
public:
    BaseBehaviourManager();
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    virtual void Update() = 0;

    // Unlinks the node if linked, then appends it to the pending array of the order.
    void Register(BehaviourListNode& node, int32_t executionOrder);
    // Appends every pending array to the tail of its active array.
    void MergePendingLists();

    // Distinct execution orders seen so far.
    size_t GetExecutionOrderCount() const { return m_Buckets.size(); }

protected:
    using BehaviourCall = void (Behaviour::*)();
    void RunPass(BehaviourCall call);

private:
    BehaviourBucket& FindOrCreate(int32_t executionOrder);

    // Sorted by ascending execution order.
    dynamic_array<BehaviourBucket*> m_Buckets;
    // Passes running (a call may run a pass of its own): holes close only
    // when none is, so no pass sees its entries move.
    uint32_t m_PassDepth = 0;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Created with the others; nothing registers into it or runs it.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Class hooks of Behaviour: create the four managers (once) and delete them.
void InitializeBehaviourManagers();
void CleanupBehaviourManagers();

// Null outside InitializeBehaviourManagers .. CleanupBehaviourManagers.
BehaviourManager* GetBehaviourManagerPtr();
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
