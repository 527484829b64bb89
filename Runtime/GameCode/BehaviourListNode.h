#pragma once
// An intrusive node a behaviour embeds, one per manager it can be in.
#include "Runtime/Containers/IntrusiveListLinks.h"

class Behaviour;

struct BehaviourListNode : IntrusiveListLinks<BehaviourListNode>
{
    Behaviour* m_Behaviour = nullptr;

    BehaviourListNode() = default;
    explicit BehaviourListNode(Behaviour* behaviour) : m_Behaviour(behaviour) {}
    // A node never dangles in a list after its owner is gone.
    ~BehaviourListNode() { RemoveFromList(); }
};
