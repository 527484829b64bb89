#include "Runtime/Misc/PlayerLoopSystems.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GameCode/BaseBehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/PlayerLoopSystems";
constexpr uint32_t kMaxPlayerLoopSystems = 256;

struct PlayerLoopSystem
{
    const char* name;
    PlayerLoopSystemCallback callback;
};

PlayerLoopSystem gSystems[kMaxPlayerLoopSystems];
uint32_t gSystemCount = 0;

void DelayedStartupFrame() { RunDelayedCallPass(kDelayedStartupPass); }
void DelayedFixedFrameRate()
{
    if (IsWorldPlaying())
        RunDelayedCallPass(kDelayedFixedPass);
}
void DelayedDynamicFrameRate() { RunDelayedCallPass(kDelayedFramePass); }
void SendFrameComplete() { RunDelayedCallPass(kDelayedEndOfFrame); }

void BehaviourFixedUpdate()
{
    if (IsWorldPlaying() && GetBehaviourManagerPtr())
        GetFixedBehaviourManager().Update();
}
void BehaviourUpdate()
{
    if (BehaviourManager* manager = GetBehaviourManagerPtr())
        manager->Update();
}
void BehaviourLateUpdate()
{
    if (GetBehaviourManagerPtr())
        GetLateBehaviourManager().Update();
}
void MemoryFrameMaintenance() { GetMemoryManager()->FrameMaintenance(false); }
} // namespace

void RegisterPlayerLoopSystem(const char* name, PlayerLoopSystemCallback callback)
{
    for (uint32_t i = 0; i < gSystemCount; ++i)
    {
        if (std::strcmp(gSystems[i].name, name) == 0)
        {
            gSystems[i].callback = callback;
            return;
        }
    }
    if (gSystemCount == kMaxPlayerLoopSystems)
    {
        SubmitLogEntry(MakeLogEntry("Too many player loop systems registered", kLogModeError, kSourceFile, __LINE__));
        return;
    }
    gSystems[gSystemCount++] = PlayerLoopSystem{name, callback};
}

void RegisterPlayerLoopSystems()
{
    RegisterPlayerLoopSystem("EarlyUpdate/ScriptRunDelayedStartupFrame", &DelayedStartupFrame);
    RegisterPlayerLoopSystem("FixedUpdate/ScriptRunBehaviourFixedUpdate", &BehaviourFixedUpdate);
    RegisterPlayerLoopSystem("FixedUpdate/ScriptRunDelayedFixedFrameRate", &DelayedFixedFrameRate);
    RegisterPlayerLoopSystem("Update/ScriptRunBehaviourUpdate", &BehaviourUpdate);
    RegisterPlayerLoopSystem("Update/ScriptRunDelayedDynamicFrameRate", &DelayedDynamicFrameRate);
    RegisterPlayerLoopSystem("PreLateUpdate/ScriptRunBehaviourLateUpdate", &BehaviourLateUpdate);
    RegisterPlayerLoopSystem("PostLateUpdate/ScriptRunDelayedDynamicFrameRate", &DelayedDynamicFrameRate);
    RegisterPlayerLoopSystem("PostLateUpdate/PlayerSendFrameComplete", &SendFrameComplete);
    RegisterPlayerLoopSystem("PostLateUpdate/MemoryFrameMaintenance", &MemoryFrameMaintenance);
}

uint32_t GetPlayerLoopSystemCount()
{
    return gSystemCount;
}

const char* GetPlayerLoopSystemName(uint32_t index)
{
    return index < gSystemCount ? gSystems[index].name : nullptr;
}

PlayerLoopSystemCallback FindPlayerLoopSystem(const char* name)
{
    for (uint32_t i = 0; i < gSystemCount; ++i)
    {
        if (std::strcmp(gSystems[i].name, name) == 0)
            return gSystems[i].callback;
    }
    return nullptr;
}

void ResetPlayerLoopSystemsForTests()
{
    gSystemCount = 0;
}
