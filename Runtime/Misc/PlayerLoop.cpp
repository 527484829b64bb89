#include "Runtime/Misc/PlayerLoop.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/PlayerLoop";
const char* const kRecursionError =
    "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. Please contact Customer "
    "Support with a sample project so that we can reproduce the problem and troubleshoot it.";

struct PlayerLoopState
{
    bool inLoop = false;
    bool worldPlayingThisFrame = false;
    dynamic_array<PlayerLoopNode>* defaultLoop = nullptr;
    // Loops installed from outside the player; nothing installs one here.
    dynamic_array<PlayerLoopNode>* buffers[2] = {nullptr, nullptr};
    const PlayerLoopNode* current = nullptr;
    const PlayerLoopNode* pending = nullptr;
    int32_t bufferIndex = 0;
};
PlayerLoopState gLoop;

using NodeArray = dynamic_array<PlayerLoopNode>;

NodeArray* NewNodeArray()
{
    void* memory = AllocateMemory(sizeof(NodeArray), alignof(NodeArray), kMemManager, 0, kSourceFile, __LINE__);
    return new (memory) NodeArray(kMemManager);
}

void DeleteNodeArray(NodeArray* nodes)
{
    if (!nodes)
        return;
    nodes->~NodeArray();
    FreeMemory(nodes, kMemManager);
}

NodeArray& Buffer(int32_t index)
{
    if (!gLoop.buffers[index])
        gLoop.buffers[index] = NewNodeArray();
    return *gLoop.buffers[index];
}

bool FixedStepDue()
{
    TimeManager* time = GetTimeManagerPtr();
    return time && time->StepFixedTime();
}

// On playerCleanup: a frame after the clean-up runs the default loop again.
void MakeDefaultLoopPending()
{
    for (int32_t i = 0; i < 2; ++i)
    {
        if (gLoop.buffers[i])
            gLoop.buffers[i]->clear();
    }
    gLoop.pending = gLoop.defaultLoop && !gLoop.defaultLoop->empty() ? gLoop.defaultLoop->data() : nullptr;
}

void BuildDefaultLoop()
{
    FillPlayerLoopSystemTypes();
    PlayerLoopSystemTable& table = GetPlayerLoopSystemTable();
    if (!gLoop.defaultLoop)
        gLoop.defaultLoop = NewNodeArray();
    dynamic_array<PlayerLoopNode>& nodes = *gLoop.defaultLoop;
    nodes.clear();
    nodes.reserve(kDefaultPlayerLoopNodeCount);
    nodes.push_back(PlayerLoopNode());
    for (uint32_t phaseIndex = 0; phaseIndex < kPlayerLoopPhaseCount; ++phaseIndex)
    {
        const PlayerLoopPhase& phase = GetPlayerLoopPhase(phaseIndex);
        PlayerLoopNode phaseNode;
        phaseNode.subSystemCount = phase.systemCount;
        if (phaseIndex == 2)
            phaseNode.loopCondition = &FixedStepDue;
        nodes.push_back(phaseNode);
        for (uint32_t i = 0; i < phase.systemCount; ++i)
        {
            const uint32_t index = phase.firstSystem + i;
            PlayerLoopNode system;
            system.type = table.types[index];
            system.nativeSlot = &table.updates[index];
            nodes.push_back(system);
        }
    }
    nodes[0].subSystemCount = nodes.size() - 1;

    CallbackArray<>& cleanup = GlobalCallbacks::Get().playerCleanup;
    if (!cleanup.IsRegistered(&MakeDefaultLoopPending))
        cleanup.Register(&MakeDefaultLoopPending);
}

void RunNodeList(const PlayerLoopNode* node)
{
    do
    {
        if (node->loopCondition && !node->loopCondition())
            return;
        // The count is re-read at each step: a system may edit a running installed loop.
        const PlayerLoopNode* child = node + 1;
        for (uint64_t i = 1; i <= node->subSystemCount; ++i, ++child)
        {
            if (PlayerLoopSystemCallback* slot = child->nativeSlot)
            {
                if (PlayerLoopSystemCallback update = *slot)
                    update();
                continue;
            }
            RunNodeList(child);
            i += child->subSystemCount;
            child += child->subSystemCount;
        }
    } while (node->loopCondition);
}

struct InLoopScope
{
    InLoopScope() { gLoop.inLoop = true; }
    ~InLoopScope() { gLoop.inLoop = false; }
};
} // namespace

void PlayerLoop()
{
    if (gLoop.inLoop)
    {
        SubmitLogEntry(MakeLogEntry(kRecursionError, kLogModeError, kSourceFile, __LINE__));
        return;
    }
    InLoopScope scope;
    if (TimeManager* time = GetTimeManagerPtr())
        time->Sync(0);
    gLoop.worldPlayingThisFrame = IsWorldPlaying();

    if (gLoop.pending)
    {
        gLoop.bufferIndex = 1 - gLoop.bufferIndex;
        Buffer(gLoop.bufferIndex).clear();
        gLoop.current = gLoop.pending;
        gLoop.pending = nullptr;
    }
    if (!gLoop.defaultLoop || gLoop.defaultLoop->empty())
    {
        BuildDefaultLoop();
        gLoop.current = gLoop.defaultLoop->data();
    }
    RunNodeList(gLoop.current);

    if (TimeManager* time = GetTimeManagerPtr())
        time->Sync(1);
}

bool IsWorldPlayingThisFrame()
{
    return gLoop.worldPlayingThisFrame;
}

const PlayerLoopNode* GetDefaultPlayerLoop()
{
    return gLoop.defaultLoop && !gLoop.defaultLoop->empty() ? gLoop.defaultLoop->data() : nullptr;
}

const PlayerLoopNode* GetCurrentPlayerLoop()
{
    return gLoop.current;
}

const PlayerLoopNode* GetPendingPlayerLoop()
{
    return gLoop.pending;
}

uint64_t GetDefaultPlayerLoopNodeCount()
{
    return gLoop.defaultLoop ? gLoop.defaultLoop->size() : 0;
}

void FreePlayerLoop()
{
    DeleteNodeArray(gLoop.defaultLoop);
    DeleteNodeArray(gLoop.buffers[0]);
    DeleteNodeArray(gLoop.buffers[1]);
    GlobalCallbacks::Get().playerCleanup.Unregister(&MakeDefaultLoopPending);
    const bool inLoop = gLoop.inLoop;
    gLoop = PlayerLoopState();
    gLoop.inLoop = inLoop;
}
