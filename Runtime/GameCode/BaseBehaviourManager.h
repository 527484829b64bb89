#pragma once
// Per-frame lists of behaviours, one list pair per execution order: nodes
// registered go to the pending list and join the active list at the start of
// the next pass, so a pass is safe against enabling, disabling and destroying
// behaviours (themselves included) from inside their update.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class Behaviour;
struct BehaviourListNode;

class BaseBehaviourManager
{
public:
    BaseBehaviourManager();
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    virtual void Update() = 0;

    // Unlinks the node if linked, then appends it to the pending list of the order.
    void Register(BehaviourListNode& node, int32_t executionOrder);
    // Appends every pending list to the tail of its active list.
    void MergePendingLists();

    // Distinct execution orders seen so far.
    size_t GetExecutionOrderCount() const { return m_Lists.size(); }

protected:
    using BehaviourCall = void (Behaviour::*)();
    void RunPass(BehaviourCall call);

private:
    struct OrderLists
    {
        int32_t executionOrder;
        BehaviourListNode* active;
        BehaviourListNode* pending;
    };
    OrderLists& FindOrCreate(int32_t executionOrder);

    // Sorted by ascending execution order.
    dynamic_array<OrderLists> m_Lists;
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
