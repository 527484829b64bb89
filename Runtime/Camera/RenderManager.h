#pragma once
// The render manager's list of behaviours that draw in OnRenderObject. The
// scripting layer names the call made for each member while rendering.
#include "Runtime/GameCode/BehaviourListNode.h"

class Behaviour;

class RenderManager
{
public:
    using RenderObjectCall = void (*)(Behaviour& behaviour);

    RenderManager();
    ~RenderManager();
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    // Unlinks the node if linked, then appends it.
    void AddOnRenderObject(BehaviourListNode& node);
    static void RemoveOnRenderObject(BehaviourListNode& node) { node.RemoveFromList(); }
    // Unlinks every member.
    void Clear();
    bool HasOnRenderObjects() const { return m_RenderObjects.m_Next != &m_RenderObjects; }

    void SetRenderObjectCall(RenderObjectCall call) { m_Call = call; }
    // Calls every member in list order; members may leave (themselves too) during the pass.
    void CallOnRenderObjects();

private:
    BehaviourListNode m_RenderObjects; // sentinel
    RenderObjectCall m_Call = nullptr;
};

RenderManager& GetRenderManager();
// Empties the list and forgets the call (tests).
void ResetRenderManagerForTests();
