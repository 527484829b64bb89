#pragma once
// Evaluates every active constraint once per frame in
// "PreLateUpdate/ConstraintManagerUpdate", after the Animators. Constraints
// are ranked so that one is evaluated after the constraints that move its
// sources or its ancestors, split into groups of equal rank, and each group
// runs as one parallel job whose results are written back before the next
// group is set up. The ordering is recomputed every frame. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/BaseBehaviourManager.h"

class Constraint;
class GameObject;
class Behaviour;

class ConstraintManager final : public BaseBehaviourManager
{
public:
    ConstraintManager();
    ~ConstraintManager() override;

    void Update() override;

    // Constraints registered, enabled and taking part, in gathering order.
    void GatherConstraints(dynamic_array<Constraint*>& out);
    // This frame's evaluation order: the constraints by rank, greatest
    // first; groupStarts[g] is where group g begins (groups of equal rank).
    struct EvaluationOrder
    {
        dynamic_array<Constraint*> constraints{kMemTempAlloc};
        dynamic_array<uint64_t> groupStarts{kMemTempAlloc};
        uint64_t GroupEnd(uint64_t group) const { return group + 1 < groupStarts.size() ? groupStarts[group + 1] : constraints.size(); }
    };
    void ComputeEvaluationOrder(EvaluationOrder& order);
    // Job groups scheduled since start-up (tests).
    uint64_t GetScheduledGroupCount() const { return m_ScheduledGroups; }

private:
    uint64_t m_ScheduledGroups = 0;
};

// Derives from Constraint, takes part and has sources.
bool IsEvaluatedConstraint(const Behaviour& behaviour);

// Class hooks of Constraint: the one manager and its player-loop slot.
void CreateConstraintManager();
void DestroyConstraintManager();
// Null outside the Constraint class's lifetime.
ConstraintManager* GetConstraintManager();
