/*
 * Walks linked lists of legacy animation components and updates each owner at the current time.
 * Both player-loop systems enter through UpdateLegacyAnimation, and the time manager's fixed-step
 * state decides which list is walked. The lists are rings closed by a head node, and the nodes
 * belong to the components, so joining and leaving allocate nothing.
 */
#include "Modules/Animation/AnimationManager.h"
#include <new>
#include "Modules/Animation/Animation.h"
#include "Modules/Animation/AnimationStateNetworkProvider.h"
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

void UpdateLegacyAnimation()
{
    if (gAnimationManager)
        gAnimationManager->Update();
}
} // namespace

void AnimationManagerNode::Unlink()
{
    // A null prev marks a node as unlinked, so a second Unlink does nothing.
    if (!prev)
        return;
    prev->next = next;
    next->prev = prev;
    prev = nullptr;
    next = nullptr;
}

void AnimationManagerNode::InsertBefore(AnimationManagerNode& head)
{
    // Leaving the old ring first lets a node move between the frame and fixed lists without ever
    // being in both.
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
    // An empty list is a head linked to itself, which spares the walks a null test.
    m_FrameList.prev = m_FrameList.next = &m_FrameList;
    m_FixedList.prev = m_FixedList.next = &m_FixedList;
}

AnimationManager::~AnimationManager()
{
    for (AnimationManagerNode* head : {&m_FrameList, &m_FixedList})
    {
        // Members still linked are released, so their nodes do not point at the dead heads.
        while (head->next != head)
            head->next->Unlink();
    }
}

void AnimationManager::Update()
{
    if (!IsWorldPlayingThisFrame())
        return;
    UpdateList();
}

void AnimationManager::UpdateList()
{
    if (const TimeManager* time = GetTimeManagerPtr())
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
    // Linked in by hand because InsertBefore would append it at the end. In an empty list the
    // cursor's next is the end marker at once, and the loop is skipped.
    cursor.prev = &head;
    cursor.next = head.next;
    head.next->prev = &cursor;
    head.next = &cursor;
    while (cursor.next != &end)
    {
        AnimationManagerNode* member = cursor.next;
        // Step the cursor past the member before it runs.
        cursor.Unlink();
        // The ring goes from cursor, A, B, end to A, cursor, B, end, so A may unlink itself or B
        // while it runs.
        cursor.prev = member;
        cursor.next = member->next;
        member->next->prev = &cursor;
        member->next = &cursor;
        // Markers of another walk over the same ring have no owner and are stepped over.
        if (member->owner)
            member->owner->UpdateAnimation(time);
    }
    // Both markers live on the stack and must leave the ring before the function returns.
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

AnimationManager* AnimationManager::Get()
{
    return gAnimationManager;
}

void AnimationManager::Create()
{
    if (gAnimationManager)
        return;
    void* memory = AllocateMemory(sizeof(AnimationManager), alignof(AnimationManager), kMemAnimation, 0, kSourceFile, __LINE__);
    if (!memory)
        return;
    gAnimationManager = new (memory) AnimationManager();
    SetIAnimationStateNetworkProvider(&GetAnimationStateNetworkProvider());
    RegisterPlayerLoopSystem(kFrameSystem, &UpdateLegacyAnimation);
    RegisterPlayerLoopSystem(kFixedSystem, &UpdateLegacyAnimation);
}

void AnimationManager::Destroy()
{
    if (!gAnimationManager)
        return;
    // The systems go first, so the player loop no longer calls into the manager being torn down.
    RegisterPlayerLoopSystem(kFrameSystem, nullptr);
    RegisterPlayerLoopSystem(kFixedSystem, nullptr);
    // Withdrawn only if it is still the published provider; one installed by others stays.
    if (GetIAnimationStateNetworkProvider() == &GetAnimationStateNetworkProvider())
        SetIAnimationStateNetworkProvider(nullptr);
    gAnimationManager->~AnimationManager();
    FreeMemory(gAnimationManager, kMemAnimation);
    gAnimationManager = nullptr;
}
