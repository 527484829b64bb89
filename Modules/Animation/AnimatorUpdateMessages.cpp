// The batched update's steps that reach scripts: the animation events of the
// frame's event ranges and the state machine behaviour messages. Callbacks
// may destroy the Animator, its controller playables or their controller at
// any point; everything is looked up again after each one.
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorUpdateScopes.h"
#include "Modules/Animation/AnimatorWorkItem.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/ControllerMemory.h"

namespace
{
// Fires the events of one range's window on the Animator's object; nothing
// when an earlier event's handler destroyed the clip.
void FireAnimatorEventRange(const AnimationClipEventInfo& range, Animator& animator)
{
    if (!range.m_Clip || Object::IDToPointer(range.m_ClipInfo.m_ClipInstanceID) != range.m_Clip)
        return;
    range.m_Clip->FireEventsInWindow(range, animator);
}

AnimatorControllerPlayable* ControllerFromHandle(const HPlayable& handle)
{
    return AnimationPlayable::NodeAs<AnimatorControllerPlayable>(handle.GetTarget());
}

// A controller playable whose messages may be sent: its controller built,
// with behaviours, and its state machines run at least once.
const kinora::ControllerConstant* SendableConstant(const AnimatorControllerPlayable* playable)
{
    if (!playable || !playable->IsValid() || !playable->HasBehaviours())
        return nullptr;
    const AnimatorControllerPlayable::Memory& memory = playable->GetMemory();
    if (!memory.m_Constant || !memory.m_Workspace || memory.m_ControllerMemory->m_UpdateStage == 0)
        return nullptr;
    return memory.m_Constant;
}

// The messages of one controller playable; stops when the item or the
// playable is gone, or the playable was given another controller.
class ControllerMessages
{
public:
    ControllerMessages(AnimatorWorkItem& item, const HPlayable& handle, uint32_t mask) : m_Item(item), m_Handle(handle), m_Mask(mask) {}

    bool Send(int32_t layerFilter)
    {
        m_Constant = SendableConstant(ControllerFromHandle(m_Handle));
        if (!m_Constant)
            return false;
        // The counts are read again each step: a controller rebuilt at the
        // same address may have fewer layers.
        for (uint32_t machine = 0; Alive() && machine < m_Constant->m_StateMachineCount; ++machine)
            for (uint32_t layer = 0; Alive() && layer < m_Constant->m_LayerCount; ++layer)
                if (m_Constant->m_LayerArray[layer]->m_StateMachineIndex == machine && (layerFilter == -1 || int32_t(layer) == layerFilter))
                    SendLayer(machine, int32_t(layer));
        return m_Handled;
    }

private:
    // The item's Animator and the playable are still there, with the same controller.
    bool Alive()
    {
        if (!RevalidateAnimatorWorkItem(m_Item))
            return false;
        AnimatorControllerPlayable* playable = ControllerFromHandle(m_Handle);
        return playable && playable->IsValid() && playable->GetMemory().m_Constant == m_Constant;
    }

    // What the state machine's evaluation this frame left to send.
    struct Codes
    {
        uint32_t current, next, interrupted;
        bool inTransition;
    };
    Codes Read(uint32_t machine) const
    {
        const AnimatorControllerPlayable::Memory& memory = ControllerFromHandle(m_Handle)->GetMemory();
        const kinora::StateMachineOutput& output = *memory.m_Workspace->m_StateMachineOutputs[machine];
        const kinora::StateMachineMemory& state = *memory.m_ControllerMemory->m_StateMachineMemory[machine];
        return Codes{output.m_CurrentStateCode, output.m_NextStateCode, output.m_InterruptedStateCode, state.m_InTransition};
    }

    void SendLayer(uint32_t machine, int32_t layer)
    {
        const Codes codes = Read(machine);
        SendBits(codes.current, layer, codes.inTransition ? kPreviousStateInfo : kCurrentStateInfo);
        if (!Alive())
            return;
        SendBits(codes.interrupted, layer, kInterruptedStateInfo);
        if (!Alive())
            return;
        SendBits(codes.next, layer, codes.inTransition ? kCurrentStateInfo : kNextStateInfo);
    }

    void SendBits(uint32_t code, int32_t layer, int32_t which)
    {
        const uint32_t bits = code & m_Mask;
        if (bits == 0)
            return;
        AnimatorControllerPlayable& playable = *ControllerFromHandle(m_Handle);
        AnimatorStateInfo info;
        if (!playable.GetStateInfo(layer, which, info))
            return;
        m_Handled = playable.GetBehaviourPlayer().FireStateMessage(info, layer, int32_t(bits)) || m_Handled;
    }

    AnimatorWorkItem& m_Item;
    HPlayable m_Handle;
    uint32_t m_Mask;
    const kinora::ControllerConstant* m_Constant = nullptr;
    bool m_Handled = false;
};
} // namespace

void Animator::FireAnimationEvents(AnimatorWorkItem& item)
{
    Animator* animator = item.m_Animator;
    if (animator && !(animator->m_ProcessingFlags & kProcessingEvents))
    {
        AnimatorProcessingScope firing(*animator, kProcessingEvents);
        for (const AnimationClipEventInfo& range : item.m_Events)
        {
            if (!RevalidateAnimatorWorkItem(item))
                break;
            FireAnimatorEventRange(range, *item.m_Animator);
        }
    }
    item.m_Events.clear_dealloc();
}

bool Animator::DispatchStateMachineMessages(AnimatorWorkItem& item, uint32_t mask, int32_t layer)
{
    if (!item.m_Animator || !item.m_Animator->m_HasStateMachineBehaviours)
        return false;
    // Handles: a behaviour may destroy a controller playable or rebuild the list.
    dynamic_array<HPlayable> playables(kMemTempAlloc);
    for (AnimatorControllerPlayable* playable : item.m_Animator->m_ControllerPlayables)
        playables.push_back(playable->GetHandle());
    MessageRestriction restriction(kRestrictAnimationCallbacks);
    bool handled = false;
    for (const HPlayable& handle : playables)
    {
        if (!RevalidateAnimatorWorkItem(item))
            break;
        handled = ControllerMessages(item, handle, mask).Send(layer) || handled;
    }
    return handled;
}
