#pragma once
// A node a behaviour embeds, one per manager it can be in. The behaviour
// managers hold it by slot in a dense array; other owners (the render list)
// link it into an intrusive list. RemoveFromList leaves whichever holds it.
#include <cstdint>
#include "Runtime/Containers/IntrusiveListLinks.h"
#include "Runtime/Core/ScriptingTypes.h"

class Behaviour;
struct BehaviourBucket;

struct BehaviourListNode : IntrusiveListLinks<BehaviourListNode>
{
    Behaviour* m_Behaviour = nullptr;
    // Set while a behaviour manager holds the node: the execution-order
    // bucket, the slot in it and whether the slot is in its pending array.
    BehaviourBucket* m_Bucket = nullptr;
    uint32_t m_Slot = 0;
    bool m_Pending = false;

    BehaviourListNode() = default;
    explicit BehaviourListNode(Behaviour* behaviour) : m_Behaviour(behaviour) {}
    // A node never dangles in a list after its owner is gone.
    ~BehaviourListNode() { RemoveFromList(); }

    bool IsInList() const { return m_Bucket != nullptr || IntrusiveListLinks::IsInList(); }
    void RemoveFromList()
    {
        if (m_Bucket)
            LeaveBucket();
        else
            IntrusiveListLinks::RemoveFromList();
    }

    // While a behaviour manager holds the node: the managed call its passes
    // make in place of the behaviour's own (a script's update method on its
    // instance, exceptions logged with the id), so that a pass reads neither
    // the behaviour nor its script. The owner sets it once the call is
    // steady and clears it whenever the instance changes; leaving the
    // manager drops it.
    void SetDirectCall(ScriptingObjectPtr instance, ScriptingMethodPtr method, int32_t instanceID);
    void ClearDirectCall() { SetDirectCall(nullptr, nullptr, 0); }

private:
    void LeaveBucket();
};
