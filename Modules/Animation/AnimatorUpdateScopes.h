#pragma once
// Scopes of the batched update's main-thread steps: the message restriction
// flags and an Animator's re-entrancy bits, both restored when a step ends.
// Internal to the batched update.
#include <cstdint>
#include "Modules/Animation/Animator.h"
#include "Runtime/BaseClasses/MessageHandler.h"

// Events, behaviour messages and the post-evaluation writes run with it.
constexpr uint32_t kRestrictAnimationCallbacks = 1;

class MessageRestriction
{
public:
    explicit MessageRestriction(uint32_t add) : m_Previous(SetMessageRestrictionFlags(GetMessageRestrictionFlags() | add)) {}
    ~MessageRestriction() { SetMessageRestrictionFlags(m_Previous); }
    MessageRestriction(const MessageRestriction&) = delete;
    MessageRestriction& operator=(const MessageRestriction&) = delete;

private:
    uint32_t m_Previous;
};

// Sets the bit on the Animator for the scope; cleared through its id, so a
// callback that destroyed the Animator leaves nothing to clear.
class AnimatorProcessingScope
{
public:
    AnimatorProcessingScope(Animator& animator, uint8_t bit) : m_AnimatorID(animator.GetInstanceID()), m_Bit(bit)
    {
        animator.SetProcessingFlag(bit, true);
    }
    ~AnimatorProcessingScope()
    {
        Object* object = Object::IDToPointer(m_AnimatorID);
        if (object && object->Is<Animator>())
            static_cast<Animator*>(object)->SetProcessingFlag(m_Bit, false);
    }
    AnimatorProcessingScope(const AnimatorProcessingScope&) = delete;
    AnimatorProcessingScope& operator=(const AnimatorProcessingScope&) = delete;

private:
    int32_t m_AnimatorID;
    uint8_t m_Bit;
};
