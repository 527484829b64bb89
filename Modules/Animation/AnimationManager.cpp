#include "Modules/Animation/AnimationManager.h"
#include <cstring>
#include <new>
#include "Modules/Animation/Animation.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Animation/AnimationStateNetworkProvider.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleInterfaces.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/AnimationManager";
const char kFrameSystem[] = "PreLateUpdate/LegacyAnimationUpdate";
const char kFixedSystem[] = "FixedUpdate/LegacyFixedAnimationUpdate";

AnimationManager* gAnimationManager = nullptr;

// The states of a component as a networking layer sees them: built first,
// then {enabled, weight, time} per state in the component's order.
class AnimationStateNetworkProvider final : public IAnimationStateNetworkProvider
{
public:
    int32_t GetStateCount(Animation& animation) override
    {
        animation.BuildAnimationStates();
        return animation.GetStateCount();
    }

    void WriteStates(Animation& animation, uint8_t* buffer, int32_t count) override
    {
        animation.BuildAnimationStates();
        const int32_t written = count < animation.GetStateCount() ? count : animation.GetStateCount();
        for (int32_t i = 0; i < written; ++i)
        {
            const AnimationState& state = *animation.GetStateAtIndex(i);
            uint8_t* record = buffer + i * kStateRecordSize;
            record[0] = state.IsEnabled() ? 1 : 0;
            const float weight = state.GetWeight();
            const float time = float(state.GetTime());
            std::memcpy(record + 4, &weight, sizeof(weight));
            std::memcpy(record + 8, &time, sizeof(time));
        }
    }

    void ReadStates(Animation& animation, const uint8_t* buffer, int32_t count) override
    {
        animation.BuildAnimationStates();
        const int32_t read = count < animation.GetStateCount() ? count : animation.GetStateCount();
        for (int32_t i = 0; i < read; ++i)
        {
            AnimationState& state = *animation.GetStateAtIndex(i);
            const uint8_t* record = buffer + i * kStateRecordSize;
            float weight = 0.0f;
            float time = 0.0f;
            std::memcpy(&weight, record + 4, sizeof(weight));
            std::memcpy(&time, record + 8, sizeof(time));
            state.SetEnabled(record[0] != 0);
            state.SetWeight(weight);
            state.SetTime(time);
        }
    }
};

AnimationStateNetworkProvider gNetworkProvider;

void UpdateLegacyAnimation()
{
    if (gAnimationManager)
        gAnimationManager->Update();
}
} // namespace

void AnimationManagerNode::Unlink()
{
    if (!prev)
        return;
    prev->next = next;
    next->prev = prev;
    prev = nullptr;
    next = nullptr;
}

void AnimationManagerNode::InsertBefore(AnimationManagerNode& head)
{
    Unlink();
    if (!head.prev)
    {
        head.prev = &head;
        head.next = &head;
    }
    prev = head.prev;
    next = &head;
    head.prev->next = this;
    head.prev = this;
}

AnimationManager::AnimationManager()
{
    m_FrameList.prev = m_FrameList.next = &m_FrameList;
    m_FixedList.prev = m_FixedList.next = &m_FixedList;
}

AnimationManager::~AnimationManager()
{
    for (AnimationManagerNode* head : {&m_FrameList, &m_FixedList})
    {
        while (head->next != head)
            head->next->Unlink();
    }
}

void AnimationManager::Update()
{
    if (!IsWorldPlayingThisFrame())
        return;
    const TimeManager* time = GetTimeManagerPtr();
    if (!time)
        return;
    UpdateList(time->GetActiveTime(), time->IsInFixedStep());
}

void AnimationManager::UpdateList(double time, bool fixedStep)
{
    AnimationManagerNode& head = fixedStep ? m_FixedList : m_FrameList;
    // A cursor node walks with the list: a member that leaves (or removes
    // the one after it) never strands the walk, and members that join go in
    // behind the cursor's end marker, so they wait for the next walk.
    AnimationManagerNode cursor;
    AnimationManagerNode end;
    end.InsertBefore(head);
    cursor.prev = &head;
    cursor.next = head.next;
    head.next->prev = &cursor;
    head.next = &cursor;
    while (cursor.next != &end)
    {
        AnimationManagerNode* member = cursor.next;
        // Step the cursor past the member before it runs.
        cursor.Unlink();
        cursor.prev = member;
        cursor.next = member->next;
        member->next->prev = &cursor;
        member->next = &cursor;
        if (member->owner)
            member->owner->UpdateAnimation(time);
    }
    cursor.Unlink();
    end.Unlink();
}

uint64_t AnimationManager::Count(const AnimationManagerNode& head)
{
    uint64_t count = 0;
    for (const AnimationManagerNode* node = head.next; node && node != &head; node = node->next)
        count += node->owner ? 1 : 0;
    return count;
}

AnimationManager* GetAnimationManager()
{
    return gAnimationManager;
}

void CreateAnimationManager()
{
    if (gAnimationManager)
        return;
    void* memory = AllocateMemory(sizeof(AnimationManager), alignof(AnimationManager), kMemAnimation, 0, kSourceFile, __LINE__);
    if (!memory)
        return;
    gAnimationManager = new (memory) AnimationManager();
    SetIAnimationStateNetworkProvider(&gNetworkProvider);
    RegisterPlayerLoopSystem(kFrameSystem, &UpdateLegacyAnimation);
    RegisterPlayerLoopSystem(kFixedSystem, &UpdateLegacyAnimation);
}

void DestroyAnimationManager()
{
    if (!gAnimationManager)
        return;
    RegisterPlayerLoopSystem(kFrameSystem, nullptr);
    RegisterPlayerLoopSystem(kFixedSystem, nullptr);
    if (GetIAnimationStateNetworkProvider() == &gNetworkProvider)
        SetIAnimationStateNetworkProvider(nullptr);
    gAnimationManager->~AnimationManager();
    FreeMemory(gAnimationManager, kMemAnimation);
    gAnimationManager = nullptr;
}
